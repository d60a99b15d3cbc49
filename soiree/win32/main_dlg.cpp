/*
 * Drives the main dialog: three song list rows (main, support, played), the player link, the party
 * engine, the alarm watcher and the optional scheduler window. The dialog procedure's messages
 * arrive in handle(), which serves calls passed over by worker threads before looking at anything
 * else. WM_INITDIALOG leads to init(), which binds the list objects to their controls and reloads
 * the lists that exit() saved. Workers hold references into this object, so both exit() and the
 * destructor stop them before it goes away.
 */
#include "soiree/win32/main_dlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include "soiree/win32/resource.h"
#include "soiree/win32/scheduler_dlg.h"
#include "soiree/win32/settings.h"
#include "win32common/about_dialog.h"
#include "win32common/window_call.h"

namespace {

// Indexed by row and appended to start_dir_ with no separator between, so start_dir_ has to end in
// one. init() and exit() share these names; changing one means lists saved earlier are no longer
// found.
const char* const kLastFiles[3] = {"last m&ain", "last suppo&rt", "last play&ed"};

}  // namespace

CMainDlg::CMainDlg(std::string start_dir)
    : start_dir_(std::move(start_dir)),
      lists_{std::make_unique<CSongListBox>(ListKind::Songs, files_, clock_),
             std::make_unique<CSongListBox>(ListKind::Songs, files_, clock_),
             std::make_unique<CSongListBox>(ListKind::Songs, files_, clock_)},
      party_(lists_[0]->model(), lists_[1]->model(), lists_[2]->model(), link_, *this, clock_),
      alarm_(party_, *this, clock_) {
  // The models exist from here on, but their list boxes are attached later, in init(). Row 2 is
  // the played list.
  lists_[2]->model().set_played(true);
  alarm_.fire = [this](int l, int a) { fire_alarm(l, a); };
}

CMainDlg::~CMainDlg() {
  // The workers point into this object: none may outlive it. Exit has stopped them all; a
  // window that ended another way asks them here.
  if (scheduler_) {
    scheduler_->close(false);
    scheduler_.reset();
  }
  // The requests are raised before the join: join_workers() waits for the threads, and a loop that
  // was never asked to stop would keep it waiting.
  party_.stop_request(ListId::Main) = 1;
  party_.stop_request(ListId::Support) = 1;
  party_.stop_loop() = 1;
  alarm_.stop = 1;
  join_workers();
}

HWND CMainDlg::scheduler_window() const { return scheduler_ ? scheduler_->hwnd() : nullptr; }

HWND CMainDlg::create() {
  hwnd_ = CreateDialogParamA(app_instance(), MAKEINTRESOURCEA(IDD_MAIN), nullptr, dialog_object_proc<CMainDlg>,
                             reinterpret_cast<LPARAM>(this));
  return hwnd_;
}

void CMainDlg::add_tip(int id, const char* text) { add_tool_tip(tips_, hwnd_, id, text); }

void CMainDlg::init() {
  set_main_window(hwnd_);
  // The About item, the icon.
  HMENU sys = GetSystemMenu(hwnd_, FALSE);
  if (sys) {
    AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(sys, MF_STRING, IDM_ABOUT, "&About Soiree...");
  }
  icon_ = LoadIconA(app_instance(), MAKEINTRESOURCEA(IDI_SOIREE));
  // With a null instance LoadIcon takes a stock system icon, so the window has one even if the
  // resource is missing.
  if (!icon_) icon_ = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
  SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);

  // Drops and tool tips.
  DragAcceptFiles(hwnd_, TRUE);
  tips_ = create_tool_tips(hwnd_);
  // Setting a maximum width also turns on wrapping; without it a long tip stays on one line.
  SendMessageA(tips_, TTM_SETMAXTIPWIDTH, 0, 300);
  for (int row = 0; row < 3; ++row) {
    const int b = kRowBase[row];
    add_tip(b + ROW_TITLE, "Select this list for drag/drop destination and operations like song play, delete list etc.");
    add_tip(b + ROW_LIST, "Click once to see time to that song. DblClick for overall time");
    add_tip(b + ROW_LOAD, "Load playlist file in this list");
    add_tip(b + ROW_SAVE, "Save playlist to file");
    // The support row copies to the main list, the other two rows to the support list.
    add_tip(b + ROW_COPY, row == 1 ? "Copy selected song to main list" : "Copy selected song to support list");
    // The played list gets no tips for reordering or deleting.
    if (row < 2) {
      add_tip(b + ROW_RAND, "Randomize order of songs in this list");
      add_tip(b + ROW_TOP, "Move selected song to the top of list. If loop play is in progress it will be played next");
      add_tip(b + ROW_UP, "Move selected song one place up");
      add_tip(b + ROW_DOWN, "Move selected song one place down");
      add_tip(b + ROW_DEL, "Delete selected song");
    }
  }
  add_tip(IDC_PLAY_MOVE, "Play selected song in a selected list");
  add_tip(IDC_PLAY_NOMOVE, "Play selected song in a selected list, don't move to played list");
  add_tip(IDC_LOOP, "Play all songs in selected list, don't move to played list");
  add_tip(IDC_FADE, "Fade and stop either play or loop play");
  add_tip(IDC_STOP, "Stop play or loop play");
  add_tip(IDC_PAUSE, "Pause song");
  add_tip(IDC_PARTY_MAIN, "Loop play main list. Song at the top is played next");
  add_tip(IDC_PARTY_SUPP, "Loop play support list. Song at the top is played next");
  add_tip(IDC_FADE_NEXT, "Fade to next song in a list - top song");
  add_tip(IDC_NEXT, "Skip to next song in a list - top song");
  add_tip(IDC_VOL_UP, "Volume Up");
  add_tip(IDC_VOL_DOWN, "Volume Down");
  add_tip(IDC_MORE, "Menu with more options");
  add_tip(IDC_TIME, "Song number and time passed");
  add_tip(IDC_ALARM_FIELD, "Alarm status");
  SendMessageA(tips_, TTM_ACTIVATE, TRUE, 0);

  // The player, the title, the main list pressed in.
  link_.Connect();
  set_title("");
  select_list(0, false);

  // Keys; the lists and their dragging (not the played list's items).
  keys_ = LoadAcceleratorsA(app_instance(), MAKEINTRESOURCEA(IDR_KEYS));
  scheduler_keys_ = LoadAcceleratorsA(app_instance(), MAKEINTRESOURCEA(IDR_SCHEDULER_KEYS));
  for (int row = 0; row < 3; ++row) {
    HWND lb = GetDlgItem(hwnd_, kRowBase[row] + ROW_LIST);
    lists_[row]->model().set_kind(ListKind::Songs);
    lists_[row]->attach(lb, [this, row] { title_for_row(row); });
    MakeDragList(lb);
  }

  // The last used lists.
  if (soiree_box(hwnd_, "Do you want to load last used lists?", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    for (int row = 0; row < 3; ++row) {
      const std::string path = start_dir_ + kLastFiles[row];
      // A list that was never saved is skipped, and its row stays as it is.
      if (!files_.exists(path)) continue;
      list(row).LoadList(path, nullptr);
      const int pos = saved_selection(row);
      // -1 stands for no saved selection.
      if (pos != -1) list(row).select(pos);
    }
  }

  // The alarm field.
  update_alarm_field();
  SetTimer(hwnd_, kAlarmTimer, 1000, nullptr);
}

void CMainDlg::alarm_dialog() {
  // The dialog works on the watcher's own settings, and the watcher is restarted however the
  // dialog was closed. A false result means the old watcher did not stop in time.
  run_alarm_dialog(hwnd_, alarm_.settings);
  if (!alarm_.restart()) soiree_box(hwnd_, "Alarm thread not killed!", MB_OK);
  update_alarm_field();
}

// An l of 1 means the main list, any other value the support list. Action 0 starts a party; any
// other action selects the row first and then plays that list.
void CMainDlg::fire_alarm(int l, int action) {
  const bool party = action == 0;
  if (l == 1) {
    if (party) {
      party_.start_party(ListId::Main);
    } else {
      select_list(0, true);
      party_.start_list_loop(ListId::Main);
    }
  } else {
    if (party) {
      party_.start_party(ListId::Support);
    } else {
      select_list(1, true);
      play_in(1, true);
    }
  }
}

void CMainDlg::open_scheduler() {
  if (scheduler_) {
    SetForegroundWindow(scheduler_->hwnd());
    SetFocus(scheduler_->hwnd());
    return;
  }
  scheduler_ = std::make_unique<CSchedulerDlg>(
      SchedulerContext{files_, clock_, party_, link_, *this, played(), [this] { scheduler_closed(); }});
  // A failed creation drops the object, otherwise the next call would take the branch above and
  // try to focus a window that does not exist.
  if (!scheduler_->create()) scheduler_.reset();
}

void CMainDlg::scheduler_closed() {
  // The window is gone; the object goes once its procedure has returned.
  PostMessageA(hwnd_, WM_APP + 2, 0, 0);
}

void CMainDlg::exit() {
  if (exiting_) return;
  if (soiree_box(hwnd_, "Are you sure you want to exit? Unsaved lists will be lost.", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Set after the Yes, so answering No lets a later close ask again, while a second close during
  // the shutdown below returns at once.
  exiting_ = true;
  if (scheduler_) {
    scheduler_->close(false);
    scheduler_.reset();
  }
  if (alarm_.running && !alarm_.stop_watcher()) soiree_box(hwnd_, "Alarm thread not killed!", MB_OK);
  alarm_.wait_ended();
  // The loops are stopped before the lists are written, and the window is destroyed last because
  // the steps before it still use it.
  party_.stop_everything();
  KillTimer(hwnd_, kAlarmTimer);
  for (int row = 0; row < 3; ++row) {
    list(row).SaveList(start_dir_ + kLastFiles[row]);
    save_selection(row, list(row).selection());
  }
  DestroyWindow(hwnd_);
}

INT_PTR CMainDlg::handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (serve_window_call(msg, wparam, lparam)) return TRUE;  // a worker's call
  // The drag list message number is registered at run time, so it cannot be a case label; 0 would
  // mean it was not registered.
  if (msg == drag_list_message() && msg != 0) {
    const auto* info = reinterpret_cast<const DRAGLISTINFO*>(lparam);
    for (auto& l : lists_) {
      if (l->hwnd() == info->hWnd) {
        // A dialog procedure's return value just says the message was handled; the actual answer
        // to the drag notification travels in DWLP_MSGRESULT.
        SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, l->drag_notify(hwnd_, *info));
        return TRUE;
      }
    }
    return FALSE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      init();
      return FALSE;
    case WM_APP + 2:
      // The window is checked because the message is posted: a scheduler opened again in the
      // meantime has a live window and is kept.
      if (scheduler_ && !IsWindow(scheduler_->hwnd())) scheduler_.reset();
      return TRUE;
    case kTellMessage:
      show_told(lparam);
      return TRUE;
    case WM_COMMAND:
      command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return TRUE;
    case WM_TIMER:
      if (wparam == kAlarmTimer)
        update_alarm_field();
      else if (wparam >= kBlinkTimer0 && wparam <= kBlinkTimer0 + 2)
        blink(static_cast<int>(wparam - kBlinkTimer0));
      return TRUE;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wparam);
      if (selected_ == 2) {
        // The refused drop still has to be released, since the list's drop() never sees it.
        DragFinish(drop);
        SetForegroundWindow(hwnd_);
        soiree_box(hwnd_, "Can't drop files in the played list.", MB_OK);
      } else {
        lists_[selected_]->drop(drop, &played());
      }
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      HWND from = reinterpret_cast<HWND>(wparam);
      for (int row = 0; row < 3; ++row) {
        if (lists_[row]->hwnd() != from) continue;
        // Screen coordinates are signed: left of the primary monitor a low word of 0xFFF6 means
        // -10, not 65526.
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        // An lparam of -1 means the menu was asked for from the keyboard, so there is no mouse
        // position to pass.
        const bool keyboard = lparam == -1;
        lists_[row]->context_menu(hwnd_, keyboard ? nullptr : &p, &played());
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off, and
      // IDM_ABOUT must have them clear to match.
      if ((wparam & 0xFFF0) == IDM_ABOUT) {
        show_about_dialog(app_instance(), MAKEINTRESOURCEA(IDD_ABOUT), hwnd_);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      exit();
      return TRUE;
    case WM_DESTROY:
      set_main_window(nullptr);
      PostQuitMessage(0);
      return TRUE;
  }
  return FALSE;
}

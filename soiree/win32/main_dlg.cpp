#include "soiree/win32/main_dlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include "common/lookup_table.h"
#include "soiree/win32/resource.h"
#include "soiree/win32/scheduler_dlg.h"
#include "soiree/win32/settings.h"
#include "win32common/about_dialog.h"
#include "win32common/window_call.h"

namespace {

constexpr int kRowBase[3] = {IDC_ROW_MAIN, IDC_ROW_SUPPORT, IDC_ROW_PLAYED};
constexpr UINT_PTR kAlarmTimer = 1;
constexpr UINT_PTR kBlinkTimer0 = 100;
const char* const kLastFiles[3] = {"last m&ain", "last suppo&rt", "last play&ed"};

}  // namespace

CMainDlg::CMainDlg(std::string start_dir)
    : start_dir_(std::move(start_dir)),
      lists_{std::make_unique<CSongListBox>(ListKind::Songs, files_, clock_),
             std::make_unique<CSongListBox>(ListKind::Songs, files_, clock_),
             std::make_unique<CSongListBox>(ListKind::Songs, files_, clock_)},
      party_(lists_[0]->model(), lists_[1]->model(), lists_[2]->model(), link_, *this, clock_),
      alarm_(party_, *this, clock_) {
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

int CMainDlg::control_id(Ctl c) const {
  static constexpr std::pair<Ctl, int> kControls[] = {
      {Ctl::PlaySong, IDC_PLAY_MOVE}, {Ctl::PlaySongNoMove, IDC_PLAY_NOMOVE}, {Ctl::LoopList, IDC_LOOP},
      {Ctl::Fade, IDC_FADE},          {Ctl::Stop, IDC_STOP},                  {Ctl::FadeToNext, IDC_FADE_NEXT},
      {Ctl::Next, IDC_NEXT},          {Ctl::Pause, IDC_PAUSE},                {Ctl::PartyMain, IDC_PARTY_MAIN},
      {Ctl::PartySupport, IDC_PARTY_SUPP}};
  return value_for(kControls, c, 0);
}

void CMainDlg::enable(Ctl c, bool enabled) { EnableWindow(GetDlgItem(hwnd_, control_id(c)), enabled); }

void CMainDlg::set_caption(Ctl c, const std::string& text) { SetDlgItemTextA(hwnd_, control_id(c), text.c_str()); }

void CMainDlg::set_next_hint(const std::string& text) {
  int k = 0;
  for (int id : {IDC_FADE_NEXT, IDC_NEXT}) {
    next_hint_storage_[k] = text;
    TTTOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(hwnd_, id));
    ti.uFlags = TTF_IDISHWND;
    ti.lpszText = next_hint_storage_[k].data();
    SendMessageA(tips_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    ++k;
  }
}

void CMainDlg::set_title(const std::string& text) {
  const bool has = link_.player() != 0;
  const std::string t = main_window_title(has, has ? link_.GetVersion() : 0, text);
  SetWindowTextA(hwnd_, t.c_str());
}

void CMainDlg::start_blink(int timer) { SetTimer(hwnd_, kBlinkTimer0 + static_cast<UINT_PTR>(timer), 500, nullptr); }
void CMainDlg::stop_blink(int timer) { KillTimer(hwnd_, kBlinkTimer0 + static_cast<UINT_PTR>(timer)); }

void CMainDlg::blink(int timer) {
  const std::string caption = party_.blink_tick(timer);
  const int id = timer == 0 ? IDC_PARTY_MAIN : timer == 1 ? IDC_PARTY_SUPP : IDC_LOOP;
  SetDlgItemTextA(hwnd_, id, caption.c_str());
}

void CMainDlg::add_tip(int id, const char* text) { add_tool_tip(tips_, hwnd_, id, text); }

void CMainDlg::title_for_row(int row) {
  const std::string& t = list(row).file_title();
  if (!t.empty()) SetDlgItemTextA(hwnd_, kRowBase[row] + ROW_TITLE, t.c_str());
}

void CMainDlg::init() {
  set_main_window(hwnd_);
  // 1. The About item, the icon.
  HMENU sys = GetSystemMenu(hwnd_, FALSE);
  if (sys) {
    AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(sys, MF_STRING, IDM_ABOUT, "&About Soiree...");
  }
  icon_ = LoadIconA(app_instance(), MAKEINTRESOURCEA(IDI_SOIREE));
  if (!icon_) icon_ = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
  SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);

  // 2. Drops and tool tips.
  DragAcceptFiles(hwnd_, TRUE);
  tips_ = create_tool_tips(hwnd_);
  SendMessageA(tips_, TTM_SETMAXTIPWIDTH, 0, 300);
  for (int row = 0; row < 3; ++row) {
    const int b = kRowBase[row];
    add_tip(b + ROW_TITLE, "Select this list for drag/drop destination and operations like song play, delete list etc.");
    add_tip(b + ROW_LIST, "Click once to see time to that song. DblClick for overall time");
    add_tip(b + ROW_LOAD, "Load playlist file in this list");
    add_tip(b + ROW_SAVE, "Save playlist to file");
    add_tip(b + ROW_COPY, row == 1 ? "Copy selected song to main list" : "Copy selected song to support list");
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

  // 3. The player, the title, the main list pressed in.
  link_.Connect();
  set_title("");
  select_list(0, false);

  // 4. Keys; the lists and their dragging (not the played list's items).
  keys_ = LoadAcceleratorsA(app_instance(), MAKEINTRESOURCEA(IDR_KEYS));
  scheduler_keys_ = LoadAcceleratorsA(app_instance(), MAKEINTRESOURCEA(IDR_SCHEDULER_KEYS));
  for (int row = 0; row < 3; ++row) {
    HWND lb = GetDlgItem(hwnd_, kRowBase[row] + ROW_LIST);
    lists_[row]->model().set_kind(ListKind::Songs);
    lists_[row]->attach(lb, [this, row] { title_for_row(row); });
    MakeDragList(lb);
  }

  // 5. The last used lists.
  if (soiree_box(hwnd_, "Do you want to load last used lists?", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    for (int row = 0; row < 3; ++row) {
      const std::string path = start_dir_ + kLastFiles[row];
      if (!files_.exists(path)) continue;
      list(row).LoadList(path, nullptr);
      const int pos = saved_selection(row);
      if (pos != -1) list(row).select(pos);
    }
  }

  // 6. The alarm field.
  update_alarm_field();
  SetTimer(hwnd_, kAlarmTimer, 1000, nullptr);
}

void CMainDlg::select_list(int row, bool focus) {
  selected_ = row;
  for (int r = 0; r < 3; ++r) CheckDlgButton(hwnd_, kRowBase[r] + ROW_TITLE, r == row ? BST_CHECKED : BST_UNCHECKED);
  if (focus) SetFocus(GetDlgItem(hwnd_, kRowBase[row] + ROW_LIST));
}

void CMainDlg::play_in(int row, bool move) {
  SongList& l = list(row);
  const int i = l.selection();
  if (i < 0) return;
  if (move)
    party_.play_and_move(static_cast<ListId>(row + 1), i);
  else
    party_.play_only(static_cast<ListId>(row + 1), i);
}

void CMainDlg::play_selected(bool move) { play_in(selected_, move); }

void CMainDlg::update_time_field(int row, bool total) {
  SongList& l = list(row);
  int64_t sum = 0;
  int number = 0;
  if (total) {
    number = l.count();
    for (const SongEntry& e : l.entries()) sum += e.length;
  } else if (l.selection() >= 0) {
    number = l.selection() + 1;
    for (int i = 0; i <= l.selection(); ++i) sum += l.entry(i).length;
  }
  SetDlgItemTextA(hwnd_, IDC_TIME, time_field_text(number, sum).c_str());
}

void CMainDlg::update_alarm_field() {
  const std::string text = alarm_field_text(alarm_.settings);
  if (text == alarm_text_) return;
  alarm_text_ = text;
  SetDlgItemTextA(hwnd_, IDC_ALARM_FIELD, text.c_str());
}

void CMainDlg::row_command(int row, int what, int code) {
  SongList& l = list(row);
  SongList* played = &this->played();
  switch (what) {
    case ROW_TITLE:
      select_list(row, false);
      break;
    case ROW_LIST:
      if (code == LBN_SELCHANGE) {
        lists_[row]->note_user_selection();
        update_time_field(row, false);
      } else if (code == LBN_DBLCLK) {
        lists_[row]->note_user_selection();
        update_time_field(row, true);
      }
      break;
    case ROW_RAND:
      if (soiree_box(hwnd_, "Are you sure you want to randomize selected list? Current song order will be completly destroyed!",
                     MB_YESNO) == IDYES) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        l.Randomize(static_cast<uint32_t>(clock_.now()));
      }
      break;
    case ROW_LOAD:
      lists_[row]->load_dialog(row == 2 ? nullptr : played);
      break;
    case ROW_SAVE:
      lists_[row]->save_dialog();
      break;
    case ROW_TOP:
      l.top();
      break;
    case ROW_UP:
      l.up();
      break;
    case ROW_DOWN:
      l.down();
      break;
    case ROW_DEL:
      l.delete_selected();
      break;
    case ROW_COPY:
      if (l.selection() >= 0) l.CopySongTo(row == 1 ? list(0) : list(1), l.selection(), played);
      break;
  }
}

void CMainDlg::command(int id, int code, HWND) {
  for (int row = 0; row < 3; ++row) {
    if (id >= kRowBase[row] && id <= kRowBase[row] + ROW_DEL) {
      row_command(row, id - kRowBase[row], code);
      return;
    }
  }
  switch (id) {
    case IDC_PLAY_NOMOVE:
      play_selected(false);
      break;
    case IDC_PLAY_MOVE:
      play_selected(true);
      break;
    case IDC_LOOP:
      party_.start_list_loop(selected_id());
      break;
    case IDC_PARTY_MAIN:
      party_.start_party(ListId::Main);
      break;
    case IDC_PARTY_SUPP:
      party_.start_party(ListId::Support);
      break;
    case IDC_FADE:
      party_.fade();
      break;
    case IDC_STOP:
      party_.stop_everything();
      break;
    case IDC_FADE_NEXT:
      party_.fade_to_next();
      break;
    case IDC_NEXT:
      party_.next();
      break;
    case IDC_PAUSE:
      party_.pause();
      break;
    case IDC_VOL_UP:
      link_.VolumeUp();
      break;
    case IDC_VOL_DOWN:
      link_.VolumeDown();
      break;
    case IDC_MORE:
      more_options();
      break;
    case IDCANCEL:
      exit();
      break;
    default:
      if (id >= ID_SEL_IMPORT && id <= ID_ALARM) menu_command(id);
      if (id >= ID_KEY_VOLUP && id <= ID_KEY_MOVE_TO_MAIN) key_command(id);
      break;
  }
}

void CMainDlg::more_options() {
  HMENU bar = LoadMenuA(app_instance(), MAKEINTRESOURCEA(IDR_MORE_MENU));
  if (!bar) return;
  RECT r;
  GetWindowRect(GetDlgItem(hwnd_, IDC_MORE), &r);
  const int cmd = TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0,
                                 hwnd_, nullptr);
  DestroyMenu(bar);
  if (cmd) menu_command(cmd);
}

void CMainDlg::menu_command(int id) {
  SongList* played = &this->played();
  CSongListBox& sel = *lists_[selected_];
  switch (id) {
    case ID_SEL_IMPORT:
      sel.import_files(played);
      break;
    case ID_SEL_COPYFILE:
      sel.copy_selected_file();
      break;
    case ID_SEL_DELETE:
      sel.model().delete_whole_list();
      break;
    case ID_SEL_MIGRATE:
      sel.migrate();
      break;
    case ID_ALL_LOAD:
      for (auto& l : lists_) l->load_dialog(nullptr);
      break;
    case ID_ALL_SAVE:
      for (auto& l : lists_) l->save_dialog();
      break;
    case ID_ALL_RANDOM:
      if (soiree_box(hwnd_, "Are you sure you want to randomize ALL lists? Current song order will be completly destroyed!",
                     MB_YESNO) == IDYES) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        list(0).Randomize(static_cast<uint32_t>(clock_.now()));
        list(1).Randomize(static_cast<uint32_t>(clock_.now()));
      }
      break;
    case ID_SCHEDULER:
      open_scheduler();
      break;
    case ID_ALARM:
      alarm_dialog();
      break;
  }
}

void CMainDlg::key_command(int id) {
  // The keys that do what a button does.
  static constexpr std::pair<int, int> kButtonKeys[] = {
      {ID_KEY_VOLUP, IDC_VOL_UP},         {ID_KEY_VOLDOWN, IDC_VOL_DOWN},     {ID_KEY_PARTY_MAIN, IDC_PARTY_MAIN},
      {ID_KEY_PARTY_SUPP, IDC_PARTY_SUPP}, {ID_KEY_STOP, IDC_STOP},           {ID_KEY_PAUSE, IDC_PAUSE},
      {ID_KEY_FADE, IDC_FADE},            {ID_KEY_FADE_NEXT, IDC_FADE_NEXT}, {ID_KEY_NEXT, IDC_NEXT}};
  if (const int button = value_for(kButtonKeys, id, 0)) {
    command(button, BN_CLICKED, nullptr);
    return;
  }
  SongList* played = &this->played();
  const bool main_or_support = selected_ < 2;
  switch (id) {
    case ID_KEY_SEL_MAIN:
      select_list(0, true);
      break;
    case ID_KEY_SEL_SUPP:
      select_list(1, true);
      break;
    case ID_KEY_PLAY_MAIN:
      select_list(0, false);
      play_in(0, false);
      break;
    case ID_KEY_PLAY_SUPP:
      select_list(1, false);
      play_in(1, false);
      break;
    case ID_KEY_LOOP_MAIN:
      select_list(0, true);
      party_.start_list_loop(ListId::Main);
      break;
    case ID_KEY_LOOP_SUPP:
      select_list(1, false);
      party_.start_list_loop(ListId::Support);
      break;
    case ID_KEY_MOVE_MAIN:
      select_list(0, false);
      play_in(0, true);
      break;
    case ID_KEY_MOVE_SUPP:
      select_list(1, true);
      play_in(1, true);
      break;
    case ID_KEY_UP:
      if (main_or_support) list(selected_).up();
      break;
    case ID_KEY_DOWN:
      if (main_or_support) list(selected_).down();
      break;
    case ID_KEY_TOP:
      if (main_or_support) list(selected_).top();
      break;
    case ID_KEY_BOTTOM:
      if (main_or_support) list(selected_).bottom();
      break;
    case ID_KEY_COPY_TO_SUPP:
      list(0).CopySongTo(list(1), list(0).selection(), played);
      break;
    case ID_KEY_MOVE_TO_SUPP:
      list(0).MoveSongTo(list(1), list(0).selection(), played);
      break;
    case ID_KEY_COPY_TO_MAIN:
      list(1).CopySongTo(list(0), list(1).selection(), played);
      break;
    case ID_KEY_MOVE_TO_MAIN:
      list(1).MoveSongTo(list(0), list(1).selection(), played);
      break;
  }
}

void CMainDlg::alarm_dialog() {
  run_alarm_dialog(hwnd_, alarm_.settings);
  if (!alarm_.restart()) soiree_box(hwnd_, "Alarm thread not killed!", MB_OK);
  update_alarm_field();
}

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
  exiting_ = true;
  if (scheduler_) {
    scheduler_->close(false);
    scheduler_.reset();
  }
  if (alarm_.running && !alarm_.stop_watcher()) soiree_box(hwnd_, "Alarm thread not killed!", MB_OK);
  alarm_.wait_ended();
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
  if (msg == drag_list_message() && msg != 0) {
    const auto* info = reinterpret_cast<const DRAGLISTINFO*>(lparam);
    for (auto& l : lists_) {
      if (l->hwnd() == info->hWnd) {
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
      if (scheduler_ && !IsWindow(scheduler_->hwnd())) scheduler_.reset();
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
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        const bool keyboard = lparam == -1;
        lists_[row]->context_menu(hwnd_, keyboard ? nullptr : &p, &played());
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSCOMMAND:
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

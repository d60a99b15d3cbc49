#include "soiree/win32/scheduler_dlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <utility>

#include "soiree/win32/resource.h"
#include "win32common/check_box.h"
#include "win32common/dialog_data.h"
#include "win32common/entry_guard.h"

// The context is moved into ctx_, so the later members are built from ctx_ and not from the
// emptied parameter.
CSchedulerDlg::CSchedulerDlg(SchedulerContext context)
    : ctx_(std::move(context)),
      list_(ListKind::Schedule, ctx_.files, ctx_.clock),
      engine_(list_.model(), ctx_.party, ctx_.link, ctx_.window, *this, ctx_.clock) {}

// Covers an object dropped without close(). After close() the handle is stale, which the IsWindow
// test catches.
CSchedulerDlg::~CSchedulerDlg() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

// On false there is no window and the caller should drop the object. WM_INITDIALOG has already
// been handled when the handle comes back.
bool CSchedulerDlg::create() {
  hwnd_ = CreateDialogParamA(app_instance(), MAKEINTRESOURCEA(IDD_SCHEDULER), nullptr,
                             dialog_object_proc<CSchedulerDlg>, reinterpret_cast<LPARAM>(this));
  if (!hwnd_) return false;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  return true;
}

std::unique_ptr<Progress> CSchedulerDlg::create_progress() { return std::make_unique<CProgressDlg>(); }

void CSchedulerDlg::scheduler_to_front() {
  if (hwnd_) SetForegroundWindow(hwnd_);
}

void CSchedulerDlg::add_tip(int id, const char* text) { add_tool_tip(tips_, hwnd_, id, text); }

// Returns false only when the user declines. It does not call ctx_.closed(): the callers in this
// class do, while the main window, which frees the object itself, needs no notice.
bool CSchedulerDlg::close(bool ask) {
  if (ask && soiree_box(hwnd_,
                        "Are you sure you want to exit scheduler? Unsaved list will be lost and playing schedule will be stopped!",
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  EnableWindow(GetDlgItem(hwnd_, IDC_SCH_START), TRUE);
  EnableWindow(GetDlgItem(hwnd_, IDC_SCH_END), FALSE);
  // The engine is closed while the window and its controls still exist.
  engine_.close();
  DestroyWindow(hwnd_);
  return true;
}

INT_PTR CSchedulerDlg::handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == drag_list_message() && msg != 0) {
    const auto* info = reinterpret_cast<const DRAGLISTINFO*>(lparam);
    // The window has a single drag list, so there is no need to look up which one sent the
    // message.
    SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, list_.drag_notify(hwnd_, *info));
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG: {
      HWND lb = GetDlgItem(hwnd_, IDC_SCH_LIST);
      // An empty title is copied too and clears the field.
      list_.attach(lb, [this] { SetDlgItemTextA(hwnd_, IDC_SCH_FILE, list_.model().file_title().c_str()); });
      MakeDragList(lb);
      DragAcceptFiles(hwnd_, TRUE);
      tips_ = create_tool_tips(hwnd_);
      add_tip(IDC_SCH_LIST, "Use add or drag&drop to add files");
      add_tip(IDC_SCH_ADD, "Add soundfile to the list");
      add_tip(IDC_SCH_EDIT, "Edit start time for the selected item");
      add_tip(IDC_SCH_UP, "Move selected item up in a list");
      add_tip(IDC_SCH_DN, "Move selected item down in a list");
      add_tip(IDC_SCH_DEL, "Delete selected item from the list");
      add_tip(IDC_SCH_TIME, "Reset selected items time");
      add_tip(IDC_SCH_PLAY, "Play selected song");
      add_tip(IDC_SCH_STOP, "Stop playing the song");
      add_tip(IDC_SCH_START, "Start schedule waiting");
      add_tip(IDC_SCH_END, "Stop schedule waiting");
      add_tip(IDC_SCH_LOAD, "Load schedule list");
      add_tip(IDC_SCH_SAVE, "Save schedule list");
      SendMessageA(tips_, TTM_ACTIVATE, TRUE, 0);
      return TRUE;
    }
    case WM_COMMAND:
      command(LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_DROPFILES:
      list_.drop(reinterpret_cast<HDROP>(wparam), &ctx_.played);
      return TRUE;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) == list_.hwnd()) {
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        // -1 means the menu was asked for from the keyboard, so there is no mouse position to
        // pass.
        list_.context_menu(hwnd_, lparam == -1 ? nullptr : &p, nullptr);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // closed() posts a message instead of freeing this object, so it is still alive when the
      // handler returns. TRUE is returned after a No as well, since the default handling would
      // turn WM_CLOSE into IDCANCEL and ask again.
      if (close(true)) ctx_.closed();
      return TRUE;
  }
  return FALSE;
}

void CSchedulerDlg::command(int id, int code) {
  SongList& l = list_.model();
  switch (id) {
    case IDC_SCH_LIST:
      if (code == LBN_SELCHANGE) list_.note_user_selection();
      if (code == LBN_DBLCLK) {
        // Noted first, because edit_time() works on the model's selection.
        list_.note_user_selection();
        edit_time();
      }
      break;
    case IDC_SCH_ADD:
      list_.import_files(nullptr);
      break;
    case IDC_SCH_EDIT:
      edit_time();
      break;
    case IDC_SCH_UP:
    case ID_SCH_KEY_UP:
      l.up();
      break;
    case IDC_SCH_DN:
    case ID_SCH_KEY_DOWN:
      l.down();
      break;
    case ID_SCH_KEY_TOP:
      l.top();
      break;
    case ID_SCH_KEY_BOTTOM:
      l.bottom();
      break;
    case IDC_SCH_DEL:
      l.delete_selected();
      break;
    case IDC_SCH_TIME:
      // A negative start time means none is set; edit_time() then opens with zeros.
      if (l.selection() >= 0) l.set_start_time(l.selection(), -1);
      break;
    case IDC_SCH_PLAY:
      if (l.selection() >= 0) ctx_.link.PlayFile(l.path_at(l.selection()));
      break;
    case IDC_SCH_STOP:
      ctx_.link.Stop();
      break;
    case IDC_SCH_START:
      engine_.start_waiting();
      // Only one of Start and End is enabled at a time, so waiting can't be started twice by
      // clicking.
      EnableWindow(GetDlgItem(hwnd_, IDC_SCH_START), FALSE);
      EnableWindow(GetDlgItem(hwnd_, IDC_SCH_END), TRUE);
      break;
    case IDC_SCH_END:
      engine_.end_waiting();
      EnableWindow(GetDlgItem(hwnd_, IDC_SCH_START), TRUE);
      EnableWindow(GetDlgItem(hwnd_, IDC_SCH_END), FALSE);
      break;
    case IDC_SCH_LOAD:
      list_.load_dialog(nullptr);
      break;
    case IDC_SCH_SAVE:
      list_.save_dialog();
      break;
    case IDCANCEL:
      if (close(true)) ctx_.closed();
      break;
  }
}

namespace {

// Reads a field as a whole number within [low, high]; shows the range message otherwise.
bool read_field(HWND dialog, int id, int low, int high, int& value) {
  // Longer input is cut to 31 characters and stays terminated.
  char text[32] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // strtol leaves end at the start when it finds no number, so an empty field or "abc" fails here.
  // Trailing spaces are then skipped: "7 " is accepted and "7a" is not.
  bool ok = end != text;
  while (ok && *end == ' ') ++end;
  // The range is checked before the cast to int. A number too big for long comes back as the
  // largest long and so fails against high.
  ok = ok && *end == '\0' && v >= low && v <= high;
  if (!ok) {
    const std::string msg = "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
    MessageBoxA(dialog, msg.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, id));
    // Selects the whole text, so that typing replaces the bad value.
    SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

// Stops at the first bad field, so the user sees one message at a time. Earlier fields are already
// stored by then: with 10, 75 and 0, h becomes 10 while m and s keep their old values.
bool read_time_fields(HWND dialog, int& h, int& m, int& s) {
  return read_field(dialog, IDC_HOUR, 0, 23, h) && read_field(dialog, IDC_MIN, 0, 59, m) &&
         read_field(dialog, IDC_SEC, 0, 59, s);
}

void show_time_fields(HWND dialog, int h, int m, int s) {
  SetDlgItemInt(dialog, IDC_HOUR, static_cast<UINT>(h), FALSE);
  SetDlgItemInt(dialog, IDC_MIN, static_cast<UINT>(m), FALSE);
  SetDlgItemInt(dialog, IDC_SEC, static_cast<UINT>(s), FALSE);
}

// Carries the time both ways: edit_time() fills it before the dialog opens and reads it after OK.
struct TimeData {
  std::string name;
  int h = 0, m = 0, s = 0;
};

INT_PTR CALLBACK schedule_time_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(FALSE, [&]() -> INT_PTR {
    TimeData* d = dialog_data<TimeData>(dialog, msg, lparam);
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG brings the pointer, so there may be
    // no data yet.
    if (!d) return FALSE;
    if (msg == WM_INITDIALOG) {
      SetDlgItemTextA(dialog, IDC_ST_FILE, d->name.c_str());
      show_time_fields(dialog, d->h, d->m, d->s);
      return TRUE;
    }
    if (msg == WM_COMMAND) {
      if (LOWORD(wparam) == IDOK) {
        // A bad field leaves the dialog open for correction.
        if (read_time_fields(dialog, d->h, d->m, d->s)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
    }
    return FALSE;
  });
}

}  // namespace

// Lets the user change the start time of the selected song. Anything but OK leaves the entry
// untouched.
void CSchedulerDlg::edit_time() {
  SongList& l = list_.model();
  const int i = l.selection();
  if (i < 0 || i >= l.count()) return;  // nothing selected: nothing to edit
  TimeData d;
  d.name = l.entry(i).name;
  // A song without a start time is offered 00:00:00.
  if (l.entry(i).start_time >= 0) {
    const LocalTime t = ctx_.clock.local(l.entry(i).start_time);
    d.h = t.hour;
    d.m = t.minute;
    d.s = t.second;
  }
  if (run_modal_dialog(app_instance(), MAKEINTRESOURCEA(IDD_SCHEDULE_TIME), hwnd_, schedule_time_proc, &d) != IDOK) return;
  // The dialog asks for a time of day only; the clock puts it on today's date.
  l.set_start_time(i, static_cast<int32_t>(ctx_.clock.today_at(d.h, d.m, d.s)));
  l.select(i);
}

namespace {

// Points at the caller's own settings, so changes made through it take effect before the dialog
// closes.
struct AlarmData {
  AlarmSettings* settings;
  int h = 0, m = 0, s = 0;  // taken by the last "On" (or shown at opening)
};

// While the alarm is on, its fields and On are locked and Off is the way to change it; off
// reverses this.
void alarm_armed_state(HWND dialog, bool armed) {
  for (int id : {IDC_AL_ACTION, IDC_HOUR, IDC_MIN, IDC_SEC, IDC_AL_MAIN, IDC_AL_SUPPORT, IDC_AL_ON})
    EnableWindow(GetDlgItem(dialog, id), !armed);
  EnableWindow(GetDlgItem(dialog, IDC_AL_OFF), armed);
  ShowWindow(GetDlgItem(dialog, IDC_AL_HINT), armed ? SW_SHOW : SW_HIDE);
}

INT_PTR CALLBACK alarm_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(FALSE, [&]() -> INT_PTR {
    AlarmData* d = dialog_data<AlarmData>(dialog, msg, lparam);
    if (!d) return FALSE;
    AlarmSettings& a = *d->settings;
    if (msg == WM_INITDIALOG) {
      SendDlgItemMessageA(dialog, IDC_AL_ACTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("PARTY"));
      SendDlgItemMessageA(dialog, IDC_AL_ACTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("HOME"));
      SendDlgItemMessageA(dialog, IDC_AL_ACTION, CB_SETCURSEL, static_cast<WPARAM>(a.action == 0 ? 0 : 1), 0);
      CheckRadioButton(dialog, IDC_AL_MAIN, IDC_AL_SUPPORT, a.list == 2 ? IDC_AL_SUPPORT : IDC_AL_MAIN);
      d->h = a.hour;
      d->m = a.minute;
      d->s = a.second;
      show_time_fields(dialog, d->h, d->m, d->s);
      alarm_armed_state(dialog, a.on == 1);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wparam)) {
      case IDC_AL_ON: {
        int h, m, s;
        if (!read_time_fields(dialog, h, m, s)) return TRUE;
        d->h = h;
        d->m = m;
        d->s = s;
        a.list = checked(dialog, IDC_AL_SUPPORT) ? 2 : 1;
        const LRESULT action = SendDlgItemMessageA(dialog, IDC_AL_ACTION, CB_GETCURSEL, 0, 0);
        a.action = action == 0 ? 0 : 1;
        alarm_armed_state(dialog, true);
        a.hour = h;
        a.minute = m;
        a.second = s;
        a.on = 1;
        return TRUE;
      }
      case IDC_AL_OFF:
        alarm_armed_state(dialog, false);
        a.on = 0;
        return TRUE;
      case IDC_AL_DONE:
        a.hour = d->h;
        a.minute = d->m;
        a.second = d->s;
        EndDialog(dialog, IDOK);
        return TRUE;
      case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
  });
}

}  // namespace

// The dialog's result is dropped, because the settings themselves carry the outcome. The caller
// has to restart the watcher afterwards.
void run_alarm_dialog(HWND owner, AlarmSettings& settings) {
  AlarmData d{&settings};
  run_modal_dialog(app_instance(), MAKEINTRESOURCEA(IDD_ALARM), owner, alarm_proc, &d);
}

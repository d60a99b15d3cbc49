// Main window: what it shows (captions, hints, title, blinking buttons, the time and alarm fields).
#include "soiree/win32/main_dlg.h"

#include <commctrl.h>

#include <memory>

#include "common/lookup_table.h"
#include "soiree/win32/resource.h"

// Gives 0 for a control that isn't in the table, which is the id of none of these buttons, so a
// new Ctl value needs its entry here.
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
    // The shorter V2 size is accepted by older common controls too, which refuse the full
    // structure.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(hwnd_, id));
    ti.uFlags = TTF_IDISHWND;
    // lpszText needs writable text, so each tip gets its own copy in a member, which also stays
    // valid after the call.
    ti.lpszText = next_hint_storage_[k].data();
    SendMessageA(tips_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    ++k;
  }
}

void CMainDlg::set_title(const std::string& text) {
  // The version is asked for only when a player is connected; otherwise 0 is passed.
  const bool has = link_.player() != 0;
  const std::string t = main_window_title(has, has ? link_.GetVersion() : 0, text);
  SetWindowTextA(hwnd_, t.c_str());
}

// Timers 0 to 2 become ids 100 to 102, the range that handle() passes to blink().
void CMainDlg::start_blink(int timer) { SetTimer(hwnd_, kBlinkTimer0 + static_cast<UINT_PTR>(timer), 500, nullptr); }
void CMainDlg::stop_blink(int timer) { KillTimer(hwnd_, kBlinkTimer0 + static_cast<UINT_PTR>(timer)); }

void CMainDlg::blink(int timer) {
  const std::string caption = party_.blink_tick(timer);
  const int id = timer == 0 ? IDC_PARTY_MAIN : timer == 1 ? IDC_PARTY_SUPP : IDC_LOOP;
  SetDlgItemTextA(hwnd_, id, caption.c_str());
}

void CMainDlg::title_for_row(int row) {
  const std::string& t = list(row).file_title();
  // A list without a title leaves the caption as it was.
  if (!t.empty()) SetDlgItemTextA(hwnd_, kRowBase[row] + ROW_TITLE, t.c_str());
}

// Adds the lengths up to and including the selected song, or of the whole list when total is set.
// With lengths 200, 180 and 240 and the second song selected, it shows number 2 and 380; the total
// shows 3 and 620. Without a selection both are 0.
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
  // Called every second, so unchanged text is not set again.
  if (text == alarm_text_) return;
  alarm_text_ = text;
  SetDlgItemTextA(hwnd_, IDC_ALARM_FIELD, text.c_str());
}

void CMainDlg::tell(const std::string& text) {
  auto* copy = new std::string(text);
  if (!PostMessageA(hwnd_, kTellMessage, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
}

void CMainDlg::show_told(LPARAM text) {
  const std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(text));
  soiree_box(hwnd_, *owned, MB_OK | MB_ICONEXCLAMATION);
}

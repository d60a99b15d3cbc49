// Main window: what its buttons, the lists' rows, the menus and the keys do.
#include "soiree/win32/main_dlg.h"

#include "common/lookup_table.h"
#include "soiree/win32/resource.h"
#include "win32common/check_box.h"

void CMainDlg::select_list(int row, bool focus) {
  selected_ = row;
  for (int r = 0; r < 3; ++r) check(hwnd_, kRowBase[r] + ROW_TITLE, r == row);
  if (focus) SetFocus(GetDlgItem(hwnd_, kRowBase[row] + ROW_LIST));
}

// Plays the row's selected song, or does nothing when none is selected. Rows count from 0 and
// ListId values from 1, so row 1 becomes the id with value 2.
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

// what is the control's offset within its row, so one switch serves all three rows.
void CMainDlg::row_command(int row, int what, int code) {
  SongList& l = list(row);
  SongList* played = &this->played();
  switch (what) {
    case ROW_TITLE:
      select_list(row, false);
      break;
    case ROW_LIST:
      if (code == LBN_SELCHANGE) {
        // Noted before the time field is worked out, because update_time_field() reads the
        // selection from the model and not from the list box.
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
      // The played list gets null here, as it would otherwise be passed to itself as the list of
      // played songs.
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
      // The support list copies to main; main and played both copy to support. Without a selection
      // there is no index to copy from.
      if (l.selection() >= 0) l.CopySongTo(row == 1 ? list(0) : list(1), l.selection(), played);
      break;
  }
}

// Row controls are recognised by range and the rest by id. For example, 1105 lies within 1100 to
// 1109, so it becomes row 1 with offset 5, ROW_TOP. A new row control needs an offset no higher
// than ROW_DEL, or this test misses it.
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
    // The Esc key reaches a dialog as IDCANCEL, so it gets the same question as the close box.
    case IDCANCEL:
      exit();
      break;
    default:
      // Both tests rely on the ids being numbered in one run, 2001 to 2009 for the menu and 2201
      // to 2225 for the keys. An id added outside its run is dropped silently.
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
  // TPM_RETURNCMD hands back the chosen id, or 0 if the menu was dismissed, instead of sending
  // WM_COMMAND. The menu can thus be destroyed before the command runs, which may open a dialog of
  // its own.
  const int cmd = TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0,
                                 hwnd_, nullptr);
  DestroyMenu(bar);
  if (cmd) menu_command(cmd);
}

// Reached from the options menu and from command(). The ID_SEL items work on the selected list,
// whichever of the three it is.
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
      // Opens one dialog after another, in row order.
      for (auto& l : lists_) l->load_dialog(nullptr);
      break;
    case ID_ALL_SAVE:
      for (auto& l : lists_) l->save_dialog();
      break;
    case ID_ALL_RANDOM:
      if (soiree_box(hwnd_, "Are you sure you want to randomize ALL lists? Current song order will be completly destroyed!",
                     MB_YESNO) == IDYES) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // Main and support are shuffled; the played list keeps its order.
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
  // 0 can mark "not in the table" because no button has that id. ID_KEY_STOP, for example, gives
  // IDC_STOP, and command() then stops everything just as a click would, so the key and the button
  // can't drift apart.
  if (const int button = value_for(kButtonKeys, id, 0)) {
    command(button, BN_CLICKED, nullptr);
    return;
  }
  SongList* played = &this->played();
  // The ordering keys leave the played list alone, as its row is index 2.
  const bool main_or_support = selected_ < 2;
  switch (id) {
    case ID_KEY_SEL_MAIN:
      select_list(0, true);
      break;
    case ID_KEY_SEL_SUPP:
      select_list(1, true);
      break;
    case ID_KEY_PLAY_MAIN:
      // play_in() is given its row directly; selecting it as well makes later buttons and drops
      // work on the list now playing.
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
      // The copy and move keys run between main and support whatever list is selected, unlike the
      // ordering keys above.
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

/*
 * Ties a Win32 list box to a SongList and runs the dialogs, menu and mouse drags that act on it.
 * User actions go to the model, and the model reports its changes through the ListView callbacks,
 * which send the matching messages to the list box. attach() has to come before user actions,
 * since the dialogs find their owner window through list_. Line and selection callbacks that
 * arrive earlier do nothing, and attach() makes up for them with a full refill.
 */
#include "soiree/win32/song_list_box.h"

#include <commdlg.h>
#include <shellapi.h>

#include <memory>
#include <optional>

#include "soiree/migration.h"
#include "soiree/win32/resource.h"
#include "win32common/file_dialog.h"

namespace {

constexpr const char* kSongsFilter = "Soiree (*.pli, *.m3u)|*.pli;*.m3u|WinAmp list (*.m3u)|*.m3u|All files (*.*)|*.*||";
constexpr const char* kScheduleFilter = "Soiree Scheduler (*.psc)|*.psc|All files (*.*)|*.*||";

// A Save dialog starting at `proposed`; what the user chose, or nothing on Cancel.
std::optional<std::string> ask_save_file(HWND owner, const char* filters, const std::string& proposed,
                                         const char* default_extension) {
  std::string path = proposed;
  if (!ask_file_name({.owner = owner,
                      .kind = FileDialogKind::Save,
                      .filters = filters,
                      .default_extension = default_extension,
                      .flags = OFN_OVERWRITEPROMPT},
                     path))
    return std::nullopt;
  return path;
}

// Shows the wait cursor for the length of a scope. The destructor puts the previous cursor back on
// every way out, an exception included.
class WaitCursor {
 public:
  WaitCursor() : old_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(old_); }

 private:
  HCURSOR old_;
};

}  // namespace

UINT drag_list_message() {
  // The common controls send drag-list notifications under a number registered for this name. The
  // static keeps it, so registration runs once.
  static const UINT message = RegisterWindowMessageA("commctrl_DragListMsg");
  return message;
}

// Members are built in declared order, so asker_ does not exist yet when model_ receives its
// address. The SongList constructor may keep the pointer but must not call through it.
CSongListBox::CSongListBox(ListKind kind, FileSystem& files, Clock& clock)
    : model_(kind, ListServices{&asker_, &files, &clock}), files_(files) {
  model_.set_view(this);
}

void CSongListBox::attach(HWND list, std::function<void()> on_file_changed) {
  list_ = list;
  asker_.set_front(list);
  on_file_changed_ = std::move(on_file_changed);
  const int tabs[] = {40};
  SendMessageA(list_, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs));
  lines_reset();
}

const char* CSongListBox::filter() const { return model_.kind() == ListKind::Schedule ? kScheduleFilter : kSongsFilter; }

void CSongListBox::lines_reset() {
  if (!list_) return;
  // Drawing is off during the refill so that the box does not repaint for each line. Turning it on
  // again paints nothing by itself, hence the InvalidateRect at the end.
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list_, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < model_.count(); ++i)
    SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(model_.line(i).c_str()));
  // A selection of -1 clears the highlight in the list box.
  SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(model_.selection()), 0);
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

void CSongListBox::line_inserted(int index) {
  // The text is read back from the model, so the model must already hold the new line at index
  // when it calls this.
  if (list_) SendMessageA(list_, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(model_.line(index).c_str()));
}

void CSongListBox::line_removed(int index) {
  if (list_) SendMessageA(list_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void CSongListBox::line_changed(int index) {
  if (!list_) return;
  // A list box cannot change a line's text in place, so the line is deleted and inserted again.
  // Deleting the selected line drops the selection, which is why it is noted first and restored.
  const LRESULT sel = SendMessageA(list_, LB_GETCURSEL, 0, 0);
  SendMessageA(list_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageA(list_, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(model_.line(index).c_str()));
  if (sel == index) SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CSongListBox::selection_changed() {
  // LB_SETCURSEL sent by a program raises no LBN_SELCHANGE, so this does not come back as a user
  // selection.
  if (list_) SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(model_.selection()), 0);
}

void CSongListBox::list_file_changed() {
  if (on_file_changed_) on_file_changed_();
}

void CSongListBox::note_user_selection() {
  const LRESULT sel = SendMessageA(list_, LB_GETCURSEL, 0, 0);
  model_.note_selection(sel == LB_ERR ? -1 : static_cast<int>(sel));
}

bool CSongListBox::load_dialog(const SongList* played) {
  std::string path;
  // The top-level window is the owner, so the modal dialog blocks the whole window and not just
  // the list box.
  if (!ask_file_name({.owner = GetAncestor(list_, GA_ROOT), .filters = filter(), .flags = OFN_PATHMUSTEXIST}, path))
    return false;
  WaitCursor wait;
  return model_.LoadList(path, played);
}

bool CSongListBox::save_dialog() {
  const auto path = ask_save_file(GetAncestor(list_, GA_ROOT), filter(), model_.file_title(), "pli");
  if (!path) return false;
  return model_.SaveList(*path);
}

bool CSongListBox::import_files(const SongList* played) {
  const ChosenFiles chosen = ask_file_names({.owner = GetAncestor(list_, GA_ROOT),
                                             .filters = ".mp3 files (*.mp3)|*.mp3|All files (*.*)|*.*||",
                                             .flags = OFN_FILEMUSTEXIST});
  if (chosen.paths.empty()) return false;
  // The result true says that files were chosen, not that each one was added.
  model_.add_files(chosen.paths, played);
  return true;
}

// Hands the work to the free function of the same name; the :: is needed because the plain name
// would find this method. The lambda supplies the Save dialog for the target path.
void CSongListBox::copy_selected_file() {
  HWND owner = GetAncestor(list_, GA_ROOT);
  ::copy_selected_file(model_, files_, asker_, [&](const std::string& proposed) {
    return ask_save_file(owner, "MP3 file (*.mp3)|*.mp3|All files (*.*)|*.*||", proposed, "mp3");
  });
}

void CSongListBox::migrate() {
  HWND owner = GetAncestor(list_, GA_ROOT);
  const auto chosen = ask_folder(owner, "Select destination folder for selected list:");
  if (!chosen) return;
  const std::string folder = with_backslash(*chosen);
  // Changes the directory for the whole process, and it stays changed after this call, even when
  // the Save dialog is cancelled.
  SetCurrentDirectoryA(folder.c_str());
  const auto list_path =
      ask_save_file(owner, "SoireeList (*.pli)|*.pli|WinAmp list (*.m3u)|*.m3u|All files (*.*)|*.*||", "", "pli");
  if (!list_path) return;
  // The progress window serves every message of this thread while the files are copied: the
  // owning window stays disabled meanwhile, so that its lists are not reloaded, shuffled or
  // closed under the run (the run itself keeps to the songs it started with).
  struct Disabled {
    HWND w;
    explicit Disabled(HWND window) : w(window) { EnableWindow(w, FALSE); }
    ~Disabled() { EnableWindow(w, TRUE); }
  } disabled(owner);
  migrate_list(model_, folder, *list_path, files_, asker_, [] { return std::make_unique<CProgressDlg>(); });
}

void CSongListBox::drop(HDROP drop, const SongList* played) {
  const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> paths;
  for (UINT i = 0; i < n; ++i) {
    // With no buffer the call returns the length without the closing zero. A path of 8 characters
    // thus needs a buffer of 9 and is cut back to 8 afterwards.
    const UINT len = DragQueryFileA(drop, i, nullptr, 0);
    std::string p(len + 1, '\0');
    DragQueryFileA(drop, i, p.data(), len + 1);
    p.resize(len);
    paths.push_back(p);
  }
  // Frees the drop handle, so the paths must be copied out before this and the caller must not use
  // the handle again.
  DragFinish(drop);
  model_.add_files(paths, played);
}

void CSongListBox::context_menu(HWND owner, const POINT* screen, const SongList* played_for_import) {
  HMENU bar = LoadMenuA(app_instance(), MAKEINTRESOURCEA(IDR_LIST_MENU));
  if (!bar) return;
  POINT at{};
  if (screen) {
    at = *screen;
  } else {
    RECT r;
    GetWindowRect(list_, &r);
    at = {r.left + 5, r.top + 5};
  }
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, so the menu can be
  // destroyed before the command runs. Dismissing the menu gives 0, which matches no case.
  const int cmd = TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                 owner, nullptr);
  DestroyMenu(bar);
  switch (cmd) {
    case ID_LIST_LOAD:
      load_dialog(played_for_import);
      break;
    case ID_LIST_SAVE:
      save_dialog();
      break;
    case ID_LIST_IMPORT:
      // Only a song list is given the played songs here; a schedule imports with null.
      import_files(model_.kind() == ListKind::Songs ? played_for_import : nullptr);
      break;
    case ID_LIST_COPY:
      copy_selected_file();
      break;
    case ID_LIST_MIGRATE:
      migrate();
      break;
    case ID_LIST_DELETE:
      model_.delete_whole_list();
      break;
  }
}

// One drag spans several calls: begin, any number of moves, then a drop or a cancel. drag_from_
// carries the source line between them and goes back to -1 at the end.
LRESULT CSongListBox::drag_notify(HWND parent, const DRAGLISTINFO& info) {
  switch (info.uNotification) {
    case DL_BEGINDRAG:
      if (model_.is_played()) return FALSE;  // the played list keeps its order
      drag_from_ = LBItemFromPt(list_, info.ptCursor, FALSE);
      // No line under the mouse gives -1, so the result is false and the drag does not start.
      return drag_from_ >= 0;
    case DL_DRAGGING: {
      // TRUE lets the list scroll when the mouse is above or below it.
      const int at = LBItemFromPt(list_, info.ptCursor, TRUE);
      DrawInsert(parent, list_, at);
      return at >= 0 ? DL_MOVECURSOR : DL_STOPCURSOR;
    }
    case DL_DROPPED: {
      DrawInsert(parent, list_, -1);
      const int at = LBItemFromPt(list_, info.ptCursor, TRUE);
      if (at >= 0 && drag_from_ >= 0 && at != drag_from_) model_.drag_move(drag_from_, at);
      drag_from_ = -1;
      return 0;
    }
    case DL_CANCELDRAG:
      DrawInsert(parent, list_, -1);
      drag_from_ = -1;
      return 0;
  }
  return 0;
}

#pragma once
// CSongListBox: a list box of the main or scheduler window showing a SongList, with its
// dialogs (load, save, import, copy, migrate), context menu, dropped files and mouse dragging.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "soiree/song_list.h"
#include "soiree/win32/win32_services.h"

class CSongListBox : public ListView {
 public:
  CSongListBox(ListKind kind, FileSystem& files, Clock& clock);

  // Binds the list box; `on_file_changed` tells the owner after a load or save.
  void attach(HWND list, std::function<void()> on_file_changed);
  HWND hwnd() const { return list_; }
  SongList& model() { return model_; }
  BoxAsker& asker() { return asker_; }

  // ListView
  void lines_reset() override;
  void line_inserted(int index) override;
  void line_removed(int index) override;
  void line_changed(int index) override;
  void selection_changed() override;
  void list_file_changed() override;

  // The list box's own selection changed (user click): the model follows.
  void note_user_selection();

  bool load_dialog(const SongList* played);
  bool save_dialog();
  bool import_files(const SongList* played);
  void copy_selected_file();
  void migrate();
  void drop(HDROP drop, const SongList* played);
  // Right click or context-menu key: `screen` is the mouse position, or nothing from the keyboard.
  void context_menu(HWND owner, const POINT* screen, const SongList* played_for_import);

  // Drag-list notification from the parent; the result the parent returns.
  LRESULT drag_notify(HWND parent, const DRAGLISTINFO& info);

 private:
  const char* filter() const;
  SongList model_;
  BoxAsker asker_;
  FileSystem& files_;
  HWND list_ = nullptr;
  std::function<void()> on_file_changed_;
  int drag_from_ = -1;
};

// The registered drag-list message.
UINT drag_list_message();

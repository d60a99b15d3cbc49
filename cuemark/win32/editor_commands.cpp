// The tag editor's commands: open, load the playing song's lyrics, save, edit in Notepad, and the
// line and tag commands.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <string>

#include "common/lyrics_text.h"
#include "common/path_util.h"
#include "cuemark/editor_settings.h"
#include "editor.h"
#include "external_editor.h"
#include "player_api/player_messages.h"
#include "resource.h"
#include "win32common/file_dialog.h"
#include "win32common/ini_settings.h"
#include "win32common/lookup_win32.h"
#include "win32common/module_path.h"
#include "win32common/replace_file.h"
#include "win32common/wide_text.h"

namespace {

constexpr int kTitleBytes = 1023;
constexpr int kPlayerWaits = 17;
constexpr DWORD kPlayerWaitMs = 250;

// The path goes both ways: callers fill it with the name to start from, and read the chosen name
// from it only when the result is true.
bool run_file_dialog(bool save, const char* filter_pairs, const char* title, std::string& path) {
  return ask_file_name({.owner = g_editor.form,
                         .kind = save ? FileDialogKind::Save : FileDialogKind::Open,
                         .filters = filter_pairs,
                         .title = title,
                         .flags = static_cast<DWORD>(save ? OFN_OVERWRITEPROMPT : 0)},
                        path);
}

// Taken before a file dialog is shown, because a common file dialog can change the process's
// current directory; the callers set this folder back afterwards.
std::string current_folder() {
  char folder[MAX_PATH * 2] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

std::string own_folder() { return folder_with_backslash(module_file_name(nullptr)); }

// The display's settings as the editor finds them (read anew for every document).
LookupSettings display_settings() {
  const std::string own = own_folder();
  IniSettings ini(editor_settings_path(own, GetFileAttributesA((own + "plugin.ini").c_str()) != INVALID_FILE_ATTRIBUTES));
  return read_editor_lookup_settings(ini);
}

void open_lyrics_document(const std::string& path) {
  enable_save(false);
  g_editor.document.clear();
  SendMessageA(g_editor.list, LB_RESETCONTENT, 0, 0);
  SetWindowTextA(g_editor.line_editor, "");
  const TagForm form = display_settings().lrc_files ? TagForm::lrc : TagForm::classic;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const bool loaded = file && g_editor.document.load(file, form);
  if (file) std::fclose(file);
  if (!loaded) {
    g_editor.open_dialog_name = path;
    g_editor.document.show_single_row(utf8_to_ansi(narrow_utf8(format_with_path(texts().cannot_open_row, path))));
    refresh_list();
    return;
  }
  refresh_list();
  if (g_editor.document.saveable()) {
    enable_save(true);
  } else {
    message_box(format_with_path(texts().read_only_utf16, path), form_caption(), MB_OK | MB_ICONWARNING);
  }
  SetFocus(g_editor.list);
}

void command_open() {
  std::string path = g_editor.open_dialog_name;
  if (!run_file_dialog(false, kOpenFilter, nullptr, path)) return;
  g_editor.open_dialog_name = path;
  g_editor.document_path = path;
  open_lyrics_document(path);
}

HWND find_player_window() { return FindWindowA(kPlayerWindowClass, nullptr); }

void command_load_playing_song() {
  HWND player = find_player_window();
  const std::string folder = current_folder();
  if (!player) {
    std::string song;
    if (run_file_dialog(false, kPlayFileFilter, kPlayFileTitle, song)) {
      ShellExecuteA(GetDesktopWindow(), "open", song.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      for (int i = 0; i < kPlayerWaits && !player; ++i) {
        Sleep(kPlayerWaitMs);
        player = find_player_window();
      }
    }
  }
  SetCurrentDirectoryA(folder.c_str());
  player = find_player_window();
  if (!player) {
    message_box(widen_utf8(texts().no_player), form_caption());
    return;
  }
  const std::string title = player_title(player, kTitleBytes);
  const std::string own = own_folder();
  const LookupSettings settings = display_settings();
  PlayerWindowLookup link(player);
  Win32LookupFiles files;
  const std::optional<std::string> path = playing_lyrics_path(title, own, settings, link, files);
  if (!path) {
    message_box(widen_utf8(texts().lookup_failed), widen_ansi(title));
    return;
  }
  g_editor.document_path = *path;
  open_lyrics_document(*path);
}

void save_rows() {
  // A document that cannot be written back as it came is never saved over its file.
  if (g_editor.document.rows().empty() || !g_editor.document.saveable()) return;
  const std::string& path = g_editor.document_path;
  // The saved file takes the old one's place in one step.
  if (write_file_bytes(path, g_editor.document.file_bytes(), replace_file)) {
    set_status(format_with_path(texts().saved, path));
  } else {
    message_box(format_with_path(texts().save_failed, path), widen_utf8(texts().save_caption));
  }
}

// Neither the menu nor Ctrl+S takes the focus from the line editor, so text still being typed must
// be committed here or the file would be written without it.
void command_save() {
  commit_editor();
  save_rows();
}

void command_save_as() {
  commit_editor();
  const std::string folder = current_folder();
  if (!g_editor.document.rows().empty() && g_editor.document.saveable()) {
    std::string path = g_editor.document_path;
    if (run_file_dialog(true, kSaveFilter, nullptr, path)) {
      g_editor.document_path = path;
      save_rows();
    }
  }
  SetCurrentDirectoryA(folder.c_str());
}

void command_open_with_notepad() { edit_with_notepad(g_editor.form, g_editor.document_path, texts()); }

void command_insert_line() {
  take_selection();
  g_editor.document.insert_line();
  refresh_row_inserted(g_editor.document.selected());
  show_selection();
  SetWindowTextA(g_editor.line_editor, "");
  SetFocus(g_editor.line_editor);
}

void command_remove_line() {
  take_selection();
  // Kept before the removal, since the list box must delete this row and the document's selection
  // may be another one afterwards.
  const int row = g_editor.document.selected();
  if (!g_editor.document.remove_current_line()) return;
  SendMessageA(g_editor.list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  show_selection();
  editor_shows_selection();
}

void command_clear_all_tags() {
  take_selection();
  g_editor.document.clear_all_tags();
  refresh_list();
  set_status(widen_utf8(texts().tags_cleared));
  editor_shows_selection();
}

// present() stores the window handle that output_time_ms() sends to, so it must be called first.
// TimeTagger::time_tag_now() keeps that order.
class WindowTagPlayer : public TagPlayer {
 public:
  bool present() override {
    player_ = find_player_window();
    return player_ != nullptr;
  }
  int output_time_ms() override {
    return static_cast<int>(SendMessageA(player_, WM_USER, 0, kIpcGetOutputTime));
  }

 private:
  HWND player_ = nullptr;
};

void command_add_time_tag() {
  take_selection();
  // Tagging moves the selection on, from row 0 to row 1 for example, or to -1 after the last row,
  // so the row to redraw must be remembered beforehand.
  const int row = g_editor.document.selected();
  WindowTagPlayer player;
  switch (g_editor.tagger.time_tag_now(player, g_editor.document)) {
    case TagResult::no_player:
      message_box(widen_utf8(texts().no_player), form_caption());
      return;
    case TagResult::not_playing:
      message_box(widen_utf8(texts().not_playing), form_caption());
      return;
    case TagResult::tagged:
      refresh_row(row);
      show_selection();
      set_status(widen_utf8(texts().tag_added));
      editor_shows_selection();
      return;
    // A second that already has its tag and a missing selection both end here, without a message.
    default:
      return;
  }
}

void command_delete_first_tag() {
  take_selection();
  const int row = g_editor.document.selected();
  if (!g_editor.document.delete_first_tag()) return;
  refresh_row(row);
  show_selection();
  set_status(widen_utf8(texts().tag_deleted));
  editor_shows_selection();
}

void command_about() { message_box(widen_utf8(texts().about_text), widen_utf8(texts().about_caption)); }

}  // namespace

// Reached through WM_COMMAND for menu items and shortcuts, and directly from the list box's key
// handling. An unknown id does nothing.
void run_command(int id) {
  switch (id) {
    case ID_FILE_OPEN: command_open(); break;
    case ID_FILE_LOAD_PLAYING: command_load_playing_song(); break;
    case ID_FILE_SAVE: command_save(); break;
    case ID_FILE_SAVE_AS: command_save_as(); break;
    // Destroying the form sends it WM_DESTROY, whose handler posts the quit message that ends the
    // message loop.
    case ID_FILE_EXIT: DestroyWindow(g_editor.form); break;
    case ID_EDIT_NOTEPAD: command_open_with_notepad(); break;
    case ID_EDIT_INSERT_LINE: command_insert_line(); break;
    case ID_EDIT_REMOVE_LINE: command_remove_line(); break;
    case ID_TAG_CLEAR_ALL: command_clear_all_tags(); break;
    case ID_TAG_ADD: command_add_time_tag(); break;
    case ID_TAG_DELETE_FIRST: command_delete_first_tag(); break;
    case ID_ABOUT: command_about(); break;
    default: break;
  }
}

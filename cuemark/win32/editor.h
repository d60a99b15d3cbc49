#pragma once
// The tag editor's one state and what its window (editor_window.cpp) and its commands
// (editor_commands.cpp) ask of each other.
#include <windows.h>

#include <string>

#include "cuemark/editor_texts.h"
#include "cuemark/lyrics_document.h"
#include "cuemark/time_tagger.h"
#include "win32common/gdi.h"

struct Editor {
  HINSTANCE instance = nullptr;
  HWND application = nullptr;  // the task bar's window, titled with the application title
  HWND form = nullptr;
  HWND status = nullptr;
  HWND header = nullptr;
  HWND line_editor = nullptr;
  HWND list = nullptr;
  HWND last_focus = nullptr;  // the child that had the focus when the form was deactivated
  HMENU menu = nullptr;
  HACCEL accelerators = nullptr;
  WNDPROC list_proc = nullptr;
  WNDPROC editor_proc = nullptr;
  GdiObject<HFONT> font;
  GdiObject<HBRUSH> aqua;
  bool chinese = false;
  int width_difference = 0;
  bool list_focused = false;
  bool editor_focused = false;
  LyricsDocument document;
  std::string document_path;
  std::string open_dialog_name;  // the open dialog's file name
  TimeTagger tagger;
};

extern Editor g_editor;

// editor_window.cpp
const EditorTexts& texts();
std::wstring form_caption();
int message_box(const std::wstring& text, const std::wstring& caption, UINT flags = MB_OK);
void set_status(const std::wstring& text);
// The list box mirrors the document's rows and selection.
void take_selection();
void show_selection();
void refresh_row(int row);
// A row the document has just inserted.
void refresh_row_inserted(int row);
void refresh_list();
void editor_shows_selection();
// The line editor's text replaces the selected row (leaving the editor, Save, Save As), when the
// user changed it: a row only looked at stays byte for byte as read (the editor cannot hold a NUL
// byte, which would cut the row).
void commit_editor();
void enable_save(bool on);

// editor_commands.cpp: a menu command or shortcut by its id.
void run_command(int id);

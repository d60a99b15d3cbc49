#pragma once
// Command numbers of the editor's menus (tests send them as WM_COMMAND too) and control ids.
#define ID_FILE_OPEN 101
#define ID_FILE_LOAD_PLAYING 102
#define ID_FILE_SAVE 103
#define ID_FILE_SAVE_AS 104
#define ID_FILE_EXIT 105
#define ID_EDIT_NOTEPAD 201
#define ID_EDIT_INSERT_LINE 202
#define ID_EDIT_REMOVE_LINE 203
#define ID_TAG_CLEAR_ALL 301
#define ID_TAG_ADD 302
#define ID_TAG_DELETE_FIRST 303
#define ID_ABOUT 401

#define IDC_STATUS 1001
#define IDC_HEADER 1002
#define IDC_LINE_EDITOR 1003
#define IDC_LYRICS_LIST 1004

// Window classes, so that tests and tools can find the parts.
#define CUEMARK_FORM_CLASS "TForm1"
#define CUEMARK_APPLICATION_CLASS "TApplication"

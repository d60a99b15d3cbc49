#pragma once
// Editing a document in Notepad, outside the editor.
#include <windows.h>

#include <string>

#include "cuemark/editor_texts.h"

// Starts Notepad on `path` and waits for it to end, `form` painting but taking no input meanwhile;
// tells when Notepad could not be started, and when the file changed while it ran.
void edit_with_notepad(HWND form, const std::string& path, const EditorTexts& texts);

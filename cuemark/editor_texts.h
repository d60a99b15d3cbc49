/*
 * Holds the editor's fixed titles, its dialog filters and two complete language tables, and maps a
 * failed start of the text editor to a message. A caller picks a table with editor_texts and hands
 * that same table to exec_failure_text, so the message comes in the language of the rest of the
 * window. The order of the fields in EditorTexts is what ties each string in the tables to its
 * use.
 */
#pragma once
// Texts of the tag editor in English and, on systems whose default language is Traditional
// Chinese, in Chinese. UTF-8 here; the window shows them through the wide-character calls. "%s"
// stands for a path.
#include "command_line.h"

// Unlike the caption field of the tables, this title carries no version number and does not depend
// on the language.
constexpr const char* kApplicationTitle = "Quilla's Rodovi Vov Avod";

// Filters of the file dialogs: pairs of description and pattern separated by vertical bars.
constexpr const char* kOpenFilter = "TXT File (*.TXT)|*.TXT|LRC FIle (*.LRC)|*.LRC|All Files (*.*)|*.*";
constexpr const char* kSaveFilter = "TXT File (*.TXT)|*.TXT|LRC File (*.LRC)|*.LRC|All Files (*.*)|*.*";
// Semicolons separate the patterns inside one pair, so the bars still split this text into four
// pairs.
constexpr const char* kPlayFileFilter =
    "MPx or Playlist Files|*.MP2; *.MP3; *.PL; *.M3U|MPx Files|*.MP2; *.MP3|Playlist Files|*.PL; *.M3U|All Files|*.*";
constexpr const char* kPlayFileTitle = "Play File";

// Both tables fill this struct by position, so a field added, removed or moved here needs the same
// change in each of them. Every field has the same type, so two swapped entries still compile.
struct EditorTexts {
  const char* caption;
  // Menus and their items in menu order (separators skipped).
  const char* menu_file;
  // An ampersand marks the next letter as the access key. The Chinese texts add a Latin letter in
  // parentheses for it, as in "編輯(&E)".
  const char* menu_edit;
  const char* menu_tag;
  const char* menu_about;
  const char* item_open;
  const char* item_load_playing;
  const char* item_save;
  const char* item_save_as;
  const char* item_exit;
  const char* item_notepad;
  const char* item_insert_line;
  const char* item_remove_line;
  const char* item_clear_tags;
  // This item and the next have no access key in either table.
  const char* item_add_tag;
  const char* item_delete_tag;
  // Messages.
  const char* no_player;
  const char* not_playing;
  const char* lookup_failed;
  // Both translations begin with a space, which is part of the text. Each must keep exactly one
  // "%s".
  const char* cannot_open_row;  // %s
  const char* saved;            // %s
  const char* save_failed;      // %s
  const char* save_caption;
  const char* tags_cleared;
  const char* tag_added;
  const char* tag_deleted;
  const char* editing;
  const char* exec_caption;
  // From here to exec_bad_format there is one text for each cause that exec_failure_text reports.
  const char* exec_not_found;
  const char* exec_no_memory;
  const char* exec_invalid_argument;
  const char* exec_too_long;
  const char* exec_bad_format;
  const char* modified;
  const char* about_caption;
  const char* about_text;
  // A file that could not be written back as it came: opened for reading only (%s: the path).
  const char* read_only_utf16;
};

// The tables have static storage, so the returned reference stays valid while the program runs and
// a caller may keep it.
inline const EditorTexts& editor_texts(bool chinese) {
  // Neighbouring literals without a comma are one entry, which is how the long messages are
  // written. A comma lost between two entries would therefore join them, move every later text up
  // one field and leave the last pointer null, all without a compile error.
  static const EditorTexts english = {
      "Quilla's Rodovi Vov Avod v1.39",
      "&File",
      "&Edit",
      "&Tag",
      "&About",
      "&Open...",
      "&Load Playing Song",
      "&Save",
      "Save &As...",
      "E&xit",
      "&Open With Notepad",
      "&Insert A Line",
      "&Remove Current Line",
      "&Clear All Tags",
      "Add Time Tag",
      "Delete First Time Tag",
      "Can't find Winamp v1.x! Action cancelled.",
      "Your Winamp is not playing,\ncan't read time value...",
      "Sorry! Can't get lyrics filename from Winamp!\n(This utility should be in Winamp's Plugins dir,\nplease be "
      "sure that Winamp is playing and the file\nWinamp.m3u or Winamp.pl is not Read-Only...)",
      " Can't open lyrics file %s (File does not exist?)",
      "Lyrics saved to %s file.",
      "Can't save file %s!\nPlease check if it is Write-Protected or Read-Only.",
      "Save",
      "All tags cleared...",
      "Tag added...",
      "Tag deleted...",
      "Editing...",
      "Exec Error",
      "Notepad.exe not found",
      "Not enough memory",
      "Invalid argument",
      "Arg list too long",
      "Exec format error",
      "Lyrics data modified, please reload the lyrics...",
      "About",
      "Quilla's Rodovi Vov Avod v1.39\nfor Zovede Duzuvirar Plugin for Winamp\n\n"
      "Select the first sung line while the song plays,\nthen press Insert or the space bar as each line "
      "starts.\n\nMade by the Quilla lyrics workshop.",
      "%s is a UTF-16 text file. This editor writes such a file back only when\n"
      "\"Read today's LRC files\" is on in the Configuration of the lyrics display\n"
      "(LrcTags=1 in plugin.ini); saving it now would destroy it.\n\n"
      "The lyrics are shown for reading only, and Save is off.",
  };
  // These are plain narrow literals, so the compiler has to read and store them as UTF-8 for the
  // conversion to wide characters to work.
  static const EditorTexts traditional_chinese = {
      "歌詞標籤工具 v1.39",
      "檔案(&F)",
      "編輯(&E)",
      "標籤(&T)",
      "說明(&A)",
      "開啟舊檔(&O)...",
      "載入播放中的歌曲(&L)",
      "儲存檔案(&S)",
      "另存新檔(&A)...",
      "結束(&X)...",
      "以『記事本』開啟(&O)",
      "插入一行(&I)",
      "刪除此行(&R)",
      "清除所有標籤(&C)...",
      "插入時間標籤",
      "清除首位標籤",
      "找不到 Winamp v1.x！未執行嗎？",
      "您的 Winamp 已經停止播放，\n無法讀取時間計數...",
      "抱歉！無法由 Winamp 取得歌詞檔名！\n(本程式必需放在 Winamp 的 Plugins 目錄中。也請\n確認 Winamp "
      "已開始播放，及 Winamp.m3u/Winamp.pl\n檔不可為『唯讀』...)",
      " 無法開啟歌詞檔 %s (檔案不存在？)",
      "歌詞已經存入 %s 檔案中。",
      "無法存入 %s 檔案！\n請查明該檔有無防寫或唯讀。",
      "Save",
      "所以標籤已清除...",
      "標籤插入...",
      "標籤刪除...",
      "編輯...",
      "執行錯誤",
      "『記事本』程式檔案不存在",
      "記憶體不足",
      "參數錯誤",
      "參數過長",
      "執行格式錯誤",
      "歌詞資料已更改，請重新載入歌詞資料...",
      "說明",
      "Winamp 歌詞外掛程式之\n歌詞標籤工具 v1.39\n\n"
      "請在歌曲播放時選取第一句歌詞，\n每句開始時按 Insert 鍵或空白鍵。\n\nQuilla 歌詞工作室製作。",
      "%s 是 UTF-16 文字檔。只有在歌詞外掛程式的設定中開啟\n"
      "「讀取現今的 LRC 歌詞檔」(plugin.ini 中 LrcTags=1) 時，\n"
      "本程式才能存回這種檔案；現在存檔會毀損它。\n\n"
      "歌詞僅供閱讀，無法存檔。",
  };
  return chinese ? traditional_chinese : english;
}

// Returns null for both ExecFailure::none and ExecFailure::other, so test the result before
// showing it. A cause added to the enum stays silent too until it gets a case here.
inline const char* exec_failure_text(const EditorTexts& t, ExecFailure f) {
  switch (f) {
    case ExecFailure::not_found: return t.exec_not_found;
    case ExecFailure::no_memory: return t.exec_no_memory;
    case ExecFailure::invalid_argument: return t.exec_invalid_argument;
    case ExecFailure::too_long: return t.exec_too_long;
    case ExecFailure::bad_format: return t.exec_bad_format;
    default: return nullptr;  // other causes are silent
  }
}

#pragma once
// Texts of the lyrics display in English and, for systems whose default language is Traditional
// Chinese, in Chinese. UTF-8 here; the shell shows them through the wide-character calls (or
// converts them to the ANSI code page where they join bytes of a lyrics or song file).

constexpr const char* kPluginDescription = "Quilla's Zovede Duzuvirar v1.39";
constexpr const char* kModuleDescription = "Zovede Duzuvirar";
constexpr const char* kWindowClassName = "LumenVis";
constexpr const char* kMessageCaption = "Quilla's Zovede Duzuvirar";

struct DisplayTexts {
  const char* error_registering;
  const char* error_creating;
  const char* lookup_failed;
  // Configuration dialog.
  const char* ok;
  const char* cancel;
  const char* lyrics_file_setup;
  const char* extended_filename;
  const char* user_defined_path;
  const char* last_path;
  const char* font_and_color;
  const char* choose_font;
  const char* back_color;
  const char* center_highlight;
  const char* center_horizontally;
  const char* center_vertically;
  const char* automatic;
  const char* method_window;
  const char* method_fit;
  const char* method_fit_when_long;
  const char* display_path;
  const char* lrc_tags;
  const char* preview_format;  // face, point size
  // The one row shown for a lyrics file of more lines than the display takes.
  const char* lyrics_too_large;
};

inline const DisplayTexts& display_texts(bool chinese) {
  static const DisplayTexts english = {
      "Error registering window class",
      "Error creating window",
      "Sorry! Can't get your lyrics filename!\n(Note that it should be a text file in the same folder as MP3 file)"
      "\n\nFor users of Winamp v1.666+, please choose one of the following:\n(1) Do not run Winamp on a CD-ROM, "
      "because that way the file\n    <winampdir>\\Winamp.m3u or .pl is Read-Only. (Recommended!)\n(2) Else "
      "please consult the included VisLumen.txt for an\n    alternative set up.\n",
      "OK",
      "Cancel",
      "Lyrics file setup",
      "Extended filename:",
      "User defined path:",
      "Use MP3 last path #:",
      "Font and color",
      "Choose font",
      "Back color",
      "Center highlight bar in window",
      "Center window horizontally",
      "Center window vertically",
      "Auto:",
      "resize window width to longest lyric line",
      "fit lyrics to window width",
      "fit lyrics to window width only when too long",
      "Display lyrics filepath on title",
      "Read today's LRC files (1/100 s tags, UTF-8, UTF-16)",
      "%s %d point",
      "The lyrics file is too large to show (more than 10000 lines).",
  };
  static const DisplayTexts traditional_chinese = {
      "Error registering window class",
      "錯誤：無法產生視窗",
      "抱歉！無法取得您的歌詞檔名！\n(請注意：歌詞檔應為與 MP3 檔放在同一目錄中的文字檔)\n\n"
      "Winamp v1.666 以上版本的使用者，請選擇下列方法之一：\n(1) 不要在光碟上執行 Winamp，因為那樣\n"
      "    <winampdir>\\Winamp.m3u 或 .pl 檔會是唯讀的。(建議！)\n(2) 否則請參考隨附的 VisLumen.txt，\n"
      "    改用其他的設定方式。\n",
      "確定",
      "取消",
      "檔案相關設定",
      "歌詞副檔名：",
      "自訂目錄路徑：",
      "保留MP3路徑後段：",
      "字型與顏色",
      "選擇字型",
      "背景顏色",
      "提示棒置中於視窗",
      "視窗水平置中螢幕",
      "視窗垂直置中螢幕",
      "自動：",
      "以歌詞長度調整視窗寬度 (字體不變)",
      "以最適當的字體顯示 (視窗寬度不變)",
      "歌詞太長時，才以最適當的字體顯示",
      "於標題列顯示歌詞檔名路徑",
      "讀取現今的 LRC 歌詞檔 (1/100 秒標籤、UTF-8、UTF-16)",
      "%s %d 點字",
      "歌詞檔太大，無法顯示 (超過 10000 行)。",
  };
  return chinese ? traditional_chinese : english;
}

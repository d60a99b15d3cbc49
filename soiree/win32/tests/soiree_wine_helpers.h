#pragma once
// What the Wine tests of soiree.exe share: reading its lists and the registry, clicking its
// buttons, and starting the stand-in player and soiree with its last used lists.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "player_api/player_messages.h"
#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_driver.h"
#include "soiree/win32/tests/soiree_session.h"
#include "tests/wine_support/wine_support.h"

namespace soiree_driver {

using namespace wine_test;

inline constexpr DWORD kWaitMs = kPatienceMs;  // the suite also runs emulated, about 20 times slower
inline constexpr const char* kDataKey = "Software\\Wrenfold\\Soiree\\Data";

inline int list_count(HWND main, int row) {
  return static_cast<int>(SendDlgItemMessageA(main, row + ROW_LIST, LB_GETCOUNT, 0, 0));
}
inline int list_selection(HWND main, int row) {
  return static_cast<int>(SendDlgItemMessageA(main, row + ROW_LIST, LB_GETCURSEL, 0, 0));
}
inline std::string list_line(HWND main, int row, int i) {
  HWND lb = GetDlgItem(main, row + ROW_LIST);
  const LRESULT n = SendMessageW(lb, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0 || n > 4000) return {};
  static wchar_t buffer[8192];
  const LRESULT got = SendMessageW(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
  if (got < 0 || got > 4000) return {};
  std::wstring w(buffer, static_cast<size_t>(got));
  return narrow_utf8(w);
}
inline void click(HWND main, int id) { PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, id))); }

inline int read_reg(const char* name, int missing) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDataKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return missing;
  DWORD v = 0, size = sizeof v, type = 0;
  const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int>(v) : missing;
}
inline void write_reg(const char* name, int value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDataKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  const DWORD v = static_cast<DWORD>(value);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
}

// Without a player and without the last lists.
inline HWND start_offline(BackgroundProcess& p, const ScratchDir& dir) {
  return start_answering(p, dir, {{"No WinAmp found. Working offline. Start WinAmp to be able to play music!", IDOK},
                                  {kLoadLastLists, IDNO}});
}

// A list file's contents: one path a line.
inline std::string list_lines(std::initializer_list<std::string> paths) {
  std::string text;
  for (const std::string& path : paths) text += path + "\r\n";
  return text;
}

// The stand-in as "Winamp.exe" in `dir` on its silent clock, its calls logged to log.txt, with
// `options` of its own; false (with a failure noted) when its window did not come.
inline bool start_player(BackgroundProcess& player, const ScratchDir& dir, const std::string& options = "") {
  const std::string exe = dir.file("Winamp.exe");
  if (!copy_file(out_path("tools\\standin.exe"), exe) ||
      !player.start(quote(exe) + " play --clock silent " + options + " --log " + quote(dir.file("log.txt")),
                    dir.file("player_out.txt"))) {
    ADD_FAILURE() << "the stand-in did not start";
    return false;
  }
  if (!wait_for_class_window(kPlayerWindowClass, player.id(), kWaitMs)) {
    ADD_FAILURE() << "the stand-in has no window\n" << read_file(dir.file("player_out.txt"));
    return false;
  }
  return true;
}

// The stand-in, then soiree loading its last lists, until `main` (its window) shows `main_entries`
// entries in the main list.
inline void start_with_last_lists(BackgroundProcess& player, BackgroundProcess& soiree, const ScratchDir& dir, HWND& main,
                           int main_entries, const std::string& player_options = "") {
  ASSERT_TRUE(start_player(player, dir, player_options));
  main = start_with_player(soiree, dir, IDYES);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(eventually([&] { return list_count(main, IDC_ROW_MAIN) == main_entries; }));
}


struct FindTitled {
  DWORD pid;
  const char* title;
  HWND found = nullptr;
};
inline BOOL CALLBACK find_titled(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<FindTitled*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == c->pid && IsWindowVisible(w) && window_text(w) == c->title) {
    c->found = w;
    return FALSE;
  }
  return TRUE;
}

// Fills a file dialog of the process with a path and confirms it.
inline bool confirm_file_dialog(DWORD pid, const char* title, const std::string& path) {
  FindTitled f{pid, title};
  if (!eventually([&] {
        EnumWindows(find_titled, reinterpret_cast<LPARAM>(&f));
        return f.found != nullptr;
      }))
    return false;
  if (!wait_ready_for_typing(f.found)) return false;
  for (int id : {1148, 1152}) SetDlgItemTextA(f.found, id, path.c_str());
  PostMessageA(f.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(f.found, IDOK)));
  return true;
}

}  // namespace soiree_driver

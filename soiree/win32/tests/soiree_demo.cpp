// Demo driver: starts two stand-ins as players and soiree.exe with a few generated songs in the
// main list, answers the player selection, runs the party loop over the first two songs, and
// saves pictures of the windows as BMP files in OUT_FOLDER: soiree_select_player.bmp,
// soiree_main.bmp, soiree_about.bmp, soiree_alarm.bmp and soiree_scheduler.bmp.
//   soiree_demo OUT_FOLDER
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/pcm_wav.h"
#include "player_api/player_messages.h"
#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_driver.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace soiree_driver;

namespace {

constexpr DWORD kWaitMs = 180000;


// The window as the screen shows it (frame included), 24-bit rows bottom-up as a BMP file holds them.
struct WindowPicture {
  BITMAPINFOHEADER header{};
  std::vector<unsigned char> bits;
};

bool capture_window(HWND w, WindowPicture& picture) {
  RECT r;
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    SelectObject(mem, old);
    const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) & ~3u);
    const auto* first = static_cast<const unsigned char*>(bits);
    picture.header = bi.bmiHeader;
    picture.bits.assign(first, first + stride * static_cast<DWORD>(height));
    ok = true;
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool write_bmp(const WindowPicture& picture, const std::string& path) {
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof picture.header;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(picture.bits.size());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&picture.header, sizeof picture.header, 1, f) == 1 &&
            std::fwrite(picture.bits.data(), picture.bits.size(), 1, f) == 1;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// Saves the window once it has finished drawing: two pictures in a row that are the same
// (however slowly 32-bit code runs; bounded, the last one is kept).
bool save_window_bmp(HWND w, const std::string& path) {
  WindowPicture previous, current;
  if (!capture_window(w, previous)) return false;
  for (int attempt = 0; attempt < 120; ++attempt) {
    Sleep(250);
    if (!capture_window(w, current)) return false;
    if (current.bits == previous.bits) break;
    previous = current;
  }
  return write_bmp(current, path);
}

struct TitledSearch {
  DWORD pid;
  std::string title;
  HWND found = nullptr;
};

BOOL CALLBACK find_titled(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TitledSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == s->pid && IsWindowVisible(w) && window_text(w) == s->title) s->found = w;
  return s->found ? FALSE : TRUE;
}

// A shown top-level window of the process titled `title`; null when none came in time.
HWND wait_titled(DWORD pid, const std::string& title) {
  TitledSearch search{pid, title};
  eventually([&] { return EnumWindows(find_titled, reinterpret_cast<LPARAM>(&search)), search.found != nullptr; }, kWaitMs);
  return search.found;
}

int fail(const char* what) {
  std::fprintf(stderr, "soiree_demo: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: soiree_demo OUT_FOLDER");
  const std::string out = argv[1];
  ScratchDir dir;
  // The pointer out of the way, where it calls up no tool tip in the pictures.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  const char* names[] = {"Opening Waltz.wav", "Second Dance.wav", "Midnight Polka.wav", "Last Call Tango.wav", "Encore.wav"};
  std::string main_list;
  int k = 0;
  for (const char* n : names) {
    const std::string p = dir.file(n);
    if (!write_pcm_wav_file(p, song(k < 2 ? 15 : 40, 20 + 7 * k))) return fail("cannot write the songs");
    main_list += p + "\r\n";
    ++k;
  }
  write_file(dir.file("last m&ain"), main_list);
  write_file(dir.file("last suppo&rt"), dir.file("Encore.wav") + "\r\n");

  // Two players of one title: soiree asks which one to control.
  BackgroundProcess player, second_player;
  for (BackgroundProcess* p : {&player, &second_player}) {
    const std::string log = dir.file(p == &player ? "player.txt" : "second_player.txt");
    if (!p->start(quote(out_path("tools\\standin.exe")) + " play --clock silent", log)) return fail("no stand-in");
    if (!wait_for_class_window(kPlayerWindowClass, p->id(), kWaitMs)) return fail("the stand-in has no window");
  }

  BackgroundProcess soiree;
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  SetCurrentDirectoryA(dir.path().c_str());
  const bool started = soiree.start(quote(out_path("Soiree\\soiree.exe")), dir.file("soiree.txt"));
  SetCurrentDirectoryA(old);
  if (!started) return fail("cannot start soiree.exe");
  bool saved = true;
  HWND box = wait_box(soiree.id(), "Window titles of found WinAmp applications", kWaitMs);
  if (!box) return fail("no player selection");
  saved = save_window_bmp(box, out + "\\soiree_select_player.bmp") && saved;
  answer(box, IDOK);
  if (!eventually([&] { return (box = find_box(soiree.id(), "Do you want to load last used lists?")) != nullptr; }, kWaitMs))
    return fail("no start question");
  PostMessageA(box, WM_COMMAND, IDYES, 0);
  HWND main = nullptr;
  if (!eventually([&] { return (main = main_window_of(soiree.id())) != nullptr; }, kWaitMs)) return fail("no main window");
  eventually([&] { return SendDlgItemMessageA(main, IDC_ROW_MAIN + ROW_LIST, LB_GETCOUNT, 0, 0) == 5; }, kWaitMs);

  // The party loop plays the two short songs at the top; then the loop is stopped while the
  // third plays, and the window is pictured with songs in all three lists.
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_PARTY_MAIN, BN_CLICKED), 0);
  if (!eventually([&] { return SendDlgItemMessageA(main, IDC_ROW_PLAYED + ROW_LIST, LB_GETCOUNT, 0, 0) >= 3; }, kWaitMs))
    return fail("the party loop did not play");
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_STOP, BN_CLICKED), 0);
  eventually([&] { return IsWindowEnabled(GetDlgItem(main, IDC_NEXT)) == FALSE; }, kWaitMs);
  SendDlgItemMessageA(main, IDC_ROW_MAIN + ROW_LIST, LB_SETCURSEL, 1, 0);
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_ROW_MAIN + ROW_LIST, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_ROW_MAIN + ROW_LIST)));
  Sleep(1500);
  SetForegroundWindow(main);
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(1500);
  saved = save_window_bmp(main, out + "\\soiree_main.bmp") && saved;

  // The About box (the window menu's item), the alarm and the scheduler, each closed as its
  // buttons would before the next opens.
  PostMessageA(main, WM_SYSCOMMAND, IDM_ABOUT, 0);
  if (!(box = wait_titled(soiree.id(), "About Soiree"))) return fail("no About box");
  saved = save_window_bmp(box, out + "\\soiree_about.bmp") && saved;
  answer(box, IDOK);
  eventually([&] { return !IsWindow(box); }, kWaitMs);
  PostMessageA(main, WM_COMMAND, ID_ALARM, 0);
  if (!(box = wait_box(soiree.id(), "Click on Done to start alarm ->", kWaitMs))) return fail("no alarm dialog");
  saved = save_window_bmp(box, out + "\\soiree_alarm.bmp") && saved;
  answer(box, IDC_AL_DONE);
  eventually([&] { return !IsWindow(box); }, kWaitMs);
  PostMessageA(main, WM_COMMAND, ID_SCHEDULER, 0);
  HWND scheduler = wait_box(soiree.id(), "* No File Loaded *", kWaitMs);
  if (!scheduler) return fail("no scheduler");
  saved = save_window_bmp(scheduler, out + "\\soiree_scheduler.bmp") && saved;
  answer(scheduler, IDCANCEL);
  if ((box = wait_box(soiree.id(), "Are you sure you want to exit scheduler?", kWaitMs))) answer(box, IDYES);
  eventually([&] { return !IsWindow(scheduler); }, kWaitMs);

  PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
  if (eventually([&] { return (box = find_box(soiree.id(), "Are you sure you want to exit?")) != nullptr; }, kWaitMs))
    PostMessageA(box, WM_COMMAND, IDYES, 0);
  soiree.wait(kWaitMs);
  player.close(kWaitMs);
  second_player.close(kWaitMs);
  return saved ? 0 : fail("cannot save a picture");
}

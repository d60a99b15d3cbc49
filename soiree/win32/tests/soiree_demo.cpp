// Demo driver: starts the stand-in as the player and soiree.exe with a few generated songs in
// the main list, runs the party loop over the first two, and saves a picture of the main
// window as a BMP file.
//   soiree_demo OUT_FOLDER     (writes OUT_FOLDER\soiree_main.bmp)
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/pcm_wav.h"
#include "player_api/player_messages.h"
#include "soiree/win32/resource.h"
#include "soiree/win32/tests/soiree_driver.h"
#include "tests/wine_support/wine_support.h"

using namespace wine_test;
using namespace soiree_driver;

namespace {

constexpr DWORD kWaitMs = 180000;


bool save_window_bmp(HWND w, const std::string& path) {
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
    const DWORD image = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + image;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
           std::fwrite(bits, image, 1, f) == 1;
      ok = std::fclose(f) == 0 && ok;
    }
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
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

  BackgroundProcess player;
  if (!player.start(quote(out_path("tools\\standin.exe")) + " play --clock silent", dir.file("player.txt"))) return fail("no stand-in");
  if (!wait_for_class_window(kPlayerWindowClass, player.id(), kWaitMs)) return fail("the stand-in has no window");

  BackgroundProcess soiree;
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  SetCurrentDirectoryA(dir.path().c_str());
  const bool started = soiree.start(quote(out_path("Soiree\\soiree.exe")), dir.file("soiree.txt"));
  SetCurrentDirectoryA(old);
  if (!started) return fail("cannot start soiree.exe");
  HWND box = nullptr;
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
  const bool saved = save_window_bmp(main, out + "\\soiree_main.bmp");

  PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
  if (eventually([&] { return (box = find_box(soiree.id(), "Are you sure you want to exit?")) != nullptr; }, kWaitMs))
    PostMessageA(box, WM_COMMAND, IDYES, 0);
  soiree.wait(kWaitMs);
  player.close(kWaitMs);
  return saved ? 0 : fail("cannot save the picture");
}

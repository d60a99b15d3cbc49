/*
 * Manages a bitmap whose pixels the program writes directly in memory; create comes first and
 * destroy last.
 */
#include "picture.h"

#include <algorithm>

void Picture::create(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the top row first in memory.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  bits = static_cast<uint32_t*>(p);
  width = w;
  height = h;
}

void Picture::show(HWND dialog, int id) const {
  if (!bitmap) return;
  // Completes pending GDI drawing before the bitmap is shown.
  GdiFlush();
  SendDlgItemMessageA(dialog, id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
}

void Picture::fill(uint32_t rgb) {
  if (bits) std::fill(bits, bits + width * height, rgb);
}

void Picture::destroy() {
  if (bitmap) DeleteObject(bitmap);
  bitmap = nullptr;
  // The pixels belong to the bitmap and went with it.
  bits = nullptr;
}

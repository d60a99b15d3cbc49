#pragma once
// A 32-bit top-down DIB section shown in a static picture control: the caller writes pixels
// (0x00RRGGBB) into `bits`, then shows it.
//
//   Picture graph;  graph.create(256, 256);  graph.fill(0);  graph.bits[i] = 0xFFFFFF;
//   graph.show(dialog, IDC_GRAPH);  ...  graph.destroy();   // when the dialog goes
#include <windows.h>

#include <cstdint>

struct Picture {
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;  // width * height pixels, top row first; null when creation failed
  int width = 0, height = 0;

  void create(int w, int h);
  // Gives the bitmap to the control `id` of `dialog` and has it drawn again.
  void show(HWND dialog, int id) const;
  void fill(uint32_t rgb);
  void destroy();
};

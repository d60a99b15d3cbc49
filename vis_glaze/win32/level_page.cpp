// The Level Function page: the bar and flash level tables, drawn as a graph, reshaped by a
// function.
#include "sheet_pages.h"

#include "resource.h"
#include "vis_glaze/colour_factory.h"
#include "win32common/picture.h"

namespace {

// Held in one global, so the chosen table and function outlast the sheet and are checked again
// when the page is next created.
struct LevelPage {
  bool flash = false;  // the edited table: bar level table or flash level table
  LevelFunction function = LevelFunction::Log10;
  Picture graph;
};
LevelPage g_level;

// Indexed by the value of LevelFunction and cast back from the index, so the order here must match
// that enum.
constexpr int kFunctionIds[kLevelFunctionCount] = {IDC_FN_LINEAR, IDC_FN_NATURAL, IDC_FN_LOG10, IDC_FN_LOG20,
                                                   IDC_FN_LOG30,  IDC_FN_LOG100,  IDC_FN_SINE,  IDC_FN_SQRT,
                                                   IDC_FN_INVERSE, IDC_FN_SQUARED};

// Refers to the analyzer's own table, not a copy, so writes through it belong inside
// on_analyzer_thread.
LevelTable& edited_table() { return g_level.flash ? A().tables().flash_level : A().tables().bar_level; }

void draw_graph(HWND d) {
  Picture& p = g_level.graph;
  if (!p.bits) return;
  p.fill(0);
  const LevelTable& t = edited_table();
  // Rows are inverted so that higher levels get smaller row numbers: level 100 at index 10 lands
  // in row 155, at bits[39690]. An unclamped level above 255 would index before the picture.
  for (int i = 0; i < 256; ++i) p.bits[(255 - clamp_level(t[i])) * 256 + i] = 0xFFFFFF;
  p.show(d, IDC_GRAPH);
  after_bitmap_change(d);
}

// A refill leaves the table and function buttons alone, since only this page changes them, but
// rereads the level base and the table, which a profile load can replace.
void level_fill(HWND d, bool first) {
  if (first) {
    check(d, g_level.flash ? IDC_ELEMENT_FLASH : IDC_ELEMENT_BARS, true);
    check(d, kFunctionIds[static_cast<int>(g_level.function)], true);
  }
  check(d, IDC_BASE_AVERAGE, S().level_base == 1);
  check(d, IDC_BASE_UNION, S().level_base != 1);
  draw_graph(d);
}

}  // namespace

void level_refill(HWND d) { level_fill(d, false); }

INT_PTR level_page(HWND d, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      g_level.graph.create(256, 256);
      level_fill(d, true);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      // Choosing a function only remembers it; the table changes on Set, Add or Average.
      for (int f = 0; f < kLevelFunctionCount; ++f)
        if (id == kFunctionIds[f] && checked(d, id)) g_level.function = static_cast<LevelFunction>(f);
      switch (id) {
        case IDC_ELEMENT_BARS:
        case IDC_ELEMENT_FLASH:
          if (checked(d, id)) {
            g_level.flash = id == IDC_ELEMENT_FLASH;
            draw_graph(d);
          }
          break;
        case IDC_SET:
        case IDC_ADD:
        case IDC_AVERAGE:
          // The call waits for the work, so the captured references stay valid and the redraw
          // below sees the finished table.
          on_analyzer_thread([&] {
            if (id == IDC_SET) level_set(edited_table(), g_level.function);
            else if (id == IDC_ADD) level_add(edited_table(), g_level.function);
            else level_average(edited_table(), g_level.function);
          });
          draw_graph(d);
          break;
        case IDC_BASE_AVERAGE:
        case IDC_BASE_UNION:
          if (checked(d, id)) {
            on_analyzer_thread(
                [&] { A().choose(Choice::LevelBase, id == IDC_BASE_AVERAGE ? 1 : 0, analyzer_window_services()); });
          }
          break;
        default: break;
      }
      return TRUE;
    }
    case WM_DESTROY: g_level.graph.destroy(); return FALSE;
    default: return FALSE;
  }
}

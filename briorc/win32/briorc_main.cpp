// briorc: a dialog of sliders and boxes that moves dsp_brio's parameters in the shared block
// while the music plays, with a clip indicator. The behaviour lives in RemoteModel; this file
// decodes window messages and drives the controls.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "briorc/control_ids.h"
#include "briorc/remote_model.h"
#include "win32common/check_box.h"
#include "win32common/dialog_data.h"
#include "win32common/gdi.h"
#include "win32common/slider.h"
#include "win32common/wide_text.h"
#include "win32common/win32_shared_memory.h"

namespace {

// The indicator's bitmaps are 16 x 16; they are drawn scaled to the control that holds the light,
// which the dialog places (and sizes) in its own units.
constexpr int kIndicatorSize = 16;
constexpr COLORREF kTransparentGreen = RGB(0, 255, 0);

class DialogView : public RemoteView {
 public:
  explicit DialogView(HWND dialog) : dialog_(dialog) {}
  int slider_position(int id) override { return ::slider_position(dialog_, id); }
  void set_slider(int id, int position) override { set_slider_position(dialog_, id, position); }
  void set_text(int id, const std::string& text) override { SetDlgItemTextW(dialog_, id, widen_utf8(text).c_str()); }
  void set_check(int id, bool on) override { check(dialog_, id, on); }
  void enable_block_controls(bool enabled) override {
    for (int id = IDC_RVB_AMOUNT; id <= IDC_SPEED_READOUT; ++id)
      if (id != IDC_CHANNEL_A && id != IDC_CHANNEL_B) EnableWindow(GetDlgItem(dialog_, id), enabled);
  }

 private:
  HWND dialog_;
};

struct Remote {
  Win32SharedMemory memory;
  RemoteModel model{memory};
  ClipIndicator indicator;
  GdiObject<HBITMAP> bitmaps[2];  // [0] dark (no clipping), [1] bright (clipping)
  bool made_transparent[2] = {false, false};
};

// The bitmaps' pure green background becomes the button face, once per bitmap; the change stays
// in the loaded bitmap.
void make_transparent(Remote& remote, HDC memory_dc, int which) {
  if (remote.made_transparent[which]) return;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int y = 0; y < kIndicatorSize; ++y)
    for (int x = 0; x < kIndicatorSize; ++x)
      if (GetPixel(memory_dc, x, y) == kTransparentGreen) SetPixel(memory_dc, x, y, face);
  remote.made_transparent[which] = true;
}

void blit_indicator(Remote& remote, HWND light, HDC dc, int which) {
  MemoryDC memory(dc);
  if (!memory) return;
  Selection bitmap(memory, remote.bitmaps[which]);
  make_transparent(remote, memory, which);
  RECT r;
  GetClientRect(light, &r);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, kIndicatorSize, kIndicatorSize, SRCCOPY);
}

// Draws the indicator for `lit` when it differs from what was drawn last. `dc` is the light's DC
// inside its paint cycle, or null to use the light's own.
void draw_indicator(Remote& remote, HWND dialog, bool lit, HDC dc) {
  if (!remote.indicator.needs_drawing(lit)) return;
  const int which = lit ? 1 : 0;
  HWND light = GetDlgItem(dialog, IDC_CLIP_LIGHT);
  if (!remote.bitmaps[which] || !light) return;
  if (dc) {
    blit_indicator(remote, light, dc, which);
  } else if (WindowDC own(light); own) {
    blit_indicator(remote, light, own, which);
  }
}

void init_dialog(Remote& remote, HWND dialog) {
  // The positions come from the block in init_dialog below.
  for (const SliderSpec& s : kRemoteSliders) setup_slider(dialog, s.id, SliderRange{s.min(), s.max(), s.line, s.page}, s.min());
  DialogView view(dialog);
  remote.model.init_dialog(view);
  SetTimer(dialog, IDT_CLIP, 50, nullptr);
}

void end_dialog(Remote& remote, HWND dialog, int id) {
  KillTimer(dialog, IDT_CLIP);
  remote.model.close();
  for (GdiObject<HBITMAP>& b : remote.bitmaps) b.reset();
  EndDialog(dialog, id);
}

void on_command(Remote& remote, HWND dialog, int id, int code) {
  DialogView view(dialog);
  switch (id) {
    case IDOK:
    case IDCANCEL:
      end_dialog(remote, dialog, id);
      break;
    case IDC_KEEP_PITCH:
      remote.model.command(view, id);
      break;
    case IDC_RVB_3D:
    case IDC_RVB_INV:
    case IDC_Q_DITHER:
    case IDC_BYPASS:
    case IDC_SE_SWITCH:
    case IDC_PITCH_SWITCH:
    case IDC_RVB_SWITCH:
    case IDC_CHANNEL_A:
    case IDC_CHANNEL_B:
      if (code == BN_CLICKED) remote.model.command(view, id);
      break;
    default:
      break;
  }
}

INT_PTR CALLBACK remote_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  Remote* remote = dialog_data<Remote>(dialog, msg, lparam);
  if (!remote) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      init_dialog(*remote, dialog);
      return TRUE;
    case WM_HSCROLL: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      DialogView view(dialog);
      remote->model.slider_moved(view, id);
      return TRUE;
    }
    case WM_COMMAND:
      on_command(*remote, dialog, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_TIMER:
      if (wparam == IDT_CLIP) draw_indicator(*remote, dialog, remote->model.clip_tick(), nullptr);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlID != IDC_CLIP_LIGHT) return FALSE;
      remote->indicator.begin_paint();
      draw_indicator(*remote, dialog, false, item->hDC);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  static Remote remote;
  // A block that cannot be mapped leaves the controls greyed out (see RemoteModel::display);
  // the channel buttons stay usable to try again.
  remote.model.start();
  remote.bitmaps[1].reset(LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_CLIP_ON)));
  remote.bitmaps[0].reset(LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_CLIP_OFF)));
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_REMOTE), nullptr, remote_proc, reinterpret_cast<LPARAM>(&remote));
  return 0;
}

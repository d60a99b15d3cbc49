// The setup dialog, its file choosers and About box, and the start-up splash.
#include "dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <string>

#include "resource.h"
#include "win32common/about_dialog.h"
#include "win32common/check_box.h"
#include "win32common/dialog_data.h"
#include "win32common/entry_guard.h"
#include "win32common/slider.h"
#include "win32common/wav_file_dialog.h"

namespace {

// Lives on the stack of run_setup_dialog and reaches the dialog procedure as a pointer, so it must
// outlast the dialog; running the dialog modally ensures that.
struct DialogContext {
  HINSTANCE instance;
  CathedraPlugin* plugin;
};

// The system open dialog; false (and `path` unchanged) when cancelled.
bool choose_response(HWND owner, std::string& path) {
  return ask_wav_file(owner, "Choose impulse response", FileDialogKind::Open, path);
}

void show_names(HWND dialog, const ReverbSettings& s) {
  SetDlgItemTextA(dialog, IDC_FILE1_NAME, file_name_part(s.file1).c_str());
  SetDlgItemTextA(dialog, IDC_FILE2_NAME, file_name_part(s.file2).c_str());
}

void enable_file2(HWND dialog, bool on) {
  for (int id : {IDC_FILE2_LABEL, IDC_FILE2_NAME, IDC_LOAD2}) EnableWindow(GetDlgItem(dialog, id), on);
}

// Fills the controls from one copy of the settings. The slider limits come from the setting
// descriptions, so the dialog keeps no second set of ranges.
void init_dialog(HWND dialog, CathedraPlugin& plugin) {
  const ReverbSettings s = plugin.settings();
  show_names(dialog, s);
  const ReverbIntKey& mix = reverb_key(&ReverbSettings::mix);
  const ReverbIntKey& gain = reverb_key(&ReverbSettings::gain);
  setup_slider(dialog, IDC_MIX, SliderRange{mix.min, mix.max, 1, 10}, s.mix);
  setup_slider(dialog, IDC_GAIN, SliderRange{gain.min, gain.max, 1, 20}, s.gain);
  check(dialog, IDC_SPATIAL, s.spatial != 0);
  check(dialog, IDC_MONO_IN, s.force_mono_in != 0);
  check(dialog, IDC_MONO_OUT, s.force_mono_out != 0);
  check(dialog, IDC_HALF_RATE, s.force_half_rate != 0);
  check(dialog, IDC_LOW_LATENCY, s.low_latency != 0);
  enable_file2(dialog, s.spatial != 0);
  // Recomputes the mix factor from the setting.
  plugin.update([](ReverbSettings&) {});
}

// Maps a check box to its setting, so that on_command needs a single branch for all five. Any
// other id gives null, which fails that branch's test and leaves the command ignored. A new check
// box needs a case here and a check() call in init_dialog.
int ReverbSettings::*check_box_field(int id) {
  switch (id) {
    case IDC_SPATIAL: return &ReverbSettings::spatial;
    case IDC_MONO_IN: return &ReverbSettings::force_mono_in;
    case IDC_MONO_OUT: return &ReverbSettings::force_mono_out;
    case IDC_HALF_RATE: return &ReverbSettings::force_half_rate;
    case IDC_LOW_LATENCY: return &ReverbSettings::low_latency;
    default: return nullptr;
  }
}

void on_command(HWND dialog, DialogContext& c, int id) {
  CathedraPlugin& plugin = *c.plugin;
  // Both buttons just close: each change went to the plugin as it was made, so Cancel takes
  // nothing back.
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, id);
  } else if (id == IDC_APPLY) {
    plugin.apply();
  } else if (id == IDC_HELP_ABOUT) {
    show_about_dialog(c.instance, MAKEINTRESOURCEA(IDD_ABOUT), dialog);
  } else if (id == IDC_LOAD1 || id == IDC_LOAD2) {
    std::string path = id == IDC_LOAD1 ? plugin.settings().file1 : plugin.settings().file2;
    // Cancelling leaves before the update, so the settings and the shown names stay as they were.
    if (!choose_response(dialog, path)) return;
    plugin.update([&](ReverbSettings& s) { (id == IDC_LOAD1 ? s.file1 : s.file2) = path; });
    show_names(dialog, plugin.settings());
  } else if (int ReverbSettings::*field = check_box_field(id)) {
    const int on = checked(dialog, id) ? 1 : 0;
    plugin.update([&](ReverbSettings& s) { s.*field = on; });
    // Clearing the box only disables the second file's controls; its path stays in the settings.
    if (id == IDC_SPATIAL) enable_file2(dialog, on != 0);
  }
}

INT_PTR setup_message(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  DialogContext* c = dialog_data<DialogContext>(dialog, msg, lparam);
  // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG, when no context is
  // known yet; FALSE leaves them to the default handling.
  if (!c) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      init_dialog(dialog, *c->plugin);
      return TRUE;
    case WM_HSCROLL: {
      const HWND slider = reinterpret_cast<HWND>(lparam);
      // Asked of the slider itself, because WM_HSCROLL carries a position only for thumb moves,
      // not for arrow keys or clicks on the channel.
      const int position = slider_position(slider);
      if (slider == GetDlgItem(dialog, IDC_MIX))
        c->plugin->update([&](ReverbSettings& s) { s.mix = position; });
      else if (slider == GetDlgItem(dialog, IDC_GAIN))
        c->plugin->update([&](ReverbSettings& s) { s.gain = position; });
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) on_command(dialog, *c, LOWORD(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

// Settings copies may run out of memory; nothing leaves the window procedure.
INT_PTR CALLBACK setup_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(TRUE, [&] { return setup_message(dialog, msg, wparam, lparam); });
}

INT_PTR CALLBACK splash_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

}  // namespace

void run_setup_dialog(HINSTANCE instance, HWND parent, CathedraPlugin& plugin) {
  // Registers the slider's window class; without it the dialog template could not create its
  // sliders.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  DialogContext context{instance, &plugin};
  run_modal_dialog(instance, MAKEINTRESOURCEA(IDD_SETUP), parent, setup_proc, &context);
}

// Blocks the caller for the given time but keeps handling messages, so the splash can repaint. If
// the window can't be created it returns at once, without the delay.
void show_splash(HINSTANCE instance, DWORD milliseconds) {
  const HWND splash = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_SPLASH), nullptr, splash_proc, 0);
  if (!splash) return;
  ShowWindow(splash, SW_SHOWNORMAL);
  UpdateWindow(splash);
  const DWORD start = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // ms. The loop test also keeps the remaining wait below from going under zero.
  for (DWORD elapsed = 0; elapsed < milliseconds; elapsed = GetTickCount() - start) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    MSG msg;
    // Empties the queue before waiting again, since the wait wakes only for input that is new
    // since the last look.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DestroyWindow(splash);
}

#include "setup_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <string>

#include "resource.h"
#include "win32common/about_dialog.h"
#include "win32common/check_box.h"
#include "win32common/dialog_data.h"
#include "win32common/entry_guard.h"
#include "win32common/slider.h"
#include "win32common/wav_file_dialog.h"
#include "zandor/pad_readouts.h"
#include "zandor/pad_settings.h"

namespace {

constexpr UINT_PTR kRecorderTimer = 1;  // the engine may fall back to Ready on its own
constexpr WORD kTranslatedCode = 1;     // notification code of commands from keys and pad mouse

struct DialogContext {
  PadEngine* engine;
  HINSTANCE resources;
  bool done = false;
};

DialogContext& context_of(HWND dialog) { return *dialog_data<DialogContext>(dialog); }

bool is_pad_button(int id) { return id > IDC_PAD_BASE && id <= IDC_PAD_BASE + kPadSlots; }

// The sliders and the settings they move (ranges from the settings table). The trigger volume's
// slider is upside down: its top is full volume.
struct PadSlider {
  int id;
  PadParam param;
  int page;
  bool upside_down;
};
constexpr PadSlider kSliders[] = {
    {IDC_START, PadParam::start, 100, false},  {IDC_DELAY, PadParam::delay, 500, false},
    {IDC_FALLOFF, PadParam::falloff, 10, false}, {IDC_TRIGVOL, PadParam::volume, 10, true},
    {IDC_MIX, PadParam::mix_volume, 10, false},
};

// Position to value and back (the same flip both ways).
int flip(const PadSlider& slider, int v) { return slider.upside_down ? pad_field(slider.param).max - v : v; }

// Each slider's value goes to the engine and its readout; reading the position back also brings
// a loaded value into the slider's range.
void slider_moved(HWND dialog, int id) {
  PadEngine& engine = *context_of(dialog).engine;
  const int pos = slider_position(dialog, id);
  for (const PadSlider& slider : kSliders)
    if (slider.id == id) engine.set(slider.param, flip(slider, pos));
  switch (id) {
    case IDC_START:
      SetDlgItemTextA(dialog, IDC_START_READOUT, start_readout(pos).c_str());
      break;
    case IDC_DELAY:
      SetDlgItemTextA(dialog, IDC_DELAY_READOUT, delay_readout(pos, engine.get(PadParam::delay_bpm) != 0).c_str());
      break;
    case IDC_FALLOFF:
      SetDlgItemTextA(dialog, IDC_FALLOFF_READOUT, falloff_readout(pos).c_str());
      break;
    default:
      break;
  }
}

void enable_repeat_controls(HWND dialog, bool multiple) {
  for (int id : {IDC_DELAY_LABEL, IDC_DELAY, IDC_DELAY_READOUT, IDC_FALLOFF_LABEL, IDC_FALLOFF, IDC_FALLOFF_READOUT})
    EnableWindow(GetDlgItem(dialog, id), multiple);
}

void show_recorder_state(HWND dialog) {
  const PadEngine& engine = *context_of(dialog).engine;
  const RecorderState state = engine.recorder_state();
  const bool has_recording = state == RecorderState::Ready || state == RecorderState::Playing;
  for (int id : {IDC_STOP, IDC_PLAY, IDC_QUICKASSIGN}) EnableWindow(GetDlgItem(dialog, id), has_recording);
  // Only a closed recording is complete (the next block after a stop writes its header).
  EnableWindow(GetDlgItem(dialog, IDC_SAVE), has_recording && !engine.recording_open());
  EnableWindow(GetDlgItem(dialog, IDC_FROM_STREAM), state != RecorderState::Recording);
}

void play_slot(HWND dialog, int slot, bool from_beginning) {
  if (context_of(dialog).engine->play_slot(slot, from_beginning)) {
    check(dialog, IDC_QUICKASSIGN, false);
    show_recorder_state(dialog);
  }
}

void play_quick_sample(HWND dialog, bool from_beginning) {
  PadEngine& engine = *context_of(dialog).engine;
  const RecorderState state = engine.recorder_state();
  if (state == RecorderState::Recording) return;
  engine.trigger_slot(kQuickSlot, from_beginning);
  if (state == RecorderState::Ready || state == RecorderState::Playing) {
    engine.set_recorder_state(RecorderState::Playing);
    show_recorder_state(dialog);
  }
}

void toggle_recording(HWND dialog) {
  PadEngine& engine = *context_of(dialog).engine;
  engine.set_recorder_state(engine.recorder_state() == RecorderState::Recording ? RecorderState::Ready
                                                                                 : RecorderState::Recording);
  show_recorder_state(dialog);
}

void choose_sample(HWND dialog, int slot) {
  PadEngine& engine = *context_of(dialog).engine;
  char title[32];
  std::snprintf(title, sizeof title, "Choose sample %c", slot_key(slot));
  std::string file = engine.slot_path(slot);
  if (ask_wav_file(dialog, title, FileDialogKind::Open, file)) engine.set_slot_path(slot, file);
}

void save_recording(HWND dialog) {
  PadEngine& engine = *context_of(dialog).engine;
  if (engine.recorder_state() == RecorderState::Recording) return;
  if (engine.recording_open()) {
    MessageBoxA(dialog, "The recording is still being written. Let the music play for a moment, then save it.",
                "FX Module Setup", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // An existing file is replaced without asking; a failed copy is not reported.
  std::string file;
  if (ask_wav_file(dialog, "Save as", FileDialogKind::Save, file))
    CopyFileA(engine.record_path().c_str(), file.c_str(), FALSE);
}

void init_dialog(HWND dialog) {
  PadEngine& engine = *context_of(dialog).engine;
  const PadSettings s = engine.settings();
  for (const PadSlider& slider : kSliders) {
    const PadField& f = pad_field(slider.param);
    setup_slider(dialog, slider.id, SliderRange{f.min, f.max, 1, slider.page}, flip(slider, engine.get(slider.param)));
  }
  for (int id : {IDC_START, IDC_DELAY, IDC_FALLOFF}) slider_moved(dialog, id);
  CheckRadioButton(dialog, IDC_FROM_STREAM, IDC_FROM_SOUNDCARD, IDC_FROM_STREAM);
  check(dialog, IDC_MULTIPLE, s.multiple != 0);
  check(dialog, IDC_REVERSE, s.reverse != 0);
  check(dialog, IDC_PINGPONG, s.pingpong != 0);
  enable_repeat_controls(dialog, s.multiple != 0);
  engine.set_quick_assign(false);
  check(dialog, IDC_QUICKASSIGN, false);
  show_recorder_state(dialog);
  SetTimer(dialog, kRecorderTimer, 250, nullptr);
}

void on_command(HWND dialog, int id, int code) {
  DialogContext& ctx = context_of(dialog);
  PadEngine& engine = *ctx.engine;
  // Pad buttons act on the commands of the keyboard table and of the mouse translation only;
  // their ordinary click notification would play the sound a second time.
  if (is_pad_button(id)) {
    if (code == kTranslatedCode) play_slot(dialog, id - IDC_PAD_BASE, false);
    return;
  }
  if (id > IDC_CHOOSE_BASE && id <= IDC_CHOOSE_BASE + kPadSlots) {
    choose_sample(dialog, id - IDC_CHOOSE_BASE);
    return;
  }
  if (id > IDC_PLAY_BEGIN_BASE && id <= IDC_PLAY_BEGIN_BASE + kPadSlots) {
    play_slot(dialog, id - IDC_PLAY_BEGIN_BASE, true);
    return;
  }
  switch (id) {
    case IDC_PAUSE:
      if (code == kTranslatedCode) engine.toggle_pause();
      break;
    case IDC_KEY_REVERSE:
      check(dialog, IDC_REVERSE, !checked(dialog, IDC_REVERSE));
      engine.set(PadParam::reverse, checked(dialog, IDC_REVERSE));
      break;
    case IDC_KEY_MULTIPLE:
      check(dialog, IDC_MULTIPLE, !checked(dialog, IDC_MULTIPLE));
      engine.set(PadParam::multiple, checked(dialog, IDC_MULTIPLE));
      enable_repeat_controls(dialog, checked(dialog, IDC_MULTIPLE));
      break;
    case IDC_KEY_QUICK:
    case IDC_KEY_QUICK_BEGIN:
      play_quick_sample(dialog, id == IDC_KEY_QUICK_BEGIN);
      break;
    case IDC_REC:
      toggle_recording(dialog);
      break;
    case IDC_STOP:
      if (code != BN_CLICKED) break;
      engine.toggle_pause();
      engine.set_recorder_state(RecorderState::Ready);
      show_recorder_state(dialog);
      break;
    case IDC_PLAY:
      if (code == BN_CLICKED) play_quick_sample(dialog, false);
      break;
    case IDC_SAVE:
      if (code == BN_CLICKED) save_recording(dialog);
      break;
    case IDC_MULTIPLE:
      engine.set(PadParam::multiple, checked(dialog, IDC_MULTIPLE));
      enable_repeat_controls(dialog, checked(dialog, IDC_MULTIPLE));
      break;
    case IDC_REVERSE:
      engine.set(PadParam::reverse, checked(dialog, IDC_REVERSE));
      break;
    case IDC_PINGPONG:
      engine.set(PadParam::pingpong, checked(dialog, IDC_PINGPONG));
      break;
    case IDC_QUICKASSIGN:
      engine.set_quick_assign(checked(dialog, IDC_QUICKASSIGN));
      break;
    case IDC_DELAY_READOUT:
      if (code == STN_CLICKED) {
        engine.set(PadParam::delay_bpm, engine.get(PadParam::delay_bpm) == 0);
        slider_moved(dialog, IDC_DELAY);
      }
      break;
    case IDC_HELP_ABOUT:
      show_about_dialog(ctx.resources, MAKEINTRESOURCEA(IDD_ABOUT), dialog);
      break;
    case IDOK:
    case IDCANCEL:  // also the close box; every change has already taken effect
      ctx.done = true;
      break;
    default:
      break;
  }
}

INT_PTR setup_message(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!dialog_data<DialogContext>(dialog, msg, lparam)) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      init_dialog(dialog);
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (lparam) slider_moved(dialog, GetDlgCtrlID(reinterpret_cast<HWND>(lparam)));
      return TRUE;
    case WM_COMMAND:
      on_command(dialog, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_TIMER:
      if (wparam == kRecorderTimer) show_recorder_state(dialog);
      return TRUE;
    case WM_DESTROY:
      KillTimer(dialog, kRecorderTimer);
      return FALSE;
    default:
      return FALSE;
  }
}

// Nothing leaves the dialog procedure as an exception (file names are strings).
INT_PTR CALLBACK setup_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(TRUE, [&] { return setup_message(dialog, msg, wparam, lparam); });
}

// A press (or double-click) of the left button without Ctrl plays a pad; releasing the right
// button, or the left one with Ctrl, chooses its file. The X button pauses for either.
void translate_pad_mouse(HWND dialog, const MSG& msg) {
  if (!msg.hwnd || GetParent(msg.hwnd) != dialog) return;
  const int id = GetDlgCtrlID(msg.hwnd);
  const bool pad = is_pad_button(id);
  if (!pad && id != IDC_PAUSE) return;
  const bool ctrl = (msg.wParam & MK_CONTROL) != 0;
  const bool play = (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) && !ctrl;
  const bool choose = msg.message == WM_RBUTTONUP || (msg.message == WM_LBUTTONUP && ctrl);
  if (!play && !choose) return;
  int command = IDC_PAUSE;
  if (pad) command = play ? id : IDC_CHOOSE_BASE + (id - IDC_PAD_BASE);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, kTranslatedCode), reinterpret_cast<LPARAM>(msg.hwnd));
}

}  // namespace

void run_setup_dialog(HINSTANCE resources, HWND parent, PadEngine& engine) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  DialogContext ctx{&engine, resources};
  HWND dialog = CreateDialogParamA(resources, MAKEINTRESOURCEA(IDD_SETUP), parent, setup_proc,
                                   reinterpret_cast<LPARAM>(&ctx));
  if (!dialog) return;
  HACCEL keys = LoadAcceleratorsA(resources, MAKEINTRESOURCEA(IDR_KEYS));
  ShowWindow(dialog, SW_SHOW);
  MSG msg;
  bool quit_seen = false;
  while (!ctx.done) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit_seen = true;  // handed on to the caller's loop below
      break;
    }
    if (got < 0) break;
    translate_pad_mouse(dialog, msg);
    // The keyboard table serves every message of this loop, also keys typed into the player's
    // own windows while the dialog is open: the pads are played from anywhere on this thread.
    if (keys && TranslateAcceleratorA(dialog, keys, &msg)) continue;
    if (IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DestroyWindow(dialog);
  if (quit_seen) PostQuitMessage(static_cast<int>(msg.wParam));
}

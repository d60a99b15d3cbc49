// flashtool: finds the modems on COM1..COM4 and flashes the boot and main code carried in its own
// program file into the chosen one. The state machine decides; this file wires it to the window,
// the serial port, the clock that keeps the window alive, the files and the file transfer.
#include <windows.h>
#include <shellapi.h>

#include <utility>
#include <string>

#include "ascii_upload.h"
#include "flashtool/flash_machine.h"
#include "main_window.h"
#include "pumping_clock.h"
#include "serial_port.h"
#include "win32_flash_files.h"
#include "win32common/entry_guard.h"
#include "win32common/wide_text.h"

namespace {

constexpr UINT kEchoIntervalMs = 50;

// "/ud" or "/UD" as the first argument turns verbose mode on.
bool verbose_from_command_line() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return false;
  const bool verbose = argc > 1 && is_verbose_switch(narrow_utf8(argv[1]));
  LocalFree(argv);
  return verbose;
}

class FlashApp : public WindowEvents {
 public:
  FlashApp()
      : clock_([this](MSG& msg) { dispatch(msg); }),
        files_(running_program_path()),
        upload_(port_, kUploadTimerId, upload_events()),
        machine_(FlashEnvironment{port_, clock_, files_, upload_, window_}, verbose_from_command_line()) {}

  bool start(HINSTANCE instance, int show) {
    if (!window_.create(instance, *this, show)) return false;
    upload_.attach(window_.hwnd());
    if (machine_.verbose()) SetTimer(window_.hwnd(), kEchoTimerId, kEchoIntervalMs, nullptr);
    guarded([&] { machine_.start(); });
    return true;
  }

  int run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) dispatch(msg);
    return static_cast<int>(msg.wParam);
  }

  // One message, as the main loop and every wait handle it: dialog keys (Tab, Esc, mnemonics) first.
  void dispatch(MSG& msg) {
    HWND main = window_.hwnd();
    if (main && IsDialogMessageW(main, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // WindowEvents
  void on_button(FlashButton button) override {
    switch (button) {
      case FlashButton::kFlash:
        guarded([&] { machine_.on_flash_clicked(); });
        break;
      case FlashButton::kStartOver:
        guarded([&] { machine_.on_start_over_clicked(); });
        break;
      case FlashButton::kQuit:
        on_close_requested();
        break;
    }
  }

  void on_check_clicked(int port, bool ticked) override {
    guarded([&] { machine_.on_check_clicked(port, ticked); });
  }

  void on_timer(UINT_PTR id) override {
    switch (id) {
      case kStepTimerId:
        guarded([&] { machine_.on_timer(); });
        close_if_pending();
        break;
      case kUploadTimerId:
        guarded([&] { upload_.on_timer(); });
        break;
      case kEchoTimerId:
        echo_received();
        break;
      default:
        break;
    }
  }

  void on_close_requested() override {
    // The port closes and a running step unwinds (its waits return at once); the window goes when
    // the step has returned.
    close_pending_ = true;
    upload_.cancel();
    guarded([&] { machine_.on_quit_clicked(); });
    clock_.set_ending();
    close_if_pending();
  }

 private:
  UploadEvents upload_events() {
    UploadEvents e;
    e.status = [this](int64_t bytes) {
      guarded([&] { machine_.on_upload_status(bytes); });
      // What the modem says while the file goes out reaches the echo between blocks, as a serial
      // component's data events would interleave with its transmission.
      echo_received();
    };
    e.finish = [this] { guarded([&] { machine_.on_upload_finish(); }); };
    e.error = [this] { guarded([&] { machine_.on_upload_error(); }); };
    return e;
  }

  // Verbose mode: hands received data to the receive echo.
  void echo_received() {
    if (machine_.verbose() && port_.is_open() && port_.available() > 0) {
      guarded([&] { machine_.on_data_available(); });
    }
  }

  void close_if_pending() {
    if (close_pending_ && !machine_.busy()) {
      close_pending_ = false;
      port_.close();
      window_.destroy();
    }
  }

  // Nothing may leave a window procedure as an exception: show it the way the platform would.
  template <class F>
  void guarded(F&& f) {
    std::string why;
    if (!::guarded(std::forward<F>(f), &why))
      MessageBoxW(window_.hwnd(), widen_utf8(why).c_str(), L"flashtool", MB_OK | MB_ICONERROR);
  }

  Win32SerialPort port_;
  PumpingClock clock_;
  Win32FlashFiles files_;
  MainWindow window_;
  AsciiUpload upload_;
  FlashMachine machine_;
  bool close_pending_ = false;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  static FlashApp app;
  if (!app.start(instance, show)) return 1;
  return app.run();
}

#pragma once
// The main window: the port table (four text boxes and check boxes), the progress gauge, the event
// log, the three buttons and the menu, laid out in pixels as the form was designed (492 x 418 client
// area, MS Sans Serif 8 pt, at 96 dpi), every size scaled to the screen's resolution. It shows what the state machine tells it (FlashForm) and passes the
// operator's actions on to `WindowEvents`. All texts arrive as UTF-8 and are shown through the
// wide-character calls.
#include <windows.h>

#include <cstdint>
#include <string>

#include "flashtool/flash_machine.h"

// What the window reports to the program.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void on_button(FlashButton button) = 0;
  virtual void on_check_clicked(int port, bool ticked) = 0;
  virtual void on_timer(UINT_PTR id) = 0;
  virtual void on_close_requested() = 0;  // Quit by Esc, Exit, the close box, or the program itself
};

// Window timers of the program.
constexpr UINT_PTR kStepTimerId = 1;    // the 200 ms step timer of the state machine
constexpr UINT_PTR kUploadTimerId = 2;  // drives the file transfer
constexpr UINT_PTR kEchoTimerId = 3;    // looks for received data in verbose mode
constexpr UINT kStepIntervalMs = 200;

class MainWindow : public FlashForm {
 public:
  MainWindow() = default;
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window and its controls, centred on the screen, and shows it.
  bool create(HINSTANCE instance, WindowEvents& events, int show);
  HWND hwnd() const { return hwnd_; }
  void destroy();

  // FlashForm
  void append_log(const std::string& line) override;
  void clear_log() override;
  void set_port_text(int port, const std::string& text) override;
  void set_check(int port, bool ticked) override;
  void enable_check(int port, bool enabled) override;
  void enable_button(FlashButton button, bool enabled) override;
  void set_heading(const std::string& text) override;
  void show_progress(bool visible) override;
  void set_gauge_maximum(int64_t bytes) override;
  void set_gauge_progress(int64_t bytes) override;
  void set_step_timer(bool on) override;
  void play_sound(const std::string& name) override;
  void stop_sound() override;
  void error_box(const std::string& text) override;
  void close_window() override;

  // Shows the About box modally.
  void show_about();

  // State of the gauge control (read by its paint code).
  struct Gauge {
    int64_t maximum = 100;
    int64_t progress = 0;
  };

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK application_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT msg, WPARAM wparam, LPARAM lparam);
  void on_command(int id, int code, HWND control);
  LRESULT control_colour(HDC dc, HWND control);
  HWND add(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w, int h,
           HFONT font, DWORD ex_style = 0, void* param = nullptr);
  HWND item(int id) const;
  void create_controls();

  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
  // The hidden application window that owns the form: it carries the application title, which is
  // what the task bar and Alt+Tab show, and takes the form's minimising.
  HWND application_ = nullptr;
  WindowEvents* events_ = nullptr;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  HFONT heading_font_ = nullptr;
  HBRUSH window_brush_ = nullptr;
  Gauge gauge_;
};

#include "fake_player.h"

#include <cstdio>
#include <cstring>

namespace wine_test {

FakePlayer::FakePlayer() {
  WindowThreadArgs args;
  args.class_name = "Winamp v1.x";
  args.proc = window_proc;
  args.title = "Winamp";
  args.style = WS_OVERLAPPEDWINDOW;
  args.width = 275;
  args.height = 116;
  args.create_param = this;
  window_ = std::make_unique<WindowThread>(args);
}

FakePlayer::~FakePlayer() = default;

LRESULT CALLBACK FakePlayer::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO; those get the
  // default handling.
  auto* self = reinterpret_cast<FakePlayer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  return self ? self->handle(hwnd, msg, wparam, lparam) : DefWindowProcA(hwnd, msg, wparam, lparam);
}

LRESULT FakePlayer::handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_GETTEXT: {
      std::lock_guard<suite::Mutex> hold(lock_);
      if (wparam == 0) return 0;
      const size_t n = title_.size() < wparam - 1 ? title_.size() : wparam - 1;
      memcpy(reinterpret_cast<char*>(lparam), title_.data(), n);
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<suite::Mutex> hold(lock_);
      return static_cast<LRESULT>(title_.size());
    }
    case WM_KEYDOWN:
      return 0;
    case WM_USER: {
      std::lock_guard<suite::Mutex> hold(lock_);
      switch (lparam) {
        case 0: return version_;
        case 104: return position_ms_ >= 0 ? 1 : 0;
        case 105: return wparam == 0 ? position_ms_ : 240;
        case 106:
          position_ms_ = static_cast<int>(wparam);
          return 0;
        case 120: {
          ++playlist_requests_;
          if (!playlist_path_.empty()) {
            if (std::FILE* f = std::fopen(playlist_path_.c_str(), "wb")) {
              for (const std::string& line : playlist_) std::fprintf(f, "%s\r\n", line.c_str());
              std::fclose(f);
            }
          }
          return current_entry_;
        }
        default: return 0;
      }
    }
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

void FakePlayer::set_title(const std::string& title) {
  std::lock_guard<suite::Mutex> hold(lock_);
  title_ = title;
}

void FakePlayer::set_position_ms(int ms) {
  std::lock_guard<suite::Mutex> hold(lock_);
  position_ms_ = ms;
}

void FakePlayer::set_version(int version) {
  std::lock_guard<suite::Mutex> hold(lock_);
  version_ = version;
}

void FakePlayer::set_playlist(const std::string& path, const std::vector<std::string>& lines, int current) {
  std::lock_guard<suite::Mutex> hold(lock_);
  playlist_path_ = path;
  playlist_ = lines;
  current_entry_ = current;
}

int FakePlayer::playlist_requests() const {
  std::lock_guard<suite::Mutex> hold(lock_);
  return playlist_requests_;
}

}  // namespace wine_test

#pragma once
// Scoped GDI handles: every DC is released and every selected object put back on every path.
//
//   PaintDC paint(hwnd);                       // BeginPaint .. EndPaint
//   WindowDC dc(hwnd);  if (!dc) return;       // GetDC .. ReleaseDC
//   MemoryDC memory(dc);                       // CreateCompatibleDC .. DeleteDC
//   Selection keep(memory, bitmap);            // SelectObject .. SelectObject(old)
//   GdiObject<HBRUSH> brush(CreateSolidBrush(c));  // owns the object, DeleteObject at the end
//
// Declare a Selection after the DC it selects into, so that it is undone before the DC goes.
#include <windows.h>

#include <utility>

// What the scoped DCs below share: the DC, which each gives back in its own way at the end.
class ScopedDC {
 public:
  ScopedDC(const ScopedDC&) = delete;
  ScopedDC& operator=(const ScopedDC&) = delete;
  operator HDC() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 protected:
  explicit ScopedDC(HDC dc) : dc_(dc) {}
  ~ScopedDC() = default;
  HDC dc_;
};

class PaintDC : public ScopedDC {
 public:
  explicit PaintDC(HWND window) : ScopedDC(nullptr), window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintDC() { EndPaint(window_, &paint_); }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
};

class WindowDC : public ScopedDC {
 public:
  explicit WindowDC(HWND window) : ScopedDC(GetDC(window)), window_(window) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }

 private:
  HWND window_;
};

class MemoryDC : public ScopedDC {
 public:
  explicit MemoryDC(HDC compatible_with) : ScopedDC(CreateCompatibleDC(compatible_with)) {}
  ~MemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
};

// Selects `object` into `dc` and puts the previous object back when it goes out of scope. A
// null object selects nothing.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    if (old_) SelectObject(dc_, old_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Owns a pen, brush, font, bitmap or region and deletes it at the end (never while selected:
// keep the Selection in an inner scope).
template <class Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle h) : h_(h) {}
  ~GdiObject() { reset(); }
  GdiObject(GdiObject&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  Handle get() const { return h_; }
  operator Handle() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(Handle h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }

 private:
  Handle h_ = nullptr;
};

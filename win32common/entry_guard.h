#pragma once
// Nothing may leave a DLL entry, a window or dialog procedure or a thread routine as an
// exception (the caller is C code or the system). Wrap the body:
//
//   void __cdecl my_quit(WinampDSPModule* m) { guarded([&] { ... }); }
//   INT_PTR CALLBACK proc(...) { return guarded_value<INT_PTR>(TRUE, [&] { return handle(...); }); }
//
//   std::string why;
//   if (!guarded([&] { ... }, &why)) show(why);   // e.what(), or "Unexpected failure."
//
// The only exception the shells can meet is running out of memory in a string or vector; the
// body is then abandoned and the entry does nothing more.
#include <exception>
#include <string>
#include <utility>

// Runs `body`; true when it returned normally. On an exception `what` (if given) receives its
// text and the result is false.
template <class F>
bool guarded(F&& body, std::string* what = nullptr) noexcept {
  try {
    std::forward<F>(body)();
    return true;
  } catch (const std::exception& e) {
    if (what) {
      try {
        *what = e.what();
      } catch (...) {
      }
    }
  } catch (...) {
    if (what) {
      try {
        *what = "Unexpected failure.";
      } catch (...) {
      }
    }
  }
  return false;
}

// Runs `body` and returns its value, or `fallback` when it threw.
template <class R, class F>
R guarded_value(R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return fallback;
  }
}

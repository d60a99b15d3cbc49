#pragma once
// The lock of code built in both builds. Use `suite::Mutex` with std::lock_guard /
// std::unique_lock / std::scoped_lock (they take any lockable) wherever std::mutex would go:
//
//   mutable suite::Mutex lock_;
//   std::lock_guard<suite::Mutex> hold(lock_);
//
// Natively it is std::mutex. The win32 build's compiler uses GCC's win32 thread model, whose
// runtime needs nothing newer than Windows 2000 and leaves nothing behind when a plug-in is freed;
// that model has no std::mutex, std::thread or std::condition_variable (a use of one does not
// compile there), so there it is a critical section.
#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace suite {

#ifdef _WIN32
class Mutex {
 public:
  Mutex() { InitializeCriticalSection(&section_); }
  ~Mutex() { DeleteCriticalSection(&section_); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { EnterCriticalSection(&section_); }
  bool try_lock() { return TryEnterCriticalSection(&section_) != 0; }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};
#else
using Mutex = std::mutex;
#endif

}  // namespace suite

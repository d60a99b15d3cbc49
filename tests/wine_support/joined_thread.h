#pragma once
// A thread that runs `work` and is joined when it goes out of scope (or by join()). The win32
// build's runtime has no std::thread.
#include <windows.h>

#include <functional>
#include <utility>

namespace wine_test {

class JoinedThread {
 public:
  explicit JoinedThread(std::function<void()> work) : work_(std::move(work)) {
    thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
    if (!thread_) work_();  // no thread to be had: do the work here rather than not at all
  }
  ~JoinedThread() { join(); }
  JoinedThread(const JoinedThread&) = delete;
  JoinedThread& operator=(const JoinedThread&) = delete;

  void join() {
    if (!thread_) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  static DWORD WINAPI run(void* self) {
    static_cast<JoinedThread*>(self)->work_();
    return 0;
  }

  std::function<void()> work_;
  HANDLE thread_ = nullptr;
};

}  // namespace wine_test

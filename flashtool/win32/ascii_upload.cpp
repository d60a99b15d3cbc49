#include "ascii_upload.h"

void AsciiUpload::start(const std::string& name) {
  cancel();
  file_.reset(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  open_failed_ = !file_;
  block_size_ = block_sent_ = 0;
  last_progress_ms_ = GetTickCount();
  running_ = true;
  // Events come from the timer, never from inside start().
  SetTimer(window_, timer_id_, kTickMs, nullptr);
}

void AsciiUpload::stop() {
  KillTimer(window_, timer_id_);
  file_.reset();
  running_ = false;
}

void AsciiUpload::cancel() {
  if (running_) stop();
}

void AsciiUpload::fail() {
  stop();
  if (events_.error) events_.error();
}

void AsciiUpload::on_timer() {
  if (!running_) return;
  if (open_failed_) return fail();
  const DWORD tick_start = GetTickCount();
  do {
    if (block_sent_ == block_size_) {
      DWORD got = 0;
      if (!ReadFile(file_.get(), block_, kBlockSize, &got, nullptr)) return fail();
      if (got == 0) {
        stop();
        if (events_.finish) events_.finish();
        return;
      }
      block_size_ = got;
      block_sent_ = 0;
    }
    const long n = port_.write_some(block_ + block_sent_, block_size_ - block_sent_);
    if (n < 0) return fail();
    if (n == 0) {
      // Flow control holds the line; give up only after the handshake wait without progress.
      if (GetTickCount() - last_progress_ms_ > kHandshakeWaitMs) return fail();
      return;
    }
    last_progress_ms_ = GetTickCount();
    block_sent_ += static_cast<size_t>(n);
    if (block_sent_ == block_size_ && events_.status) events_.status(static_cast<int64_t>(block_size_));
    if (!running_) return;  // an event handler may have cancelled the transfer
  } while (GetTickCount() - tick_start < kBudgetMs);
}

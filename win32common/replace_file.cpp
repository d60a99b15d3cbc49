#include "win32common/replace_file.h"

namespace {

// How long the move is tried again while `to` is held open, and how often.
constexpr DWORD kReplaceRetryMs = 3000;
constexpr DWORD kRetryStepMs = 50;

// A sharing error on a plain writable file: somebody holds it, and may let go soon.
bool held_by_another_program(const std::string& to, DWORD error) {
  if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesA(to.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

}  // namespace

bool replace_file(const std::string& from, const std::string& to) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (!held_by_another_program(to, error) || GetTickCount() - start >= kReplaceRetryMs) {
      SetLastError(error);
      return false;
    }
    Sleep(kRetryStepMs);
  }
}

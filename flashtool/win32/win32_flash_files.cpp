#include "win32_flash_files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "win32common/scoped_handle.h"

namespace {

// Hands a file handle over to a C stream; the stream owns it afterwards.
std::FILE* stream_from(HANDLE h, bool writing, long* error) {
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = static_cast<long>(GetLastError());
    return nullptr;
  }
  // Binary mode keeps the C runtime from translating line endings. From here the descriptor owns
  // the handle, so the later failure path closes only the descriptor.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), (writing ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    // The C runtime reports through errno, so a fixed Win32 code stands in for GetLastError.
    if (error) *error = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, writing ? "wb" : "rb");
  if (!f) {
    _close(fd);
    if (error) *error = ERROR_TOO_MANY_OPEN_FILES;
  }
  return f;
}

}  // namespace

std::wstring running_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A truncated path returns the full buffer size, so only a smaller count is complete. The
    // buffer doubles from 260 and the last try is at 33280.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::FILE* Win32FlashFiles::open_program(long* error) {
  const HANDLE h = CreateFileW(program_path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return stream_from(h, false, error);
}

std::FILE* Win32FlashFiles::create(const std::string& name, long* error) {
  // A leftover of an interrupted run may still be read-only and hidden; creating over it would fail.
  SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  const HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  return stream_from(h, true, error);
}

std::FILE* Win32FlashFiles::open_read(const std::string& name, long* error) {
  const HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  return stream_from(h, false, error);
}

int64_t Win32FlashFiles::size(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  // The high half is widened before the shift: high 1 and low 0 give 4294967296.
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Win32FlashFiles::set_read_only_hidden(const std::string& name) {
  SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

void Win32FlashFiles::set_dos_time(const std::string& name, uint32_t dos_date_time) {
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dos_date_time >> 16), static_cast<WORD>(dos_date_time & 0xFFFF),
                             &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return;
  }
  const ScopedHandle h(CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return;
  SetFileTime(h.get(), nullptr, nullptr, &utc);
}

void Win32FlashFiles::remove(const std::string& name) {
  // DeleteFileA refuses read-only files, so the attribute is cleared first.
  SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(name.c_str());
}

#include "win32_shared_memory.h"

#include <windows.h>

SharedMemory::View Win32SharedMemory::open(const std::string& name, size_t bytes) {
  View view;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(bytes), name.c_str());
  if (!mapping) return view;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  void* data = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!data) {
    CloseHandle(mapping);
    return view;
  }
  view.handle = mapping;
  view.data = data;
  view.created = !existed;
  return view;
}

bool Win32SharedMemory::close(const View& view) {
  const bool unmapped = UnmapViewOfFile(view.data) != 0;
  const bool closed = CloseHandle(static_cast<HANDLE>(view.handle)) != 0;
  return unmapped && closed;
}

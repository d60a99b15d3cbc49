#include "win32_shared_memory.h"

#include <windows.h>

#include "scoped_handle.h"

SharedMemory::View Win32SharedMemory::open(const std::string& name, size_t bytes) {
  View view;
  ScopedHandle mapping(
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(bytes), name.c_str()));
  if (!mapping) return view;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  void* data = MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!data) return view;
  // A mapping of this name made by another program may be shorter than asked, or only reserved:
  // unless the view's first `bytes` bytes are committed read/write memory, writing a field would
  // fault, so such a view is a failed mapping.
  MEMORY_BASIC_INFORMATION info{};
  const bool usable = VirtualQuery(data, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT &&
                      (info.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE)) != 0 && info.RegionSize >= bytes;
  if (!usable) {
    UnmapViewOfFile(data);
    return view;
  }
  view.handle = mapping.release();
  view.data = data;
  view.created = !existed;
  return view;
}

bool Win32SharedMemory::close(const View& view) {
  const bool unmapped = UnmapViewOfFile(view.data) != 0;
  const bool closed = CloseHandle(static_cast<HANDLE>(view.handle)) != 0;
  return unmapped && closed;
}

#include "thread_id.h"

#include "proc_address.h"

namespace {

// ntdll.dll's record of a thread (THREAD_BASIC_INFORMATION), class 0 of its thread queries.
struct ThreadBasics {
  LONG exit_status;
  void* thread_block;
  HANDLE process_id;
  HANDLE thread_id;
  ULONG_PTR affinity;
  LONG priority;
  LONG base_priority;
};
using GetThreadIdFn = DWORD(WINAPI*)(HANDLE);
using QueryThreadFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

}  // namespace

DWORD thread_id_of(HANDLE thread) {
  static const auto get_thread_id = proc_address<GetThreadIdFn>(GetModuleHandleA("kernel32.dll"), "GetThreadId");
  if (get_thread_id) return get_thread_id(thread);
  static const auto query = proc_address<QueryThreadFn>(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread");
  ThreadBasics basics{};
  if (!query || query(thread, 0, &basics, sizeof(basics), nullptr) < 0) return 0;
  return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(basics.thread_id));
}

#pragma once
#include <windows.h>

// The identifier of the thread a handle refers to (0 when it cannot be read). GetThreadId came
// with Windows Vista; before it, the thread information of ntdll.dll gives the same.
DWORD thread_id_of(HANDLE thread);

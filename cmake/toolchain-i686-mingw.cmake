set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
# GCC's win32 thread model: its runtime calls nothing newer than Windows 2000 and keeps no state
# of its own past the unloading of a plug-in. The posix model's runtime links winpthreads in,
# which imports calls of Vista (GetTickCount64) and XP (vectored exception handlers), and leaks
# about 18 KB of memory each time a plug-in built with it is loaded and freed. The win32 model has
# no std::mutex or std::thread: code uses suite::Mutex (common/suite_mutex.h) and Win32 threads.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

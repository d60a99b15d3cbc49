/*
 * Cuts a stdio stream's file through the platform's descriptor call after flushing buffered
 * writes.
 */
#include "file_size.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool truncate_stream(std::FILE* f, long size) {
  if (size < 0 || std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _chsize(_fileno(f), size) == 0;
#else
  return ftruncate(fileno(f), size) == 0;
#endif
}

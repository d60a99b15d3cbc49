#include "file_size.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

long stream_size(std::FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size;
}

bool truncate_stream(std::FILE* f, long size) {
  if (size < 0 || std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _chsize(_fileno(f), size) == 0;
#else
  return ftruncate(fileno(f), size) == 0;
#endif
}

#pragma once
// Size and cutting of a stdio stream, the two things stdio itself lacks.
#include <cstdio>

// The stream's length in bytes (the position is kept), or -1.
long stream_size(std::FILE* f);
// Cuts (never extends) the file to `size` bytes; the stream must have been flushed.
bool truncate_stream(std::FILE* f, long size);

#pragma once
// Size and cutting of a stdio stream, the two things stdio itself lacks; the size is the suite's
// common one.
#include <cstdio>

#include "common/stream_size.h"

// Cuts (never extends) the file to `size` bytes; the stream must have been flushed.
bool truncate_stream(std::FILE* f, long size);

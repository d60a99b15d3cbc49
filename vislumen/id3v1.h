#pragma once
// The ID3 version 1 tag: the last 128 bytes of a song file, starting with "TAG".
#include <cstdio>
#include <optional>
#include <string>

constexpr long kId3v1Bytes = 128;

struct Id3v1Tag {
  std::string title;    // bytes 3..32
  std::string artist;   // bytes 33..62
  std::string album;    // bytes 63..92
  std::string year;     // bytes 93..96
  std::string comment;  // bytes 97..126
};

// Reads the tag at the end of the stream; each field ends at its first zero byte. None when the
// stream is shorter than a tag or its last 128 bytes do not start with "TAG".
std::optional<Id3v1Tag> read_id3v1(std::FILE* file);

// The tag of 128 bytes already read.
std::optional<Id3v1Tag> parse_id3v1(const unsigned char (&bytes)[kId3v1Bytes]);

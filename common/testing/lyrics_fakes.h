#pragma once
// Test doubles for the lyrics lookup: a scripted player and an in-memory file system.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "common/lyrics_lookup.h"
#include "common/testing/memory_stream.h"

namespace lyricstest {

class FakePlayer : public LookupPlayer {
 public:
  int version_number = 0x2081;
  int current_entry = 0;
  std::string program = "C:\\Program Files\\Winamp\\winamp.exe";
  int playlist_requests = 0;

  int version() override { return version_number; }
  int write_playlist() override {
    ++playlist_requests;
    return current_entry;
  }
  std::string program_path() override { return program; }
};

class FakeFiles : public LookupFiles {
 public:
  std::map<std::string, std::string> contents;  // existing files
  std::set<std::string> read_only;              // existing files that fail the write test

  void add(const std::string& path, const std::string& bytes = "") { contents[path] = bytes; }
  bool writable(const std::string& path) override { return contents.count(path) && !read_only.count(path); }
  bool exists(const std::string& path) override { return contents.count(path) != 0; }
  std::FILE* open_read(const std::string& path) override {
    auto it = contents.find(path);
    return it == contents.end() ? nullptr : open_bytes(it->second);
  }
};

}  // namespace lyricstest

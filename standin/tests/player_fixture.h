/*
 * Lets a test decide both how time passes and which songs exist, so transport results are exact.
 */
#pragma once
// A player model on a manual clock with songs whose lengths the test sets.
#include <map>
#include <string>
#include <vector>

#include "standin/player_model.h"

struct FakeSongs : SongSource {
  std::map<std::string, int64_t> lengths;  // a path missing here cannot be opened
  std::vector<std::string> opened;
  bool open_song(const std::string& path, int64_t& length_ms, std::string& error) override {
    const auto it = lengths.find(path);
    if (it == lengths.end()) {
      error = "cannot open file";
      return false;
    }
    // Only successful opens are recorded; probing a length leaves no trace here.
    opened.push_back(path);
    length_ms = it->second;
    return true;
  }
  int64_t probe_length_ms(const std::string& path) override {
    const auto it = lengths.find(path);
    return it == lengths.end() ? -1 : it->second;
  }
};

struct PlayerFixture {
  // Clock and songs stand before the model because it is built from references to them and keeps
  // those references.
  ManualClock clock;
  FakeSongs songs;
  PlayerModel model{clock, songs};
  std::vector<std::string> events;
  PlayerFixture() {
    // The sink captures this fixture's address, so a copied fixture would still report to the
    // original.
    model.set_event_sink([this](const std::string& e) { events.push_back(e); });
    songs.lengths = {{"C:\\m\\one.wav", 10000}, {"C:\\m\\two.wav", 20500}, {"D:\\x\\three.song.wav", 3000}};
  }
  void add_all() {
    for (const char* p : {"C:\\m\\one.wav", "C:\\m\\two.wav", "D:\\x\\three.song.wav"}) model.add_path(p);
  }
};

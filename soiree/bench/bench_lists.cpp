// Speed of the list files and the shuffle on large lists: loading and saving a 10 000-song list
// (real files on disk) and Randomize of 10 000 entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "soiree/song_list.h"
#include "soiree/std_services.h"

namespace {

constexpr int kSongs = 10000;

class NoQuestions : public Asker {
 public:
  Answer ask(const Question&) override { return Answer::No; }
  void file_error(const std::string&, const std::string&) override {}
  void tell_utf8(const std::string&) override {}
};

// Builds the songs and their list file on disk. Song 100, for example, becomes "Artist 3 - Song
// number 100.mp3", since 100 % 97 is 3.
struct Library {
  std::filesystem::path dir;
  std::string list_path;
  Library() {
    dir = std::filesystem::temp_directory_path() / "soiree_bench_songs";
    std::filesystem::create_directories(dir);
    std::string list;
    for (int i = 0; i < kSongs; ++i) {
      const std::filesystem::path song = dir / ("Artist " + std::to_string(i % 97) + " - Song number " + std::to_string(i) + ".mp3");
      // Songs left by an earlier run are reused; new ones are created empty.
      if (!std::filesystem::exists(song)) {
        std::FILE* f = std::fopen(song.string().c_str(), "wb");
        if (f) std::fclose(f);
      }
      list += song.string() + "\r\n";
    }
    list_path = (dir / "party.pli").string();
    StdFileSystem files;
    std::string reason;
    files.write_replace(list_path, list, reason);
  }
};

// The static is built on the first call, so callers make that call before their timed loop to keep
// file creation out of the result.
Library& library() {
  static Library lib;
  return lib;
}

// The services a list needs, and the library's list loaded once.
struct Services {
  NoQuestions asker;
  StdFileSystem files;
  SystemClock clock;
  ListServices list_services() { return {&asker, &files, &clock}; }
};
// The services are a base class because bases are constructed before members: the list receives
// pointers to objects that already exist and that outlive it.
struct LoadedList : Services {
  SongList list{ListKind::Songs, list_services()};
  LoadedList() { list.LoadList(library().list_path, nullptr); }
};

void BM_LoadList10000(benchmark::State& state) {
  Library& lib = library();
  Services services;
  for (auto _ : state) {
    // A new list per iteration starts empty, so each pass loads the full file instead of meeting
    // the songs of the pass before.
    SongList list(ListKind::Songs, services.list_services());
    list.LoadList(lib.list_path, nullptr);
    if (list.count() != kSongs) state.SkipWithError("not every song was loaded");
    benchmark::DoNotOptimize(list.count());
  }
}
BENCHMARK(BM_LoadList10000)->Unit(benchmark::kMillisecond);

void BM_SaveList10000(benchmark::State& state) {
  LoadedList loaded;
  const std::string out = (library().dir / "saved.pli").string();
  for (auto _ : state) {
    if (!loaded.list.SaveList(out)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveList10000)->Unit(benchmark::kMillisecond);

void BM_Randomize10000(benchmark::State& state) {
  LoadedList loaded;
  uint32_t seed = 1;
  // The seed changes with each pass, and each shuffle starts from the order the previous one left.
  for (auto _ : state) loaded.list.Randomize(seed++);
}
BENCHMARK(BM_Randomize10000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

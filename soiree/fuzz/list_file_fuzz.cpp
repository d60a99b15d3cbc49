// List and schedule files of any content: loading adds only songs that exist, never more than the
// file has lines, and what a list saves loads back the same.
#include <cstdint>
#include <string>

#include "common/testing/fuzz_support.h"
#include "soiree/song_list.h"
#include "soiree/tests/fakes.h"

using namespace soiree_test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Soiree's own list and schedule files, and an extended playlist of another player.
  const std::pair<ListKind, const char*> forms[] = {
      {ListKind::Songs, "C:\\in.pli"}, {ListKind::Schedule, "C:\\in.psc"}, {ListKind::Songs, "C:\\in.m3u8"}};
  for (const auto& [kind, in] : forms) {
    ListFixture fx;
    fx.asker.fallback = Answer::No;  // skip what is missing, keep duplicates out
    fx.files.add("C:\\a.mp3", 16000);
    fx.files.add("C:\\b.mp3", 0);
    fx.files.files[in] = bytes;
    SongList list(kind, fx.services());
    list.LoadList(in, nullptr);
    FUZZ_CHECK(fx.asker.told_utf8.size() <= 1);
    FUZZ_CHECK(static_cast<size_t>(list.count()) <= split_list_lines(bytes).size());
    for (int i = 0; i < list.count(); ++i) {
      FUZZ_CHECK(fx.files.exists(list.entry(i).path));
      FUZZ_CHECK(list.line(i) == (kind == ListKind::Songs ? song_line_text(list.entry(i))
                                                          : schedule_line_text(list.entry(i), fx.clock)));
    }
    FUZZ_CHECK(list.SaveList("C:\\out.pli"));
    SongList again(kind, fx.services());
    again.LoadList("C:\\out.pli", nullptr);
    FUZZ_CHECK(again.count() == list.count());
    for (int i = 0; i < again.count(); ++i) FUZZ_CHECK(again.entry(i).path == list.entry(i).path);
  }
  return 0;
}

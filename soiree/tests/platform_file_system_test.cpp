// The file rules every platform's file system follows, through fake primitive calls that behave
// like the system's: the shipped Win32 file system makes exactly these calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "soiree/platform_file_system.h"

namespace {

// Keeps whole files in a map and logs the primitives the tests watch in calls, before deciding
// whether they fail, so a refused call still shows in the order. exists, copy and read_window
// leave no entry.
class FakePlatformFiles : public PlatformFileSystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;
  // Compared with the exact name each primitive passes to fails(), so one run can break one kind
  // of call.
  std::string failing;             // the call that fails ("write" fails its second chunk)
  // Lets the size seen at open differ from the bytes read later, as when a file changes in
  // between.
  std::map<std::string, int64_t> told_sizes;  // what open_read says instead of the real size
  // open_read and create raise it only on success and close lowers it, so 0 at the end of a test
  // means no path, failed ones included, leaked a handle.
  int open = 0;                    // files opened and not closed

  std::optional<int64_t> read_window(const std::string&, int64_t, size_t, std::string&) override { return std::nullopt; }
  bool exists(const std::string& path) override { return files.count(path) > 0; }
  bool copy(const std::string&, const std::string&, bool, std::string&) override { return false; }
  bool remove(const std::string& path) override {
    calls.push_back("remove " + path);
    return files.erase(path) > 0;
  }

 protected:
  // The object behind a File handle, made by open_read or create and deleted by close. It holds
  // the path rather than the content, so each read or write looks the file up in the map again.
  struct Open {
    std::string path;
    size_t at = 0;
  };

  // Writes error only when the call is the failing one; the tests expect this exact text to come
  // back as the reason.
  bool fails(const std::string& call, std::string& error) {
    if (call != failing) return false;
    error = "fake: " + call + " failed";
    return true;
  }
  static Open& of(File file) { return *static_cast<Open*>(file); }

  bool open_read(const std::string& path, File& file, int64_t& size, bool& missing, std::string& error) override {
    calls.push_back("open_read " + path);
    // Checked before the injected failure, and the only place that sets missing: an existing file
    // that fails to open must end as Unreadable, not Missing.
    if (!files.count(path)) {
      missing = true;
      error = "fake: no such file";
      return false;
    }
    if (fails("open_read", error)) return false;
    const auto told = told_sizes.find(path);
    size = told != told_sizes.end() ? told->second : static_cast<int64_t>(files[path].size());
    file = new Open{path};
    ++open;
    return true;
  }
  bool read(File file, char* into, size_t count, size_t& got, std::string& error) override {
    calls.push_back("read " + std::to_string(count));
    if (fails("read", error)) return false;
    const std::string& content = files[of(file).path];
    // At the end of the content the read succeeds with got 0. With 5 bytes stored and 10 asked
    // for, the first read gives 5 and the next gives 0.
    got = of(file).at < content.size() ? std::min(count, content.size() - of(file).at) : 0;
    content.copy(into, got, of(file).at);
    of(file).at += got;
    return true;
  }
  bool create(const std::string& path, File& file, std::string& error) override {
    calls.push_back("create " + path);
    if (fails("create", error)) return false;
    // Makes an empty entry or truncates an old one. A failing create returned above, so it leaves
    // nothing behind.
    files[path].clear();
    file = new Open{path};
    ++open;
    return true;
  }
  bool write(File file, const char* from, size_t count, std::string& error) override {
    calls.push_back("write " + std::to_string(count));
    // The size test comes first, so a chunk into an empty file always goes through. The failure
    // then hits a partly written file, which the caller has to remove.
    if (files[of(file).path].size() > 0 && fails("write", error)) return false;
    files[of(file).path].append(from, count);
    return true;
  }
  bool flush(File, std::string& error) override {
    calls.push_back("flush");
    return !fails("flush", error);
  }
  void close(File file) override {
    calls.push_back("close");
    delete static_cast<Open*>(file);
    --open;
  }
  bool replace(const std::string& from, const std::string& to, std::string& error) override {
    calls.push_back("replace " + from + " -> " + to);
    // A failure returns before either entry changes: the target keeps its old content and the
    // source still exists.
    if (fails("replace", error)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  std::string invalid_name_text() override { return "fake: bad name"; }
};

const std::string kList = "C:\\party\\last main";
const std::string kTemporary = "C:\\party\\last main.new~";

TEST(PlatformFileSystem, SaveWritesATemporaryInChunksAndReplacesTheFileOnlyWhenItIsDurable) {
  FakePlatformFiles fs;
  fs.files[kList] = "old";
  // Two full chunks and a rest of 10 bytes, so the log must show writes of 4096, 4096 and 10.
  const std::string content(2 * PlatformFileSystem::kWriteChunk + 10, 'n');
  std::string reason;
  ASSERT_TRUE(fs.write_replace(kList, content, reason));
  // The order matters: the new bytes are flushed and the handle closed before replace touches the
  // old file.
  const std::vector<std::string> expected = {"create " + kTemporary, "write 4096", "write 4096", "write 10", "flush",
                                             "close", "replace " + kTemporary + " -> " + kList};
  EXPECT_EQ(fs.calls, expected);
  EXPECT_EQ(fs.files[kList], content);
  EXPECT_EQ(fs.files.count(kTemporary), 0u);
  EXPECT_EQ(fs.open, 0);
  EXPECT_EQ(PlatformFileSystem::temporary_for(kList), kTemporary);
}

TEST(PlatformFileSystem, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  for (const char* failing : {"create", "write", "flush", "replace"}) {
    FakePlatformFiles fs;
    fs.files[kList] = "old";
    fs.failing = failing;
    std::string reason;
    // Two chunks are needed, since the fake refuses a write only once the file has bytes; a single
    // chunk would never fail.
    EXPECT_FALSE(fs.write_replace(kList, std::string(PlatformFileSystem::kWriteChunk * 2, 'n'), reason)) << failing;
    EXPECT_EQ(reason, std::string("fake: ") + failing + " failed");
    EXPECT_EQ(fs.files[kList], "old") << failing;
    EXPECT_EQ(fs.files.count(kTemporary), 0u) << failing;
    EXPECT_EQ(fs.open, 0) << failing;
  }
}

TEST(PlatformFileSystem, ANameThePlatformCannotTakeIsRefusedWithoutACall) {
  // The explicit length 6 keeps the embedded NUL and the b after it; without it the string would
  // end at "C:\a".
  for (const std::string& name : {std::string(), std::string("C:\\a\0b", 6)}) {
    FakePlatformFiles fs;
    std::string reason, bytes;
    EXPECT_FALSE(fs.write_replace(name, "x", reason));
    EXPECT_EQ(reason, "fake: bad name");
    EXPECT_EQ(fs.read_all(name, 100, bytes, reason), ReadStatus::Missing);
    EXPECT_TRUE(fs.calls.empty());
  }
}

// The limit is inclusive: 10 bytes pass with a limit of 10 and are refused unread with 9. The size
// told at open also caps the result, so a file told as 4 bytes yields "0123" though it holds 10.
TEST(PlatformFileSystem, ReadTakesTheOpenedFilesSizeAndRefusesOneOverTheLimitUnread) {
  struct {
    const char* what;
    std::string content;
    int64_t told_size;  // -1: the real one
    const char* failing;
    size_t max_bytes;
    ReadStatus status;
    std::string bytes;
    bool reads;
  } cases[] = {
      {"whole", "0123456789", -1, "", 10, ReadStatus::Ok, "0123456789", true},
      {"one over", "0123456789", -1, "", 9, ReadStatus::TooLarge, "", false},
      {"negative size", "0123456789", -5, "", 100, ReadStatus::TooLarge, "", false},
      {"shrank after open", "01234", 10, "", 100, ReadStatus::Ok, "01234", true},
      {"grew after open", "0123456789", 4, "", 100, ReadStatus::Ok, "0123", true},
      {"read error", "0123456789", -1, "read", 100, ReadStatus::Unreadable, "", true},
      {"cannot open", "0123456789", -1, "open_read", 100, ReadStatus::Unreadable, "", false},
  };
  for (const auto& c : cases) {
    FakePlatformFiles fs;
    fs.files[kList] = c.content;
    if (c.told_size != -1) fs.told_sizes[kList] = c.told_size;
    fs.failing = c.failing;
    // Starts filled so that the cases expecting an empty result prove read_all clears old content
    // even when it fails.
    std::string bytes = "stale", reason;
    EXPECT_EQ(fs.read_all(kList, c.max_bytes, bytes, reason), c.status) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
    // rfind with position 0 matches only at the start of the entry; a plain search would also find
    // "read " inside "open_read ".
    const bool reads = std::any_of(fs.calls.begin(), fs.calls.end(), [](const std::string& call) { return call.rfind("read ", 0) == 0; });
    EXPECT_EQ(reads, c.reads) << c.what;
    if (c.status == ReadStatus::Unreadable) {
      EXPECT_EQ(reason, std::string("fake: ") + c.failing + " failed") << c.what;
    }
    EXPECT_EQ(fs.open, 0) << c.what;
  }
  // A fresh fake with no files: the text set by open_read must reach the caller along with
  // Missing.
  FakePlatformFiles fs;
  std::string bytes, reason;
  EXPECT_EQ(fs.read_all(kList, 100, bytes, reason), ReadStatus::Missing);
  EXPECT_EQ(reason, "fake: no such file");
}

}  // namespace

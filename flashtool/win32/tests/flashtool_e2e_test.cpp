// End to end under Wine: a payload packed by flashpack onto the real flashtool.exe, simulated modems on
// COM1..COM4 (served by e2e_driver.py), the program started and driven through its controls as an
// operator would, and what came out checked: the event log, the port boxes, the buttons, the bytes each
// modem received, the warning exit, and the temporary files.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flashtool/payload.h"
#include "flashtool/win32/resource.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/wine_support.h"

namespace {

using wine_test::eventually;
using wine_test::kPatienceMs;
using wine_test::file_exists;
using wine_test::quote;
using wine_test::read_file;
using wine_test::write_file;

// The maker is handed to flashpack and the caption is compared with the form's title. The expected
// log lines and port texts in the tests spell the maker out as literals, so a new name here has to
// be carried into those as well.
constexpr char kMaker[] = "Orvane Tallis";
constexpr char kCaption[] = "Orvane Tallis Upgrade Program";

// Any length of text, through the UTF-16 message form (works across processes).
std::string text_of(HWND hwnd) {
  // WM_GETTEXTLENGTH leaves out the terminating null, so the buffer gets one more character and
  // WM_GETTEXT is told of n + 1. The text belongs to another process and can change between the
  // two messages; the count the second one returns, again without the null, sets the final length.
  const LRESULT n = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  const LRESULT got = SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(w.data()));
  w.resize(static_cast<size_t>(got));
  return narrow_utf8(w);
}

// Splits at CR LF and drops the empty piece after a final line end: "a\r\nb" and "a\r\nb\r\n" both
// give two lines. Empty lines in the middle are kept, and empty text gives no lines at all. The
// last element is therefore the last line written, which log_ends_with() relies on.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Intel HEX text with CR LF line ends: 16-byte data records, an extended address record when the
// data passes 64 KB, and the end record.
std::string intel_hex(size_t bytes, unsigned seed) {
  // A fixed seed makes the same image on each run, and two seeds give two different images, so a
  // boot image sent in place of the main one would show in the upload comparisons.
  std::mt19937 random(seed);
  std::string out;
  char line[64];
  // Appends one record: byte count, 16-bit address, type, data and checksum. The checksum brings
  // the sum of all the record's bytes to zero modulo 256. The end record shows it: its bytes add
  // up to 01, so the checksum is 0x100 - 0x01 = FF.
  auto record = [&](int type, uint16_t address, const uint8_t* data, size_t n) {
    unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF) + static_cast<unsigned>(type);
    int len = std::snprintf(line, sizeof line, ":%02X%04X%02X", static_cast<unsigned>(n), address, type);
    out.append(line, static_cast<size_t>(len));
    for (size_t i = 0; i < n; ++i) {
      len = std::snprintf(line, sizeof line, "%02X", data[i]);
      out.append(line, static_cast<size_t>(len));
      sum += data[i];
    }
    // The outer mask matters when the low byte of the sum is zero: 0x100 - 0 would otherwise print
    // as three digits.
    len = std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out.append(line, static_cast<size_t>(len));
  };
  for (size_t offset = 0; offset < bytes; offset += 16) {
    // Data records carry just the low 16 bits of the offset, so the upper half has to be announced
    // at each 64 KB boundary. With 70000 bytes this happens once, at offset 65536: the record
    // ":020000040001F9" is written and the data addresses start again at 0000. Offset 0 needs
    // none, as the upper half starts out as zero.
    if (offset % 0x10000 == 0 && offset > 0) {
      const uint8_t segment[2] = {static_cast<uint8_t>(offset >> 24), static_cast<uint8_t>(offset >> 16)};
      record(4, 0, segment, 2);
    }
    uint8_t data[16];
    // The last record is shorter when the size is no multiple of 16: 20 bytes give a record of 16
    // and one of 4.
    const size_t n = std::min<size_t>(16, bytes - offset);
    for (size_t i = 0; i < n; ++i) {
      const unsigned r = random();
      // About a quarter of the bytes are arbitrary; the rest are split evenly between FF and 00.
      data[i] = (r & 3) == 0 ? static_cast<uint8_t>(r >> 8) : (r & 4 ? 0xFF : 0x00);
    }
    record(0, static_cast<uint16_t>(offset & 0xFFFF), data, n);
  }
  out += ":00000001FF\r\n";
  return out;
}

// Input and result of one window enumeration. The callback gets a single LPARAM, so the criteria
// and the slot for the answer travel together behind one pointer.
struct TopLevelSearch {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

// Returning FALSE stops the enumeration at the first match. Hidden windows are passed over, so a
// poll for a window succeeds once it is shown, not when it is merely created.
BOOL CALLBACK match_top_level(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<TopLevelSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  wchar_t name[64];
  if (pid == s->pid && IsWindowVisible(h) && GetClassNameW(h, name, 64) && lstrcmpW(name, s->cls) == 0) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of class `cls` of process `pid`.
HWND top_level_window(DWORD pid, const wchar_t* cls) {
  // EnumWindows also returns FALSE when its callback stops it, so its return value can't tell a
  // match from a failure. The answer is read from `found`, which stays null if no window matched.
  TopLevelSearch s{pid, cls, nullptr};
  EnumWindows(match_top_level, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

struct TaskBarSearch {
  DWORD pid;
  std::vector<std::string> titles;
};

// Returns TRUE for each window so that the enumeration runs to its end: a test compares the whole
// list, and a second task bar button would show up as an extra title.
BOOL CALLBACK match_task_bar(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TaskBarSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s->pid || !IsWindowVisible(w)) return TRUE;
  const LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
  const bool owned = GetWindow(w, GW_OWNER) != nullptr;
  // WS_EX_APPWINDOW asks for a button even for an owned window, so it is tested first; without it,
  // either an owner or the tool window style is enough to keep the window off the task bar.
  if ((ex & WS_EX_APPWINDOW) || (!owned && !(ex & WS_EX_TOOLWINDOW))) s->titles.push_back(text_of(w));
  return TRUE;
}

struct ChildSearch {
  int id;
  HWND found;
};

// Compares ids alone and stops at the first hit, so an id must be unique over the whole form, not
// just within its panel.
BOOL CALLBACK match_child(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<ChildSearch*>(p);
  if (GetDlgCtrlID(h) != s->id) return TRUE;
  s->found = h;
  return FALSE;
}

// A control by id at any depth (the form keeps most controls in panels).
HWND child_with_id(HWND parent, int id) {
  ChildSearch s{id, nullptr};
  // EnumChildWindows also visits the children of children, where GetDlgItem would look at direct
  // children only and miss controls inside a panel.
  EnumChildWindows(parent, match_child, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Collects texts between bars: two children "A" and "B" give "|A|B|". Searching for "|A|" then
// matches a whole control text and not a part of a longer one. The string must be empty at the
// start, since that is what triggers the opening bar.
BOOL CALLBACK append_text(HWND h, LPARAM p) {
  auto* texts = reinterpret_cast<std::string*>(p);
  if (texts->empty()) *texts = "|";
  *texts += text_of(h) + "|";
  return TRUE;
}

// The modems on COM1..COM4, started by the driver script on request.
struct Modem {
  // The number in the port's name: 4 stands for COM4. The scenario and the arguments become
  // tab-separated fields of one request line, so neither may hold a tab or a line feed.
  int port;
  std::string scenario;
  std::vector<std::string> args;
};

// Talks to the driver script through files in a control folder: set() leaves a request and waits
// for the answer, and the other methods read what each modem recorded in its own "rec" folder
// there.
class Modems {
 public:
  Modems() {
    // The variable holds the control folder. Without it the path stays empty and available() is
    // false, which makes SetUp() skip the test before any path is built from it.
    const char* env = std::getenv("FLASHTOOL_E2E_CONTROL");
    control_ = env ? env : "";
  }
  bool available() const { return !control_.empty(); }

  // Replaces every running modem with these; ports not listed have none.
  void set(const std::vector<Modem>& modems) {
    std::string request;
    for (const Modem& m : modems) {
      // One line per modem, for example "4\tnormal\t--product\tX\n" for a modem on COM4 with two
      // arguments.
      request += std::to_string(m.port) + "\t" + m.scenario;
      for (const std::string& a : m.args) request += "\t" + a;
      request += "\n";
    }
    const std::string ready = control_ + "\\ready.txt";
    // An answer left from an earlier request has to go before the new request appears, or the wait
    // below would end at once on the old file.
    DeleteFileA(ready.c_str());
    // The request is written under another name and then renamed, so the driver can't pick up
    // request.txt while it is half written.
    ASSERT_TRUE(write_file(control_ + "\\request.tmp", request));
    ASSERT_TRUE(MoveFileExA((control_ + "\\request.tmp").c_str(), (control_ + "\\request.txt").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    // A failed ASSERT returns from set() alone; the failure is recorded, but the calling test
    // carries on with its next statement.
    ASSERT_TRUE(eventually([&] { return file_exists(ready); }, kPatienceMs)) << "the driver did not start the modems";
    const std::string answer = read_file(ready);
    DeleteFileA(ready.c_str());
    ASSERT_EQ(answer, "ok\n");
  }

  std::string record(int port, const std::string& name) const {
    return read_file(control_ + "\\rec" + std::to_string(port) + "\\" + name);
  }
  // Splits at a bare line feed, unlike split_lines(), which expects CR LF. The order is that of
  // the log, so tests can compare the complete conversation with a modem.
  std::vector<std::string> commands(int port) const {
    std::vector<std::string> lines;
    const std::string text = record(port, "commands.log");
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      // Without a final line feed `end` is npos and the count becomes huge; substr() cuts it down
      // to what is left of the text.
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
  // Uploads are counted from 1 for each port. In a full run 1 is the boot image and 2 the main
  // image.
  std::string upload(int port, int n) const { return record(port, "upload-" + std::to_string(n) + ".hex"); }
  bool has_upload(int port, int n) const {
    return file_exists(control_ + "\\rec" + std::to_string(port) + "\\upload-" + std::to_string(n) + ".hex");
  }

 private:
  std::string control_;
};

// The payload of one test: HEX images and the trailer fields, packed by flashpack.
struct Payload {
  // Emptying an image makes the Flashtool constructor leave out its file and model options, which
  // gives a payload with a single image.
  std::string boot_hex = intel_hex(2048, 1);
  std::string main_hex = intel_hex(70000, 2);  // crosses a 64 KB segment
  std::string boot_model = "OTB1";
  std::string main_model = "OTM1";
  std::string language = "english";
  // Passed on in this order, one --country option each.
  std::vector<int> countries = {16};
};

// The temporary files the program may write, outside and inside its current folder.
const char* const kFixedTempFiles[] = {"c:\\~1~Z~6~Z.$$$", "c:\\~1~Z~6~X.$$$", "c:\\~1~Z~6~1.$$$",
                                       "c:\\~1~Z~6~2.$$$", "c:\\~1~W~1~Z.$$$", "c:\\~1~W~1~X.$$$"};
// Relative names: the program creates them in its current folder, which start() sets to the
// scratch folder. They are looked up through local(), while the names above are absolute and
// shared by all runs.
const char* const kLocalTempFiles[] = {"~W~T~F~9.WAV", "~1~w~1~z.$$$"};

// One packed flashtool.exe in a scratch folder, started there and driven through its window.
class Flashtool {
 public:
  // Packs the program but does not start it, so a test can still choose the command line. The
  // checks are EXPECTs because a fatal ASSERT returns a value-less `return`, which gtest does not
  // support in a constructor.
  explicit Flashtool(const Payload& p) : payload_(p) {
    const std::string boot = dir_.file("boot.hex");
    const std::string main = dir_.file("main.hex");
    EXPECT_TRUE(write_file(boot, p.boot_hex));
    EXPECT_TRUE(write_file(main, p.main_hex));
    exe_ = dir_.file("flashtool.exe");
    // The date is fixed because a test compares it with the file time of the unpacked boot image.
    // Paths and names with spaces are quoted so that each stays one argument.
    std::string cmd = quote(wine_test::out_path("flashtool\\flashpack.exe")) + " --exe " +
                      quote(wine_test::out_path("flashtool\\flashtool.exe")) + " --out " + quote(exe_) +
                      " --maker " + quote(kMaker) + " --built-for " + quote("Test bench") + " --language " +
                      p.language + " --date 2001-02-03T04:05:06";
    if (!p.boot_hex.empty()) cmd += " --boot " + quote(boot) + " --boot-model " + quote(p.boot_model);
    if (!p.main_hex.empty()) cmd += " --main " + quote(main) + " --main-model " + quote(p.main_model);
    for (int c : p.countries) cmd += " --country " + std::to_string(c);
    const wine_test::ProcessResult r = wine_test::run_process(cmd);
    EXPECT_EQ(r.exit_code, 0u) << cmd << "\n" << r.output;
    // With the source files gone, the images a modem receives can't have been read from them in
    // the scratch folder; they must come out of the packed program.
    DeleteFileA(boot.c_str());
    DeleteFileA(main.c_str());
  }

  ~Flashtool() {
    // A test that stopped early may leave the program running. It is ended and waited for here
    // because members are destroyed after this body: Windows won't delete the file of a running
    // program, and dir_ holds that file.
    if (process_) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 9);
      WaitForSingleObject(process_, kPatienceMs);
      CloseHandle(process_);
    }
  }

  // Starts the program in its folder and waits for its window.
  void start(const std::string& argument = "") {
    // The path is quoted because CreateProcessA gets no separate application name and takes the
    // program from the first token of the command line.
    std::string cmd = quote(exe_);
    if (!argument.empty()) cmd += " " + argument;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.path().c_str(), &si, &pi));
    // The thread handle isn't needed. The process handle is kept for wait_for_exit(), exit_code()
    // and the destructor, and while it is open Windows can't give pid_ to another process.
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    // window_ is assigned inside the polled condition and stays null until the form is visible.
    // The control methods depend on it, so they may be called only after start() has succeeded.
    ASSERT_TRUE(eventually([&] { return (window_ = find_top_level(L"TForm1")) != nullptr; }, kPatienceMs));
    EXPECT_EQ(text_of(window_), kCaption);
  }

  HWND find_top_level(const wchar_t* cls) const { return top_level_window(pid_, cls); }
  HWND form() const { return window_; }

  // The titles the task bar and Alt+Tab show for the program: those of its visible top-level
  // windows that have no owner and are not tool windows (or that ask for a button).
  std::vector<std::string> task_bar_titles() const {
    TaskBarSearch search{pid_, {}};
    EnumWindows(match_task_bar, reinterpret_cast<LPARAM>(&search));
    return search.titles;
  }
  HWND control(int id) const { return child_with_id(window_, id); }

  // Reads the memo afresh on each call. A test that compares several parts of the log takes one
  // copy first, so that all its checks see the same state.
  std::vector<std::string> log() const { return split_lines(text_of(control(IDC_MEMO1))); }
  // The per-port controls have consecutive ids: port 1 is IDC_EDIT1 and port 4 is IDC_EDIT1 + 3.
  // The check boxes follow the same scheme.
  std::string port_text(int port) const { return text_of(control(IDC_EDIT1 + port - 1)); }
  bool checked(int port) const {
    return SendMessageW(control(IDC_CHECKBOX1 + port - 1), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  bool enabled(int id) const { return IsWindowEnabled(control(id)) != FALSE; }
  bool visible(int id) const { return IsWindowVisible(control(id)) != FALSE; }
  // Posted, not sent: a sent click would hold the test until the handler returned, and a handler
  // that shows a modal box doesn't return until the box is closed.
  void click(int id) const { PostMessageW(control(id), BM_CLICK, 0, 0); }

  bool log_ends_with(const std::string& line) const {
    const auto lines = log();
    return !lines.empty() && lines.back() == line;
  }
  // The scan is over when Start Over or the end line shows up.
  bool wait_for_scan() const {
    // The end line is matched in English only. In an Italian run the log ends with "Completo.", so
    // there the Start Over button is what ends the wait.
    return eventually([&] { return enabled(IDC_BUTTON4) || log_ends_with("Complete."); }, 2 * kPatienceMs);
  }
  bool wait_for_end() const {
    // Both conditions must hold, because callers check the log and the buttons straight
    // afterwards. It needs an English payload, as it looks for the English end line.
    return eventually([&] { return log_ends_with("Complete.") && enabled(IDC_BUTTON4); }, 3 * kPatienceMs);
  }
  bool wait_for_exit(DWORD timeout_ms = kPatienceMs) const { return WaitForSingleObject(process_, timeout_ms) == WAIT_OBJECT_0; }
  // Meaningful after wait_for_exit(); for a process that is still running Windows reports
  // STILL_ACTIVE (259).
  DWORD exit_code() const {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  // The form as designed: client area and the place of every component within its parent.
  void expect_layout() const {
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 492);
    EXPECT_EQ(client.bottom, 418);
    const struct {
      int id;
      // A right or bottom of -1 is not checked; the labels and check boxes are held to their left
      // and top corner only.
      RECT place;  // left, top, right, bottom in the parent's client area
      // Null skips the text check, as for the memo, whose content depends on the run; an empty
      // string demands that the control has no text.
      const char* text;
    } controls[] = {
        {IDC_PANEL1, {8, 8, 483, 157}, ""},
        {IDC_LABEL5, {8, 16, -1, -1}, "Port"},
        {IDC_LABEL6, {72, 16, -1, -1}, nullptr},
        {IDC_LABEL7, {420, 20, -1, -1}, "Flash"},
        {IDC_LABEL1, {8, 44, -1, -1}, "COM1"},
        {IDC_LABEL1 + 3, {8, 116, -1, -1}, "COM4"},
        {IDC_EDIT1, {66, 40, 397, 61}, nullptr},
        {IDC_EDIT1 + 3, {66, 112, 397, 133}, nullptr},
        {IDC_CHECKBOX1, {428, 40, -1, -1}, ""},
        {IDC_CHECKBOX1 + 3, {428, 116, -1, -1}, ""},
        {IDC_PANEL_PROGRESS, {8, 164, 483, 213}, ""},
        {IDC_LABEL9, {8, 18, -1, -1}, "Flash Progress:"},
        {IDC_GAUGE1, {90, 14, 461, 36}, ""},
        {IDC_PANEL_LOG, {8, 220, 483, 381}, ""},
        {IDC_LABEL10, {184, 14, -1, -1}, "System events:"},
        {IDC_MEMO1, {8, 44, 465, 149}, nullptr},
        {IDC_BUTTON4, {119, 388, 194, 413}, "&Start Over"},
        {IDC_BUTTON2, {206, 388, 281, 413}, "&FLASH!"},
        {IDC_BUTTON1, {293, 388, 368, 413}, "&Quit"},
    };
    for (const auto& c : controls) {
      HWND h = control(c.id);
      ASSERT_NE(h, nullptr) << c.id;
      RECT r;
      GetWindowRect(h, &r);
      // Turns screen coordinates (null source) into those of the control's direct parent, taking
      // the RECT as two points. A control in a panel is thus measured from the panel's corner, and
      // the three buttons from that of the form.
      MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, c.place.left) << c.id;
      EXPECT_EQ(r.top, c.place.top) << c.id;
      if (c.place.right >= 0) {
        EXPECT_EQ(r.right, c.place.right) << c.id;
      }
      if (c.place.bottom >= 0) {
        EXPECT_EQ(r.bottom, c.place.bottom) << c.id;
      }
      if (c.text) {
        EXPECT_EQ(text_of(h), c.text) << c.id;
      }
    }
  }

  // Opens the About box from the menu, checks it and closes it with OK.
  void check_about_box() const {
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0);
    HWND box = nullptr;
    // "#32770" is the system's dialog class, which message boxes use too. The lookup can't tell
    // them apart, so no other box of the program may be open here.
    ASSERT_TRUE(eventually([&] { return (box = find_top_level(L"#32770")) != nullptr; }, kPatienceMs));
    EXPECT_EQ(text_of(box), "About");
    RECT client;
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, 298);
    EXPECT_EQ(client.bottom, 213);
    std::string texts;
    EnumChildWindows(box, append_text, reinterpret_cast<LPARAM>(&texts));
    EXPECT_NE(texts.find("|Orvane Tallis Upgrade Program|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("|Version 1.56/32|"), std::string::npos) << texts;
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(eventually([&] { return find_top_level(L"#32770") == nullptr; }, kPatienceMs));
  }

  // The zero high word marks the command as coming from a menu. It is posted, so the call returns
  // before the command has been handled.
  void menu(int id) const { PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  std::string local(const std::string& name) const { return dir_.file(name); }
  const std::string& exe() const { return exe_; }

  // No temporary file is left in c:\ or in the program's folder.
  void expect_no_temporary_files() const {
    for (const char* f : kFixedTempFiles) EXPECT_FALSE(file_exists(f)) << f;
    for (const char* f : kLocalTempFiles) EXPECT_FALSE(file_exists(local(f))) << f;
  }

 private:
  Payload payload_;
  wine_test::ScratchDir dir_;
  std::string exe_;
  // Null until start() succeeds, which is how the destructor knows there is no process to end.
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  HWND window_ = nullptr;
};

class FlashtoolE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running, so the bodies can use modems_
    // without checking it again.
    if (!modems_.available()) GTEST_SKIP() << "run through e2e_driver.py (FLASHTOOL_E2E_CONTROL unset)";
    for (const char* f : kFixedTempFiles) {
      // The program marks its unpacked HEX file read-only, and DeleteFile refuses such a file, so
      // the attributes are reset first. For files that don't exist both calls simply fail, and
      // that is ignored.
      SetFileAttributesA(f, FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(f);
    }
  }
  Modems modems_;
};

// The complete conversation in order for a payload with one country and two images. The boot and
// main stages send the same four commands, and the settings are restored once, after the second.
const std::vector<std::string> kNormalFlashCommands = {
    "AT", "ATI3",                                  // scan
    "ATY14",                                       // country 016
    "ATGBOOT5", "ATI0", "AT{A}", "ATGM",           // boot stage
    "ATGBOOT5", "ATI0", "AT{A}", "ATGM",           // main stage
    "AT&F1S0=0&W&F2S0=0&W1YZ"};                    // settings restored

TEST_F(FlashtoolE2E, FlashesBootAndMainCodeIntoTheOneIdentifiedModem) {
  // COM1 is left out on purpose of the list: its text box still reads "No modem found.", but the
  // log has no line for it.
  modems_.set({{2, "silent", {}}, {3, "other-maker", {}}, {4, "normal", {"--product", "OTB1/OTM1 V.92"}}});
  Payload payload;
  Flashtool tool(payload);
  tool.start();
  ASSERT_TRUE(tool.wait_for_scan());
  EXPECT_EQ(tool.log(), (std::vector<std::string>{
                            "Orvane Tallis flash utility initialized...",
                            "No device present on COM2.",
                            "Device present on COM3.",
                            "Device present on COM4.",
                            "Press the FLASH! button to begin flashing the currently selected modem.",
                        }));
  EXPECT_EQ(tool.port_text(1), "No modem found.");
  EXPECT_EQ(tool.port_text(2), "No modem found.");
  EXPECT_EQ(tool.port_text(3), "Modem is not a Orvane Tallis.");
  EXPECT_EQ(tool.port_text(4), "Orvane Tallis modem found.");
  for (int port = 1; port <= 4; ++port) {
    EXPECT_EQ(tool.checked(port), port == 4) << port;
    EXPECT_EQ(tool.enabled(IDC_CHECKBOX1 + port - 1), port == 4) << port;
  }
  EXPECT_TRUE(tool.enabled(IDC_BUTTON2));
  EXPECT_TRUE(tool.enabled(IDC_BUTTON4));
  EXPECT_FALSE(tool.visible(IDC_GAUGE1));
  EXPECT_EQ(text_of(tool.control(IDC_LABEL6)), "Modem Type Installed");
  tool.expect_layout();

  tool.click(IDC_BUTTON2);
  // While the boot image waits for its upload, it is an unpacked, read-only, hidden HEX file dated
  // from its archive. The attributes come last, once the file is complete: wait for them.
  const DWORD read_only_hidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  // Zeroed, so that if the file never turns up the attribute check below fails on known values.
  WIN32_FILE_ATTRIBUTE_DATA boot_file{};
  eventually([&] {
    return GetFileAttributesExA("c:\\~1~Z~6~X.$$$", GetFileExInfoStandard, &boot_file) &&
           (boot_file.dwFileAttributes & read_only_hidden) == read_only_hidden;
  }, kPatienceMs);
  EXPECT_EQ(boot_file.dwFileAttributes & read_only_hidden, read_only_hidden);
  FILETIME local;
  WORD dos_date = 0, dos_time = 0;
  // DOS dates are local time, while NTFS file times are UTC, hence the conversion first. DOS time
  // counts in steps of two seconds, so the even 06 survives unchanged: the date packs to 0x2A43
  // and the time to 0x20A3.
  FileTimeToLocalFileTime(&boot_file.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, &dos_date, &dos_time);
  EXPECT_EQ(dos_date_time(2001, 2, 3, 4, 5, 6), (static_cast<uint32_t>(dos_date) << 16) | dos_time);
  EXPECT_FALSE(tool.enabled(IDC_BUTTON1)) << "Quit is off while flashing";
  ASSERT_TRUE(eventually([&] { return tool.visible(IDC_GAUGE1); }, kPatienceMs));

  ASSERT_TRUE(tool.wait_for_end());
  // Seven lines for each of the two images, then the reset and the end line: 16, which with the
  // five lines of the scan makes a log of 21.
  const std::vector<std::string> flash_lines = {
      "Flash data integrity check passed..  (1)",
      "Entering FLASH mode on COM4.",
      "Modem needs flash update #1..  (1)",
      "Programming FLASHROM on COM4.",
      "Flash file upload sent successfully.",
      "Checking modem integrity...",
      "Modem responded correctly -- starting modem code.",
      "Flash data integrity check passed..  (2)",
      "Entering FLASH mode on COM4.",
      "Modem needs flash update #1..  (2)",
      "Programming FLASHROM on COM4.",
      "Flash file upload sent successfully.",
      "Checking modem integrity...",
      "Modem responded correctly -- starting modem code.",
      "Resetting modem...",
      "Complete.",
  };
  const auto log = tool.log();
  // Must be an ASSERT: the iterator arithmetic below is valid only if the log has at least five
  // lines.
  ASSERT_EQ(log.size(), 5 + flash_lines.size());
  EXPECT_EQ(std::vector<std::string>(log.begin() + 5, log.end()), flash_lines);

  EXPECT_EQ(modems_.upload(4, 1), payload.boot_hex);
  EXPECT_EQ(modems_.upload(4, 2), payload.main_hex);
  EXPECT_EQ(modems_.record(4, "uploads.log"), "1 success\n2 success\n");
  EXPECT_EQ(modems_.commands(4), kNormalFlashCommands);
  // The modem of another maker gets the two scan queries and nothing more, so flashing COM4 didn't
  // touch it.
  EXPECT_EQ(modems_.commands(3), (std::vector<std::string>{"AT", "ATI3"}));

  EXPECT_FALSE(tool.visible(IDC_GAUGE1));
  EXPECT_FALSE(tool.visible(IDC_LABEL9));
  EXPECT_EQ(SendMessageW(tool.control(IDC_GAUGE1), GAUGE_GETPOS, 0, 0), 0);
  EXPECT_TRUE(tool.enabled(IDC_BUTTON1));
  EXPECT_FALSE(tool.enabled(IDC_BUTTON2));
  tool.expect_no_temporary_files();

  // Esc acts as Quit.
  PostMessageW(tool.control(IDC_BUTTON1), WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(tool.wait_for_exit());
  EXPECT_EQ(tool.exit_code(), 0u);
}

TEST_F(FlashtoolE2E, VerboseRunDumpsTheTrailerAndFlashesTheHigherOfTwoModemsFromBootMode) {
  // Both modems are usable, and the one on the higher port ends up selected: COM3 is checked, COM2
  // is not, though both boxes stay enabled.
  modems_.set({{2, "normal", {}}, {3, "boot-corrupt", {"--progress", "1000"}}});
  Payload payload;
  payload.countries = {4, 16};
  Flashtool tool(payload);
  tool.start("/UD");
  ASSERT_TRUE(tool.wait_for_scan());
  // The stored lengths aren't known to the test, so they are read back from the trailer of the
  // packed program and compared with what the program logs.
  PayloadTrailer trailer;
  {
    std::FILE* f = std::fopen(tool.exe().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_trailer(f, trailer), TrailerStatus::kOk);
    std::fclose(f);
  }
  EXPECT_EQ(tool.log(), (std::vector<std::string>{
                            "Orvane Tallis flash utility initialized...",
                            "Boot Length  = " + std::to_string(trailer.boot_length),
                            "Main Length  = " + std::to_string(trailer.main_length),
                            "Boot Model   = OTB1",
                            "Main Model   = OTM1",
                            "Ignore Model = False",
                            "Built For    = Test bench",
                            "ATI3 Response= Orvane Tallis",
                            "Language     = English",
                            "Countries    = U.K.Germany",
                            "Device present on COM2.",
                            "Modem is in flash mode... resetting COM3.",
                            "Modem code is corrupt on COM",
                            "Debug mode is active.",
                            "Ensure that the correct modem is selected, and press the FLASH! button.",
                        }));
  EXPECT_EQ(tool.port_text(2), "Orvane Tallis modem found.");
  EXPECT_EQ(tool.port_text(3), "Orvane Tallis modem found.");
  EXPECT_FALSE(tool.checked(2));
  EXPECT_TRUE(tool.checked(3));
  EXPECT_TRUE(tool.enabled(IDC_CHECKBOX1 + 1));
  EXPECT_TRUE(tool.enabled(IDC_CHECKBOX1 + 2));

  tool.click(IDC_BUTTON2);
  ASSERT_TRUE(tool.wait_for_end());
  const auto log = tool.log();
  // Looks for a line anywhere in the log. This run logs more than the plain one, so the loop below
  // checks that lines are present, not their order.
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  for (const char* line : {"Flashing boot code...", "Entering FLASH mode on COM3.", "Programming FLASHROM on COM3.",
                           "Modem code is corrupt.", "Flashing main code...", "Rewriting NVRAM templates 0 and 1...",
                           "Resetting modem...", "Complete."}) {
    EXPECT_TRUE(has(line)) << line;
  }
  // The boot loader's progress lines reach the log through the carriage-return trigger of the upload.
  EXPECT_NE(text_of(tool.control(IDC_MEMO1)).find("Received 1000 records"), std::string::npos);
  EXPECT_EQ(modems_.upload(3, 1), payload.boot_hex);
  EXPECT_EQ(modems_.upload(3, 2), payload.main_hex);
  // A modem found in its boot loader is flashed without "ATGBOOT5".
  // A modem found in its boot loader is flashed without "ATGBOOT5"; the first wanted country (004) is
  // asked for in vain before the modem's own (016) matches.
  EXPECT_EQ(modems_.commands(3),
            (std::vector<std::string>{"AT", "ATGM", "ATI3", "ATY14", "ATY14", "ATI0", "AT{A}", "ATGM", "ATI0", "AT{A}",
                                      "ATGM", "AT&F1S0=0&W&F2S0=0&W1YZ"}));
  EXPECT_EQ(modems_.commands(2), (std::vector<std::string>{"AT", "ATI3"}));
  tool.expect_no_temporary_files();
  tool.click(IDC_BUTTON1);
  ASSERT_TRUE(tool.wait_for_exit());
}

TEST_F(FlashtoolE2E, WrongCountryPlaysTheWarningShowsTheErrorAndEnds) {
  modems_.set({{1, "wrong-country", {}}});
  Payload payload;
  Flashtool tool(payload);
  tool.start();
  ASSERT_TRUE(tool.wait_for_scan());
  tool.click(IDC_BUTTON2);
  // The flash sequence stops at this box until OK is posted, which gives the test time to look at
  // the extracted sound file and the modem's commands.
  HWND box = nullptr;
  ASSERT_TRUE(eventually([&] { return (box = tool.find_top_level(L"#32770")) != nullptr; }, kPatienceMs));
  std::string box_text;
  EnumChildWindows(box, append_text, reinterpret_cast<LPARAM>(&box_text));
  EXPECT_NE(box_text.find("Incorrect flash utility for modem."), std::string::npos) << box_text;
  // The warning sound plays from its extracted file while the box shows.
  const std::string wav = tool.local("~W~T~F~9.WAV");
  ASSERT_TRUE(file_exists(wav));
  const std::string packed = read_file(tool.exe());
  PayloadTrailer trailer;
  uint8_t raw[kTrailerSize];
  // The trailer is the last kTrailerSize bytes of the packed program, so it is copied from the
  // tail of the file.
  std::memcpy(raw, packed.data() + packed.size() - kTrailerSize, kTrailerSize);
  ASSERT_EQ(parse_trailer(raw, trailer), TrailerStatus::kOk);
  const PieceLocation sound = sound_location(trailer);
  const std::string wav_bytes = read_file(wav);
  // from_end counts back from the end of the file: in a file of 1000 bytes a value of 300 would
  // mean that the sound starts at byte 700.
  EXPECT_EQ(wav_bytes, packed.substr(packed.size() - static_cast<size_t>(sound.from_end), kSoundSize));
  EXPECT_EQ(wav_bytes.substr(0, 4), "RIFF");
  // The sequence ended at the country query: no "ATGBOOT5" was sent, so the modem was not put into
  // flash mode.
  EXPECT_EQ(modems_.commands(1), (std::vector<std::string>{"AT", "ATI3", "ATY14"}));

  PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(tool.wait_for_exit());
  EXPECT_EQ(tool.exit_code(), 0u);
  EXPECT_FALSE(modems_.has_upload(1, 1));
  tool.expect_no_temporary_files();
}

// One failure row per run: the modem misbehaves at one point of the sequence.
TEST_F(FlashtoolE2E, EachFailureLogsItsCauseAndEndsTheSequence) {
  struct Case {
    const char* scenario;
    std::vector<std::string> expected;  // log lines after the scan summary
    // Uploads the modem received in full; one that was cut off isn't counted here but described by
    // cut_after.
    int uploads;
    const char* port_box;  // COM1's text box at the end
    bool hex_left = false;  // a failed start of programming leaves the HEX file for the next start-up
    size_t cut_after = 0;   // the line went dead after this many bytes of the first upload
  } cases[] = {
      {"error-boot",
       {"Flash data integrity check passed..  (1)", "Modem does not support FLASH capability.", "Complete."},
       0,
       "Orvane Tallis modem found."},
      {"no-prog",
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM1.", "Modem needs flash update #1..  (1)",
        "Modem not responding -- aborting.", "Complete."},
       0,
       "No modem found.",
       true},
      {"error-prog",
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM1.", "Modem needs flash update #1..  (1)",
        "Modem does not support FLASH capability.", "Complete."},
       0,
       "Orvane Tallis modem found.",
       true},
      {"gm-ok",
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM1.", "Modem needs flash update #1..  (1)",
        "Programming FLASHROM on COM1.", "Flash file upload sent successfully.", "Checking modem integrity...",
        "Modem is in command mode...", "Complete."},
       1,
       "Orvane Tallis modem found."},
      {"no-model",
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM1.",
        "Modem does not need flash update #1..  (1)", "Flash data integrity check passed..  (2)",
        "Entering FLASH mode on COM1.", "Modem does not need flash update #1..  (2)", "Complete."},
       0,
       "Orvane Tallis modem found."},
      {"rx-timeout",
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM1.", "Modem needs flash update #1..  (1)",
        "Programming FLASHROM on COM1.", "Flash file upload sent successfully.", "Flash programming was not successful.",
        "Modem responded correctly -- starting modem code.", "Flash data integrity check passed..  (2)",
        "Entering FLASH mode on COM1.", "Modem needs flash update #1..  (2)", "Programming FLASHROM on COM1.",
        "Flash file upload sent successfully.", "Flash programming was not successful.",
        "Modem responded correctly -- starting modem code.", "Resetting modem...", "Complete."},
       2,
       "Orvane Tallis modem found."},
      {"hang-up",
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM1.", "Modem needs flash update #1..  (1)",
        "Programming FLASHROM on COM1.", "Flash file upload did not complete successfully.",
        "Checking modem integrity...", "Modem is not responding...", "Complete."},
       0,
       "Orvane Tallis modem found.",
       false,
       1000},
  };
  Payload payload;
  // 32768 bytes make 2048 records of 45 characters plus the 13 of the end record, 92173 bytes of
  // HEX text in all.
  payload.boot_hex = intel_hex(32768, 4);  // far more than the line buffers hold
  payload.main_hex = intel_hex(4096, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    modems_.set({{1, c.scenario, {}}});
    Flashtool tool(payload);
    tool.start();
    ASSERT_TRUE(tool.wait_for_scan());
    tool.expect_no_temporary_files();  // also what the previous case left
    // The scan's lines are counted, not assumed, so `expected` lists just what the click on FLASH!
    // adds.
    const size_t scan_lines = tool.log().size();
    tool.click(IDC_BUTTON2);
    ASSERT_TRUE(tool.wait_for_end());
    const auto log = tool.log();
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(scan_lines), log.end()), c.expected);
    EXPECT_EQ(tool.port_text(1), c.port_box);
    // A cut-off first upload leaves a file too. For "hang-up", with uploads 0 and cut_after 1000,
    // file 1 must exist and file 2 must not.
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(modems_.has_upload(1, n), n <= c.uploads || (n == 1 && c.cut_after)) << n;
    if (c.cut_after) {
      EXPECT_EQ(modems_.upload(1, 1), payload.boot_hex.substr(0, c.cut_after));
    }
    if (c.uploads >= 1) {
      EXPECT_EQ(modems_.upload(1, 1), payload.boot_hex);
    }
    if (c.uploads >= 2) {
      EXPECT_EQ(modems_.upload(1, 2), payload.main_hex);
    }
    EXPECT_TRUE(tool.enabled(IDC_BUTTON1));
    EXPECT_TRUE(tool.enabled(IDC_BUTTON4));
    if (c.hex_left) {
      EXPECT_EQ(GetFileAttributesA("c:\\~1~Z~6~X.$$$") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
                static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
      // The file left behind must hold the whole boot image, so unpacking had finished before the
      // start of programming failed.
      EXPECT_EQ(read_file("c:\\~1~Z~6~X.$$$"), payload.boot_hex);
    } else {
      tool.expect_no_temporary_files();
    }
    tool.click(IDC_BUTTON1);
    ASSERT_TRUE(tool.wait_for_exit());
  }
}

// The form once its scan has found the one modem, and the About box.
TEST_F(FlashtoolE2E, LayoutOfTheFormAndTheAboutBoxFits) {
  modems_.set({{1, "normal", {}}});
  Flashtool tool(Payload{});
  tool.start();
  ASSERT_TRUE(tool.wait_for_scan());
  // Comparing with an empty list, instead of testing for emptiness, makes gtest print the faults
  // found when the check fails.
  EXPECT_EQ(wine_test::foreign_layout_faults(tool.form()), std::vector<std::string>{});
  PostMessageW(tool.form(), WM_COMMAND, IDM_ABOUT, 0);
  HWND about = nullptr;
  ASSERT_TRUE(eventually([&] { return (about = tool.find_top_level(L"#32770")) != nullptr; }));
  EXPECT_EQ(wine_test::foreign_layout_faults(about), std::vector<std::string>{});
  PostMessageW(about, WM_COMMAND, IDOK, 0);
  // IsWindow turns false once the dialog is destroyed, so Quit is clicked on a form that no longer
  // has the box in front of it.
  EXPECT_TRUE(eventually([&] { return !IsWindow(about); }));
  tool.click(IDC_BUTTON1);
  EXPECT_TRUE(tool.wait_for_exit());
}

TEST_F(FlashtoolE2E, NoModemLeavesStartOverWhichScansAgainInTheTrailersLanguage) {
  modems_.set({{1, "silent", {}}, {2, "other-maker", {}}});
  Payload payload;
  payload.language = "italian";
  // Packs the main image alone, which also covers a payload without a boot image.
  payload.boot_hex.clear();
  Flashtool tool(payload);
  tool.start();
  // The task bar names the program by its application title; the form is owned by the hidden
  // application window and has no button of its own.
  EXPECT_EQ(tool.task_bar_titles(), std::vector<std::string>{"flashtool"});
  EXPECT_NE(GetWindow(tool.form(), GW_OWNER), nullptr);
  ASSERT_TRUE(tool.wait_for_scan());
  // The log and the column heading follow the payload's language, while the port boxes checked
  // below stay in English.
  const std::vector<std::string> scan = {
      "Orvane Tallis utilita \"Flash\" inizializzata...",
      "Nessun apparecchio e' presente su COM1.",
      "Apparecchio presente su COM2.",
      "Nessun modem sta lampeggiando.",
      "Assicurarsi che il suo modem e' installato e premere il pulsante \"Start Over\".",
      "Completo.",
  };
  EXPECT_EQ(tool.log(), scan);
  EXPECT_EQ(text_of(tool.control(IDC_LABEL6)), "Tipi Di Modem Installato");
  EXPECT_EQ(tool.port_text(1), "No modem found.");
  EXPECT_EQ(tool.port_text(2), "Modem is not a Orvane Tallis.");
  EXPECT_FALSE(tool.enabled(IDC_BUTTON2));
  for (int port = 1; port <= 4; ++port) EXPECT_FALSE(tool.enabled(IDC_CHECKBOX1 + port - 1));

  tool.click(IDC_BUTTON4);
  // The click is posted, so Start Over is still enabled for a moment. Without waiting for it to go
  // off first, wait_for_scan() would return at once on the state of the first scan.
  ASSERT_TRUE(eventually([&] { return !tool.enabled(IDC_BUTTON4); }, kPatienceMs));
  ASSERT_TRUE(tool.wait_for_scan());
  EXPECT_EQ(tool.log(), scan) << "Start Over empties the log and runs the start-up and the scan again";
  // The modem's record covers both scans, as set() wasn't called in between, so the two queries
  // appear twice.
  EXPECT_EQ(modems_.commands(2), (std::vector<std::string>{"AT", "ATI3", "AT", "ATI3"}));
  tool.expect_no_temporary_files();
  tool.check_about_box();
  tool.menu(IDM_EXIT);
  ASSERT_TRUE(tool.wait_for_exit());
  EXPECT_EQ(tool.exit_code(), 0u);
}

}  // namespace

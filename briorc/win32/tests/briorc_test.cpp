// briorc.exe started for real under Wine and driven through its controls, with dsp_brio.dll
// loaded in this process as the player would hold it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>

#include "briorc/control_ids.h"
#include "briorc/tests/flag_boxes.h"
#include "dsp_brio/block_channel.h"
#include "player_api/winamp_dsp.h"
#include "tests/wine_support/layout_check.h"
#include "tests/wine_support/loaded_dsp.h"
#include "tests/wine_support/wine_support.h"
#include "win32common/win32_shared_memory.h"

using namespace wine_test;

namespace {

struct TitleSearch {
  std::string title;
  HWND found = nullptr;
};

// Returning FALSE ends the enumeration at the first match. Only a visible window counts: a dialog
// is shown after its WM_INITDIALOG, so once it is found its controls are already filled.
BOOL CALLBACK match_title(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<TitleSearch*>(param);
  if (IsWindowVisible(hwnd) && window_text(hwnd) == s->title) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Polls every 20 ms until kPatienceMs have passed, then returns null. Searching one thread keeps
// out a window of the same title that belongs to another process. The unsigned subtraction stays
// right when GetTickCount wraps.
HWND wait_for_thread_window(DWORD thread_id, const std::string& title) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kPatienceMs) {
    TitleSearch s{title};
    EnumThreadWindows(thread_id, match_title, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(20);
  }
  return nullptr;
}

// Owns one running remote. If the process or its dialog does not appear, dialog() is null, so a
// test has to assert it first. click and slide use SendMessage, which returns only after the
// remote has handled the message, so the block can be checked right after them.
class RemoteProcess {
 public:
  RemoteProcess() {
    std::string cmd = quote(out_path("Plugins\\briorc.exe"));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) return;
    dialog_ = wait_for_thread_window(pi_.dwThreadId, "Brio Remote Control");
  }
  ~RemoteProcess() {
    if (dialog_) PostMessageW(dialog_, WM_CLOSE, 0, 0);
    if (pi_.hProcess) {
      // A remote that does not close in time is killed, or it would keep its block open for the
      // next test.
      if (WaitForSingleObject(pi_.hProcess, kPatienceMs) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
  }
  HWND dialog() const { return dialog_; }
  HWND item(int id) const { return GetDlgItem(dialog_, id); }
  std::string text(int id) const { return window_text(item(id)); }
  bool checked(int id) const { return SendMessageW(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  int position(int id) const { return static_cast<int>(SendMessageW(item(id), TBM_GETPOS, 0, 0)); }
  void click(int id) const { SendMessageW(item(id), BM_CLICK, 0, 0); }
  // Moves a trackbar as a user's drag ends: new position, then the scroll notification.
  void slide(int id, int position) const {
    // TBM_SETPOS moves the thumb without telling the parent, so the notification is sent by hand.
    // The dialog finds the control through lParam and reads the position from it, so the move has
    // to come first.
    SendMessageW(item(id), TBM_SETPOS, TRUE, position);
    SendMessageW(dialog_, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(item(id)));
  }
  DWORD wait_exit() {
    // Kept when the process does not exit in time, so a timeout cannot be mistaken for an exit
    // code of 0.
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(pi_.hProcess, kPatienceMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION pi_{};
  HWND dialog_ = nullptr;
};

struct Readout {
  int id;
  const char* text;
};
void expect_readouts(const RemoteProcess& remote, std::initializer_list<Readout> readouts) {
  for (const Readout& r : readouts) EXPECT_EQ(remote.text(r.id), r.text) << "readout " << r.id;
}

// The test's own view of a channel's block, opened after someone else created it.
struct BlockView {
  Win32SharedMemory memory;
  SharedMemory::View view;
  // open may give a null view, and block() needs one with data. While the view is open the named
  // mapping stays alive, even after the remote has let go of it.
  explicit BlockView(int channel) { view = memory.open(block_name(channel), kParameterBlockBytes); }
  ~BlockView() {
    if (view.data) memory.close(view);
  }
  ParameterBlock& block() { return *static_cast<ParameterBlock*>(view.data); }
};

TEST(Briorc, StartsOnAFreshBlockWithTheDefaultsAndChineseCaptions) {
  RemoteProcess remote;
  ASSERT_NE(remote.dialog(), nullptr);
  BlockView a(0);
  ASSERT_NE(a.view.data, nullptr);
  EXPECT_FALSE(a.view.created) << "the remote created channel A";
  const ParameterBlock b = a.block();
  EXPECT_EQ(b.SEAmount, 1024);
  EXPECT_EQ(b.PSSweep, 8192);
  EXPECT_EQ(b.RVBAmount, 12000);
  EXPECT_EQ(b.QGain, 11000);
  EXPECT_EQ(b.Speed, 16777216);
  expect_readouts(remote, {{IDC_SE_READOUT, "Normal"},
                           {IDC_SEMITONE_READOUT, "0"},
                           {IDC_CENT_READOUT, "0"},
                           {IDC_WINDOW_READOUT, "30ms"},
                           {IDC_SPEED_READOUT, "100%"}});
  for (int id : {IDC_SE_SWITCH, IDC_PITCH_SWITCH, IDC_RVB_SWITCH, IDC_KEEP_PITCH, IDC_CHANNEL_A})
    EXPECT_TRUE(remote.checked(id)) << id;
  for (int id : {IDC_CHANNEL_B, IDC_RVB_3D, IDC_RVB_INV, IDC_Q_DITHER, IDC_BYPASS}) EXPECT_FALSE(remote.checked(id)) << id;
  EXPECT_EQ(remote.position(IDC_SPEED), 16384);
  EXPECT_EQ(remote.position(IDC_RVB_AMOUNT), 12000);
  EXPECT_TRUE(IsWindowEnabled(remote.item(IDC_SE_AMOUNT)));

  std::set<std::string> captions;
  for (HWND c = GetWindow(remote.dialog(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    std::string t = window_text(c);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    captions.insert(t);
  }
  for (const char* expected : {"擴大立體效果", "程度/速度控制", "回音", "量化器", "半音", "分貝", "濾波", "速度",
                               "保持程度", "數量", "長度", "3D", "轉換其他頻道", "發抖", "頻道", "A", "B", "回避(&B)"})
    EXPECT_EQ(captions.count(expected), 1u) << expected;
}

// The clip indicator is drawn into a control of its own at the right end of the last group: no
// other control, and no group box frame, may lie under it (with the dialog's own font mapped,
// which is what sizes the dialog units). The layout test checks that it lies inside its group.
TEST(Briorc, TheClipIndicatorTouchesNoControlOrGroupFrame) {
  RemoteProcess remote;
  ASSERT_NE(remote.dialog(), nullptr);
  HWND light = remote.item(IDC_CLIP_LIGHT);
  ASSERT_NE(light, nullptr);
  RECT indicator;
  GetWindowRect(light, &indicator);
  MapWindowPoints(nullptr, remote.dialog(), reinterpret_cast<POINT*>(&indicator), 2);
  EXPECT_GE(indicator.right - indicator.left, 16) << "the light is at least as big as its bitmaps";
  for (HWND c = GetWindow(remote.dialog(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == light) continue;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, remote.dialog(), reinterpret_cast<POINT*>(&r), 2);
    const bool group = (GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
    RECT overlap;
    if (!group) {
      EXPECT_FALSE(IntersectRect(&overlap, &r, &indicator))
          << "control " << GetDlgCtrlID(c) << " '" << window_text(c) << "' at " << r.left << "," << r.top << "-"
          << r.right << "," << r.bottom;
      continue;
    }
    // A group box is only its frame: the square must lie wholly inside or wholly outside it.
    const bool inside = r.left + 2 <= indicator.left && indicator.right <= r.right - 2 && r.top + 8 <= indicator.top &&
                        indicator.bottom <= r.bottom - 2;
    EXPECT_TRUE(inside || !IntersectRect(&overlap, &r, &indicator))
        << "group '" << window_text(c) << "' frame at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
  }
}

TEST(Briorc, LayoutOfTheRemoteControlFits) {
  RemoteProcess remote;
  ASSERT_NE(remote.dialog(), nullptr);
  EXPECT_EQ(foreign_layout_faults(remote.dialog()), std::vector<std::string>{});
}

TEST(Briorc, ControlsWriteTheDocumentedFields) {
  RemoteProcess remote;
  ASSERT_NE(remote.dialog(), nullptr);
  // Held to the end of the test: once the remote moves to channel B, this view is what keeps A's
  // block, and so b, alive.
  BlockView a(0);
  ParameterBlock& b = a.block();

  remote.slide(IDC_SPEED, 12288);
  EXPECT_EQ(b.Speed, 12582912);
  EXPECT_EQ(b.PSSemitones, 16);
  EXPECT_EQ(b.PSCents, 198);
  expect_readouts(remote, {{IDC_SEMITONE_READOUT, "4"}, {IDC_CENT_READOUT, "98"}, {IDC_SPEED_READOUT, "75%"}});
  EXPECT_EQ(remote.position(IDC_PS_SEMITONES), 16);

  remote.slide(IDC_SE_AMOUNT, 1536);
  EXPECT_EQ(b.SEAmount, 1536);
  EXPECT_EQ(remote.text(IDC_SE_READOUT), "50%");
  remote.slide(IDC_PS_SWEEP, 16384);
  EXPECT_EQ(b.PSSweep, 16384);
  EXPECT_EQ(remote.text(IDC_WINDOW_READOUT), "60ms");
  remote.slide(IDC_Q_GAIN, 12288);
  EXPECT_EQ(b.QGain, 12288);

  remote.click(IDC_RVB_SWITCH);
  EXPECT_EQ(b.RVBAmount, 0);
  remote.slide(IDC_RVB_AMOUNT, 3000);
  EXPECT_EQ(b.RVBAmount, 0) << "the reverb section is off";
  remote.slide(IDC_RVB_LENGTH, 700);
  EXPECT_EQ(b.RVBLength, 700) << "the decay is written regardless";
  remote.click(IDC_RVB_SWITCH);
  EXPECT_EQ(b.RVBAmount, 3000);

  remote.click(IDC_SE_SWITCH);
  EXPECT_EQ(b.SEAmount, 1024);
  remote.click(IDC_PITCH_SWITCH);
  EXPECT_EQ(b.Speed, 16777216);
  EXPECT_EQ(b.PSSemitones, 12);
  EXPECT_EQ(b.PSCents, 100);

  for (const FlagBox& box : kFlagBoxes) {
    remote.click(box.id);
    EXPECT_EQ(b.*box.field, 1) << box.id;
    EXPECT_TRUE(remote.checked(box.id)) << box.id;
  }
  remote.click(IDC_RVB_3D);
  EXPECT_EQ(b.RVB3D, 0);

  // Channel B is new: it shows the defaults with 3D unticked; A keeps what was written.
  remote.click(IDC_RVB_3D);
  // 3D is on in A at this point, so an unticked box afterwards shows that the dialog was filled
  // from B.
  remote.click(IDC_CHANNEL_B);
  BlockView channel_b(1);
  ASSERT_NE(channel_b.view.data, nullptr);
  EXPECT_EQ(channel_b.block().QGain, 11000);
  EXPECT_FALSE(remote.checked(IDC_RVB_3D));
  EXPECT_EQ(remote.text(IDC_WINDOW_READOUT), "30ms");
  EXPECT_EQ(b.RVB3D, 1);
  remote.slide(IDC_Q_GAIN, 4000);
  EXPECT_EQ(channel_b.block().QGain, 4000);
  EXPECT_EQ(b.QGain, 12288);

  PostMessageW(remote.dialog(), WM_CLOSE, 0, 0);
  EXPECT_EQ(remote.wait_exit(), 0u);
}

TEST(Briorc, WithoutABlockTheControlsAreGreyedUntilAChannelCanBeMapped) {
  // Another kind of object under the block's name makes the mapping fail.
  HANDLE squatter = CreateMutexA(nullptr, FALSE, "Brio parameters A");
  // Mutexes and file mappings share one namespace, so the remote cannot create or open a mapping
  // under this name while the mutex exists.
  ASSERT_NE(squatter, nullptr);
  RemoteProcess remote;
  ASSERT_NE(remote.dialog(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(remote.item(IDC_SE_AMOUNT)));
  EXPECT_FALSE(IsWindowEnabled(remote.item(IDC_BYPASS)));
  EXPECT_TRUE(IsWindowEnabled(remote.item(IDC_CHANNEL_B)));
  // The channel buttons are left enabled for this: B's name is free, so the click maps a block and
  // turns the controls on.
  remote.click(IDC_CHANNEL_B);
  EXPECT_TRUE(IsWindowEnabled(remote.item(IDC_SE_AMOUNT)));
  EXPECT_EQ(remote.text(IDC_SE_READOUT), "Normal");
  CloseHandle(squatter);
}

// Another program holds a mapping of the block's name whose memory is only reserved, not
// committed: a write into the view would fault, so it counts as a failed mapping (nothing held).
TEST(SharedBlock, AViewWithoutTheBlocksCommittedBytesIsAFailedMapping) {
  HANDLE squatter = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, 65536,
                                       block_name(1).c_str());
  ASSERT_NE(squatter, nullptr);
  Win32SharedMemory memory;
  const SharedMemory::View view = memory.open(block_name(1), kParameterBlockBytes);
  EXPECT_EQ(view.data, nullptr);
  // open must also give up its handle on failure. One left open would keep the name in use after
  // the squatter closes, and created would be false below.
  EXPECT_EQ(view.handle, nullptr);
  if (view.data) memory.close(view);
  CloseHandle(squatter);
  // Once the name is free again, the block is made as usual.
  const SharedMemory::View fresh = memory.open(block_name(1), kParameterBlockBytes);
  ASSERT_NE(fresh.data, nullptr);
  EXPECT_TRUE(fresh.created);
  EXPECT_TRUE(memory.close(fresh));
}

// dsp_brio.dll as the player holds it.
class Plugin {
 public:
  // dir_ is declared before dll_ because dll_ is built from it. When loading fails module_ stays
  // null and the rest is skipped, so a test asks loaded() before it uses the plug-in.
  Plugin() : dll_(dir_, "dsp_brio.dll") {
    dll_.load();
    module_ = dll_.module;
    if (!module_) return;
    module_->init(module_);
    module_->start(module_);
  }
  ~Plugin() {
    // This runs before the members are destroyed, so the DLL is still loaded when quit is called.
    if (module_) module_->quit(module_);
  }
  bool loaded() const { return module_ != nullptr; }
  void process(std::vector<int16_t>& samples) {
    module_->channels = 2;
    // A frame is one left and one right sample: 1152 values make 576 frames. The samples are
    // changed in place.
    module_->frames = static_cast<int>(samples.size() / 2);
    module_->process(module_, reinterpret_cast<short*>(samples.data()));
  }
  // The About dialog's "B", clicked on the configuration thread as the player would run it.
  bool choose_channel_b() {
    // config blocks while its dialog is open, so it runs on its own thread and leaves this one
    // free to find the window and click.
    HANDLE thread = CreateThread(nullptr, 0, config_thread, module_, 0, nullptr);
    const HWND about = wait_for_thread_window(GetThreadId(thread), "About Brio");
    if (about) {
      // 1015 belongs to the About dialog; it is not the remote's IDC_BYPASS, which has the same
      // number. The click is sent, so it is handled before the posted IDOK closes the dialog.
      SendMessageW(GetDlgItem(about, 1015), BM_CLICK, 0, 0);
      PostMessageW(about, WM_COMMAND, IDOK, 0);
    }
    WaitForSingleObject(thread, kPatienceMs);
    CloseHandle(thread);
    return about != nullptr;
  }

 private:
  static DWORD WINAPI config_thread(void* m) {
    static_cast<WinampDSPModule*>(m)->config(static_cast<WinampDSPModule*>(m));
    return 0;
  }
  ScratchDir dir_;
  LoadedDsp dll_;
  WinampDSPModule* module_ = nullptr;
};

// The colour in the middle of the light (read through the dialog's own DC: Wine gives no pixels
// through the DC of another process's child window).
COLORREF indicator_colour(HWND dialog) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, IDC_CLIP_LIGHT), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  HDC dc = GetDC(dialog);
  const COLORREF c = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ReleaseDC(dialog, dc);
  return c;
}

TEST(Briorc, DrivesThePluginOnChannelBAndShowsItsClips) {
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  // The plug-in moves to B before the remote starts, so B's block already exists when the remote
  // switches to it.
  ASSERT_TRUE(plugin.choose_channel_b());
  RemoteProcess remote;
  ASSERT_NE(remote.dialog(), nullptr);
  remote.click(IDC_CHANNEL_B);
  BlockView b(1);
  ASSERT_NE(b.view.data, nullptr);
  EXPECT_EQ(remote.position(IDC_RVB_AMOUNT), 12000) << "the plug-in's settings are shown";

  // Unity gain, no reverb: the plug-in passes the music through.
  remote.slide(IDC_Q_GAIN, 12288);
  remote.click(IDC_RVB_SWITCH);
  std::vector<int16_t> in(2 * 576);
  // A repeating ramp between -15000 and 14999: it fits 16 bits at unity gain, but about four times
  // the level passes 32767 and clips.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 4099) % 30000 - 15000);
  std::vector<int16_t> buf(in.size());
  // Each block starts from the same music (copied element-wise: GCC 12 misjudges vector
  // assignment here with a bogus overflow warning).
  auto refill = [&] { std::copy(in.begin(), in.end(), buf.begin()); };
  refill();
  plugin.process(buf);
  EXPECT_EQ(buf, in);

  // +12 dB: the plug-in clips, the remote lights the indicator and clears the counter.
  remote.slide(IDC_Q_GAIN, 16384);
  bool lit = false;
  // The remote looks at the counter every 50 ms, so the plug-in is fed a clipping block about
  // every 10 ms until a tick has lit the indicator, for at most 100 rounds.
  for (int i = 0; i < 100 && !lit; ++i) {
    refill();
    plugin.process(buf);
    Sleep(10);
    const COLORREF c = indicator_colour(remote.dialog());
    lit = GetRValue(c) > 200 && GetGValue(c) < 80;
  }
  EXPECT_TRUE(lit) << "bright indicator while clipping";
  EXPECT_NE(buf, in);
  // Nothing is processed during these two waits, so one tick clears the count and the next,
  // finding 0, draws the dark bitmap.
  EXPECT_TRUE(eventually([&] { return b.block().ClipCount == 0; })) << "the remote clears the counter";
  EXPECT_TRUE(eventually([&] {
    const COLORREF c = indicator_colour(remote.dialog());
    return GetRValue(c) > 90 && GetRValue(c) < 170 && GetGValue(c) < 80;
  })) << "dark indicator once the clipping stops";

  // The gain is still +12 dB, so unchanged samples can only mean that bypass took effect.
  remote.click(IDC_BYPASS);
  refill();
  plugin.process(buf);
  EXPECT_EQ(buf, in) << "bypass from the remote";
}

}  // namespace

// The suite's installer run silently into a temporary player folder that it finds through the
// player's registry key; then its uninstaller, which must leave the user's own files.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/wine_support/wine_support.h"

namespace {

using wine_test::file_exists;
using wine_test::out_path;
using wine_test::quote;
using wine_test::read_file;
using wine_test::ScratchDir;

constexpr const char* kPlayerKey = "Software\\Winamp";
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\WinampPluginSuite";

// Points the player's key at a folder for the life of the object, then puts back what was there.
class PlayerKey {
 public:
  explicit PlayerKey(const std::string& folder) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kPlayerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    char old[MAX_PATH * 2];
    DWORD size = sizeof old, type = 0;
    had_value_ = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
                 type == REG_SZ;
    if (had_value_) old_.assign(old, strnlen(old, size));
    ok_ = RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                         static_cast<DWORD>(folder.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~PlayerKey() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlayerKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    if (had_value_)
      RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()), static_cast<DWORD>(old_.size() + 1));
    else
      RegDeleteValueA(key, "");
    RegCloseKey(key);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false, had_value_ = false;
  std::string old_;
};

std::string uninstall_value(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char value[MAX_PATH * 2] = {};
  DWORD size = sizeof value - 1, type = 0;
  const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok && type == REG_SZ ? std::string(value) : std::string();
}

bool uninstall_key_exists() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Where each installed file goes, relative to the player's folder, and where it comes from.
struct Placed {
  const char* installed;
  const char* built;
};
const Placed kAlways[] = {
    {"Plugins\\dsp_brio.dll", "Plugins\\dsp_brio.dll"},       {"Plugins\\briorc.exe", "Plugins\\briorc.exe"},
    {"Plugins\\dsp_zandor.dll", "Plugins\\dsp_zandor.dll"},   {"Plugins\\dsp_cathedra.dll", "Plugins\\dsp_cathedra.dll"},
    {"Plugins\\vis_glaze.dll", "Plugins\\vis_glaze.dll"},     {"Plugins\\vis_lumen.dll", "Plugins\\vis_lumen.dll"},
    {"Plugins\\VisLumen.txt", "Plugins\\VisLumen.txt"},
    {"Plugins\\cuemark.exe", "Plugins\\cuemark.exe"},         {"Soiree\\soiree.exe", "Soiree\\soiree.exe"},
    {"flashtool\\flashtool.exe", "flashtool\\flashtool.exe"}, {"flashtool\\flashpack.exe", "flashtool\\flashpack.exe"},
};
const Placed kBridge = {"Plugins\\dsp_bridge.dll", "Plugins\\dsp_bridge.dll"};

// The user's own files, some in the folders the installer writes to.
const std::pair<const char*, const char*> kUserFiles[] = {
    {"Plugins\\plugin.ini", "[Brio]\r\nSpeed=16777216\r\n"},
    {"Plugins\\vis_glaze.ini", "[vis_glaze]\r\n"},
    {"Plugins\\fxrecord.wav", "RIFF recording"},
    {"Plugins\\fx01.wav", "RIFF pad"},
    {"Plugins\\lyrics\\song.txt", "[00:01]la la\r\n"},
    {"Soiree\\party.pli", "C:\\music\\a.wav\r\n"},
    {"winamp.exe", "the player"},
};

TEST(Installer, SilentInstallIntoThePlayersFolderAndUninstallLeavingTheUsersFiles) {
  const std::string setup = out_path("plugin_suite_setup.exe");
  ASSERT_TRUE(file_exists(setup)) << setup;
  // An interrupted earlier run may have left the suite registered in this test prefix.
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  ASSERT_FALSE(uninstall_key_exists());
  ScratchDir player;
  ASSERT_TRUE(CreateDirectoryA(player.file("Plugins").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(player.file("Plugins\\lyrics").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(player.file("Soiree").c_str(), nullptr));
  for (const auto& [name, bytes] : kUserFiles) ASSERT_TRUE(wine_test::write_file(player.file(name), bytes)) << name;
  PlayerKey key(player.path());
  ASSERT_TRUE(key.ok());

  const wine_test::ProcessResult installed = wine_test::run_process(quote(setup) + " /S /BRIDGE");
  ASSERT_FALSE(installed.timed_out);
  ASSERT_EQ(installed.exit_code, 0u) << installed.output;
  std::vector<Placed> expected(std::begin(kAlways), std::end(kAlways));
  expected.push_back(kBridge);
  for (const Placed& p : expected) {
    ASSERT_TRUE(file_exists(player.file(p.installed))) << p.installed;
    EXPECT_TRUE(read_file(player.file(p.installed)) == read_file(out_path(p.built))) << p.installed;
  }
  for (const auto& [name, bytes] : kUserFiles) EXPECT_EQ(read_file(player.file(name)), bytes) << name;
  const std::string uninstaller = player.file("Uninstall plug-in suite.exe");
  ASSERT_TRUE(file_exists(uninstaller));
  EXPECT_EQ(uninstall_value("InstallLocation"), player.path());
  EXPECT_EQ(uninstall_value("UninstallString"), quote(uninstaller));
  EXPECT_EQ(uninstall_value("DisplayName"), SUITE_PRODUCT);
  EXPECT_EQ(uninstall_value("DisplayVersion"), SUITE_VERSION);

  // The uninstaller copies itself away and returns at once; the copy does the work.
  const wine_test::ProcessResult removed = wine_test::run_process(quote(uninstaller) + " /S");
  ASSERT_FALSE(removed.timed_out);
  EXPECT_TRUE(wine_test::eventually([&] { return !uninstall_key_exists() && !file_exists(uninstaller); }));
  for (const Placed& p : expected) EXPECT_FALSE(file_exists(player.file(p.installed))) << p.installed;
  for (const auto& [name, bytes] : kUserFiles) EXPECT_EQ(read_file(player.file(name)), bytes) << name;
  EXPECT_FALSE(file_exists(player.file("flashtool")));  // emptied, so taken away
  EXPECT_TRUE(file_exists(player.file("Soiree")));      // still holds the user's list
}

// Without /BRIDGE the bridge stays out, and the uninstaller then leaves a bridge that the user put
// there: it takes only what it installed.
TEST(Installer, BridgeOnlyWhenChosen) {
  ASSERT_FALSE(uninstall_key_exists());
  ScratchDir player;
  ASSERT_TRUE(CreateDirectoryA(player.file("Plugins").c_str(), nullptr));
  PlayerKey key(player.path());
  ASSERT_TRUE(key.ok());
  const wine_test::ProcessResult installed = wine_test::run_process(quote(out_path("plugin_suite_setup.exe")) + " /S");
  ASSERT_EQ(installed.exit_code, 0u) << installed.output;
  EXPECT_TRUE(file_exists(player.file(kAlways[0].installed)));
  EXPECT_FALSE(file_exists(player.file(kBridge.installed)));
  ASSERT_TRUE(wine_test::write_file(player.file(kBridge.installed), "the user's own copy"));
  const std::string uninstaller = player.file("Uninstall plug-in suite.exe");
  wine_test::run_process(quote(uninstaller) + " /S");
  EXPECT_TRUE(wine_test::eventually([&] { return !uninstall_key_exists() && !file_exists(uninstaller); }));
  EXPECT_FALSE(file_exists(player.file(kAlways[0].installed)));
  EXPECT_EQ(read_file(player.file(kBridge.installed)), "the user's own copy");
}

// The text vis_lumen.dll's message box sends users to: plain text with CR LF lines, in the player's
// code page (here plain ASCII), telling where lyrics go and how the song is found.
TEST(Installer, ShipsVisLumenTxtAsPlainCrLfText) {
  const std::string text = read_file(out_path("Plugins\\VisLumen.txt"));
  ASSERT_FALSE(text.empty());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << i;
    if (c == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
    }
    if (c == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
    }
  }
  for (const char* topic : {"Winamp.m3u", "UserLrcPath", "LastPathNo", "ExtFname", "Configuration dialog",
                            "Sorry! Can't get your lyrics filename!"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

int install_silently(const std::string& arguments) {
  const wine_test::ProcessResult r = wine_test::run_process(quote(out_path("plugin_suite_setup.exe")) + " /S " + arguments);
  return r.timed_out ? -1 : static_cast<int>(r.exit_code);
}

// Nothing of the suite in `folder`: neither a plug-in nor an uninstaller.
bool holds_nothing_installed(const ScratchDir& folder) {
  for (const Placed& p : kAlways)
    if (file_exists(folder.file(p.installed))) return false;
  return !file_exists(folder.file("Uninstall plug-in suite.exe"));
}

// /D names the folder even where the player's key names another; a second install into a third
// folder would leave the first without an uninstall record, so it is refused and writes nothing.
TEST(Installer, AnExplicitFolderWinsAndASecondFolderIsRefused) {
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  ScratchDir from_key, chosen, second;
  PlayerKey key(from_key.path());
  ASSERT_TRUE(key.ok());
  ASSERT_EQ(install_silently("/D=" + chosen.path()), 0);
  EXPECT_TRUE(file_exists(chosen.file(kAlways[0].installed)));
  EXPECT_TRUE(holds_nothing_installed(from_key));
  EXPECT_EQ(uninstall_value("InstallLocation"), chosen.path());

  EXPECT_EQ(install_silently("/D=" + second.path()), 2);
  EXPECT_TRUE(holds_nothing_installed(second));
  EXPECT_EQ(uninstall_value("InstallLocation"), chosen.path());
  // The same folder again is an update, not a second copy.
  EXPECT_EQ(install_silently("/D=" + chosen.path()), 0);

  const std::string uninstaller = chosen.file("Uninstall plug-in suite.exe");
  wine_test::run_process(quote(uninstaller) + " /S");
  EXPECT_TRUE(wine_test::eventually([&] { return !uninstall_key_exists() && !file_exists(uninstaller); }));
  EXPECT_TRUE(holds_nothing_installed(chosen));
}

// A running player holds the plug-ins open: a silent install then ends at once with exit code 3
// and writes nothing; once the player has gone it goes ahead.
TEST(Installer, ARunningPlayerStopsASilentInstallBeforeAnythingIsWritten) {
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  ScratchDir folder;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Winamp v1.x";
  RegisterClassA(&wc);
  HWND player = CreateWindowA("Winamp v1.x", "Winamp", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(install_silently("/D=" + folder.path()), 3);
  EXPECT_TRUE(holds_nothing_installed(folder));
  EXPECT_FALSE(uninstall_key_exists());
  DestroyWindow(player);
  ASSERT_EQ(install_silently("/D=" + folder.path()), 0);
  const std::string uninstaller = folder.file("Uninstall plug-in suite.exe");
  wine_test::run_process(quote(uninstaller) + " /S");
  EXPECT_TRUE(wine_test::eventually([&] { return !uninstall_key_exists() && !file_exists(uninstaller); }));
}

}  // namespace

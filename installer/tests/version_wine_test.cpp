// The version resource of every file the suite ships, as Windows' file properties show it: the
// suite's product name and version, and the file's own description and version.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/wine_support/wine_support.h"

namespace {

struct VersionInfo {
  bool found = false;
  std::string product_name, product_version, file_version, description, original_name;
  unsigned fixed_file_version[4] = {};  // the numeric field, major first
};

VersionInfo read_version_info(const std::string& path) {
  VersionInfo info;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return info;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return info;
  void* p = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", &p, &length) || length < sizeof(VS_FIXEDFILEINFO)) return info;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  info.fixed_file_version[0] = HIWORD(fixed->dwFileVersionMS);
  info.fixed_file_version[1] = LOWORD(fixed->dwFileVersionMS);
  info.fixed_file_version[2] = HIWORD(fixed->dwFileVersionLS);
  info.fixed_file_version[3] = LOWORD(fixed->dwFileVersionLS);
  // The strings sit in the block of the first language and code page the file lists.
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &p, &length) || length < 2 * sizeof(WORD))
    return info;
  const WORD* translation = static_cast<const WORD*>(p);
  char block[40];
  std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  const auto value = [&](const char* name) {
    void* text = nullptr;
    UINT chars = 0;
    if (!VerQueryValueA(data.data(), (std::string(block) + name).c_str(), &text, &chars) || !text) return std::string();
    return std::string(static_cast<const char*>(text));
  };
  info.product_name = value("ProductName");
  info.product_version = value("ProductVersion");
  info.file_version = value("FileVersion");
  info.description = value("FileDescription");
  info.original_name = value("OriginalFilename");
  info.found = true;
  return info;
}

constexpr const char* kSetup = "plugin_suite_setup.exe";

// Each shipped file (relative to the output folder), its own version and a word its description
// must hold.
struct Shipped {
  const char* file;
  const char* version;
  const char* described_as;
};
const Shipped kShipped[] = {
    {"Plugins\\dsp_brio.dll", "1.5", "Brio"},
    {"Plugins\\briorc.exe", SUITE_VERSION, "Brio Remote Control"},
    {"Plugins\\dsp_zandor.dll", "1.01", "Zandor FX Module"},
    {"Plugins\\dsp_cathedra.dll", "1.0.0", "Cathedra"},
    {"Plugins\\vis_glaze.dll", "1.60", "Glazebar"},
    {"Plugins\\vis_lumen.dll", "1.39", "Zovede Duzuvirar"},
    {"Plugins\\cuemark.exe", "1.39", "Rodovi Vov Avod"},
    {"Plugins\\dsp_bridge.dll", SUITE_VERSION, "DSP bridge"},
    {"Soiree\\soiree.exe", SUITE_VERSION, "Soiree"},
    {"flashtool\\flashpack.exe", SUITE_VERSION, "payload packer"},
    {kSetup, SUITE_VERSION, "setup"},
};

// The leading "a.b.c" numbers of a version text agree with the numeric field ("1.01" is 1.1).
void expect_numbers_match(const VersionInfo& info, const std::string& text, const char* file) {
  unsigned n[4] = {};
  const int count = std::sscanf(text.c_str(), "%u.%u.%u.%u", &n[0], &n[1], &n[2], &n[3]);
  ASSERT_GE(count, 2) << file << ": " << text;
  for (int i = 0; i < count; ++i) EXPECT_EQ(info.fixed_file_version[i], n[i]) << file << " part " << i;
}

TEST(VersionResources, EveryShippedFileNamesTheSuiteItselfAndItsVersion) {
  for (const Shipped& s : kShipped) {
    const std::string path = wine_test::out_path(s.file);
    ASSERT_TRUE(wine_test::file_exists(path)) << path;
    const VersionInfo info = read_version_info(path);
    ASSERT_TRUE(info.found) << s.file << " carries no version resource";
    EXPECT_EQ(info.product_name, SUITE_PRODUCT) << s.file;
    EXPECT_EQ(info.product_version, SUITE_VERSION) << s.file;
    EXPECT_EQ(info.file_version, s.version) << s.file;
    EXPECT_NE(info.description.find(s.described_as), std::string::npos) << s.file << ": " << info.description;
    expect_numbers_match(info, info.file_version, s.file);
    // The installer's uninstaller is a copy of it under another name, so it names no file.
    if (std::string(s.file) != kSetup) {
      const std::string name = std::string(s.file).substr(std::string(s.file).find_last_of('\\') + 1);
      EXPECT_EQ(info.original_name, name) << s.file;
    }
  }
}

// flashtool keeps the resource of its own product, whose About box shows the same version.
TEST(VersionResources, FlashtoolKeepsItsOwnProductAndVersion) {
  const VersionInfo info = read_version_info(wine_test::out_path("flashtool\\flashtool.exe"));
  ASSERT_TRUE(info.found);
  EXPECT_EQ(info.product_name, "Orvane Tallis Upgrade Program");
  EXPECT_EQ(info.file_version, "1.56/32");
  EXPECT_EQ(info.product_version, "1.56/32");
  EXPECT_EQ(info.original_name, "flashtool.exe");
  expect_numbers_match(info, info.file_version, "flashtool.exe");
}

}  // namespace

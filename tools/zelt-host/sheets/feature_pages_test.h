// For the tests of the feature pages as a user works them: the full sample
// printer on a root set up as the host program sets up a new one, its
// document sheet run with a script, and what the sheet left in the settings
// INI, the setting files and the output devmode read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/language_codes.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/common/sample_root.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/sheets/show_driver_sheet.h"

class HostFeaturePagesTest : public HostSampleModelTest {
 protected:
  void SetUp() override {
    HostSampleModelTest::SetUp();
    std::filesystem::copy_file(HostTestDataDir() / "models" / "full_sample.zmd",
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string fonts = root_.path() + "/fonts";
    std::filesystem::create_directories(fonts);
    for (const char* file : {"DejaVuSerif.ttf", "DejaVuSans.ttf"}) std::ofstream(fonts + "/" + file);
    ASSERT_EQ(HostPrepareSampleExtras((HostTestDataDir() / "full_sample_package").string(), fonts), 1);
    ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
    // The first device sheet of the test printer tells that its default
    // presets are set up; without a script the notice gets its default
    // button.
    int rc = -1;
    HostJobOutput([](FILE* out) { return HostShowDriverSheet(true, "", "", out); }, &rc);
    ASSERT_EQ(rc, 0);
  }

  // The document sheet's report for a script; rc gets the job's answer,
  // devmode (when given) the output devmode.
  std::string Sheet(const std::string& script, int* rc, std::vector<uint8_t>* devmode = nullptr) {
    return HostJobOutput([&](FILE* out) { return HostShowDriverSheet(false, script, "", out, devmode); }, rc);
  }

  // A key of the printer's section (or, with language, of the language
  // section) of the settings INI; "<none>" when it is absent.
  std::string Ini(const char16_t* key, bool language = false) {
    std::string value;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WCHAR text[1024] = {};
      const WCHAR* section = language ? LangCodeOfSetting(inst) : IniGetPrinterSection(inst);
      GetPrivateProfileStringW(section, key, u"<none>", text, 1024, PathGetSettingsIni(inst));
      value = HostToUtf8(text);
      return 0;
    });
    return value;
  }
  // A key of another section of the settings INI.
  std::string IniIn(const char16_t* section, const char16_t* key) {
    std::string value;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WCHAR text[1024] = {};
      GetPrivateProfileStringW(section, key, u"<none>", text, 1024, PathGetSettingsIni(inst));
      value = HostToUtf8(text);
      return 0;
    });
    return value;
  }
  // A key of the printer's section of a setting file named by its Windows
  // path; "<none>" when it is absent.
  std::string FileKey(const std::string& winPath, const char16_t* key) {
    std::string value;
    const std::u16string path = HostToUtf16(winPath);
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WCHAR text[1024] = {};
      GetPrivateProfileStringW(IniGetPrinterSection(inst), key, u"<none>", text, 1024, path.c_str());
      value = HostToUtf8(text);
      return 0;
    });
    return value;
  }
  // The bytes of a file of the root named by its Windows path ("" when
  // it is not there).
  std::string FileBytes(const std::string& winPath) {
    std::ifstream in(root_.Host(HostToUtf16(winPath)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool FileThere(const std::string& winPath) { return std::filesystem::exists(root_.Host(HostToUtf16(winPath))); }
  // The settings INI as bytes.
  std::string SettingsIniBytes() {
    std::string path;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      path = HostToUtf8(PathGetSettingsIni(inst));
      return 0;
    });
    return FileBytes(path);
  }
  // The value an output devmode holds for an item of the devmode's own
  // region; -1 for an item outside it.
  int64_t DevmodeValue(const std::vector<uint8_t>& devmode, uint32_t id) {
    int64_t value = -1;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      const SettingItem* item = ItemFind(inst, id);
      if (item == nullptr || ItemRegion(item) != 1 || item->offset + ItemLength(item) > devmode.size()) return 0;
      value = 0;
      for (uint32_t i = ItemLength(item); i-- > 0;) value = (value << 8) | devmode[item->offset + i];
      return 0;
    });
    return value;
  }
};

// docs/sample-printer.md carries the script, written as its commands
// write one: printf '...' with \n between the steps.
inline bool HostSampleDocHasScript(const std::string& script) {
  std::ifstream in(HostTestDataDir().parent_path() / "docs" / "sample-printer.md", std::ios::binary);
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string printf = "printf '";
  for (char c : script) printf += c == '\n' ? std::string("\\n") : std::string(1, c);
  return doc.find(printf + "'") != std::string::npos;
}

// The number of message boxes a sheet report lists.
inline int MessageBoxCount(const std::string& report) {
  const size_t at = report.find("message boxes: ");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 15);
}

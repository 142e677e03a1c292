// Capabilities of jobs, watermarks, presets and device options on the job
// fixture model (caps_job.zmd), asked through the export.
#include "api/src/caps_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "api/src/api_checks.h"
#include "api/src/api_tables.h"
#include "api/src/caps_fixture_test.h"
#include "api/src/drv_caps.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/model/item_names.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/model_cache.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

class CapsJobTest : public CapsSessionTest {
 protected:
  void SetUp() override {
    CapsSessionTest::SetUp();
    UseModel("caps_job.zmd");
  }
  void UseModel(const char* model, int32_t level = 16) {
    ZELTDrvDisable(handle_);
    ModelCacheFreeAll();
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), model));
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Init(level));
    session_ = ApiSessionFromHandle(handle_);
    ASSERT_NE(session_, nullptr);
  }
  // The fixture's rules: zdmHiddenFunc0 hides, zdmHiddenFunc1 disables.
  void Hide(bool on) { Set(Item::zdmHiddenFunc0, on ? 1 : 0); }
  void Disable(bool on) { Set(Item::zdmHiddenFunc1, on ? 1 : 0); }
  std::vector<uint8_t> SettingsBytes() const {
    const uint8_t* buffer = InstGetSettingsBuffer(session_);
    return std::vector<uint8_t>(buffer, buffer + kSettingsBufferSize);
  }
  static void SetCompanion(const char16_t* subkey, const char16_t* value, DWORD data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(CapsJobTest, FlagsFollowTheirItemsRulesAndLevel) {
  struct Case {
    int32_t id;
    bool hide;
    bool disable;
    int32_t answer;
  };
  // Job complete is disabled by the fixture's switch, job error and the
  // preview hidden by it; the notices need "allowed and enabled", the
  // preview only "allowed". Copy guard, reduced fonts and print-and-save
  // name no keyword in this system, so they are never offered.
  const Case cases[] = {
      {80, false, false, 1}, {80, false, true, 0}, {80, true, false, 1},  {81, false, false, 1},
      {81, true, false, 0},  {81, false, true, 1}, {87, false, false, 1}, {87, true, false, 0},
      {87, false, true, 1},  {31, false, false, 1}, {52, false, false, 1}, {53, false, false, 1},
      {121, false, false, 1}, {122, false, false, 1}, {74, false, false, 1}, {84, false, false, 0},
      {120, false, false, 0}, {123, false, false, 0}, {73, false, false, 0}, {78, false, false, 0},
  };
  for (const Case& c : cases) {
    Hide(c.hide);
    Disable(c.disable);
    EXPECT_EQ(Caps(c.id), c.answer) << c.id << " hide " << c.hide << " disable " << c.disable;
  }
}

TEST_F(CapsJobTest, FeatureBitsAndTheLevelOfId118) {
  struct Case {
    const char16_t* bits;
    int32_t level;
    int32_t id57;
    int32_t id118;  // the getter asked directly
  };
  const Case cases[] = {
      {u"512", 15, 0, 1}, {u"512", 14, 0, 0}, {u"4", 16, 1, 0}, {u"516", 16, 1, 1}, {u"0", 16, 0, 0},
  };
  for (const Case& c : cases) {
    SetApiFunctions(c.bits);
    ASSERT_TRUE(Init(c.level));
    EXPECT_EQ(Caps(57), c.id57) << std::u16string(c.bits).size() << " level " << c.level;
    EXPECT_EQ(ApiCallCapsGetter(session_, 118, nullptr), c.id118) << " level " << c.level;
    EXPECT_EQ(Caps(118), c.level >= 15 ? c.id118 : 0);
  }
}

TEST_F(CapsJobTest, TerminalServerModeClosesTheJobActions) {
  // The hard disk is a printer option read at enable; ids 50 and 51 read
  // it through one getter. Under a terminal server the action ids answer 0 although their
  // items stay allowed.
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll"));
  HostSetFact("os.major", "6");
  HostSetFact("os.minor", "1");
  SetCompanion(u"Software\\VARKO\\Quorlane\\Plyfold", u"INSTALL_COUNT", 3);
  const int32_t ids[] = {49, 50, 51, 52, 53, 121, 122, 123};
  struct Case {
    int terminal;
    uint64_t disk;
    int32_t answers[8];
  };
  const Case cases[] = {
      {0, 1, {1, 1, 1, 1, 1, 1, 1, 0}},
      {0, 0, {1, 0, 0, 1, 1, 1, 1, 0}},
      {1, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The hard-disk option is a value of the printer's data.
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, &defaults));
    DWORD disk = static_cast<DWORD>(c.disk);
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"HDD"), REG_DWORD, reinterpret_cast<LPBYTE>(&disk), sizeof disk),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
    HostSetFact("zeltts.answer", std::to_string(c.terminal));
    EnvResetProcessAnswersForTest();
    UseModel("caps_job.zmd");
    EXPECT_EQ(ApiIsTerminalServer(session_), c.terminal);
    EXPECT_EQ(Get(Item::zdmOutputOptionTypeHDD), c.disk);
    for (size_t k = 0; k < 8; ++k)
      EXPECT_EQ(Caps(ids[k]), c.answers[k]) << "id " << ids[k] << " terminal " << c.terminal << " disk " << c.disk;
    EXPECT_EQ(ApiIsItemAllowed(session_, Item::zdmActionStored, 0, kApiNotHidden), 1);
  }
  EnvResetProcessAnswersForTest();
}

TEST_F(CapsJobTest, PrintMethodsRecordTheCompanionsFirst) {
  // Print methods NORMAL (0) and SECURITY (1); the two companion flags are
  // written before the list and keep what was found.
  struct Case {
    DWORD plyfold;
    DWORD preview;
    uint64_t py;
    uint64_t ke;
  };
  const Case cases[] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {0, 7, 0, 1}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    SetCompanion(u"Software\\VARKO\\Quorlane\\Plyfold", u"INSTALL_COUNT", c.plyfold);
    SetCompanion(u"Software\\VARKO\\Quorlane\\Preview", u"VERSION", c.preview);
    Set(Item::zdmPYInstalled, 1 - c.py);
    Set(Item::zdmKEInstalled, 1 - c.ke);
    EXPECT_EQ(Values(18), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Get(Item::zdmPYInstalled), c.py) << c.plyfold;
    EXPECT_EQ(Get(Item::zdmKEInstalled), c.ke) << c.preview;
    EXPECT_EQ(Caps(49), c.plyfold != 0 ? 1 : 0);
  }
  EXPECT_EQ(Values(47), (std::vector<uint32_t>{1, 2}));
}

TEST_F(CapsJobTest, WatermarkKindsByOverlayButtonTextPatternAndLevel) {
  struct Case {
    bool hideOverlay;
    const char16_t* bits;
    int32_t level;
    std::vector<uint32_t> kinds;
  };
  const Case cases[] = {
      {false, u"1", 16, {1, 2, 3, 128}}, {true, u"0", 16, {1, 2}},  {true, u"1", 16, {1, 2, 128}},
      {false, u"0", 16, {1, 2, 3}},      {false, u"1", 2, {1, 2, 3}}, {true, u"1", 2, {1, 2}},
  };
  for (const Case& c : cases) {
    SetApiFunctions(c.bits);
    ASSERT_TRUE(Init(c.level));
    Hide(c.hideOverlay);
    EXPECT_EQ(Values(30), c.kinds) << "hidden " << c.hideOverlay << " level " << c.level;
  }
  // Without the watermark switch there are no kinds and no stored list.
  Set(Item::zdmHiddenFunc0, 0);
  UseModel("caps_quality.zmd");
  EXPECT_EQ(Caps(31), 0);
  EXPECT_EQ(Caps(30), 0);
  EXPECT_EQ(Caps(32), 0);
  EXPECT_EQ(Caps(33), 0);
}

TEST_F(CapsJobTest, StoredWatermarksAreListedAndTheSettingsPutBack) {
  ASSERT_EQ(Caps(31), 1);
  EXPECT_EQ(Values(32), (std::vector<uint32_t>{256}));
  EXPECT_EQ(Names(33, 64), (std::vector<std::string>{""}));
  // Two stored: a text pattern (kind 128) named "Draft" and a kind-4 one
  // whose name is not read.
  Set(Item::zdmWmKind, 128);
  ItemSetString(session_, ItemFind(session_, Item::wdmWmCharName), u"Draft");
  ListSaveStamp(session_, 0);
  Set(Item::zdmWmKind, 4);
  ItemSetString(session_, ItemFind(session_, Item::wdmWmCharName), u"Other");
  ListSaveStamp(session_, 1);
  ListSetStampCount(session_, 2);
  Set(Item::zdmWmKind, 1);
  ItemSetString(session_, ItemFind(session_, Item::wdmWmCharName), u"Being edited");
  Set(Item::zdmWmID, 7);
  const std::vector<uint8_t> before = SettingsBytes();
  EXPECT_EQ(Values(32), (std::vector<uint32_t>{256, 1, 2}));
  EXPECT_EQ(SettingsBytes(), before);
  EXPECT_EQ(Names(33, 64), (std::vector<std::string>{"", "Draft", ""}));
  EXPECT_EQ(SettingsBytes(), before);
  // A block one slot short is refused untouched.
  std::vector<char> small(2 * 64, 'x');
  EXPECT_EQ(CapsGetWatermarkNames(session_, 33, small.data(), small.size()), -1);
  EXPECT_EQ(std::string(small.begin(), small.end()), std::string(128, 'x'));
}

TEST_F(CapsJobTest, TwoPlanePrintingByTheWatermarkDialogsControls) {
  struct Case {
    bool disable;
    std::vector<uint32_t> kinds;
  };
  const Case cases[] = {{false, {1, 2}}, {true, {1}}};
  for (const Case& c : cases) {
    Disable(c.disable);
    EXPECT_EQ(Values(77), c.kinds) << c.disable;
  }
  UseModel("caps_quality.zmd");
  EXPECT_EQ(Caps(77), 0);
}

TEST_F(CapsJobTest, AuthenticationAndTheAdvancedPage) {
  // The advanced page's keyword is hidden by the fixture's switch; the
  // secure mode counts only while the page is not hidden.
  struct Case {
    bool hidePage;
    uint64_t mode;
    int32_t id82;
    std::vector<uint32_t> modes;
    int32_t id89;
  };
  const Case cases[] = {
      {false, 0, 2, {0, 1, 2}, 0},
      {false, 1, 2, {0, 1, 2}, 1},
      {true, 1, 1, {0, 1}, 1},
  };
  for (const Case& c : cases) {
    Hide(c.hidePage);
    Set(Item::zdmPrnFuncAuthenticationMode, c.mode);
    ASSERT_EQ(ApiIsItemAllowed(session_, Item::zdmPrnFuncAuthenticationSecureMode, 0, kApiNotHidden), 1);
    EXPECT_EQ(Caps(82), c.id82) << c.hidePage;
    EXPECT_EQ(Values(92), c.modes) << c.hidePage;
    EXPECT_EQ(Caps(89), c.id89) << c.hidePage;
  }
  UseModel("caps_quality.zmd");
  for (int32_t id : {82, 89, 92}) EXPECT_EQ(Caps(id), 0) << id;
}

TEST_F(CapsJobTest, TextLengthsFromTheStringFeatures) {
  struct Case {
    const char* model;
    int32_t lengths[3];  // ids 83, 90, 91
  };
  const Case cases[] = {{"caps_job.zmd", {8, 32, 16}}, {"caps_quality.zmd", {0, 0, 0}}};
  for (const Case& c : cases) {
    UseModel(c.model);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Caps(k == 0 ? 83 : 89 + k), c.lengths[k]) << c.model << " " << k;
  }
  // The job password of 4 characters: the job model with that one line
  // changed, in the printer's driver folder.
  UseModel("caps_job.zmd");
  ZELTDrvDisable(handle_);
  ModelCacheFreeAll();
  std::string data;
  ASSERT_TRUE(HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data));
  std::ifstream in(data, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string from = "*OpenUI *KVD_IDC_PRINTTYPE_EDIT_PASSWORD: String\n*StringValue: 8 ASCII";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "*OpenUI *KVD_IDC_PRINTTYPE_EDIT_PASSWORD: String\n*StringValue: 4 ASCII");
  std::ofstream(data, std::ios::binary | std::ios::trunc) << text;
  std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(200));
  handle_ = ZELTDrvEnable(kPrinter);
  ASSERT_NE(handle_, 0u);
  ASSERT_TRUE(Init(16));
  session_ = ApiSessionFromHandle(handle_);
  EXPECT_EQ(Caps(83), 4);
  EXPECT_EQ(Caps(90), 32);
}

TEST_F(CapsJobTest, PresetsAreNumberedAndNamedFromTheSettingsIni) {
  EXPECT_EQ(Caps(85), 0);
  EXPECT_EQ(Caps(86), 0);
  const std::u16string section(IniGetPrinterSectionCached(session_));
  const std::u16string file(PathGetSettingsIni(session_));
  ASSERT_FALSE(file.empty());
  const std::u16string longName(70, u'L');
  ASSERT_TRUE(IniWriteInt(file.c_str(), section.c_str(), 3, u"Count"));
  ASSERT_TRUE(IniWriteString(section.c_str(), u"PresetList0Name", u"Office", file.c_str()));
  ASSERT_TRUE(IniWriteString(section.c_str(), u"PresetList1Name", longName.c_str(), file.c_str()));
  // The third preset has no name.
  EXPECT_EQ(Values(85), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(Names(86, 64), (std::vector<std::string>{"Office", std::string(63, 'L'), ""}));
  // Whichever allocation fails (the work texts among them), the list fails
  // with nothing written; past the last one it is read in full.
  bool read = false;
  int failures = 0;
  for (int n = 1; n <= 40 && !read; ++n) {
    SCOPED_TRACE(n);
    std::vector<char> block(3 * 64, 'x');
    MemFailAllocation(n);
    const int32_t answer = CapsGetPresetNames(session_, 86, block.data(), block.size());
    MemFailAllocation(0);
    if (answer == -1) {
      ++failures;
      EXPECT_EQ(std::string(block.begin(), block.end()), std::string(3 * 64, 'x'));
    } else {
      EXPECT_EQ(answer, 3);
      EXPECT_EQ(std::string(block.data()), "Office");
      read = true;
    }
  }
  EXPECT_TRUE(read);
  EXPECT_GE(failures, 2);  // the two work texts at least
  // Below the level of id 85 the names count none either.
  ASSERT_TRUE(Init(10));
  EXPECT_EQ(ApiCallCapsGetter(session_, 86, nullptr), 0);
}

TEST_F(CapsJobTest, LoadShareValuesOfTheOfferedOptions) {
  // Options 2669 (automatic, 32-bit) and 2672 (automatic, 16-bit) are
  // offered: both map to 0.
  EXPECT_EQ(Values(93), (std::vector<uint32_t>{0, 0}));
  uint32_t one[1] = {77};
  EXPECT_EQ(CapsGetLoadShare(session_, 93, one, sizeof one), -1);
  EXPECT_EQ(one[0], 77u);
}

}  // namespace

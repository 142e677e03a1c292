#include "settings/storage/install_mark.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/model/instance_cache.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/printer_names.h"
#include "testsupport/host_fixture.h"

namespace {

// Instances of the sample printer, made as the DLLs make them, with the
// stand-in job-control plug-in installed and a batch-install INI whose
// printer section carries the mark.
class InstallMarkTest : public SampleInstanceTest {
 protected:
  // The plug-in's log and store are emptied so that a test sees only the calls of its own
  // instances.
  void SetUp() override {
    SampleInstanceTest::SetUp();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
    vrkjc::ClearLog();
    vrkjc::WriteStore({});
    PathBuildBatchInstallIni(ini_, MAX_PATH);
    ASSERT_NE(ini_[0], 0);
  }
  void TearDown() override {
    // The cached instances go first, while the fixture they were made on still stands.
    InstCachePurge(1);
    SampleInstanceTest::TearDown();
  }
  // A job code in printer data under its item's key name, as the batch
  // install keeps it (narrow text).
  void PutJobCode(uint32_t id, const std::string& text) {
    // The key name is taken from the template instance, since the instance under test does not
    // exist yet.
    const WCHAR* key = ItemKeyName(InstGetTemplate(), id);
    ASSERT_NE(key, nullptr);
    std::vector<BYTE> bytes(text.begin(), text.end());
    // The terminating zero is stored as part of the value: "1234" becomes 5 bytes.
    bytes.push_back(0);
    ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", key, REG_BINARY, bytes));
  }
  void SetMark(const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kHostSamplePrinterName, u"DrvInstSet", value, ini_));
  }
  std::u16string Mark() {
    WCHAR out[16] = {};
    // The odd default tells a missing key apart from one that is "0" or empty.
    GetPrivateProfileStringW(kHostSamplePrinterName, u"DrvInstSet", u"<absent>", out, 16, ini_);
    return out;
  }
  static std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : vrkjc::ReadLog()) {
      // Searching backwards from position 0 can match only at the start of the line.
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // The UTF-16 text the plug-in holds for a job item.
  static std::u16string Held(uint32_t jobItem) {
    vrkjc::Store store = vrkjc::ReadStore();
    auto it = store.find(jobItem);
    if (it == store.end()) return u"<none>";
    std::u16string text;
    // Joins the bytes in pairs, low byte first, and stops at the first zero character, so padding
    // behind the text is not compared. A single byte left at the end is ignored.
    for (size_t i = 0; i + 1 < it->second.bytes.size(); i += 2) {
      const char16_t c = static_cast<char16_t>(it->second.bytes[i] | (it->second.bytes[i + 1] << 8));
      if (c == 0) break;
      text.push_back(c);
    }
    return text;
  }
  SettingsInstance* Make(SettingsFlavour flavour, uint16_t mode) {
    // InstCreateEx has no flavour parameter, so the flavour has to be set before the call.
    SettingsSetFlavour(flavour);
    return InstCreateEx(printer_, printer_, nullptr, mode, kInstKindInterface, 0, nullptr, nullptr);
  }

  WCHAR ini_[MAX_PATH] = {};
};

TEST_F(InstallMarkTest, ModeZeroOfThePrinterInterfaceDllHandsTheJobCodesOnAndClearsTheMark) {
  SetMark(u"1");
  PutJobCode(Item::zdmOwnerName, "Owner");
  PutJobCode(Item::zdmUserCode, "1234");
  inst_ = Make(SettingsFlavour::Interface, 0);
  ASSERT_NE(inst_, nullptr);
  // The mark is set to 0, not removed; InstallMarkIsSet treats both as no mark.
  EXPECT_EQ(Mark(), u"0");
  // One export cycle: the mask's job items in table order, the user code
  // first because it could be read.
  EXPECT_EQ(Calls("SetItem"), (std::vector<std::string>{"SetItem 1 1 18", "SetItem 2 1 34", "SetItem 3 1 18",
                                                         "SetItem 4 1 18", "SetItem 5 1 34", "SetItem 8 1 18",
                                                         "SetItem 9 1 258", "SetItem 10 1 386",
                                                         "SetItem 11 1 66"}));
  // Job item 1 is the user code and 2 the owner, both stored as narrow text and held by the
  // plug-in as UTF-16.
  EXPECT_EQ(Held(1), u"1234");
  EXPECT_EQ(Held(2), u"Owner");
  // The mark is consumed: the next instance sends nothing.
  InstDestroy(inst_, kInstReleaseDestroy);
  // Cleared after the old instance is destroyed, so what is checked below can only come from the
  // second creation.
  vrkjc::ClearLog();
  inst_ = Make(SettingsFlavour::Interface, 0);
  ASSERT_NE(inst_, nullptr);
  EXPECT_TRUE(vrkjc::ReadLog().empty());
}

TEST_F(InstallMarkTest, WithoutTheUserCodeInPrinterDataOnlyTheMaskIsSent) {
  SetMark(u"1");
  inst_ = Make(SettingsFlavour::Interface, 0);
  ASSERT_NE(inst_, nullptr);
  // The mark is cleared even though printer data held none of the codes.
  EXPECT_EQ(Mark(), u"0");
  const std::vector<std::string> sent = Calls("SetItem");
  ASSERT_FALSE(sent.empty());
  // When the user code cannot be read, its bit stays out of the mask and the calls begin with job
  // item 2, which is sent even without a stored value.
  EXPECT_EQ(sent.front(), "SetItem 2 1 34");
}

TEST_F(InstallMarkTest, OtherFlavoursModesAndMarksDoNothing) {
  struct Case {
    const char* what;
    SettingsFlavour flavour;
    uint16_t mode;
    const char16_t* mark;  // null: no key
  } cases[] = {
      {"graphics DLL", SettingsFlavour::Graphics, 0, u"1"},
      {"settings API DLL", SettingsFlavour::Api, 0, u"1"},
      {"mode 3", SettingsFlavour::Interface, 3, u"1"},
      {"mode 4", SettingsFlavour::Interface, 4, u"1"},
      {"mark 0", SettingsFlavour::Interface, 0, u"0"},
      {"no mark", SettingsFlavour::Interface, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null value deletes the key, so the last row does not inherit the "0" written by the row
    // before it.
    WritePrivateProfileStringW(kHostSamplePrinterName, u"DrvInstSet", c.mark, ini_);
    vrkjc::ClearLog();
    SettingsInstance* inst = Make(c.flavour, c.mode);
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(vrkjc::ReadLog().empty());
    // A mark that was not consumed must stay as written: "1" is still there for a later instance
    // that qualifies.
    EXPECT_EQ(Mark(), c.mark != nullptr ? std::u16string(c.mark) : std::u16string(u"<absent>"));
    InstDestroy(inst, kInstReleaseDestroy);
  }
}

}  // namespace

// The user quality sets of the print-quality page as a user works them: a
// set saved into a free slot and into a taken one, and chosen again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

class HostQualityPages : public HostFeaturePagesTest {};

// Saved into a free slot, a set gets a setting file and path key of its
// own and is counted; saved into a taken slot it rewrites that slot's file
// under the new name and the count stays. Either way, choosing the slot
// in a later sheet brings back what its file holds.
TEST_F(HostQualityPages, ASetSavedIntoASlotIsStoredAndComesBack) {
  struct Case {
    const char* what;
    int slot;
    const char* file;   // the slot's setting file afterwards
    const char* count;  // "QualityCount" afterwards
    const char* name;
  } const cases[] = {
      {"a free slot", 2, "C:\\_zelt\\user0000.yst", "3", "Mine"},
      {"a taken slot", 1, "C:\\_zelt\\ZELTQ2.ysr", "3", "Ours"},
  };
  EXPECT_TRUE(HostSampleDocHasScript("page 5\nclick 2136\nselect 2457 2\ntype 2455 Mine\nclick 1\n"));
  EXPECT_TRUE(HostSampleDocHasScript("page 5\nselect 2134 2\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string slot = std::to_string(c.slot);
    const std::string name = c.name;
    int rc = -1;
    std::string text = Sheet("page 5\nclick 2136\nselect 2457 " + slot + "\ntype 2455 " + name + "\nclick 1\n", &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_EQ(MessageBoxCount(text), 0) << text;
    const std::u16string key = u"QualityList" + HostToUtf16(slot);
    EXPECT_EQ(Ini(key.c_str()), c.file);
    EXPECT_EQ(Ini((key + u"Name").c_str()), name);
    EXPECT_EQ(Ini(u"QualityCount"), c.count);
    EXPECT_EQ(FileKey(c.file, u"YstMachine"), "18");
    EXPECT_EQ(FileKey(c.file, u"zdmUserPrintMacro"), std::to_string(32 + c.slot));
    // What the set's file holds is what choosing it brings back: a
    // brightness of 7 written into it reaches the output devmode.
    const std::u16string hostFile = HostToUtf16(c.file);
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WritePrivateProfileStringW(IniGetPrinterSection(inst), u"zdmBrightness", u"7", hostFile.c_str());
      return 0;
    });
    std::vector<uint8_t> devmode;
    text = Sheet("page 5\nselect 2134 " + slot + "\n", &rc, &devmode);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("item 927 wdmUserSetName := \"" + name + "\""), std::string::npos) << text;
    EXPECT_EQ(DevmodeValue(devmode, Item::zdmUserPrintMacro), 32 + c.slot);
    EXPECT_EQ(DevmodeValue(devmode, 138), 7);
  }
}

}  // namespace

// The custom paper sizes as a user works them: a slot viewed without a
// change, a size defined and chosen in the paper list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/print_one_page_test.h"
#include "tools/zelt-host/print/show_device.h"
#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

class HostCustomSizePages : public HostFeaturePagesTest {};

// Viewing a slot and pressing OK stores the ten slots again as they were:
// the settings INI keeps every byte, also for the package's sizes that lie
// outside the model's range for their tray (the edits may show them
// limited; what they show is no input).
TEST_F(HostCustomSizePages, ViewingASlotAndPressingOkChangesNothing) {
  EXPECT_TRUE(HostSampleDocHasScript("page 6\nclick 20663\nselect 2364 1\nclick 1\n"));
  for (const char* slot : {"0", "1"}) {
    SCOPED_TRACE(slot);
    const std::string before = SettingsIniBytes();
    int rc = -1;
    const std::string text = Sheet(std::string("page 6\nclick 20663\nselect 2364 ") + slot + "\nclick 1\n", &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_EQ(text.find("item 916 wdmFreeSizeWidth := 6992"), std::string::npos) << text;
    EXPECT_EQ(text.find("item 917 wdmFreeSizeLength := 6992"), std::string::npos) << text;
    EXPECT_EQ(SettingsIniBytes(), before);
  }
}

// A size defined in slot 0 is stored in its section, and the paper list
// of a later sheet offers it under the name the user gave; chosen there it
// is the output devmode's paper, and the job printed with that devmode is
// printed on it.
TEST_F(HostCustomSizePages, ASizeDefinedIsStoredAndChosenByItsName) {
  const std::string define =
      "page 6\nclick 20663\nselect 2364 0\ntype 2365 Postcard\ntype 2224 100\ntype 2220 148\nclick 1\n";
  const std::string choose = "page 1\nselect 2017 \"Postcard(100.0 x 148.0mm)\"\n";
  EXPECT_TRUE(HostSampleDocHasScript(define));
  EXPECT_TRUE(HostSampleDocHasScript(choose));
  const std::string otherName = IniIn(u"FreeSize1us", u"wdmFreeSizeName");
  const std::string otherWidth = IniIn(u"FreeSize1us", u"wdmFreeSizeWidth");
  int rc = -1;
  std::string text = Sheet(define, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_EQ(IniIn(u"FreeSize0us", u"wdmFreeSizeName"), "Postcard");
  EXPECT_EQ(IniIn(u"FreeSize0us", u"wdmFreeSizeWidth"), "4724");
  EXPECT_EQ(IniIn(u"FreeSize0us", u"wdmFreeSizeLength"), "6992");
  // The other slots are as the package left them.
  EXPECT_EQ(IniIn(u"FreeSize1us", u"wdmFreeSizeName"), otherName);
  EXPECT_EQ(IniIn(u"FreeSize1us", u"wdmFreeSizeWidth"), otherWidth);
  std::vector<uint8_t> devmode;
  text = Sheet(choose, &rc, &devmode);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("item 8 dmPaperSize := 384"), std::string::npos) << text;
  EXPECT_EQ(DevmodeValue(devmode, Item::dmPaperSize), 384);
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const std::string job = HostPrintOnePage(devmode, &rc);
  EXPECT_EQ(rc, 0) << job;
  EXPECT_NE(job.find("@PJL SET PAPER=USER1"), std::string::npos) << job;
}

// A width typed longer than the length: the dialog's OK stores the two
// exchanged, so that the length is the longer side.
TEST_F(HostCustomSizePages, AWidthLongerThanTheLengthIsExchangedOnOk) {
  const std::string script = "page 6\nclick 20663\nselect 2364 2\ntype 2224 200\ntype 2220 150\nclick 1\n";
  EXPECT_TRUE(HostSampleDocHasScript(script));
  int rc = -1;
  const std::string text = Sheet(script, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_EQ(MessageBoxCount(text), 0) << text;
  EXPECT_EQ(IniIn(u"FreeSize2us", u"wdmFreeSizeWidth"), "7086");   // 150 mm
  EXPECT_EQ(IniIn(u"FreeSize2us", u"wdmFreeSizeLength"), "9448");  // 200 mm
}

}  // namespace

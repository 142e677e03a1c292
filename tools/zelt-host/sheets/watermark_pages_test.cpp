// The watermark list of the edit page as a user works it: text watermarks
// added and one deleted, an image watermark over a file that is no bitmap
// refused, and a watermark chosen; an image watermark added, chosen and
// deleted, and a text watermark edited.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/print_one_page_test.h"
#include "tools/zelt-host/print/show_device.h"
#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

class HostWatermarkPages : public HostFeaturePagesTest {};

TEST_F(HostWatermarkPages, WatermarksAreAddedDeletedRefusedAndChosen) {
  // Four text watermarks after the package's five fixed stamps (places
  // 0-4); the last (place 8) is deleted again after its confirmation.
  std::string script = "page 2\n";
  for (const char* name : {"W2", "W3", "W4", "W5"}) script += std::string("click 2091\ntype 2310 ") + name + "\nclick 1\n";
  script += "click 2406\nanswer ok\n";
  int rc = -1;
  std::string text = Sheet(script, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("message boxes: 1\n  Delete the selected watermark?\n"), std::string::npos) << text;
  EXPECT_NE(text.find("watermarks: 8\n  0 kind 1 CONFIDENTIAL\n  1 kind 1 DRAFT\n  2 kind 1 COPY\n"
                      "  3 kind 1 FOR REVIEW\n  4 kind 1 DO NOT COPY\n  5 kind 1 W2\n  6 kind 1 W3\n  7 kind 1 W4\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(Ini(u"StampCount", true), "8");

  // An image watermark over a file that is no bitmap: the editor's OK
  // check names the file, once, and nothing is added.
  {
    std::ofstream(root_.Host(u"C:\\note.bmp")) << "not a picture";
  }
  const std::string before = SettingsIniBytes();
  text = Sheet("page 2\nclick 2092\ntype 2339 Logo\ntype 2341 C:\\note.bmp\nclick 1\nanswer ok\nclick 2\n", &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("message boxes: 1\n  This file cannot be used here: it is missing or not of the kind asked for. | C:\\note.bmp\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("watermarks: 8\n"), std::string::npos) << text;
  EXPECT_EQ(SettingsIniBytes(), before);

  // Switched on and chosen, a user's watermark is the output devmode's.
  std::vector<uint8_t> devmode;
  text = Sheet("page 2\nclick 2088\nselect 2089 6\n", &rc, &devmode);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("item 931 wdmWmCharName := \"W3\""), std::string::npos) << text;
  EXPECT_NE(text.find("item 60 zdmFuncSelectWaterMark := 1"), std::string::npos) << text;
  EXPECT_EQ(DevmodeValue(devmode, Item::zdmWmID), 6);
}

// One sheet after the other on one root: each step's list as the report
// shows it, the watermark's own section of the settings INI, and the job
// printed with a text watermark switched on.
TEST_F(HostWatermarkPages, AnImageWatermarkIsAddedChosenAndDeletedAndATextOneEdited) {
  std::filesystem::copy_file(HostTestDataDir() / "bitmaps" / "stamp.bmp", root_.Host(u"C:\\logo.bmp"));
  const std::string fixed = "watermarks: ";
  const std::string stamps = "  0 kind 1 CONFIDENTIAL\n  1 kind 1 DRAFT\n  2 kind 1 COPY\n  3 kind 1 FOR REVIEW\n"
                             "  4 kind 1 DO NOT COPY\n";
  struct Step {
    const char* what;
    const char* script;
    std::string list;  // the report's watermark list afterwards
    std::vector<std::pair<const char16_t*, std::string>> keys;  // of the section named first
    const char16_t* section;
    int64_t chosen;  // zdmWmID of the output devmode
    const char* printed = nullptr;  // a line of the job printed with that devmode
  } const steps[] = {
      {"an image and a text watermark added",
       "page 2\nclick 2092\ntype 2339 Logo\ntype 2341 C:\\logo.bmp\nclick 1\n"
       "click 2091\ntype 2310 W2\ntype 2312 Hello\nclick 1\n",
       fixed + "7\n" + stamps + "  5 kind 2 Logo\n  6 kind 1 W2\n",
       {{u"zdmWmKind", "2"}, {u"wdmWmImage", "C:\\logo.bmp"}, {u"wdmWmImageName", "Logo"}},
       u"Stamp5us",
       6},
      {"the text watermark switched on and edited: a new name and text, which the job prints",
       "page 2\nclick 2088\nselect 2089 6\nclick 2090\ntype 2310 Greeting\ntype 2312 Edited\nclick 1\n",
       fixed + "7\n" + stamps + "  5 kind 2 Logo\n  6 kind 1 Greeting\n",
       {{u"zdmWmKind", "1"}, {u"wdmWmCharName", "Greeting"}, {u"wdmWmChar", "Edited"}},
       u"Stamp6us",
       6,
       "@PJL SET WATERMARKTEXT=\"Edited\""},
      {"the image watermark switched on, chosen and renamed",
       "page 2\nclick 2088\nselect 2089 5\nclick 2090\ntype 2339 Badge\nclick 1\n",
       fixed + "7\n" + stamps + "  5 kind 2 Badge\n  6 kind 1 Greeting\n",
       {{u"wdmWmImageName", "Badge"}, {u"wdmWmImage", "C:\\logo.bmp"}},
       u"Stamp5us",
       5},
      {"the image watermark deleted: the text one moves into its place",
       "page 2\nselect 2089 5\nclick 2406\nanswer ok\n",
       fixed + "6\n" + stamps + "  5 kind 1 Greeting\n",
       {{u"zdmWmKind", "1"}, {u"wdmWmChar", "Edited"}},
       u"Stamp5us",
       5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // docs/sample-printer.md walks the same steps.
    EXPECT_TRUE(HostSampleDocHasScript(step.script));
    int rc = -1;
    std::vector<uint8_t> devmode;
    const std::string text = Sheet(step.script, &rc, &devmode);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find(step.list), std::string::npos) << text;
    for (const auto& [key, value] : step.keys) EXPECT_EQ(IniIn(step.section, key), value) << HostToUtf8(key);
    EXPECT_EQ(DevmodeValue(devmode, Item::zdmWmID), step.chosen);
    if (step.printed != nullptr) {
      ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
      const std::string job = HostPrintOnePage(devmode, &rc);
      EXPECT_EQ(rc, 0) << job;
      EXPECT_NE(job.find(step.printed), std::string::npos) << job;
    }
  }
  EXPECT_EQ(Ini(u"StampCount", true), "6");
}

}  // namespace

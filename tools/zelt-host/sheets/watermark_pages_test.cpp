// The watermark list of the edit page as a user works it: text watermarks
// added and one deleted, an image watermark over a file that is no bitmap
// refused, and a watermark chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/model/item_names.h"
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
  EXPECT_NE(text.find("message boxes: 1\n  The operation could not be completed. | C:\\note.bmp\n"), std::string::npos)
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

}  // namespace

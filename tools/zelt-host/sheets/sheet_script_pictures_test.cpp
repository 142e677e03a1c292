// The sheet job's pictures before and after its script.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/sheets/driver_sheet_fixture_test.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/sheets/show_driver_sheet.h"

namespace {

class HostSheetScriptPictures : public HostDriverSheetTest {};

// Pictures are taken as the sheet first comes up, before the script, and
// with a script once more after it: the page the script changed differs
// from its first picture, the closing OK still lands on what the script
// chose, and a run without a script has no after pictures.
TEST_F(HostSheetScriptPictures, PicturesBeforeAndAfterTheScript) {
  struct Case {
    const char* what;
    bool device;
    const char* script;
    int pages;
    int changedPage;  // -1: no after pictures; -2: after pictures, none compared
    const char* line;
  } const cases[] = {
      {"landscape clicked on page 1", false, "page 1\nclick 2027\n", 8, 1, "dmOrientation 2"},
      {"device sheet answered", true, "answer ok\n", 3, -2, "result: 1"},
      {"no script", true, "", 3, -1, "result: 1"},
  };
  for (const Case& c : cases) {
    const std::string dir = root_.path() + "/pictures-" + std::to_string(&c - cases);
    int rc = -1;
    const std::string text = Run(c.device, c.script, dir, &rc);
    EXPECT_EQ(rc, 0) << c.what << "\n" << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << c.what << "\n" << text;
    for (int i = 0; i < c.pages; ++i) {
      const std::string before = dir + "/page-" + std::to_string(i) + ".png";
      const std::string after = dir + "/page-" + std::to_string(i) + "-after-script.png";
      EXPECT_TRUE(std::filesystem::exists(before)) << c.what << " " << before;
      EXPECT_EQ(std::filesystem::exists(after), c.changedPage != -1) << c.what << " " << after;
      if (i != c.changedPage) continue;
      int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      std::vector<uint32_t> first, last;
      ASSERT_TRUE(HostReadPng(before, &w1, &h1, &first)) << before;
      ASSERT_TRUE(HostReadPng(after, &w2, &h2, &last)) << after;
      EXPECT_EQ(w1, w2);
      EXPECT_EQ(h1, h2);
      EXPECT_NE(first, last) << c.what << ": the page the script changed looks as before";
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/page-" + std::to_string(c.pages) + ".png")) << c.what;
  }
}

}  // namespace

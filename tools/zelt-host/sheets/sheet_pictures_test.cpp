// The pictures the host program saves of the driver's sheets: every page a
// user can read, no picture control left unpainted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tools/zelt-host/common/model_swap.h"
#include "tools/zelt-host/common/sample_root.h"
#include "tools/zelt-host/sheets/driver_sheet_fixture_test.h"

namespace {

class HostSheetPictures : public HostDriverSheetTest {};

// Whether a picture holds a square of `side` pixels all of `colour` (RGB in
// the low 24 bits): black is what a picture control that nobody painted
// looks like (text and frame lines are thinner than that), the selection
// colour a picture list whose pictures are missing.
bool HasSolidSquare(const std::vector<uint32_t>& pixels, int width, int height, int side, uint32_t colour) {
  // Counts of black pixels above and to the left of each point.
  std::vector<int> sum(static_cast<size_t>(width + 1) * (height + 1), 0);
  auto at = [&](int x, int y) -> int& { return sum[static_cast<size_t>(y) * (width + 1) + x]; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool same = (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == colour;
      at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (same ? 1 : 0);
    }
  }
  for (int y = side; y <= height; ++y) {
    for (int x = side; x <= width; ++x) {
      if (at(x, y) - at(x - side, y) - at(x, y - side) + at(x - side, y - side) == side * side) return true;
    }
  }
  return false;
}

TEST_F(HostSheetPictures, NoPictureOfAPageIsABlackBox) {
  struct Case {
    bool device;
    const char* script;
    int pages;
  } const cases[] = {{false, "", 8}, {true, "answer ok\n", 3}};
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t selection = static_cast<uint32_t>(GetRValue(highlight)) << 16 |
                             static_cast<uint32_t>(GetGValue(highlight)) << 8 | GetBValue(highlight);
  for (const Case& c : cases) {
    const std::string dir = root_.path() + (c.device ? "/device" : "/document");
    int rc = -1;
    Run(c.device, c.script, dir, &rc);
    EXPECT_EQ(rc, 0);
    for (int i = 0; i < c.pages; ++i) {
      SCOPED_TRACE(dir + " page " + std::to_string(i));
      int width = 0;
      int height = 0;
      std::vector<uint32_t> pixels;
      ASSERT_TRUE(HostReadPng(dir + "/page-" + std::to_string(i) + ".png", &width, &height, &pixels));
      ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
      EXPECT_FALSE(HasSolidSquare(pixels, width, height, 12, 0x000000)) << "black";
      EXPECT_FALSE(HasSolidSquare(pixels, width, height, 40, selection)) << "selection colour";
    }
  }
}

// The colour balance page of the user quality set (the nested sheet the
// quality page's 2133 opens) is drawn the same whichever page of the set
// was shown before it: its slider tracks show nothing of the colour
// settings or the other quality settings page that stood there, and no
// track or step button is a black box.
TEST_F(HostSheetPictures, TheColourBalancePageShowsNothingOfThePageBeforeIt) {
  struct Case {
    const char* before;  // the page of the set shown before the colour balance
    const char* steps;
  } const cases[] = {{"colour settings", ""}, {"other quality settings", "page 2\n"}};
  // The full sample printer, its root set up as the host program sets up a
  // new one (its package gives the quality sets the pages show).
  ModelSwap swap((HostTestDataDir() / "models" / "full_sample.zmd").string());
  ASSERT_TRUE(swap.ok());
  const std::string fonts = root_.path() + "/fonts";
  std::filesystem::create_directories(fonts);
  ASSERT_EQ(HostPrepareSampleExtras((HostTestDataDir() / "full_sample_package").string(), fonts), 1);
  std::vector<uint32_t> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string png = root_.path() + "/balance.png";
    std::remove(png.c_str());
    int rc = -1;
    const std::string text =
        Run(false, std::string("page 5\nclick 2133\n") + c.steps + "page 1\npng " + png + "\npress ok\n", "", &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("item 176 zdmUseUserMacro := 1"), std::string::npos) << text;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(HostReadPng(png, &width, &height, &pixels));
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
    EXPECT_FALSE(HasSolidSquare(pixels, width, height, 12, 0x000000)) << "black";
    if (first.empty()) {
      first = pixels;
    } else {
      EXPECT_TRUE(pixels == first) << "differs from the page shown after the colour settings";
    }
  }
}

}  // namespace

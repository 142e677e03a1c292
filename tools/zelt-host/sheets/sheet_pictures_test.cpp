// The pictures the host program saves of the driver's sheets: every page a
// user can read, no picture control left unpainted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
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

}  // namespace

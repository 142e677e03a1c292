/*
 * Checks how device codes for paper, media, trays and options turn into setting items and values,
 * how a preferred tray is picked, and how system errors become status numbers. The cases call the
 * functions directly, without a fixture or a device, so they rest on the default code tables.
 * Expected numbers are written out, so a change to a table row or to the preference order shows up
 * here.
 */
#include "settings/storage/bidi_mapping.h"

#include <gtest/gtest.h>

#include "settings/storage/bidi_query.h"

namespace {

TEST(BidiMapping, PaperCodesByFeedDirection) {
  struct Case {
    uint32_t code;
    uint16_t paper;
    int32_t direction;
  } cases[] = {{9, 9, 0}, {8, 9, 1}, {0, 0, 0}, {1, 0, 0}, {23, 1, 0}, {22, 1, 1}, {284, 562, 0}, {999, 0, 1}};
  for (const Case& c : cases) {
    // Starts at a value the function does not produce, so a direction left unwritten would fail
    // the test.
    int32_t direction = -1;
    EXPECT_EQ(BidiMapPaperCode(c.code, &direction), c.paper) << c.code;
    EXPECT_EQ(direction, c.direction) << c.code;
  }
}

TEST(BidiMapping, MediaCodesFirstRowWins) {
  EXPECT_EQ(BidiMapMediaCode(6), 257);
  EXPECT_EQ(BidiMapMediaCode(0), 0);
  EXPECT_EQ(BidiMapMediaCode(4), 263);
  EXPECT_EQ(BidiMapMediaCode(45), 520);
  EXPECT_EQ(BidiMapMediaCode(1000), 0);
}

TEST(BidiMapping, TrayCodesToItems) {
  // Code 12 shares tray 2's items but feeds as input tray 5.
  EXPECT_EQ(BidiMapTrayInstalledItem(12), BidiMapTrayInstalledItem(4));
  EXPECT_EQ(BidiMapTrayPaperItem(12), 10176);
  EXPECT_EQ(BidiMapTrayLockItem(12), 10240);
  EXPECT_EQ(BidiMapTraySource(4), 3);
  EXPECT_EQ(BidiMapTraySource(12), 5);
  EXPECT_EQ(BidiMapTraySource(7), 11);
  EXPECT_EQ(BidiMapTraySource(101), 286);
  EXPECT_EQ(BidiMapTrayOrientItem(101), 10172);
  EXPECT_EQ(BidiMapTrayMediaItem(1), 10220);
  EXPECT_EQ(BidiMapTrayInstalledItem(10), 0);
  EXPECT_EQ(BidiMapTraySource(0), 0);
}

TEST(BidiMapping, OptionCodes) {
  // A null instance is fine because the lookup uses the model's code table and not the instance.
  EXPECT_EQ(BidiMapOptionCode(3, nullptr), 10070);
  EXPECT_EQ(BidiMapOptionCode(303, nullptr), 10109);
  EXPECT_EQ(BidiMapOptionCode(300, nullptr), 10018);
  EXPECT_EQ(BidiMapOptionCode(4, nullptr), 0);
}

TEST(BidiMapping, PreferredTray) {
  // Code 5 comes first in the list, yet 4 wins: the preference order decides, not the position.
  const uint32_t coverFiveFour[] = {0, 5, 4, 0};
  EXPECT_EQ(BidiPickPreferredTray(coverFiveFour, 4), 4);
  const uint32_t unknownOnly[] = {77, 0, 13};
  EXPECT_EQ(BidiPickPreferredTray(unknownOnly, 3), 0);
  const uint32_t lateAndUnknown[] = {77, 101, 61};
  EXPECT_EQ(BidiPickPreferredTray(lateAndUnknown, 3), 61);
  EXPECT_EQ(BidiPickPreferredTray(nullptr, 3), 0);
  EXPECT_EQ(BidiPickPreferredTray(coverFiveFour, 0), 0);
}

TEST(BidiMapping, ErrorMap) {
  struct Case {
    DWORD error;
    uint32_t status;
  } cases[] = {{10, 202}, {14, 201}, {56, 201}, {102, 0}, {5, 200}, {0, 200}, {12345, 200}};
  // Error 0 gives 200 because the table's closing row is not matched as an entry; 12345 has no row
  // at all.
  for (const Case& c : cases) EXPECT_EQ(BidiMapError(c.error), c.status) << c.error;
}

}  // namespace

/*
 * Checks the resolution limit and the page tests behind it at their exact bounds. Most tests set a
 * print quality and page sides, call RuleResolutionLimit and compare the answer; the others call
 * the fit tests or the lock clamp directly. Settings persist across the rows of a table, so each
 * loop rewrites the items its result depends on.
 */
#include "settings/devmode/resolution_limit.h"

#include <gtest/gtest.h>

#include "settings/model/store_fixture_test.h"

namespace {

// Without a model the paper geometry cannot be recomputed, so the paper
// items set here stand for the page.
class ResolutionLimitTest : public StoreTest {
 protected:
  void Set(uint32_t id, int64_t v) { ItemSetValue(&inst_, id, static_cast<uint64_t>(v)); }
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(&inst_, id)); }
  DEVMODEW& Dm() { return *reinterpret_cast<DEVMODEW*>(buffer_.data()); }
  // Takes length before width, first for the source paper and then for the output paper. Items 40
  // and 41 feed the source tests, items 47 and 48 the output tests.
  void Page(int64_t srcLength, int64_t srcWidth, int64_t dstLength, int64_t dstWidth) {
    Set(40, srcLength);
    Set(41, srcWidth);
    Set(47, dstLength);
    Set(48, dstWidth);
  }
};

TEST_F(ResolutionLimitTest, AtOrBelow600NoLimit) {
  // The page is far over both limits, so an answer of 0 can only come from the resolution.
  Page(90000, 90000, 90000, 90000);
  for (int dpi : {300, 600}) {
    Dm().dmPrintQuality = static_cast<short>(dpi);
    EXPECT_EQ(RuleResolutionLimit(&inst_, 0), 0) << dpi;
    EXPECT_EQ(Get(38), dpi);  // the resolution mirrors are rewritten
  }
  // A DMRES level compares as very large.
  Dm().dmPrintQuality = -4;
  EXPECT_EQ(RuleResolutionLimit(&inst_, 0), 600);
}

TEST_F(ResolutionLimitTest, LoadShareChoosesTheLimit) {
  Dm().dmPrintQuality = 1200;
  // src and dst are lengths only. The 99999 values sit on the paper that must be ignored: the
  // output when item 46 is 1024, the source when it is 9 with share 0. From share 3 upwards one
  // dot over 30708 on either paper is enough for 600.
  const struct { int32_t share; int32_t out; int64_t src; int64_t dst; uint16_t expected; } cases[] = {
      {0, 1024, 32124, 99999, 0},   {0, 1024, 32125, 0, 600},  // output follows the source
      {0, 9, 99999, 32124, 0},      {0, 9, 0, 32125, 600},     // the output paper decides
      {16, 9, 30708, 30708, 0},     {16, 9, 30709, 30708, 600},
      {16, 9, 30708, 30709, 600},   {0x110, 9, 30708, 30708, 0},  // only the low byte counts
  };
  for (const auto& c : cases) {
    Set(227, c.share);
    Set(46, c.out);
    // Both widths stay at 100, so the length under test alone decides.
    Page(c.src, 100, c.dst, 100);
    EXPECT_EQ(RuleResolutionLimit(&inst_, 0), c.expected) << c.share << "/" << c.src << "/" << c.dst;
  }
}

TEST_F(ResolutionLimitTest, SourceFitsWithZoomAndPoster) {
  // Sides are compared after enlargement. With type 3, a length of 60000 at 50 % is 30000 and a
  // width of 30708 at 100 % is unchanged, so both fit. For the two-sheet poster a width of 15000
  // doubles to 30000 and fits, while 16000 doubles to 32000 and does not.
  const struct {
    int32_t scaleOn, type, h, v, nupOn, kind, poster;
    int64_t length, width;
    int expected;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 30708, 30708, 1},
      {1, 1, 101, 0, 0, 0, 0, 30708, 100, 0},        // zoom 101 %
      {1, 1, 100, 0, 0, 0, 0, 30708, 30708, 1},
      {1, 3, 100, 50, 0, 0, 0, 60000, 30708, 1},     // independent: length by the vertical scale
      {1, 2, 400, 400, 0, 0, 0, 30708, 30708, 1},    // fit to paper: unscaled
      {1, 1, 0, 0, 0, 0, 0, 10, 10, 0},              // a zoom of 0 fits nothing
      {1, 1, -50, 0, 0, 0, 0, 10, 10, 0},
      {1, 1, 32767, 0, 0, 0, 0, 0x7FFFFFFF, 1, 0},   // no overflow into a small number
      {0, 0, 0, 0, 1, 9, 32769, 20000, 15000, 1},    // two-sheet poster: the shorter side doubled
      {0, 0, 0, 0, 1, 9, 32769, 15000, 20000, 1},
      {0, 0, 0, 0, 1, 9, 32769, 20000, 16000, 0},
      {0, 0, 0, 0, 1, 9, 32770, 15354, 15354, 1},    // factor 2 on both sides
      {0, 0, 0, 0, 1, 9, 32770, 15355, 100, 0},
      {0, 0, 0, 0, 1, 2, 32770, 30708, 30708, 1},    // no poster
  };
  for (const auto& c : cases) {
    // All seven settings are written for every row, so a zoom or poster left by the row before
    // cannot affect the next.
    Set(55, c.scaleOn);
    Set(87, c.type);
    Set(89, c.h);
    Set(90, c.v);
    Set(56, c.nupOn);
    Set(91, c.kind);
    Set(92, c.poster);
    Set(40, c.length);
    Set(41, c.width);
    EXPECT_EQ(RuleSourceFitsLimit1(&inst_), c.expected) << c.type << "/" << c.h << "/" << c.poster << "/" << c.length;
  }
}

TEST_F(ResolutionLimitTest, ZoomThroughTheWholeCall) {
  Dm().dmPrintQuality = 1200;
  // Share 16 selects the path that measures the zoomed source; with share 0 the zoom would not be
  // considered.
  Set(227, 16);
  Set(46, 9);
  Page(30708, 100, 30708, 100);
  EXPECT_EQ(RuleResolutionLimit(&inst_, 0), 0);
  Set(55, 1);
  Set(87, 1);
  // The page sat exactly at 30708 dots, and 101 % raises it to 31015. Nothing else changed since
  // the first call, so the zoom accounts for the new answer.
  Set(89, 101);
  EXPECT_EQ(RuleResolutionLimit(&inst_, 0), 600);
}

TEST_F(ResolutionLimitTest, LockClamp) {
  // The third row passes a result of 0 through the clamp unchanged. In the sixth, 600 already
  // reaches the old 400, which strict accepts. In the last, the lock at 1200 is higher than the
  // result, so 600 remains.
  const struct { uint32_t result, old, locked; int strict; uint16_t expected; } cases[] = {
      {600, 1200, 400, 0, 400}, {600, 600, 400, 0, 0},   {0, 1200, 400, 0, 0},
      {600, 600, 400, 1, 0},    {600, 1200, 400, 1, 400}, {600, 400, 400, 1, 0},
      {600, 1200, 1200, 0, 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RuleResolutionLockClamp(c.result, c.old, c.locked, c.strict), c.expected)
        << c.result << "/" << c.old << "/" << c.strict;
  }
}

TEST_F(ResolutionLimitTest, LockWritesTheLockedResolution) {
  Dm().dmPrintQuality = 1200;
  Page(40000, 40000, 40000, 40000);
  Set(10425, 1);
  // The value is a table id, and its row supplies the 400 dpi expected below.
  Set(10434, 2);  // 400 x 400
  // The lock lowers the resolution to 400 before the page is judged, so the 40000-dot sides are
  // not measured at all.
  EXPECT_EQ(RuleResolutionLimit(&inst_, 0), 0);  // 400 dpi fits
  EXPECT_EQ(Dm().dmPrintQuality, 400);
  EXPECT_EQ(Get(38), 400);
  // Through item 38.
  Set(38, 1200);
  EXPECT_EQ(RuleResolutionLimitStrict(&inst_, 1), 0);
  EXPECT_EQ(Get(38), 400);
  // A locked id without a row locks nothing.
  Dm().dmPrintQuality = 1200;
  Set(10434, 999);
  EXPECT_EQ(RuleResolutionLimit(&inst_, 0), 600);
  // The call only reports 600. With no lock in force it leaves the print quality itself for the
  // caller to change.
  EXPECT_EQ(Dm().dmPrintQuality, 1200);
}

TEST_F(ResolutionLimitTest, FitTestsAtTheirBounds) {
  Page(32124, 32124, 30708, 30708);
  EXPECT_EQ(RuleSourceFitsLimit2(&inst_), 1);
  EXPECT_EQ(RuleOutputFitsLimit1(&inst_), 1);
  EXPECT_EQ(RuleOutputFitsLimit2(&inst_), 1);
  // 30709 separates the two output limits: it is over 30708 but still within 32124.
  Page(32125, 1, 30709, 1);
  EXPECT_EQ(RuleSourceFitsLimit2(&inst_), 0);
  EXPECT_EQ(RuleOutputFitsLimit1(&inst_), 0);
  EXPECT_EQ(RuleOutputFitsLimit2(&inst_), 1);
  // Here the width alone is too large, which shows that both sides are tested.
  Page(1, 1, 1, 32125);
  EXPECT_EQ(RuleOutputFitsLimit2(&inst_), 0);
}

}  // namespace

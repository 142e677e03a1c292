#include "settings/model/units.h"

#include <gtest/gtest.h>

namespace {

struct UnitCase {
  const char* what;
  uint32_t got;
  uint32_t want;
};

TEST(Units, ExactIntegerRules) {
  const UnitCase cases[] = {
      {"inch to mm ceil 100", UnitInchToMmCeil(100), 254},
      {"inch to mm ceil 1", UnitInchToMmCeil(1), 3},  // 2 converts back to 0
      {"mm to inch 254", UnitMmToInch(254), 100},
      {"to dots metric 10 (47 is odd)", UnitToDots(kUnitMetric, 10, 1200), 46},
      {"from dots metric 47", UnitFromDots(kUnitMetric, 47, 1200), 10},
      {"to dots inch 100", UnitToDots(kUnitInch, 100, 1200), 1200},
      {"to dots inch 100 at 600", UnitToDots(kUnitInch, 100, 600), 600},
      {"from dots inch 1200", UnitFromDots(kUnitInch, 1200, 1200), 100},
      {"from dots inch 1201 rounds up", UnitFromDots(kUnitInch, 1201, 1200), 101},
      {"unknown kind to", UnitToDots(3, 100, 1200), 0},
      {"unknown kind from", UnitFromDots(0, 100, 1200), 0},
      {"rescale by zero", UnitRescale(5, 0, 1200), 0},
      {"rescale 600 to 1200", UnitRescale(601, 600, 1200), 1202},
      {"dots to mm dpi 0", UnitDotsToMm(100, 0), 0},
      // No whole dots per 0.01 inch below 100 dpi: 0, not a division by zero.
      {"dots to inch dpi 50", UnitDotsToInch(100, 50), 0},
      {"dots to inch dpi 0", UnitDotsToInch(100, 0), 0},
  };
  for (const UnitCase& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Units, MulDiv) {
  EXPECT_EQ(UnitMulDiv(2970, 100, 2100), 141);
  EXPECT_EQ(UnitMulDiv(-10, 3, 2), -15);
  EXPECT_EQ(UnitMulDiv(5, 5, 0), -1);
  EXPECT_EQ(UnitMulDiv(0x40000000, 16, 1), -1);  // does not fit
}

// Every even dot count at or below a value converts back to no more than the
// value, and the conversions round-trip on whole units.
TEST(Units, RoundTripOverARange) {
  for (uint32_t kind : {kUnitMetric, kUnitInch}) {
    for (uint32_t v = 0; v < 5000; v += 7) {
      const uint32_t dots = UnitToDots(kind, v, 1200);
      EXPECT_EQ(dots % 2, 0u);
      EXPECT_LE(kind == kUnitMetric ? UnitDotsToMm(dots, 1200) : UnitDotsToInch(dots, 1200), v);
      EXPECT_GE(UnitFromDots(kind, dots, 1200) + 1, v) << kind << " " << v;
    }
  }
}

// A product beyond 32 bits is kUnitTooLarge, never its low bits: the largest
// values that fit and the smallest that do not, for every conversion that
// can grow a value.
TEST(Units, ResultsThatDoNotFitAreTooLarge) {
  const UnitCase cases[] = {
      {"mm to dots, largest that fits", UnitMmToDots(909101410, 1200), 4294967291u},
      {"mm to dots, one more", UnitMmToDots(909101411, 1200), kUnitTooLarge},
      {"mm to dots, wraps to 704 in 32 bits", UnitMmToDots(909101560, 1200), kUnitTooLarge},
      {"inch to dots, largest that fits", UnitInchToDots(357913941, 1200), 4294967292u},
      {"inch to dots, one more", UnitInchToDots(357913942, 1200), kUnitTooLarge},
      {"inch to mm ceil, largest that fits", UnitInchToMmCeil(1690932005), 4294967293u},
      {"inch to mm ceil, one more", UnitInchToMmCeil(1690932006), kUnitTooLarge},
      {"inch to mm ceil, top", UnitInchToMmCeil(0xFFFFFFFFu), kUnitTooLarge},
      {"dots to mm at 1 dpi", UnitDotsToMm(0xFFFFFFFFu, 1), kUnitTooLarge},
      {"dots to mm at 1200 dpi", UnitDotsToMm(0xFFFFFFFFu, 1200), 909101410u},
      {"rescale up, fits", UnitRescale(2147483647, 1200, 2400), 4294967294u},
      {"rescale up, too large", UnitRescale(0xFFFFFFFFu, 1200, 2400), kUnitTooLarge},
      {"rescale down", UnitRescale(0xFFFFFFFFu, 2400, 1200), 2147483647u},
      {"to dots metric, wraps in 32 bits", UnitToDots(kUnitMetric, 909101560, 1200), kUnitTooLarge},
      {"to dots inch, top", UnitToDots(kUnitInch, 0xFFFFFFFFu, 1200), kUnitTooLarge},
      {"to dots, fits at 1200 but not at 2400", UnitToDots(kUnitInch, 300000000, 2400), kUnitTooLarge},
      {"from dots, rescaled beyond 32 bits", UnitFromDots(kUnitMetric, 0xFFFFFFFFu, 600), kUnitTooLarge},
      {"from dots inch, largest dot count", UnitFromDots(kUnitInch, 0xFFFFFFFEu, 1200), 357913942u},
      {"from dots, the too-large mark stays", UnitFromDots(kUnitInch, kUnitTooLarge, 1200), kUnitTooLarge},
  };
  for (const UnitCase& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The largest metric value that fits converts to an even dot count that
  // does not convert back above it.
  const uint32_t dots = UnitToDots(kUnitMetric, 909101410, 1200);
  EXPECT_LT(dots, kUnitTooLarge);
  EXPECT_EQ(dots % 2, 0u);
  EXPECT_LE(UnitDotsToMm(dots, 1200), 909101410u);
}

// Large stored values end, whatever their products wrap to.
TEST(Units, HugeValuesTerminate) {
  for (uint32_t v : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
    (void)UnitFromDots(kUnitInch, v, 1200);
    (void)UnitFromDots(kUnitMetric, v, 7);
    (void)UnitToDots(kUnitMetric, v, 1200);
    (void)UnitInchToMmCeil(v);
  }
  SUCCEED();
}

}  // namespace

// The text geometry against worked values and against double precision.
#include "render/src/text_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Besides exact triples, the cases reach past 32-bit squares: 46341 twice has length 65536.07,
// which must round up to 65537. The magnitude of INT32_MIN is held at INT32_MAX.
TEST(TextGeometry, VectorLengthIsTheCeilingOfTheEuclideanLength) {
  struct Case {
    int32_t a, b, length;
  };
  const Case cases[] = {{3, 4, 5},   {1, 1, 2},     {0, -7, 7},        {-9, 0, 9},      {0, 0, 0},
                        {-3, -4, 5}, {5, 12, 13},   {1, 100, 101},     {2000, 1, 2001}, {40000, 30000, 50000}, {46341, 46341, 65537},
                        {INT32_MIN, 0, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(FontVectorLength(c.a, c.b), c.length) << c.a << ", " << c.b;
  // Checks the definition itself: r is long enough and r - 1 is not. Sides under 60 keep the
  // squares within int.
  for (int32_t a = 1; a < 60; a += 7)
    for (int32_t b = 1; b < 60; b += 5) {
      const int32_t r = FontVectorLength(a, b);
      EXPECT_GE(r * r, a * a + b * b);
      EXPECT_LT((r - 1) * (r - 1), a * a + b * b);
    }
}

// Covers the axes, the diagonals, both sides of 45 degrees and all four quadrants.
TEST(TextGeometry, AngleOfAVector) {
  struct Case {
    int32_t x, y;
    int16_t degrees;
  };
  const Case cases[] = {
      {1000, 1000, 45},  {1000, 577, 30},  {-1000, 0, 180}, {1000, 0, 0},      {0, 0, 0},
      {0, 5, 90},        {0, -5, -90},     {-1000, 1000, 135}, {-1000, -1000, -135}, {1000, -1000, -45},
      {577, 1000, 60},   {-577, 1000, 120}, {866, -500, -30}, {-866, -500, -150},
      // Only the low 16 bits count: 65536 + 1000 is 1000.
      {66536, 1000, 45},
  };
  for (const Case& c : cases) EXPECT_EQ(FontAngleFromVector(c.x, c.y), c.degrees) << c.x << ", " << c.y;
  // Every whole degree of a long vector comes back.
  for (int d = -179; d <= 180; ++d) {
    const double r = d * M_PI / 180.0;
    // A length of 20000 stays within the 16 bits the function keeps, and rounding to whole units
    // shifts the angle by far less than half a degree. The loop begins at -179 because -180 is the
    // same vector as 180 and comes back as 180.
    const int32_t x = static_cast<int32_t>(std::lround(20000 * std::cos(r)));
    const int32_t y = static_cast<int32_t>(std::lround(20000 * std::sin(r)));
    EXPECT_EQ(FontAngleFromVector(x, y), d);
  }
}

TEST(TextGeometry, TablesAndTrigonometry) {
  // The one entry that differs from plain rounding, which would give 5872.
  EXPECT_EQ(FontSineEntry(21), 5871);
  EXPECT_EQ(FontSineEntry(30), 8192);
  EXPECT_EQ(FontSineEntry(90), 16384);
  EXPECT_EQ(FontSineEntry(0), 0);
  EXPECT_EQ(FontTangentEntry(300), 18918);
  EXPECT_EQ(FontTangentEntry(0), 0);
  // The entries near .5 in double precision.
  for (int i : {17, 141, 209}) {
    EXPECT_EQ(FontTangentEntry(i), std::lround(32767.0 * std::tan(i / 10.0 * M_PI / 180.0))) << i;
  }
  // FontTanSearch halves its range on the assumption that the entries keep rising.
  for (int i = 1; i < 450; ++i) EXPECT_GT(FontTangentEntry(i), FontTangentEntry(i - 1)) << i;
  struct Case {
    int32_t degrees, sine, cosine;
  };
  // Angles below 0 and above 359 exercise the reduction to one turn, and 69 degrees reads sine
  // entry 21 through the cosine.
  const Case cases[] = {{0, 0, 16384},      {30, 8192, 14189},   {90, 16384, 0},   {180, 0, -16384},
                        {210, -8192, -14189}, {270, -16384, 0},  {315, -11585, 11585}, {360, 0, 16384},
                        {-90, -16384, 0},   {450, 16384, 0},     {69, 15296, 5871}};
  for (const Case& c : cases) {
    EXPECT_EQ(FontSin(c.degrees), c.sine) << c.degrees;
    EXPECT_EQ(FontCos(c.degrees), c.cosine) << c.degrees;
  }
}

// A plain scan of the table gives the expected index. Ratios 18918 and 18919 sit on either side of
// entry 300, so the answers are 299 and 300; 32767 is above every entry and gives 449.
TEST(TextGeometry, TanSearchFindsTheLastEntryBelowTheRatio) {
  for (int ratio : {1, 100, 18918, 18919, 20000, 32000, 32653, 32654, 32767}) {
    int expect = 0;
    for (int i = 0; i < 450; ++i)
      if (FontTangentEntry(i) < ratio) expect = i;
    EXPECT_EQ(FontTanSearch(0, 450, static_cast<int16_t>(ratio)), expect) << ratio;
  }
  // A range of one index is never narrowed, so its low end comes back.
  EXPECT_EQ(FontTanSearch(10, 11, 30000), 10);
}

TEST(TextGeometry, ScaleInSinglePrecision) {
  struct Case {
    float f;
    int32_t k, result;
  };
  // 0.333333 x 30000 is just under 10000 and must be cut to 9999, not rounded; -1.99 goes toward
  // zero to -1.
  const Case cases[] = {{0.5f, 5000, 2500}, {-0.5f, 5000, -2500}, {8.0f, 5000, 40000}, {0.1f, 3, 0},
                        {-1.99f, 1, -1},    {1e30f, 10, INT32_MAX}, {-1e30f, 10, INT32_MIN},
                        {NAN, 10, 0},       {0.333333f, 30000, 9999}};
  for (const Case& c : cases) EXPECT_EQ(FontScale(c.f, c.k), c.result) << c.f << " x " << c.k;
}

TEST(TextGeometry, MixToRopAndWideLength) {
  struct Case {
    uint8_t mix, rop;
  };
  // The rows take both ends of the computed range, 2 and 15, and codes beyond 16, which fall back
  // to 0xCC.
  const Case cases[] = {{0, 0xCC}, {1, 0xFF}, {2, 0x11}, {13, 0xCC}, {15, 0xEE}, {16, 0x00}, {17, 0xCC}, {255, 0xCC}};
  for (const Case& c : cases) EXPECT_EQ(TextMixToRop(c.mix), c.rop) << int{c.mix};
  EXPECT_EQ(FontWideLength(u"abc"), 3);
  EXPECT_EQ(FontWideLength(u""), 0);
  EXPECT_EQ(FontWideLength(nullptr), 0);
}

}  // namespace

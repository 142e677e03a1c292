/*
 * Does the integer trigonometry that text placement relies on. Sines and tangents come from tables
 * built on first use and kept for the life of the program. The angle of a vector is found by
 * searching the tangent table for a ratio, while sine and cosine share one quarter-wave table
 * through a quadrant count. Lengths and scaled values are held at the ends of the 32-bit range
 * instead of wrapping.
 */
#include "render/src/text_geometry.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/display.h"

namespace {

const std::array<int32_t, 91>& SineTable() {
  static const std::array<int32_t, 91> table = [] {
    std::array<int32_t, 91> t{};
    for (int n = 0; n <= 90; ++n) t[n] = static_cast<int32_t>(std::lround(16384.0 * std::sin(n * M_PI / 180.0)));
    // Plain rounding gives 5872 here, as 16384 x sin 21 is just above 5871.5; the table keeps
    // 5871, which FontCos(69) also returns.
    t[21] = 5871;
    return t;
  }();
  return table;
}

// Entry i is the tangent of i tenths of a degree scaled by 32767, from 0 to 44.9 degrees. The
// entries rise strictly, which the search depends on.
const std::array<int16_t, 450>& TangentTable() {
  static const std::array<int16_t, 450> table = [] {
    std::array<int16_t, 450> t{};
    for (int i = 0; i < 450; ++i)
      t[i] = static_cast<int16_t>(std::lround(32767.0 * std::tan(i / 10.0 * M_PI / 180.0)));
    return t;
  }();
  return table;
}

// The sine of 0 to 359 degrees, from the quadrant count k.
int32_t QuadrantValue(int32_t k, int32_t r) {
  const std::array<int32_t, 91>& table = SineTable();
  // Odd quadrants read the table backwards and quadrants 2 and 3 are negative: 210 degrees is k =
  // 2, r = 30, so -8192. FontCos can pass k = 4, which acts as 0.
  const int32_t value = (k & 1) == 0 ? table[r] : table[90 - r];
  return (k & 2) != 0 ? -value : value;
}

int32_t Normalized(int32_t degrees) {
  const int32_t n = degrees % 360;
  // The remainder keeps the sign of its operand, so -90 stays -90 and needs the 360 added.
  return n < 0 ? n + 360 : n;
}

}  // namespace

int32_t FontSineEntry(int32_t n) { return n >= 0 && n <= 90 ? SineTable()[n] : 0; }
int16_t FontTangentEntry(int32_t i) { return i >= 0 && i < 450 ? TangentTable()[i] : 0; }

int32_t FontScale(float f, int32_t k) {
  const float product = static_cast<float>(k) * f;
  if (std::isnan(product)) return 0;
  // The float constant is really 2^31, so everything that passes both tests fits the cast, which
  // would otherwise be undefined.
  if (product >= 2147483647.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(product);
}

// Narrows [low, high) by probing at three quarters, then a half, then a quarter. The entry at high
// is not read, so 450 is a valid end. A ratio equal to an entry lands one below it: 18918 is entry
// 300 and gives 299.
uint16_t FontTanSearch(int16_t low16, int16_t high16, int16_t ratio) {
  const std::array<int16_t, 450>& tangent = TangentTable();
  int32_t low = low16 < 0 ? 0 : low16;
  int32_t high = high16 > 450 ? 450 : high16;
  while (high - low >= 2) {
    const int32_t g = (low + 3 * high) >> 2;
    if (tangent[g] >= ratio) {
      const int32_t m = (low + high) >> 1;
      if (tangent[m] < ratio) {
        low = m;
        high = g;
      } else {
        const int32_t q1 = (3 * low + high) >> 2;
        if (tangent[q1] < ratio) {
          low = q1;
          high = m;
        } else {
          high = q1;
        }
      }
    } else {
      low = g;
    }
  }
  return static_cast<uint16_t>(low);
}

// Picks the axis at or before the vector as base, with p along it and q across it, and looks up
// the smaller over the larger. For (1000, 577) the ratio is 18907, the search gives 299 tenths,
// and (299 + 5) / 10 is 30. When q is larger the angle is taken from 90 degrees: (577, 1000) gives
// (900 - 299 + 5) / 10 = 60.
int16_t FontAngleFromVector(int32_t x32, int32_t y32) {
  const int32_t x = static_cast<int16_t>(x32);
  const int32_t y = static_cast<int16_t>(y32);
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;
  int32_t base, p, q;
  if (y > 0 && x > 0) {
    base = 0, p = x, q = y;
  } else if (y > 0) {
    base = 90, p = y, q = -x;
  } else if (x < 0) {
    base = -180, p = -x, q = -y;
  } else {
    base = -90, p = -y, q = x;
  }
  if (p == q) return static_cast<int16_t>(base + 45);
  if (p >= q) {
    const int32_t t = FontTanSearch(0, 450, static_cast<int16_t>(MulDiv(q, 32767, p)));
    return static_cast<int16_t>(base + (t + 5) / 10);
  }
  const int32_t t = FontTanSearch(0, 450, static_cast<int16_t>(MulDiv(p, 32767, q)));
  return static_cast<int16_t>(base + (900 - t + 5) / 10);
}

int32_t FontSin(int32_t degrees) {
  const int32_t n = Normalized(degrees);
  return QuadrantValue(n / 90, n % 90);
}

int32_t FontCos(int32_t degrees) {
  const int32_t n = Normalized(degrees);
  // The cosine is the sine one quadrant further on.
  return QuadrantValue(n / 90 + 1, n % 90);
}

int32_t FontVectorLength(int32_t a, int32_t b) {
  // Widened first, because the magnitude of INT32_MIN does not fit 32 bits.
  const int64_t ma = std::llabs(static_cast<int64_t>(a));
  const int64_t mb = std::llabs(static_cast<int64_t>(b));
  if (ma == 0) return static_cast<int32_t>(mb > INT32_MAX ? INT32_MAX : mb);
  if (mb == 0) return static_cast<int32_t>(ma > INT32_MAX ? INT32_MAX : ma);
  // The smallest r >= max(|a|, |b|) with r^2 >= a^2 + b^2, found from the
  // square root and put right by whole steps.
  const int64_t big = ma > mb ? ma : mb;
  // Two squares of 2^31 add up to 2^63, one more than a signed 64-bit value holds.
  const unsigned __int128 sum = static_cast<unsigned __int128>(ma) * ma + static_cast<unsigned __int128>(mb) * mb;
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<long double>(sum)));
  if (r < big) r = big;
  while (r > big && static_cast<unsigned __int128>(r - 1) * (r - 1) >= sum) --r;
  while (static_cast<unsigned __int128>(r) * r < sum) ++r;
  return static_cast<int32_t>(r > INT32_MAX ? INT32_MAX : r);
}

int32_t FontWideLength(const char16_t* text) {
  if (text == nullptr) return 0;
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

uint8_t TextMixToRop(uint8_t mix) {
  if (mix == 0) return 0xCC;
  if (mix == 1) return 0xFF;
  // Repeats mix - 1 in both halves of the byte: 13 gives 12 x 0x11 = 0xCC.
  if (mix <= 15) return static_cast<uint8_t>((mix - 1) * 0x11);
  if (mix == 16) return 0x00;
  return 0xCC;
}

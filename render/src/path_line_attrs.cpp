// Line attributes as the device's line state, in integer steps: width,
// joins and caps, miter limit and the 32-bit dash pattern.
#include <cmath>
#include <cstdint>

#include "platform/gdi/engine_objects.h"
#include "render/src/path.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_records.h"

namespace {

constexpr int64_t kMaxWidth = 32767;
constexpr double kMaxMiterLimit = 32767;
constexpr int32_t kUnstyledMiterLimit = 2560;  // a limit of 10
constexpr int64_t kPatternBits = 32;

// A float truncated toward zero, held to a range no later product can
// overflow; NaN gives 0.
int64_t Truncate(float value) {
  // NaN fails both range comparisons below and its cast to an integer is undefined, so it has to
  // be caught first.
  if (std::isnan(value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  if (t > 1e12) return static_cast<int64_t>(1e12);
  if (t < -1e12) return static_cast<int64_t>(-1e12);
  return static_cast<int64_t>(t);
}

// Pool memory for n entries, freed at the end of the conversion.
class Entries {
 public:
  Entries(PdevPool* pool, size_t n) : pool_(pool), n_(n) {
    // The size is handed over in 32 bits. A count whose bytes would not fit leaves data_ null, and
    // ok() then answers false just as for a failed allocation.
    if (n <= UINT32_MAX / sizeof(int64_t)) data_ = static_cast<int64_t*>(PdevPoolAlloc(pool, static_cast<uint32_t>(n * sizeof(int64_t))));
  }
  ~Entries() {
    if (data_ != nullptr) PdevPoolFree(pool_, data_);
  }
  Entries(const Entries&) = delete;
  Entries& operator=(const Entries&) = delete;
  bool ok() const { return data_ != nullptr; }
  int64_t& operator[](size_t i) { return data_[i]; }
  size_t size() const { return n_; }

 private:
  PdevPool* pool_;
  size_t n_;
  int64_t* data_ = nullptr;
};

// Pattern takes over the converted dashes, Solid keeps the line undashed but still sendable, and
// Fail makes the whole conversion answer 0.
enum class Dash { Pattern, Solid, Fail };

// The dash steps of a styled or geometric line of width 1 with at least
// two style entries; fills pattern, style scale and phase.
Dash ConvertDashes(Pdev* pdev, const LINEATTRS* attrs, bool geometric, int32_t scale, LineState* out) {
  const Dash noMemory = geometric ? Dash::Fail : Dash::Solid;
  size_t n = attrs->cstyle;
  const FLOAT_LONG* style = attrs->pstyle;
  const auto raw = [&](size_t i) { return geometric ? Truncate(style[i].e) : int64_t{style[i].l}; };

  // The start offset, as read, when the line starts with a gap.
  int64_t startOffset = 0;
  size_t first = 0;
  // The first entry becomes the start offset, cut to its low byte, and the rest are read as dash,
  // gap, dash from there. {4, 3} leaves a single entry, which cannot alternate, so the line is
  // solid.
  if (attrs->fl & LA_STARTGAP) {
    startOffset = raw(0) & 0xFF;
    first = 1;
    n -= 1;
    if (n <= 1) return Dash::Solid;
  }
  Entries entries(pdev->pool, n);
  if (!entries.ok()) return noMemory;
  // A cosmetic style unit is 1/50 inch: 12 pixels at 600 dots per inch, so {3, 1} becomes 36 and
  // 12.
  const int64_t unit = (pdev->resolution != 0 ? pdev->resolution : 600) / 50;
  int64_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t v = raw(first + i);
    if (v < 0) v = 0;  // a negative length draws nothing
    // With lengths held to 2^24 and a 32-bit scale, the product below stays under 2^55 and cannot
    // overflow.
    if (v > (int64_t{1} << 24)) v = int64_t{1} << 24;
    if (!geometric)
      v *= unit;
    else if (scale > 0)
      v = (v * scale) >> 8;
    entries[i] = v;
    sum += v;
  }
  if (sum == 0) return Dash::Solid;
  // The phase is measured against the lengths before zero entries are filled in: offset 4 with 36
  // and 12 gives 4 * 32 / 48 = 2. The check above keeps the divisor from being 0.
  const int64_t phase = startOffset * kPatternBits / sum;

  // A zero entry takes the next one's length, the last the previous one's.
  for (size_t i = 0; i < n; ++i) {
    if (entries[i] != 0) continue;
    entries[i] = i + 1 < n ? entries[i + 1] : entries[i - 1];
  }
  int64_t total = 0;
  for (size_t i = 0; i < n; ++i) total += entries[i];

  int64_t styleScale = 1;
  // Longer arrays are shrunk to exactly 32 bits. At 600 dots per inch {100, 50} is 1200 + 600 =
  // 1800 pixels: the scale is 1800 / 32 = 56, the entries become 21 and 10, and the bit lost to
  // rounding goes to the first, giving 22 and 10.
  if (total > kPatternBits) {
    styleScale = total / kPatternBits;
    if (styleScale > 255) {
      if (geometric) return Dash::Fail;
      styleScale = 255;
    }
    int64_t reduced = 0;
    for (size_t i = 0; i < n; ++i) {
      int64_t v = (entries[i] * kPatternBits / total) % 256;
      // An entry that rounds to nothing still gets one bit, so the sum can pass 32; such an array
      // is turned down just below.
      if (v < 1) v = 1;
      entries[i] = v;
      reduced += v;
    }
    if (reduced > kPatternBits) return geometric ? Dash::Fail : Dash::Solid;
    for (size_t i = 0; reduced < kPatternBits; i = (i + 1) % n) {
      ++entries[i];
      ++reduced;
    }
    int64_t others = 0;
    for (size_t i = 0; i + 1 < n; ++i) others += entries[i];
    entries[n - 1] = kPatternBits - others;
    total = kPatternBits;
  }

  // The array repeated to fill the 32 bits, the remainder spread over it.
  int64_t repeat = kPatternBits / total;
  // {5, 3, 1, 3} sums to 12, so it fits twice with 8 bits left over. Spread over eight entries
  // that is one more bit each: 6, 4, 2, 4, twice.
  int64_t remainder = kPatternBits % total;
  Entries repeated(pdev->pool, repeat > 1 ? static_cast<size_t>(repeat) * n : 0);
  const bool spread = repeat > 1 && repeated.ok();
  // Without memory for the repeated array the original entries are used, each lengthened by the
  // repeat factor, so the 32 bits are still filled but with fewer, longer dashes.
  const size_t count = spread ? repeated.size() : n;
  const auto entry = [&](size_t i) -> int64_t& { return spread ? repeated[i] : entries[i]; };
  if (spread) {
    const int64_t each = remainder / static_cast<int64_t>(count);
    const int64_t more = remainder % static_cast<int64_t>(count);
    for (size_t i = 0; i < count; ++i) repeated[i] = entries[i % n] + each + (static_cast<int64_t>(i) < more ? 1 : 0);
    repeat = 1;
    remainder = 0;
  }

  // Dash bits first, the first dash in the highest bits.
  uint32_t bits = 0;
  const auto shiftIn = [&](int64_t length, uint32_t bit) {
    for (int64_t k = 0; k < length && k < kPatternBits; ++k) bits = (bits << 1) | bit;
  };
  for (size_t i = 0; i < count; i += 2) {
    int64_t dash = entry(i) * repeat;
    if (remainder > 0) {
      ++dash;
      --remainder;
    }
    shiftIn(dash, 1);
    if (i + 1 < count) {
      int64_t gap = entry(i + 1) * repeat;
      if (remainder > 0) {
        ++gap;
        --remainder;
      }
      shiftIn(gap, 0);
    }
  }
  // Bits still left over extend the last run. {10, 5, 7} leaves 10: three go one to each entry,
  // and the other seven lengthen the final dash from 8 to 15.
  for (; remainder > 0; --remainder) bits = (bits << 1) | (bits & 1);

  out->dashPattern = bits;
  out->styleScale = static_cast<int16_t>(styleScale);
  out->phase = static_cast<uint16_t>(phase);
  return Dash::Pattern;
}

}  // namespace

int32_t XformScale(XFORMOBJ* xform) {
  XFORML m{};
  const ULONG complexity = xform == nullptr ? GX_IDENTITY : XFORMOBJ_iGetXform(xform, &m);
  if (complexity == GX_IDENTITY || complexity == DDI_ERROR) return -1;
  // Scale factors count as equal when they agree in eighths: 2.01 and 2.06 both give 16 and pass,
  // with a mean of 520. Signs count too, so -2 and 2 differ.
  if (complexity == GX_SCALE && Truncate(m.eM11 * 8.0f) != Truncate(m.eM22 * 8.0f)) return 0;
  const int64_t x = std::llabs(Truncate(m.eM11 * 256.0f));
  const int64_t y = std::llabs(Truncate(m.eM22 * 256.0f));
  const int64_t scale = (x + y) / 2;
  return scale > INT32_MAX ? INT32_MAX : static_cast<int32_t>(scale);
}

int PathConvertLineAttrs(Pdev* pdev, const LINEATTRS* attrs, uint32_t penColor, XFORMOBJ* xform, LineState* out,
                         int* geometricOut) {
  // Set before the null checks, so a call refused for a missing argument reports a geometric line.
  if (geometricOut != nullptr) *geometricOut = 1;
  if (pdev == nullptr || attrs == nullptr || out == nullptr) return 0;
  const bool geometric = (attrs->fl & LA_GEOMETRIC) != 0;
  const bool styled = (attrs->fl & LA_STYLED) != 0;
  if (geometricOut != nullptr) *geometricOut = geometric ? 1 : 0;
  *out = LineState{};
  out->dashPattern = kDashSolid;
  out->styleScale = kSolidLineStyleScale;
  out->phase = 0;

  // Width.
  int64_t width = 1;
  const int32_t scale = geometric ? XformScale(xform) : -1;
  if (geometric) {
    width = Truncate(attrs->elWidth.e);
    // An integer handed over in the float field.
    if (width == 0 && static_cast<uint32_t>(attrs->elWidth.l) < 0x10000) width = attrs->elWidth.l;
    // This test comes before the one for unequal scales, so a line thinner than one unit is sent
    // as width 1 under any transform, while a wider one is refused.
    if (width < 1) {
      width = 1;
    } else if (scale == 0) {
      return 0;
    } else if (scale > 0) {
      width = (width * scale) >> 8;
      if (width < 1) width = 1;
    }
    if (width > kMaxWidth) width = kMaxWidth;
  }
  out->width = static_cast<uint16_t>(width);

  // Joins and caps.
  if (geometric) {
    out->join = attrs->iJoin == JOIN_BEVEL || attrs->iJoin == JOIN_MITER ? static_cast<int16_t>(attrs->iJoin) : 0;
    // The engine numbers a square cap 1 and a butt cap 2; the device codes are the other way
    // round. Anything unknown becomes round.
    out->cap = attrs->iEndCap == ENDCAP_SQUARE ? 2 : attrs->iEndCap == ENDCAP_BUTT ? 1 : 0;
  }

  // Miter limit.
  if (geometric || styled) {
    double limit = std::isnan(attrs->eMiterLimit) ? 1.0 : static_cast<double>(attrs->eMiterLimit);
    if (limit < 1) limit = 1;
    if (limit > kMaxMiterLimit) limit = kMaxMiterLimit;
    // The limit has 8 fraction bits: 2.5 becomes 640, and the cap of 32767 becomes 8388352, which
    // fits 32 bits.
    out->miterLimit = static_cast<int32_t>(limit * 256);
  } else {
    out->miterLimit = kUnstyledMiterLimit;
  }
  out->penColor = penColor;

  // Dashes.
  if ((geometric || styled) && attrs->cstyle >= 1 && attrs->pstyle != nullptr) {
    // This also refuses a wide line with a single style entry, which at width 1 would be sent as
    // solid.
    if (width != 1) return 0;
    if (attrs->cstyle == 1) return 1;
    // The dashes are built in a copy, so a Solid answer leaves the solid values already in *out.
    LineState dashed = *out;
    switch (ConvertDashes(pdev, attrs, geometric, scale, &dashed)) {
      case Dash::Pattern:
        *out = dashed;
        return 1;
      case Dash::Solid:
        return 1;
      case Dash::Fail:
        return 0;
    }
  }
  return 1;
}

// Unit conversions. The products are taken in 64 bits; a result that does
// not fit in 32 bits is kUnitTooLarge, never the low bits of the product.
#include "settings/model/units.h"

namespace {

uint32_t Fit(uint64_t v) { return v >= kUnitTooLarge ? kUnitTooLarge : static_cast<uint32_t>(v); }

}  // namespace

uint32_t UnitRescale(uint32_t a, uint32_t from, uint32_t to) {
  if (from == 0 || to == 0) return 0;
  return Fit(uint64_t{to} * (a / from) + uint64_t{to} * (a % from) / from);
}

uint32_t UnitInchToMmCeil(uint32_t v) {
  uint64_t r = uint64_t{v} * 254u / 100u;
  // Raise r until it converts back to at least v; 254/100 per unit keeps the
  // step count below three.
  while (r * 100u / 254u < v) ++r;
  return Fit(r);
}

uint32_t UnitMmToInch(uint32_t v) { return static_cast<uint32_t>(uint64_t{v} * 100u / 254u); }

uint32_t UnitDotsToMm(uint32_t dots, uint32_t dpi) {
  if (dpi == 0) return 0;
  return Fit(uint64_t{dots / dpi} * 254u + uint64_t{dots % dpi} * 254u / dpi);
}

uint32_t UnitDotsToInch(uint32_t dots, uint32_t dpi) {
  const uint32_t perUnit = dpi / 100u;
  if (perUnit == 0) return 0;
  return dots / perUnit;
}

uint32_t UnitMmToDots(uint32_t mm, uint32_t dpi) {
  return Fit(uint64_t{dpi} * (mm / 254u) + uint64_t{dpi} * (mm % 254u) / 254u);
}

uint32_t UnitInchToDots(uint32_t inch, uint32_t dpi) { return Fit(uint64_t{inch} * (dpi / 100u)); }

int32_t UnitMulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t r = static_cast<int64_t>(a) * b / c;
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return static_cast<int32_t>(r);
}

namespace {

uint32_t ToDots1200(uint32_t kind, uint32_t value) {
  return kind == kUnitMetric ? UnitMmToDots(value, kUnitDotsDpi) : UnitInchToDots(value, kUnitDotsDpi);
}

uint32_t FromDots1200(uint32_t kind, uint32_t dots) {
  return kind == kUnitMetric ? UnitDotsToMm(dots, kUnitDotsDpi) : UnitDotsToInch(dots, kUnitDotsDpi);
}

}  // namespace

uint32_t UnitToDots(uint32_t kind, uint32_t value, uint32_t dpi) {
  if (kind != kUnitMetric && kind != kUnitInch) return 0;
  uint32_t n = ToDots1200(kind, value);
  if (n == kUnitTooLarge) return kUnitTooLarge;
  // Each step down moves by one dot; a conversion back never lies more than a
  // few dots above the value, so a handful of steps settle it.
  while (n != 0 && (FromDots1200(kind, n) > value || (n & 1u) != 0)) --n;
  return UnitRescale(n, kUnitDotsDpi, dpi);
}

uint32_t UnitFromDots(uint32_t kind, uint32_t dots, uint32_t dpi) {
  if (kind != kUnitMetric && kind != kUnitInch) return 0;
  const uint32_t c = UnitRescale(dots, dpi, kUnitDotsDpi);
  if (c == kUnitTooLarge) return kUnitTooLarge;
  uint32_t i = FromDots1200(kind, c);
  // The truncated estimate is at most one unit short; the dot counts of the
  // candidates fit, as c does.
  while (ToDots1200(kind, i) < c) ++i;
  return i;
}

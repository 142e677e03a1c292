// Conversions between the display units of the user interface (0.1 mm and
// 0.01 inch) and device dots, with the exact integer rules that every DLL
// must share so that the same setting always gives the same number of dots.
// Products are taken in 64 bits: a result that does not fit in 32 bits is
// kUnitTooLarge, which lies above every range a value is checked against.
#pragma once

#include <cstdint>

// Unit kinds.
constexpr uint32_t kUnitMetric = 1;  // 0.1 mm
constexpr uint32_t kUnitInch = 2;    // 0.01 inch
// The resolution of stored dot values.
constexpr uint32_t kUnitDotsDpi = 1200;
// The answer of a conversion whose result does not fit in 32 bits.
constexpr uint32_t kUnitTooLarge = 0xFFFFFFFFu;

// to * (a / from) + to * (a % from) / from; 0 when from or to is 0.
uint32_t UnitRescale(uint32_t a, uint32_t from, uint32_t to);
// 0.01 inch as 0.1 mm, rounded up so that converting back gives v again.
uint32_t UnitInchToMmCeil(uint32_t v);
// 0.1 mm as 0.01 inch, truncated.
uint32_t UnitMmToInch(uint32_t v);
// Dots at dpi to 0.1 mm and to 0.01 inch (0 for dpi 0; for inches also for a
// dpi below 100, which has no whole dots per 0.01 inch).
uint32_t UnitDotsToMm(uint32_t dots, uint32_t dpi);
uint32_t UnitDotsToInch(uint32_t dots, uint32_t dpi);
// 0.1 mm and 0.01 inch to dots at dpi.
uint32_t UnitMmToDots(uint32_t mm, uint32_t dpi);
uint32_t UnitInchToDots(uint32_t inch, uint32_t dpi);
// a * b / c with a 64-bit intermediate, truncated; -1 when c is 0 or the
// result does not fit in 32 bits.
int32_t UnitMulDiv(int32_t a, int32_t b, int32_t c);

// A value of a unit kind as dots at dpi: the largest even number of 1200-dpi
// dots that does not convert back above the value, rescaled to dpi. 0 for an
// unknown kind.
uint32_t UnitToDots(uint32_t kind, uint32_t value, uint32_t dpi);
// Dots at dpi as a value of a unit kind: the smallest value whose 1200-dpi
// dot count reaches the dots. 0 for an unknown kind.
uint32_t UnitFromDots(uint32_t kind, uint32_t dots, uint32_t dpi);

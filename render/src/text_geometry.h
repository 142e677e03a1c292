// The text geometry: float scaling of transform entries, the direction of a
// vector in whole degrees, sine and cosine in 2.14 fixed point and the
// integer length of a vector; and the raster operation of a text mix.
#pragma once

#include <cstdint>

// k x f in single precision, truncated toward zero (NaN gives 0, values
// beyond 32 bits are held at the nearest end).
int32_t FontScale(float f, int32_t k);
// The direction of (x, y), each taken as its low 16 bits, -180 to 180.
int16_t FontAngleFromVector(int32_t x, int32_t y);
// The largest tangent index in [low, high) whose entry is below ratio.
uint16_t FontTanSearch(int16_t low, int16_t high, int16_t ratio);
// 16384 x sin / cos of whole degrees (any sign).
int32_t FontSin(int32_t degrees);
int32_t FontCos(int32_t degrees);
// The smallest r with r^2 >= a^2 + b^2.
int32_t FontVectorLength(int32_t a, int32_t b);
// Units before the terminating zero (0 for null).
int32_t FontWideLength(const char16_t* text);
// The ROP3 code of a foreground mix code.
uint8_t TextMixToRop(uint8_t mix);

// The tables, for the tests: 91 sine entries, 450 tangent entries.
int32_t FontSineEntry(int32_t n);
int16_t FontTangentEntry(int32_t i);

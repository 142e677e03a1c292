// The raster-operation core of the host layer: the 256 ternary operations
// over pattern, source and destination applied to rows of 32-bit pixels.
// The display DCs and the graphics engine's bit-block transfers both run
// their pixels through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// The index byte of a raster-operation code (bits 16-23 of the DWORD form).
constexpr uint8_t RasterIndex(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
// Whether the result depends on the source, the pattern or the destination.
constexpr bool RasterUsesSource(uint8_t index) { return ((index >> 2) & 0x33) != (index & 0x33); }
constexpr bool RasterUsesPattern(uint8_t index) { return ((index >> 4) & 0x0F) != (index & 0x0F); }
constexpr bool RasterUsesDest(uint8_t index) { return ((index >> 1) & 0x55) != (index & 0x55); }

// One operation on whole words: bit i of the result is bit
// (P_i << 2 | S_i << 1 | D_i) of the index byte.
constexpr uint32_t RasterApply(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  if (index & 0x01) r |= ~p & ~s & ~d;
  if (index & 0x02) r |= ~p & ~s & d;
  if (index & 0x04) r |= ~p & s & ~d;
  if (index & 0x08) r |= ~p & s & d;
  if (index & 0x10) r |= p & ~s & ~d;
  if (index & 0x20) r |= p & ~s & d;
  if (index & 0x40) r |= p & s & ~d;
  if (index & 0x80) r |= p & s & d;
  return r;
}

// Binary pen operations (R2_BLACK 1 .. R2_WHITE 16) as the ternary index
// that ignores the source.
constexpr uint8_t RasterIndexFromRop2(int rop2) {
  const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;  // bit (P << 1 | D)
  uint8_t index = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned p = (i >> 2) & 1, d = i & 1;
    if ((table >> (p << 1 | d)) & 1) index = static_cast<uint8_t>(index | (1u << i));
  }
  return index;
}

// dst[i] := op(pattern, src[i], dst[i]) masked to the low 24 bits, for
// count pixels. src may be null when the operation does not read it; src
// and dst may be the same row but must not otherwise overlap.
using RasterRowFn = void (*)(uint32_t* dst, const uint32_t* src, uint32_t pattern, size_t count);
ZELT_PLATFORM_API RasterRowFn RasterRowFunction(uint8_t index);

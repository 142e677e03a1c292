// Row functions of the 256 ternary raster operations, one instantiation per
// index so each loop is the operation's own expression.
#include "platform/raster.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Builds a table of 256 row functions at compile time, one for each ternary raster operation
// index, and hands one out by index. Each function combines pattern, source and destination bit by
// bit through the index's truth table. Results are written with the top byte cleared, except that
// the plain source copy moves pixels as they are.
constexpr uint32_t kPixelMask = 0x00FFFFFF;

template <uint8_t I>
inline uint32_t Eval(uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  if constexpr ((I & 0x01) != 0) r |= ~p & ~s & ~d;
  if constexpr ((I & 0x02) != 0) r |= ~p & ~s & d;
  if constexpr ((I & 0x04) != 0) r |= ~p & s & ~d;
  if constexpr ((I & 0x08) != 0) r |= ~p & s & d;
  if constexpr ((I & 0x10) != 0) r |= p & ~s & ~d;
  if constexpr ((I & 0x20) != 0) r |= p & ~s & d;
  if constexpr ((I & 0x40) != 0) r |= p & s & ~d;
  if constexpr ((I & 0x80) != 0) r |= p & s & d;
  return r;
}

template <uint8_t I>
void Row(uint32_t* dst, const uint32_t* src, uint32_t p, size_t n) {
  if constexpr (I == 0xCC) {
    // memmove allows the two rows to overlap.
    if (dst != src) std::memmove(dst, src, n * sizeof(uint32_t));
  } else if constexpr (!RasterUsesSource(I) && !RasterUsesDest(I)) {
    const uint32_t v = Eval<I>(p, 0, 0) & kPixelMask;
    for (size_t i = 0; i < n; ++i) dst[i] = v;
  } else if constexpr (!RasterUsesSource(I)) {
    for (size_t i = 0; i < n; ++i) dst[i] = Eval<I>(p, 0, dst[i]) & kPixelMask;
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = Eval<I>(p, src[i], dst[i]) & kPixelMask;
  }
}

template <size_t... N>
constexpr std::array<RasterRowFn, sizeof...(N)> MakeTable(std::index_sequence<N...>) {
  return {&Row<static_cast<uint8_t>(N)>...};
}

constexpr auto kRows = MakeTable(std::make_index_sequence<256>());

}  // namespace

RasterRowFn RasterRowFunction(uint8_t index) { return kRows[index]; }

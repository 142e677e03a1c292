// Public fields of a driver devmode read and written in place by byte
// offset (the devmode may be an instance's own buffer, whose items alias
// them); 16-bit writes are clamped to the field's range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline int16_t DevmodeGet16(const uint8_t* dm, size_t off) {
  int16_t v;
  std::memcpy(&v, dm + off, 2);
  return v;
}
inline void DevmodePut16(uint8_t* dm, size_t off, int64_t v) {
  const int16_t s = static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
  std::memcpy(dm + off, &s, 2);
}
inline uint32_t DevmodeGet32(const uint8_t* dm, size_t off) {
  uint32_t v;
  std::memcpy(&v, dm + off, 4);
  return v;
}
inline void DevmodePut32(uint8_t* dm, size_t off, uint32_t v) { std::memcpy(dm + off, &v, 4); }

// The bounds rectangle that variable-size drawing commands carry at
// offsets 8 to 23: left, top, right, bottom as signed 32-bit values.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "render/src/pdl_format.h"

inline void PdlPutRect(uint8_t* at, const RECTL& rect) {
  PdlPut32(at, static_cast<uint32_t>(rect.left));
  PdlPut32(at + 4, static_cast<uint32_t>(rect.top));
  PdlPut32(at + 8, static_cast<uint32_t>(rect.right));
  PdlPut32(at + 12, static_cast<uint32_t>(rect.bottom));
}

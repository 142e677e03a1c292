// Device-independent bitmaps: checking a header and colour table against
// the bytes given, decoding the pixel data (plain rows or RLE) and encoding
// a bitmap's pixels back into DIB rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi_internal.h"

namespace gdi {

constexpr size_t kUnknownSize = SIZE_MAX;

struct DibInfo {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  DWORD sizeImage = 0;
  std::vector<uint32_t> colors;  // colour table as 0x00RRGGBB (at most 2^bpp entries)
  uint32_t masks[3] = {0, 0, 0}; // BI_BITFIELDS: red, green, blue
  size_t headerBytes = 0;        // header, masks and colour table
  size_t stride = 0;             // bytes of a plain row
};

// Reads the header at info (avail bytes readable there, or kUnknownSize)
// and its colour table; DIB_PAL_COLORS tables index the DC's palette.
// False with ERROR_INVALID_DATA for a header or table the data cannot hold.
bool DibReadHeader(const void* info, size_t avail, UINT usage, const Dc* dc, DibInfo* out);

// Decodes `lines` rows starting at bottom-up row `firstLine` from bits
// (avail bytes, or kUnknownSize; the header's image size also bounds it)
// into pixels, top row first, of width x lines. False with
// ERROR_INVALID_DATA when the data runs short or a compressed stream would
// read past it or write past the bitmap.
bool DibDecode(const DibInfo& dib, const void* bits, size_t avail, int firstLine, int lines,
               std::vector<uint32_t>* pixels);

// Decodes a packed DIB (header, table and bits in one block of size bytes).
bool DibDecodePacked(const void* data, size_t size, DibInfo* info, std::vector<uint32_t>* pixels);

}  // namespace gdi

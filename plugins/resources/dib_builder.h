// Builds the packed DIBs and ARGB pictures that resource modules carry, at
// module load, from small pixel maps: one character per pixel, each
// character an index into the picture's colour table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace zeltres {

// Colours are 0x00RRGGBB.
struct PixelMap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> index;  // top row first
};

// A map from rows of text; `alphabet` gives each character's index.
inline PixelMap MapFromRows(const std::vector<std::string>& rows, const std::string& alphabet) {
  PixelMap m;
  m.height = static_cast<int>(rows.size());
  m.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& r : rows)
    for (int x = 0; x < m.width; ++x) {
      const size_t at = x < static_cast<int>(r.size()) ? alphabet.find(r[static_cast<size_t>(x)]) : std::string::npos;
      m.index.push_back(static_cast<uint8_t>(at == std::string::npos ? 0 : at));
    }
  return m;
}

inline void PutHeader(std::vector<uint8_t>* out, int w, int h, int bpp, uint32_t compression, uint32_t sizeImage,
                      uint32_t colors) {
  const uint32_t v[] = {40, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  out->resize(40, 0);
  std::memcpy(out->data(), v, 12);
  const uint16_t planes = 1, bits = static_cast<uint16_t>(bpp);
  std::memcpy(out->data() + 12, &planes, 2);
  std::memcpy(out->data() + 14, &bits, 2);
  std::memcpy(out->data() + 16, &compression, 4);
  std::memcpy(out->data() + 20, &sizeImage, 4);
  std::memcpy(out->data() + 32, &colors, 4);
}

inline void PutTable(std::vector<uint8_t>* out, const std::vector<uint32_t>& table) {
  for (uint32_t c : table) {
    const uint8_t q[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
    out->insert(out->end(), q, q + 4);
  }
}

// A bottom-up BI_RGB DIB of 4 or 8 bits.
inline std::vector<uint8_t> IndexedDib(const PixelMap& m, int bpp, const std::vector<uint32_t>& table) {
  std::vector<uint8_t> out;
  const size_t stride = ((static_cast<size_t>(m.width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  PutHeader(&out, m.width, m.height, bpp, 0, static_cast<uint32_t>(stride * static_cast<size_t>(m.height)),
            static_cast<uint32_t>(table.size()));
  PutTable(&out, table);
  for (int y = m.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < m.width; ++x) {
      const uint8_t i = m.index[static_cast<size_t>(y * m.width + x)];
      if (bpp == 8) row[static_cast<size_t>(x)] = i;
      else row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((i & 0xF) << ((x & 1) ? 0 : 4));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The same picture as a BI_RLE4 DIB: runs of equal pixels, one line end per row.
inline std::vector<uint8_t> Rle4Dib(const PixelMap& m, const std::vector<uint32_t>& table) {
  std::vector<uint8_t> stream;
  for (int y = m.height - 1; y >= 0; --y) {
    int x = 0;
    while (x < m.width) {
      const uint8_t i = m.index[static_cast<size_t>(y * m.width + x)];
      int n = 1;
      while (x + n < m.width && n < 255 && m.index[static_cast<size_t>(y * m.width + x + n)] == i) ++n;
      stream.push_back(static_cast<uint8_t>(n));
      stream.push_back(static_cast<uint8_t>((i & 0xF) << 4 | (i & 0xF)));
      x += n;
    }
    stream.push_back(0);
    stream.push_back(0);
  }
  stream.push_back(0);
  stream.push_back(1);
  std::vector<uint8_t> out;
  PutHeader(&out, m.width, m.height, 4, 2, static_cast<uint32_t>(stream.size()), static_cast<uint32_t>(table.size()));
  PutTable(&out, table);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// A bottom-up 24-bit DIB from a function of (x, y) giving 0x00RRGGBB.
template <class F>
std::vector<uint8_t> TrueColorDib(int w, int h, F colour) {
  std::vector<uint8_t> out;
  const size_t stride = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
  PutHeader(&out, w, h, 24, 0, static_cast<uint32_t>(stride * static_cast<size_t>(h)), 0);
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      row[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(c);
      row[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(c >> 8);
      row[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(c >> 16);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// ARGB pixels of a map: index 0 is transparent, the others opaque.
inline std::vector<DWORD> Argb(const PixelMap& m, const std::vector<uint32_t>& table) {
  std::vector<DWORD> out;
  for (uint8_t i : m.index) out.push_back(i == 0 || i >= table.size() ? 0u : (0xFF000000u | table[i]));
  return out;
}

}  // namespace zeltres

// Encoders of the text commands: font selection and download, device-font
// characters and strings, downloaded glyph bitmaps, glyph data for the
// device's cache and runs of cached glyphs. Each reserves its exact size
// in the display list, fills it and answers the command, or null.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "render/src/pdl_records.h"

struct OutputChannel;

// The face name measured in 16-bit units u: 2u + 28 bytes (select) or
// 2u + 36 (download), rounded down to a multiple of 4.
uint8_t* PdlSelectFont(OutputChannel* channel, const FontSelectRecord* font);
uint8_t* PdlDownloadFont(OutputChannel* channel, const FontSelectRecord* font);
// The font flags of a record as both font commands carry them.
uint16_t PdlFontFlags(const FontSelectRecord* font);

// One character of a device font, 36 bytes.
uint8_t* PdlGlyph(OutputChannel* channel, const RECTL* bounds, int32_t x, int32_t y, uint16_t code);
// The same with flag 1 and the outline body after it (a word count and
// subpath records), rounded up to a multiple of 4.
uint8_t* PdlGlyphOutline(OutputChannel* channel, const RECTL* bounds, int32_t x, int32_t y, uint16_t code,
                         const void* body, uint32_t bodyLength);
// 36 + 2 x advances + 2 x characters, rounded up: the advances, then the
// characters. Flag 0x80 with one advance per character.
uint8_t* PdlString(OutputChannel* channel, const RECTL* bounds, int32_t x, int32_t y, const uint16_t* characters,
                   const int16_t* advances, uint16_t characterCount, uint16_t advanceCount);

// A downloaded glyph drawn at the pen position.
struct PdlGlyphBitmapRequest {
  int32_t firstKind;  // non-zero: opcode 0x53, else 0x57
  RECTL bounds;
  uint8_t flags;
  uint16_t code;
  int32_t penX;
  int32_t penY;
  int32_t bitmapX;
  int32_t bitmapY;
  uint32_t bitmapWidth;
  uint32_t bitmapHeight;
  const uint8_t* data;  // null when the device already holds the glyph
  uint32_t dataArea;    // bytes reserved for the data
  uint32_t dataLength;  // bytes of data
  uint8_t encoding;     // 0 raw rows, 2 compressed
};
// 64 + data area (rounded up to 4); the data offset is 64, or 0 without
// data. Null when the data is longer than its area.
uint8_t* PdlGlyphBitmap(OutputChannel* channel, const PdlGlyphBitmapRequest& glyph);
// Glyph data for the device's cache, 28 + data area; null without data,
// data area or data length, or with data longer than its area.
uint8_t* PdlFontData(OutputChannel* channel, uint8_t flags, uint16_t code, uint32_t bitmapWidth,
                     uint32_t bitmapHeight, const uint8_t* data, uint32_t dataArea, uint32_t dataLength,
                     uint8_t encoding);

// One glyph of a run: the step from the previous glyph (0, 0 for the
// first) and its code.
struct PdlGlyphRunEntry {
  int16_t dx;
  int16_t dy;
  uint16_t code;
};
// 36 + 6 x count, rounded up to a multiple of 4.
uint8_t* PdlGlyphRun(OutputChannel* channel, const RECTL* bounds, uint8_t flags, int32_t x, int32_t y,
                     const PdlGlyphRunEntry* entries, uint16_t count);

/*
 * Builds the text commands directly in the display list. An encoder checks its input before it
 * reserves, so refused input adds nothing; then the whole command is reserved at once, zeroed and
 * filled at fixed offsets, which leaves padding and unwritten fields at zero. Reserve does this
 * for the glyph, string, bitmap, font data and run commands, with the opcode at byte 0 and a
 * 32-bit size at byte 4. The two font commands share FontCommand instead, whose layout keeps a
 * 16-bit size at byte 14. The answered pointer refers to display list memory, not to a copy.
 */
#include "render/src/pdl_text.h"

#include <cstring>

#include "render/src/output_stream.h"
#include "render/src/pdl_bounds.h"
#include "render/src/pdl_format.h"

namespace {

// The size comes in as 64 bits so that a sum of caller lengths cannot wrap before it is checked:
// 28 + 0xFFFFFFFC is refused here, but would shrink to 24 in 32 bits. A command must have at least
// 8 bytes, because the size field ends at byte 7.
uint8_t* Reserve(OutputChannel* channel, uint64_t size, uint8_t opcode) {
  if (size > UINT32_MAX) return nullptr;
  const auto n = static_cast<uint32_t>(size);
  uint8_t* at = StreamAllocCommand(channel, n);
  if (at == nullptr) return nullptr;
  std::memset(at, 0, n);
  at[0] = opcode;
  PdlPut32(at + 4, n);
  return at;
}

// 16-bit units of the face name before the first unit that is 0.
uint32_t FaceNameUnits(const FontSelectRecord* font) {
  constexpr uint32_t kUnits = sizeof font->faceName / 2;
  // A name that fills the array has no closing zero, so the bound is tested before the bytes are
  // read. "Arial" counts as 3 units: Ar, ia, and l with its zero byte.
  uint32_t units = 0;
  while (units < kUnits && (font->faceName[2 * units] != 0 || font->faceName[2 * units + 1] != 0)) ++units;
  return units;
}

// Both layouts agree from byte 4 to byte 23 and differ in the places of character set and pitch
// and in the start of the name. For "Arial" a select command computes 2 x 3 + 28 = 34, rounded
// down to 32; the name units fill bytes 24 to 29 and two zero bytes remain.
uint8_t* FontCommand(OutputChannel* channel, const FontSelectRecord* font, bool download) {
  if (font == nullptr) return nullptr;
  const uint32_t units = FaceNameUnits(font);
  const uint32_t header = download ? kPdlDownloadFontHeaderSize : kPdlSelectFontHeaderSize;
  const uint32_t nameAt = download ? kPdlDownloadFontNameOffset : kPdlSelectFontNameOffset;
  // Rounded down: at least one zero byte always follows the name.
  const uint32_t size = (2 * units + header) & ~3u;
  // Reserve does not fit here: it would put the size at bytes 4 to 7, where this layout has flags
  // and weight.
  uint8_t* at = StreamAllocCommand(channel, size);
  if (at == nullptr) return nullptr;
  std::memset(at, 0, size);
  if (download) {
    at[0] = PDL_DOWNLOAD_FONT;
    at[1] = font->charSet;
    at[2] = font->pitchAndFamily;
  } else {
    at[0] = PDL_SELECT_FONT;
    at[2] = font->charSet;
    at[3] = font->pitchAndFamily;
  }
  PdlPut16(at + 4, PdlFontFlags(font));
  PdlPut16(at + 6, static_cast<uint16_t>(font->weight));
  PdlPut16(at + 8, static_cast<uint16_t>(font->escapement));
  PdlPut16(at + 10, static_cast<uint16_t>(font->firstSize));
  PdlPut16(at + 12, static_cast<uint16_t>(font->secondSize));
  PdlPut16(at + 14, size);
  PdlPut16(at + 20, font->firstExtra);
  PdlPut16(at + 22, font->secondExtra);
  std::memcpy(at + nameAt, font->faceName, 2 * size_t{units});
  return at;
}

}  // namespace

// Bit 0x0010 has two sources, font kind 3 and glyph-index text. Bit 0x2000 is set for any kind
// other than 2, including kinds the switch does not know. Kind 1 with simulated italic gives
// 0x2000 + 0x0004 + 0x0001 = 0x2005. The record must not be null.
uint16_t PdlFontFlags(const FontSelectRecord* font) {
  uint16_t flags = 0;
  if (font->italicSimulation != 0) flags |= 0x0001;
  if (font->boldSimulation != 0) flags |= 0x0002;
  if (font->secondBoldMark != 0) flags |= 0x0020;
  switch (font->fontKind) {
    case 1:
      flags |= 0x0004;
      break;
    case 2:
      flags |= 0x0008;
      break;
    case 3:
      flags |= 0x0010;
      break;
    case 4:
      flags |= 0x0200;
      break;
    default:
      break;
  }
  if (font->textKind == kTextGlyphIndex) flags |= 0x0010;
  if (font->vertical != 0) flags |= 0x0080;
  if (font->extraMark == 1) flags |= 0x0040;
  if (font->fontKind != 2) flags |= 0x2000;
  return flags;
}

uint8_t* PdlSelectFont(OutputChannel* channel, const FontSelectRecord* font) {
  return FontCommand(channel, font, false);
}

uint8_t* PdlDownloadFont(OutputChannel* channel, const FontSelectRecord* font) {
  return FontCommand(channel, font, true);
}

uint8_t* PdlGlyph(OutputChannel* channel, const RECTL* bounds, int32_t x, int32_t y, uint16_t code) {
  return PdlGlyphOutline(channel, bounds, x, y, code, nullptr, 0);
}

uint8_t* PdlGlyphOutline(OutputChannel* channel, const RECTL* bounds, int32_t x, int32_t y, uint16_t code,
                         const void* body, uint32_t bodyLength) {
  if (bounds == nullptr || (bodyLength != 0 && body == nullptr)) return nullptr;
  uint8_t* at = Reserve(channel, PdlRoundUp4(uint64_t{kPdlGlyphSize} + bodyLength), PDL_GLYPH);
  if (at == nullptr) return nullptr;
  // The flag follows the pointer, not the length; PdlGlyph passes null and so keeps it 0.
  if (body != nullptr) at[2] = 1;
  PdlPutRect(at + 8, *bounds);
  PdlPut32(at + 24, static_cast<uint32_t>(x));
  PdlPut32(at + 28, static_cast<uint32_t>(y));
  PdlPut16(at + 32, code);
  if (bodyLength != 0) std::memcpy(at + kPdlGlyphSize, body, bodyLength);
  return at;
}

uint8_t* PdlString(OutputChannel* channel, const RECTL* bounds, int32_t x, int32_t y, const uint16_t* characters,
                   const int16_t* advances, uint16_t characterCount, uint16_t advanceCount) {
  if (bounds == nullptr || (characterCount != 0 && characters == nullptr) ||
      (advanceCount != 0 && advances == nullptr))
    return nullptr;
  const uint64_t body = 2 * uint64_t{advanceCount} + 2 * uint64_t{characterCount};
  uint8_t* at = Reserve(channel, PdlRoundUp4(kPdlStringHeaderSize + body), PDL_STRING);
  if (at == nullptr) return nullptr;
  // The flag needs equal, non-zero counts: three characters with one advance leave it 0.
  if (advanceCount != 0 && advanceCount == characterCount) at[2] = 0x80;
  PdlPutRect(at + 8, *bounds);
  PdlPut32(at + 24, static_cast<uint32_t>(x));
  PdlPut32(at + 28, static_cast<uint32_t>(y));
  PdlPut16(at + 32, characterCount);
  uint8_t* next = at + kPdlStringHeaderSize;
  // Both loops move the same pointer, so the characters begin right where the advances end and the
  // loops cannot be swapped.
  for (uint16_t i = 0; i < advanceCount; ++i, next += 2) PdlPut16(next, static_cast<uint16_t>(advances[i]));
  for (uint16_t i = 0; i < characterCount; ++i, next += 2) PdlPut16(next, characters[i]);
  return at;
}

uint8_t* PdlGlyphBitmap(OutputChannel* channel, const PdlGlyphBitmapRequest& glyph) {
  const uint64_t area = PdlRoundUp4(glyph.dataArea);
  // Compared with the rounded area, so an area of 5 admits up to 8 bytes. Without data nothing is
  // copied and the length is not checked.
  if (glyph.data != nullptr && glyph.dataLength > area) return nullptr;
  uint8_t* at = Reserve(channel, kPdlGlyphBitmapHeaderSize + area,
                        glyph.firstKind != 0 ? PDL_GLYPH_BITMAP : PDL_GLYPH_BITMAP2);
  if (at == nullptr) return nullptr;
  at[2] = glyph.flags;
  PdlPutRect(at + 8, glyph.bounds);
  PdlPut32(at + 24, static_cast<uint32_t>(glyph.penX));
  PdlPut32(at + 28, static_cast<uint32_t>(glyph.penY));
  // The offset counts from the start of the command; 0 tells that no data follows, even though the
  // length below is still written.
  PdlPut32(at + 32, glyph.data != nullptr ? kPdlGlyphBitmapHeaderSize : 0);
  PdlPut32(at + 36, static_cast<uint32_t>(glyph.bitmapX));
  PdlPut32(at + 40, static_cast<uint32_t>(glyph.bitmapY));
  PdlPut32(at + 44, glyph.bitmapWidth);
  PdlPut32(at + 48, glyph.bitmapHeight);
  PdlPut32(at + 52, glyph.dataLength);
  PdlPut16(at + 60, glyph.code);
  at[62] = glyph.encoding;
  if (glyph.data != nullptr) std::memcpy(at + kPdlGlyphBitmapHeaderSize, glyph.data, glyph.dataLength);
  return at;
}

uint8_t* PdlFontData(OutputChannel* channel, uint8_t flags, uint16_t code, uint32_t bitmapWidth,
                     uint32_t bitmapHeight, const uint8_t* data, uint32_t dataArea, uint32_t dataLength,
                     uint8_t encoding) {
  if (data == nullptr || dataArea == 0 || dataLength == 0) return nullptr;
  const uint64_t area = PdlRoundUp4(dataArea);
  // Keeps the copy at the end inside the reserved block.
  if (dataLength > area) return nullptr;
  uint8_t* at = Reserve(channel, kPdlFontDataHeaderSize + area, PDL_FONT_DATA);
  if (at == nullptr) return nullptr;
  at[2] = flags;
  PdlPut32(at + 8, dataLength);
  PdlPut32(at + 12, bitmapWidth);
  PdlPut32(at + 16, bitmapHeight);
  PdlPut16(at + 24, code);
  at[26] = encoding;
  std::memcpy(at + kPdlFontDataHeaderSize, data, dataLength);
  return at;
}

uint8_t* PdlGlyphRun(OutputChannel* channel, const RECTL* bounds, uint8_t flags, int32_t x, int32_t y,
                     const PdlGlyphRunEntry* entries, uint16_t count) {
  if (bounds == nullptr || (count != 0 && entries == nullptr)) return nullptr;
  uint8_t* at = Reserve(channel, PdlRoundUp4(kPdlGlyphRunHeaderSize + uint64_t{kPdlGlyphRunEntrySize} * count),
                        PDL_GLYPH_RUN);
  if (at == nullptr) return nullptr;
  at[2] = flags;
  PdlPutRect(at + 8, *bounds);
  PdlPut32(at + 24, static_cast<uint32_t>(x));
  PdlPut32(at + 28, static_cast<uint32_t>(y));
  PdlPut16(at + 32, count);
  uint8_t* entry = at + kPdlGlyphRunHeaderSize;
  // Entries are written field by field in 6-byte steps, independent of how the compiler lays out
  // the structure. Three entries give 36 + 18 = 54 bytes, rounded up to 56.
  for (uint16_t i = 0; i < count; ++i, entry += kPdlGlyphRunEntrySize) {
    PdlPut16(entry, static_cast<uint16_t>(entries[i].dx));
    PdlPut16(entry + 2, static_cast<uint16_t>(entries[i].dy));
    PdlPut16(entry + 4, entries[i].code);
  }
  return at;
}

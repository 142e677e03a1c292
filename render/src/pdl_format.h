// The Zelt display-list format: opcodes, the common command header, the
// fixed sizes and field offsets every encoder and the job decoder share,
// and little-endian field access. Every command starts on a 4-byte
// boundary, its size is a multiple of 4 and unnamed bytes are 0.
#pragma once

#include <cstdint>

// Opcodes (byte 0 of every command).
constexpr uint8_t PDL_RECT = 0x10;
constexpr uint8_t PDL_PATH_BEZIER = 0x11;
constexpr uint8_t PDL_PATH_LINES = 0x12;
constexpr uint8_t PDL_SPANS = 0x13;
constexpr uint8_t PDL_IMAGE = 0x20;
constexpr uint8_t PDL_PEN = 0x30;
constexpr uint8_t PDL_ROP = 0x31;
constexpr uint8_t PDL_MIX = 0x32;
constexpr uint8_t PDL_LINE_STYLE = 0x33;
constexpr uint8_t PDL_LINE_PHASE = 0x34;
constexpr uint8_t PDL_LINE_CAP = 0x35;
constexpr uint8_t PDL_LINE_JOIN = 0x36;
constexpr uint8_t PDL_CLIP_OFF = 0x37;
constexpr uint8_t PDL_BRUSH = 0x40;
constexpr uint8_t PDL_SELECT_FONT = 0x50;
constexpr uint8_t PDL_GLYPH = 0x51;
constexpr uint8_t PDL_STRING = 0x52;
constexpr uint8_t PDL_GLYPH_BITMAP = 0x53;  // first kind
constexpr uint8_t PDL_FONT_DATA = 0x54;
constexpr uint8_t PDL_GLYPH_RUN = 0x55;
constexpr uint8_t PDL_DOWNLOAD_FONT = 0x56;
constexpr uint8_t PDL_GLYPH_BITMAP2 = 0x57;  // second kind
constexpr uint8_t PDL_BEGIN_PAGE = 0x60;
constexpr uint8_t PDL_END_PAGE = 0x61;

// Bytes 0 to 3 of every command.
struct PdlCommandHeader {
  uint8_t opcode;
  uint8_t value;  // command-specific: value, size or flags
  uint8_t flags;  // flags or operation
  uint8_t extra;  // command-specific, else 0
};
static_assert(sizeof(PdlCommandHeader) == 4);

// Fixed command sizes.
constexpr uint32_t kPdlStateSize = 4;      // ROP, mix, phase, cap, clip off, end page
constexpr uint32_t kPdlStateLongSize = 8;  // line style, line join
constexpr uint32_t kPdlBeginPageSize = 16;
constexpr uint32_t kPdlRectClipSize = 24;  // operations 5 and 6
constexpr uint32_t kPdlRectFillSize = 40;  // the rectangle twice
constexpr uint32_t kPdlBrushHeaderSize = 8;
constexpr uint32_t kPdlImageHeaderSize = 56;
constexpr uint32_t kPdlSpansHeaderSize = 24;
constexpr uint32_t kPdlPathHeaderSize = 28;
constexpr uint32_t kPdlGlyphSize = 36;
constexpr uint32_t kPdlStringHeaderSize = 36;
constexpr uint32_t kPdlGlyphBitmapHeaderSize = 64;
constexpr uint32_t kPdlFontDataHeaderSize = 28;
constexpr uint32_t kPdlGlyphRunHeaderSize = 36;
constexpr uint32_t kPdlGlyphRunEntrySize = 6;
constexpr uint32_t kPdlSelectFontHeaderSize = 28;    // size = 2 x name units + this, rounded down
constexpr uint32_t kPdlDownloadFontHeaderSize = 36;  // the same with 8 more zero bytes
constexpr uint32_t kPdlSelectFontNameOffset = 24;
constexpr uint32_t kPdlDownloadFontNameOffset = 32;

// Operations of PDL_RECT and the path commands (low three bits of byte 2).
constexpr uint8_t kPdlOpStroke = 0;
constexpr uint8_t kPdlOpFillAlternate = 1;
constexpr uint8_t kPdlOpFillWinding = 2;
constexpr uint8_t kPdlOpFillAlternateStroke = 3;
constexpr uint8_t kPdlOpFillWindingStroke = 4;
constexpr uint8_t kPdlOpClip = 5;
constexpr uint8_t kPdlOpReserved = 6;  // 24-byte form, never written
// Path commands add these to byte 2.
constexpr uint8_t kPdlPathClosed = 0x08;
constexpr uint8_t kPdlPathSeveral = 0x10;

// Path point data: subpath records of a segment count and a start point,
// then segments of a kind word and one (line) or three (Bezier) points,
// all 28.4 fixed point.
constexpr uint32_t kPdlSegmentLine = 0;
constexpr uint32_t kPdlSegmentBezier = 1;
constexpr uint32_t kPdlSubpathHeaderSize = 12;
constexpr uint32_t kPdlLineSegmentSize = 12;
constexpr uint32_t kPdlBezierSegmentSize = 28;
// The word count of a path command's point data. It is part of the wire
// format (with one more word for several subpaths), never a size.
constexpr uint32_t PdlPathWordCount(uint32_t lines, uint32_t beziers, uint32_t subpaths) {
  return 3 * lines + 7 * beziers + 3 * subpaths + (subpaths > 1 ? 1 : 0);
}

// PDL_SPANS part flags (byte 2).
constexpr uint8_t kPdlSpansFirst = 0x02;
constexpr uint8_t kPdlSpansMiddle = 0x04;
constexpr uint8_t kPdlSpansOnly = 0x0A;
constexpr uint8_t kPdlSpansLast = 0x0C;
constexpr uint8_t kPdlSpansWide = 0x10;  // 32-bit coordinates
constexpr uint32_t kPdlSpansPerCommand = 2000;

// PDL_PEN flags (byte 2).
constexpr uint8_t kPdlPenBase = 0x01;
constexpr uint8_t kPdlPenBackground = 0x08;
constexpr uint8_t kPdlPenStroke = 0x10;
constexpr uint8_t kPdlPenText = 0x40;
constexpr uint8_t kPdlPenHostIcm = 0x80;

// PDL_BRUSH flags (byte 1).
constexpr uint8_t kPdlBrush24Bit = 0x01;
constexpr uint8_t kPdlBrushHostIcm = 0x40;
constexpr uint8_t kPdlBrushPattern = 0x80;

// PDL_IMAGE format byte (byte 2) and byte 3.
constexpr uint8_t kPdlImageDepth1 = 0;
constexpr uint8_t kPdlImageDepth4 = 1;
constexpr uint8_t kPdlImageDepth8 = 2;
constexpr uint8_t kPdlImageDepth24 = 4;
constexpr uint8_t kPdlImageGrey = 0x10;
constexpr uint8_t kPdlImageNoPalette = 0x20;
constexpr uint8_t kPdlImageWholeSource = 0x80;
constexpr uint8_t kPdlImageBanding = 0x04;  // byte 3

// PDL_GLYPH_BITMAP flags (byte 2).
constexpr uint8_t kPdlGlyphCached = 0x40;

// Little-endian fields at byte offsets.
inline void PdlPut16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
inline void PdlPut32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}
inline uint16_t PdlGet16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t PdlGet32(const uint8_t* at) {
  return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
}
inline int32_t PdlGetS32(const uint8_t* at) { return static_cast<int32_t>(PdlGet32(at)); }
inline int16_t PdlGetS16(const uint8_t* at) { return static_cast<int16_t>(PdlGet16(at)); }

constexpr uint64_t PdlRoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

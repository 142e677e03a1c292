/*
 * Encodes the drawing state and page commands: page begin and end, raster operation, line
 * attributes, pen and brush. The encoders get their space through Reserve, which clears it and
 * writes the opcode, and then fill in only the fields they use. Commands with a single value share
 * OneByte, while pens and brushes vary in size and compute it first. Null means that the input was
 * refused or no space was obtained.
 */
#include "render/src/pdl_state.h"

#include <cstring>

#include "render/src/output_stream.h"
#include "render/src/pdl_format.h"

namespace {

// A reserved command of n bytes, zero-filled, with its opcode.
uint8_t* Reserve(OutputChannel* channel, uint32_t n, uint8_t opcode) {
  uint8_t* at = StreamAllocCommand(channel, n);
  if (at == nullptr) return nullptr;
  // The encoders skip the bytes they have no value for and rely on this clearing to send them as
  // zero.
  std::memset(at, 0, n);
  at[0] = opcode;
  return at;
}

uint8_t* OneByte(OutputChannel* channel, uint8_t opcode, uint8_t value) {
  uint8_t* at = Reserve(channel, kPdlStateSize, opcode);
  if (at != nullptr) at[1] = value;
  return at;
}

void PutColor(uint8_t* at, uint32_t color) {
  // Low byte first, so a red-low colour goes out as red, green, blue; the top byte is dropped.
  at[0] = static_cast<uint8_t>(color);
  at[1] = static_cast<uint8_t>(color >> 8);
  at[2] = static_cast<uint8_t>(color >> 16);
}

}  // namespace

uint8_t* PdlBeginPage(OutputChannel* channel, uint32_t width, uint32_t height, uint16_t xResolution,
                      uint16_t yResolution) {
  uint8_t* at = Reserve(channel, kPdlBeginPageSize, PDL_BEGIN_PAGE);
  if (at == nullptr) return nullptr;
  PdlPut32(at + 4, width);
  PdlPut32(at + 8, height);
  PdlPut16(at + 12, xResolution);
  PdlPut16(at + 14, yResolution);
  return at;
}

uint8_t* PdlEndPage(OutputChannel* channel) { return Reserve(channel, kPdlStateSize, PDL_END_PAGE); }

uint8_t* PdlRop(OutputChannel* channel, uint32_t rop3) {
  // Only the low byte counts, so 0xF0F0 becomes 0xF0. Pattern copy (0xF0) is then sent as source
  // copy (0xCC); other codes pass unchanged.
  uint8_t code = static_cast<uint8_t>(rop3);
  if (code == 0xF0) code = 0xCC;
  return OneByte(channel, PDL_ROP, code);
}

uint8_t* PdlMix(OutputChannel* channel, uint32_t backgroundMode) {
  return OneByte(channel, PDL_MIX, static_cast<uint8_t>(backgroundMode));
}

uint8_t* PdlLineStyle(OutputChannel* channel, int16_t width, uint32_t dashPattern, uint8_t styleScale) {
  uint8_t* at = Reserve(channel, kPdlStateLongSize, PDL_LINE_STYLE);
  if (at == nullptr) return nullptr;
  at[1] = styleScale;
  PdlPut16(at + 2, static_cast<uint16_t>(width));
  PdlPut32(at + 4, dashPattern);
  return at;
}

uint8_t* PdlLinePhase(OutputChannel* channel, uint8_t phase) { return OneByte(channel, PDL_LINE_PHASE, phase); }

uint8_t* PdlLineCap(OutputChannel* channel, uint8_t cap) { return OneByte(channel, PDL_LINE_CAP, cap); }

uint8_t* PdlLineJoin(OutputChannel* channel, uint8_t join, int32_t miterLimit) {
  uint8_t* at = Reserve(channel, kPdlStateLongSize, PDL_LINE_JOIN);
  if (at == nullptr) return nullptr;
  at[1] = join;
  // The limit is passed on already multiplied by 256, so a limit of 10 arrives here as 2560.
  PdlPut32(at + 4, static_cast<uint32_t>(miterLimit));
  return at;
}

uint8_t* PdlClipOff(OutputChannel* channel) { return Reserve(channel, kPdlStateSize, PDL_CLIP_OFF); }

uint8_t* PdlPen(OutputChannel* channel, const PenRecord* pen) {
  if (pen == nullptr) return nullptr;
  const bool background = pen->backgroundMode == kBackgroundOpaque;
  const bool stroke = pen->strokeColorFlag != 0;
  const uint32_t colors = 1u + (background ? 1u : 0u) + (stroke ? 1u : 0u);
  // Four header bytes plus 3 a colour, rounded up to a multiple of 4: one colour takes 8 bytes,
  // two take 12, three take 16. The size therefore always fits the single byte at offset 1.
  const uint32_t size = (3 * colors + 7) & ~3u;
  uint8_t* at = Reserve(channel, size, PDL_PEN);
  if (at == nullptr) return nullptr;
  at[1] = static_cast<uint8_t>(size);
  uint8_t flags = kPdlPenBase;
  if (background) flags |= kPdlPenBackground;
  if (stroke) flags |= kPdlPenStroke;
  if (pen->operation == kPenText) flags |= kPdlPenText;
  if (pen->hostIcm != 0) flags |= kPdlPenHostIcm;
  at[2] = flags;
  uint8_t* color = at + 4;
  PutColor(color, pen->foregroundColor);
  color += 3;
  if (background) {
    PutColor(color, pen->backgroundColor);
    color += 3;
  }
  // The colours are packed without gaps, so the stroke colour is at offset 10 after a background
  // colour and at offset 7 without one. The flags are what tells the two layouts apart.
  if (stroke) PutColor(color, pen->strokeColor);
  return at;
}

// Gives the number of pattern bytes that follow the record, 0 for a solid brush and -1 for one
// that cannot be encoded. The depth decides the formula: a 16-pixel cell takes 32 bytes at 1 bit
// and 768 at 24 bits.
int32_t PdlBrushPatternLength(const DeviceBrush* brush) {
  if (brush == nullptr) return -1;
  if (brush->kind == kBrushSolid) return 0;
  if (brush->kind != kBrushMonoPattern && brush->kind != kBrushColorPattern) return -1;
  const uint32_t cell = brush->cellSize;
  uint32_t length;
  if (brush->bitsPerPixel == 1) {
    length = cell * cell / 8;
  } else if (brush->bitsPerPixel == 24) {
    length = cell * cell * 3;
  } else {
    return -1;
  }
  // The length field has 16 bits; a longer pattern cannot be described.
  if (length > 0xFFFF) return -1;
  return static_cast<int32_t>(length);
}

uint8_t* PdlBrush(OutputChannel* channel, const DeviceBrush* brush) {
  const int32_t length = PdlBrushPatternLength(brush);
  // Zero must pass here: a solid brush is a valid command made of the header alone.
  if (length < 0) return nullptr;
  const uint32_t size = static_cast<uint32_t>(length) + kPdlBrushHeaderSize;
  uint8_t* at = Reserve(channel, size, PDL_BRUSH);
  if (at == nullptr) return nullptr;
  uint8_t flags = 0;
  if (brush->kind != kBrushSolid) {
    flags |= kPdlBrushPattern;
    // The flag follows the depth, as the pattern length does, and not the brush kind.
    if (brush->bitsPerPixel == 24) flags |= kPdlBrush24Bit;
  }
  if (brush->hostIcm != 0) flags |= kPdlBrushHostIcm;
  at[1] = flags;
  const uint16_t cell = brush->cellSize;
  // A cell size other than these three is sent as 0, though its pattern bytes are still copied.
  at[2] = (cell == 16 || cell == 32 || cell == 64) ? static_cast<uint8_t>(cell) : 0;
  at[3] = 1;
  PdlPut16(at + 4, static_cast<uint32_t>(length));
  if (length > 0) std::memcpy(at + 6, DeviceBrushPattern(brush), static_cast<size_t>(length));
  return at;
}

const DeviceBrush* PdlBrushOrigin(OutputChannel* channel, const DeviceBrush* brush) { return brush; }

// The in-memory records the drawing code hands to the display-list
// encoders: a realized brush, a pen, a line state and a font selection.
// No byte layout is fixed for them; the encoders write the wire format.
#pragma once

#include <cstdint>

// A brush as the display list carries it. A pattern brush is followed in
// memory by its pattern bytes (DeviceBrushPattern): rows of the cell, top
// row first, cell / 8 bytes a row at 1 bit, cell x 3 bytes at 24 bits. The
// solid-colour record of a device state has none.
struct DeviceBrush {
  uint16_t kind;  // kBrushSolid, kBrushMonoPattern, kBrushColorPattern
  int16_t originX;  // low 8 bits of the brush origin of the last use
  int16_t originY;
  uint32_t foreground;
  uint32_t background;
  int16_t bitsPerPixel;  // of the pattern: 1 or 24
  uint16_t cellSize;     // 16, 32 or 64
  uint32_t hostIcm;
};

constexpr uint16_t kBrushSolid = 0;
constexpr uint16_t kBrushMonoPattern = 2;
constexpr uint16_t kBrushColorPattern = 3;

inline uint8_t* DeviceBrushPattern(DeviceBrush* brush) { return reinterpret_cast<uint8_t*>(brush + 1); }
inline const uint8_t* DeviceBrushPattern(const DeviceBrush* brush) {
  return reinterpret_cast<const uint8_t*>(brush + 1);
}

// Colours are in red-low order when a pen reaches PdevSetPen: the callers
// swap the low and high bytes of the device palette's 0x00RRGGBB values.
struct PenRecord {
  uint8_t foregroundMix;   // 1 to 16
  int16_t backgroundMode;  // kBackgroundTransparent or kBackgroundOpaque
  uint32_t backgroundColor;
  uint32_t foregroundColor;
  uint32_t strokeColor;
  int16_t strokeColorFlag;  // non-zero: the stroke colour is sent
  int16_t operation;        // kPenFill ... kPenBitBlt
  uint32_t hostIcm;
};

constexpr int16_t kBackgroundTransparent = 1;
constexpr int16_t kBackgroundOpaque = 2;

constexpr int16_t kPenFill = 0;
constexpr int16_t kPenStroke = 1;
constexpr int16_t kPenText = 2;
constexpr int16_t kPenFillStroke = 3;
constexpr int16_t kPenBitBlt = 4;

struct LineState {
  int16_t styleScale;  // pixels per dash-pattern bit
  int16_t join;        // 0 round, 1 bevel, 2 miter
  int16_t cap;         // 0 round, 1 butt, 2 square
  uint16_t width;
  uint16_t phase;      // start of the pattern in 1/32 of it
  int32_t miterLimit;  // times 256
  uint32_t dashPattern;  // bit 31 first, 1 dash; kDashSolid for a solid line
  uint32_t penColor;
};

constexpr uint32_t kDashSolid = 0xFFFFFFFF;
// The style scale a solid line is sent with; it takes part in the
// comparison of line states, so every solid line must use this one.
constexpr int16_t kSolidLineStyleScale = 1;

// Filled by text output. The names are in the device's byte code,
// zero-filled; the face name holds at most 256 bytes.
struct FontSelectRecord {
  uint8_t italicSimulation;
  uint8_t boldSimulation;
  uint8_t fontKind;
  uint8_t vertical;
  uint8_t extraMark;
  uint8_t charSet;
  uint8_t pitchAndFamily;
  uint8_t secondBoldMark;
  int16_t weight;
  int16_t escapement;
  int16_t secondSize;
  int16_t firstSize;
  char familyName[260];
  char faceName[260];
  uint16_t firstExtra;
  uint16_t secondExtra;
  uint8_t textKind;  // kTextGlyphIndex for glyph-index text
};

constexpr uint8_t kTextGlyphIndex = 3;

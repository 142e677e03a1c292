// The drawing state a device state remembers between display-list
// commands (the last line state, raster operation, background mode, brush,
// pen and font sent on the page), and the realized-brush record. Every slot
// has a valid flag; page control clears them all at each page start.
#pragma once

#include <cstdint>

// A brush as the display list carries it. Pattern brushes are followed by
// their pattern bytes; the solid-colour record of a device state has none.
struct DeviceBrush {
  uint16_t kind;  // 0 solid, 2 monochrome pattern, 3 colour pattern
  int16_t originX;
  int16_t originY;
  uint32_t foreground;
  uint32_t background;
  int16_t bitsPerPixel;  // of the pattern: 1 or 24
  uint16_t cellSize;     // 16, 32 or 64
  uint32_t hostIcm;
};

struct StateCache {
  struct {
    uint16_t valid;
    uint16_t width;
    uint32_t dashPattern;
    uint8_t cap;
    uint8_t join;
    uint8_t phase;
    int32_t miterLimit;
    uint32_t styleScale;
  } line;
  struct {
    uint16_t valid;
    uint8_t rop3;  // as passed, before any rewrite
  } rop;
  struct {
    uint16_t valid;
    uint8_t mode;
  } backgroundMode;
  struct {
    uint16_t valid;
    uint16_t kind;
    int16_t originX;
    int16_t originY;
  } brush;
  struct {
    uint16_t valid;
    int16_t backgroundMode;
    int16_t strokeColorFlag;
    uint32_t backgroundColor;
    uint32_t foregroundColor;
    uint32_t strokeColor;
    int16_t operation;
    uint32_t hostIcm;
  } pen;
  struct {
    uint16_t valid;
    int32_t identity;
    int16_t textKind;
  } font;
};

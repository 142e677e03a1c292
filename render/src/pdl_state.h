// Encoders of the page and state commands: begin and end of page, raster
// operation, background mode, the line-state commands, clip off, pen and
// brush. Each reserves its exact size in the display list, fills it and
// answers the command, or null when the bytes cannot be had or the input
// cannot be encoded.
#pragma once

#include <cstdint>

#include "render/src/pdl_records.h"

struct OutputChannel;

uint8_t* PdlBeginPage(OutputChannel* channel, uint32_t width, uint32_t height, uint16_t xResolution,
                      uint16_t yResolution);
uint8_t* PdlEndPage(OutputChannel* channel);
// The code 0xF0 is written as 0xCC.
uint8_t* PdlRop(OutputChannel* channel, uint32_t rop3);
uint8_t* PdlMix(OutputChannel* channel, uint32_t backgroundMode);
uint8_t* PdlLineStyle(OutputChannel* channel, int16_t width, uint32_t dashPattern, uint8_t styleScale);
uint8_t* PdlLinePhase(OutputChannel* channel, uint8_t phase);
uint8_t* PdlLineCap(OutputChannel* channel, uint8_t cap);
uint8_t* PdlLineJoin(OutputChannel* channel, uint8_t join, int32_t miterLimit);
uint8_t* PdlClipOff(OutputChannel* channel);
// 8, 12 or 16 bytes: the foreground colour, the background colour with an
// opaque background, the stroke colour with the stroke flag; each as the
// three low bytes of the value, low byte first.
uint8_t* PdlPen(OutputChannel* channel, const PenRecord* pen);
// Pattern length + 8 bytes. Null for a kind other than solid, monochrome
// or colour pattern, a pattern depth other than 1 or 24 bits, or a pattern
// too long for its 16-bit length.
uint8_t* PdlBrush(OutputChannel* channel, const DeviceBrush* brush);
// The brush origin travels in no command: writes nothing and answers the
// brush.
const DeviceBrush* PdlBrushOrigin(OutputChannel* channel, const DeviceBrush* brush);

// The pattern bytes of a brush as PDL_BRUSH carries them (0 for a solid
// brush), or -1 when the brush cannot be encoded.
int32_t PdlBrushPatternLength(const DeviceBrush* brush);

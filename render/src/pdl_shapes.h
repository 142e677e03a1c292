// Encoders of the shape commands: rectangles (fill or clip) and span
// lists. Each reserves its exact size in the display list, fills it and
// answers the command, or null.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct OutputChannel;

// 24 bytes for the operations set as clip (5) and reserved (6), else 40
// with the second rectangle after the first.
uint8_t* PdlRect(OutputChannel* channel, const RECTL* rect, const RECTL* second, uint8_t operation);
// The rectangle as the clip: PDL_RECT with operation 5.
uint8_t* PdlClipRect(OutputChannel* channel, const RECTL* rect);
// Span bytes (6 a span, 12 with 32-bit coordinates) + 24, rounded up to a
// multiple of 4; null for no span bytes. The bounds are the target
// rectangle of the operation.
uint8_t* PdlSpans(OutputChannel* channel, uint32_t spanBytes, uint8_t partFlags, const RECTL* bounds,
                  const void* spans);

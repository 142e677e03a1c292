/*
 * Encodes rectangle and span-list commands directly into the channel's display list. Arguments are
 * checked and the full size is worked out before StreamAllocCommand is called, so a call refused
 * for its arguments reserves nothing. The command is then filled in place and its first byte
 * returned.
 */
#include "render/src/pdl_shapes.h"

#include <cstring>

#include "render/src/output_stream.h"
#include "render/src/pdl_bounds.h"
#include "render/src/pdl_format.h"

uint8_t* PdlRect(OutputChannel* channel, const RECTL* rect, const RECTL* second, uint8_t operation) {
  if (rect == nullptr) return nullptr;
  const bool clipForm = operation == kPdlOpClip || operation == kPdlOpReserved;
  // The clip form never reads the second rectangle, so null is accepted for it there.
  if (!clipForm && second == nullptr) return nullptr;
  const uint32_t size = clipForm ? kPdlRectClipSize : kPdlRectFillSize;
  uint8_t* at = StreamAllocCommand(channel, size);
  if (at == nullptr) return nullptr;
  std::memset(at, 0, size);
  at[0] = PDL_RECT;
  at[2] = operation;
  PdlPut32(at + 4, size);
  PdlPutRect(at + 8, *rect);
  if (!clipForm) PdlPutRect(at + 24, *second);
  return at;
}

uint8_t* PdlClipRect(OutputChannel* channel, const RECTL* rect) { return PdlRect(channel, rect, nullptr, kPdlOpClip); }

uint8_t* PdlSpans(OutputChannel* channel, uint32_t spanBytes, uint8_t partFlags, const RECTL* bounds,
                  const void* spans) {
  if (spanBytes == 0 || spans == nullptr || bounds == nullptr) return nullptr;
  // Added in 64 bits so that a huge spanBytes cannot wrap to a small size.
  const uint64_t size = PdlRoundUp4(uint64_t{spanBytes} + kPdlSpansHeaderSize);
  if (size > UINT32_MAX) return nullptr;
  uint8_t* at = StreamAllocCommand(channel, static_cast<uint32_t>(size));
  if (at == nullptr) return nullptr;
  std::memset(at, 0, kPdlSpansHeaderSize);
  at[0] = PDL_SPANS;
  at[2] = partFlags;
  PdlPut32(at + 4, static_cast<uint32_t>(size));
  PdlPutRect(at + 8, *bounds);
  std::memcpy(at + kPdlSpansHeaderSize, spans, spanBytes);
  // Only the header was cleared above; this zeroes the 0 to 3 padding bytes.
  std::memset(at + kPdlSpansHeaderSize + spanBytes, 0, size - kPdlSpansHeaderSize - spanBytes);
  return at;
}

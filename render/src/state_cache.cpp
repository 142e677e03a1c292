/*
 * Keeps repeated drawing state out of the display list. The setters compare their argument with a
 * slot of the cache in the Pdev, write through a Pdl function when the two differ, and mark or
 * update the slot once the command is out. After StateCacheInvalidate the comparisons are passed
 * over, so the next call for a slot writes its command whatever was stored.
 */
#include "render/src/state_cache.h"

#include "render/src/pdev.h"
#include "render/src/pdl_state.h"

namespace {

// Caps and joins the device knows by number; any other value is sent as 0.
uint8_t CapOrJoinToSend(uint8_t value) { return (value == 1 || value == 2) ? value : 0; }

}  // namespace

// The stored values stay behind and mean nothing until valid is set again, so a reader of a slot
// has to test valid first.
void StateCacheInvalidate(StateCache* cache) {
  cache->line.valid = 0;
  cache->rop.valid = 0;
  cache->backgroundMode.valid = 0;
  cache->brush.valid = 0;
  cache->pen.valid = 0;
  cache->font.valid = 0;
}

int PdevSetRop(Pdev* pdev, uint32_t rop3) {
  auto& slot = pdev->stateCache.rop;
  const uint8_t code = static_cast<uint8_t>(rop3);
  if (slot.valid != 0 && slot.rop3 == code) return 1;
  if (PdlRop(&pdev->channel, code) == nullptr) return 0;
  slot.rop3 = code;
  slot.valid = 1;
  return 1;
}

int PdevSetMix(Pdev* pdev, uint32_t backgroundMode) {
  auto& slot = pdev->stateCache.backgroundMode;
  const uint8_t mode = static_cast<uint8_t>(backgroundMode);
  if (slot.valid != 0 && slot.mode == mode) return 1;
  if (PdlMix(&pdev->channel, mode) == nullptr) return 0;
  slot.mode = mode;
  slot.valid = 1;
  return 1;
}

int PdevSetBrush(Pdev* pdev, const DeviceBrush* brush) {
  if (brush == nullptr) return 0;
  auto& slot = pdev->stateCache.brush;
  OutputChannel* channel = &pdev->channel;
  if (slot.valid == 0) {
    if (PdlBrush(channel, brush) == nullptr) return 0;
    slot.kind = brush->kind;
    PdlBrushOrigin(channel, brush);
    slot.originX = brush->originX;
    slot.originY = brush->originY;
    slot.valid = 1;
    return 1;
  }
  // A pattern is sent at every use; a solid brush only after a pattern.
  if (brush->kind != kBrushSolid || slot.kind != brush->kind) {
    // From an invalid slot, the brushes solid, solid, pattern, pattern, solid give send, skip,
    // send, send, send; the first goes through the branch above.
    if (PdlBrush(channel, brush) == nullptr) return 0;
    slot.kind = brush->kind;
  }
  // Compared apart from the brush command, so a solid brush that moves from origin 0, 0 to 3, -2
  // has its new origin stored though PdlBrush is not called again.
  if (slot.originX != brush->originX || slot.originY != brush->originY) {
    PdlBrushOrigin(channel, brush);
    slot.originX = brush->originX;
    slot.originY = brush->originY;
  }
  return 1;
}

int PdevSetPen(Pdev* pdev, const PenRecord* pen) {
  if (pen == nullptr) return 0;
  auto& slot = pdev->stateCache.pen;
  if (slot.valid != 0) {
    // The stroke colour matters only while both flags are set; if one is set and the other not,
    // the flag comparison below already makes the pen differ.
    const bool strokeDiffers =
        slot.strokeColorFlag != 0 && pen->strokeColorFlag != 0 && slot.strokeColor != pen->strokeColor;
    const bool differs = slot.operation != pen->operation || slot.backgroundMode != pen->backgroundMode ||
                         slot.strokeColorFlag != pen->strokeColorFlag ||
                         slot.backgroundColor != pen->backgroundColor ||
                         slot.foregroundColor != pen->foregroundColor || strokeDiffers;
    if (!differs) return 1;
  }
  if (PdlPen(&pdev->channel, pen) == nullptr) return 0;
  slot.backgroundMode = pen->backgroundMode;
  slot.strokeColorFlag = pen->strokeColorFlag;
  slot.backgroundColor = pen->backgroundColor;
  slot.foregroundColor = pen->foregroundColor;
  slot.strokeColor = pen->strokeColor;
  slot.operation = pen->operation;
  slot.hostIcm = pen->hostIcm;
  slot.valid = 1;
  return 1;
}

int PathSetLineState(Pdev* pdev, const LineState* line) {
  if (line == nullptr) return 0;
  auto& slot = pdev->stateCache.line;
  OutputChannel* channel = &pdev->channel;
  const uint8_t cap = static_cast<uint8_t>(line->cap);
  const uint8_t join = static_cast<uint8_t>(line->join);
  const uint8_t phase = static_cast<uint8_t>(line->phase);
  // Compared at 32 bits, though sendStyle passes on the low byte alone.
  const uint32_t styleScale = static_cast<uint32_t>(static_cast<int32_t>(line->styleScale));
  const auto sendStyle = [&] {
    return PdlLineStyle(channel, static_cast<int16_t>(line->width), line->dashPattern,
                        static_cast<uint8_t>(line->styleScale)) != nullptr;
  };
  const auto sendPhase = [&] { return PdlLinePhase(channel, phase) != nullptr; };
  // Reduced on the way out, while the slot keeps the cap as passed: 5 followed by 0 is sent twice,
  // as 0 both times.
  const auto sendCap = [&] { return PdlLineCap(channel, CapOrJoinToSend(cap)) != nullptr; };
  const auto sendJoin = [&] { return PdlLineJoin(channel, CapOrJoinToSend(join), line->miterLimit) != nullptr; };

  if (slot.valid == 0) {
    // Stored only when all four went out, so a failure sends all four again.
    if (!sendStyle() || !sendPhase() || !sendCap() || !sendJoin()) return 0;
    slot.width = line->width;
    slot.dashPattern = line->dashPattern;
    slot.styleScale = styleScale;
    slot.phase = phase;
    slot.cap = cap;
    slot.join = join;
    slot.miterLimit = line->miterLimit;
    slot.valid = 1;
    return 1;
  }
  if (slot.width != line->width || slot.dashPattern != line->dashPattern || slot.styleScale != styleScale) {
    // The three values share one command. From here on each group is stored as soon as its own
    // command is out: if width and cap change and the cap fails, the next call with the same line
    // sends the cap alone.
    if (!sendStyle()) return 0;
    slot.width = line->width;
    slot.dashPattern = line->dashPattern;
    slot.styleScale = styleScale;
  }
  if (slot.phase != phase) {
    if (!sendPhase()) return 0;
    slot.phase = phase;
  }
  if (slot.cap != cap) {
    if (!sendCap()) return 0;
    slot.cap = cap;
  }
  if (slot.join != join || slot.miterLimit != line->miterLimit) {
    if (!sendJoin()) return 0;
    slot.join = join;
    slot.miterLimit = line->miterLimit;
  }
  return 1;
}

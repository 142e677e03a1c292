// The drawing state a device state remembers between display-list
// commands (the last line state, raster operation, background mode, brush,
// pen and font sent on the page) and the setters that send a state command
// only when the state really changes. A slot is updated only after its
// command was written, so a failed reservation leaves the old state.
#pragma once

#include <cstdint>

#include "render/src/pdl_records.h"

struct Pdev;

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
    uint8_t rop3;  // as passed, before the 0xF0 rewrite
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
    int32_t identity;  // the engine's unique number of the font
    int16_t textKind;
  } font;
};

// Clears the six valid flags: the next state command of each kind is
// written whatever it holds. Page control calls it at every page start.
void StateCacheInvalidate(StateCache* cache);

// The setters answer 1, or 0 when a needed command could not be written.
// PDL_ROP when the low byte of the code differs from the one last sent.
int PdevSetRop(Pdev* pdev, uint32_t rop3);
// PDL_MIX when the background mode differs from the one last sent.
int PdevSetMix(Pdev* pdev, uint32_t backgroundMode);
// PDL_BRUSH for every pattern brush, and for a solid one when the slot is
// not valid or the last brush was a pattern. A null brush fails.
int PdevSetBrush(Pdev* pdev, const DeviceBrush* brush);
// PDL_PEN when the operation, background mode, stroke flag, background or
// foreground colour differs, or with the stroke flag on both sides the
// stroke colour; the host-ICM flag is stored but not compared. A null pen
// fails.
int PdevSetPen(Pdev* pdev, const PenRecord* pen);
// PDL_LINE_STYLE, PDL_LINE_PHASE, PDL_LINE_CAP and PDL_LINE_JOIN in this
// order: all four while the slot is not valid (valid once all four were
// written), then each on a change of its own values. Caps and joins 1 and
// 2 are sent as they are, any other as 0.
int PathSetLineState(Pdev* pdev, const LineState* line);

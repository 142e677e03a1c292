// Paths: strokes and fills with their line attributes and mixes.
#pragma once

#include "platform/gdi/ddi_types.h"

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions);

struct LineState;
struct Pdev;
struct PenRecord;

// The engine's line attributes as the device's line state: width, join,
// cap, miter limit and a 32-bit dash pattern, all in integer steps. 0 when
// the line cannot be sent (a width the transform cannot scale, a wide
// dashed line, a dash array that does not reduce to 32 bits); *geometric
// (may be null) tells a geometric line.
int PathConvertLineAttrs(Pdev* pdev, const LINEATTRS* attrs, uint32_t penColor, XFORMOBJ* xform, LineState* out,
                         int* geometric);
// -1 for the identity (or no transform), 0 for a scale whose x and y
// factors differ, else the mean of the diagonal in 1/256.
int32_t XformScale(XFORMOBJ* xform);
// The foreground code (low byte), the background mode (transparent for an
// R2_NOP background) and the stroke-colour flag of a pen. Answers 1.
int PenFromMix(Pdev* pdev, MIX mix, PenRecord* pen, int strokeFlag);
// The source-based ROP3 of a foreground code; 0xCC above 16.
uint8_t PathMixToRop(uint32_t code);
// 0 when the path is left to the engine (zdmHidden2Func11 on and more
// than 5000 curves), else 1.
int PathIsTooComplex(Pdev* pdev, PATHOBJ* path);
// The fill, then the stroke with the fill mix; TRUE when both drew.
BOOL PathFillThenStroke(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                        LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                        FLONG flOptions);

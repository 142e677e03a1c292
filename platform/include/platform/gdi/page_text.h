// Text of the engine's device context: a string in a font chosen by face,
// height, angle, weight and simulations, horizontal, rotated or vertical,
// proportional or fixed pitch, characters or glyph indices, with an opaque
// box, underline and strike-out. As a page call it goes to the driver's
// DrvTextOut when the surface hooks it; a call the driver refuses, or one
// on a surface without the hook, is drawn by EngTextOut.
#pragma once

#include <string>

#include "platform/gdi/driver_host.h"

struct GdiTextDrawing {
  std::u16string face = u"DejaVu Sans";
  LONG height = 40;      // pixels per em
  LONG escapement = 0;   // tenths of a degree, counter-clockwise
  LONG weight = 400;
  bool italic = false;   // simulated slant
  bool bold = false;     // simulated emboldening
  bool vertical = false;
  bool fixedPitch = false;
  bool glyphIndex = false;  // text holds glyph indices of the face
  USHORT fsType = 0;        // the font's embedding rights
  std::u16string text;
  LONG x = 0;  // the baseline origin, page pixels
  LONG y = 0;
  ULONG color = 0;        // 0x00RRGGBB
  bool opaque = false;    // the background box in boxColor
  ULONG boxColor = 0xFFFFFF;
  bool underline = false;
  bool strikeOut = false;
  BOOL* result = nullptr;  // when not null, where the call's answer goes
};

ZELT_PLATFORM_API GdiPageCall GdiTextCall(GdiTextDrawing drawing);

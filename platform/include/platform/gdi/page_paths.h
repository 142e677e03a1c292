// Paths of the engine's device context: a figure built from moves, lines,
// Beziers and closes, stroked, filled or both with a cosmetic or geometric
// pen, a solid brush, a mix and a fill mode, under a rectangle or region
// clip. As a page call it goes to the driver's hooked path entry; a call
// the surface does not hook, or one the driver hands back (FALSE), is drawn
// by the engine (EngStrokePath, EngFillPath, EngStrokeAndFillPath).
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine_objects.h"

struct GdiPathStep {
  enum class Kind { Move, Line, Bezier, Close } kind;
  POINTFIX points[3];  // 28.4 page points; one for Move and Line, three for Bezier
};

struct GdiPen {
  bool geometric = false;
  float width = 1;             // page pixels (geometric), before the transform
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  float miterLimit = 10;
  std::vector<float> style;    // dash and gap lengths; style units for a cosmetic pen
  bool startGap = false;
  ULONG color = 0;             // 0x00RRGGBB
};

struct GdiPathDrawing {
  enum class Op { Stroke, Fill, StrokeAndFill } op = Op::Stroke;
  std::vector<GdiPathStep> steps;
  GdiPen pen;
  ULONG fillColor = 0;
  MIX mix = 0x0D0D;  // R2_COPYPEN over an opaque background
  FLONG fillMode = FP_ALTERNATEMODE;
  std::optional<XFORML> xform;  // world to device, for the pen's width
  enum class Clip { None, Rect, Region } clip = Clip::None;
  std::vector<RECTL> clipRects;  // page pixels: one for Rect
  ULONG clipId = 0;
  BOOL* result = nullptr;  // when not null, where each call's answer goes

  // Builders in page pixels.
  GdiPathDrawing& MoveTo(double x, double y);
  GdiPathDrawing& LineTo(double x, double y);
  GdiPathDrawing& BezierTo(double x1, double y1, double x2, double y2, double x3, double y3);
  GdiPathDrawing& Close();
};

// The drawing as a call of a page: drawn at the target, shifted by minus
// the origin (a band). The call's own answer (FALSE when the driver answers
// DDI_ERROR or the engine cannot draw it) goes to *result; as an
// application's failed drawing, it does not fail the page.
ZELT_PLATFORM_API GdiPageCall GdiPathCall(GdiPathDrawing drawing);

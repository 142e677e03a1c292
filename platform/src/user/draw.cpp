// Lines, rectangles, polygons, arcs, the focus rectangle, paths and the
// clip region of a DC.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "platform/display.h"

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
constexpr double kPi = 3.14159265358979323846;

// The DC's ROP2 mode as a raster index. Brush fills of shapes and paths use it too, whereas
// FillRect and FrameRect use PATCOPY.
uint8_t PenIndex(const Dc& dc) { return RasterIndexFromRop2(dc.s.rop2); }

uint32_t PenPattern(const Dc& dc, const Pen& pen) {
  return dc.surface ? Store(*dc.surface, ResolveColor(dc, pen.color)) : 0;
}

// The current figure of a path, started at the current point when none is open.
Figure& OpenFigure(Dc* dc) {
  // After CloseFigure the next line needs a new figure, begun at the current point. The returned
  // reference is valid until the path next grows.
  if (dc->path.empty() || dc->path.back().closed) {
    dc->path.push_back(Figure{});
    dc->path.back().points.push_back(PointF{static_cast<double>(dc->s.current.x), static_cast<double>(dc->s.current.y)});
  }
  return dc->path.back();
}

// Points of an ellipse inscribed in the logical rectangle, counter-clockwise
// from angle a0 to a1 (radians, y up), one about every pixel.
std::vector<PointF> EllipsePoints(double l, double t, double r, double b, double a0, double a1) {
  // Right and bottom are exclusive and whole numbers stand for pixels, hence the halves. From 0 to
  // 10 the centre is 4.5 and the radius 4.5, so the points span 0 to 9. Tiny or empty rectangles
  // are clamped to radius 0.
  const double cx = (l + r) / 2 - 0.5, cy = (t + b) / 2 - 0.5;
  const double rx = std::max(0.0, (r - l) / 2 - 0.5), ry = std::max(0.0, (b - t) / 2 - 0.5);
  // (rx + ry) times the angle is at least the arc's length, so steps are about a pixel or shorter.
  // A full 10 by 10 circle takes 9 * 6.28, cut to 56. The minimum of 8 covers tiny shapes.
  const int steps = std::max(8, static_cast<int>((rx + ry) * std::fabs(a1 - a0)));
  std::vector<PointF> pts;
  pts.reserve(static_cast<size_t>(steps) + 1);
  // Includes both ends, so an arc reaches a1 exactly.
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + (a1 - a0) * i / steps;
    // The sine is subtracted because y grows downwards here while angles are measured y-up.
    pts.push_back(PointF{cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return pts;
}

std::vector<PointF> ToSurface(const std::vector<PointF>& pts, const Target& t) {
  std::vector<PointF> out;
  out.reserve(pts.size());
  for (const PointF& p : pts) out.push_back(PointF{p.x + t.ox, p.y + t.oy});
  return out;
}

// Fill with the brush, then the outline with the pen, of one closed shape.
void DrawClosedShape(Dc* dc, const std::vector<PointF>& logical) {
  // An open path records the shape in logical coordinates and paints nothing.
  if (dc->inPath) {
    dc->path.push_back(Figure{logical, true});
    return;
  }
  Target t = MakeTarget(dc);
  uint32_t pattern;
  // pattern is set only when there is a brush to fill with; without one the fill is skipped.
  if (BrushPattern(*dc, &pattern))
    FillSurfacePolygon(t, {ToSurface(logical, t)}, dc->s.fillMode, pattern, PenIndex(*dc));
  // Stroked after the fill so the outline stays on top. The points go in as logical ones, since
  // StrokeFigures adds the offset itself.
  StrokeFigures(dc, t, {Figure{logical, true}});
}

// Orders the corners, then adds the viewport origin, because the clip is kept in device
// coordinates.
RECT ToDevice(const Dc& dc, int l, int t, int r, int b) {
  RECT rc{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
  rc.left += dc.s.viewport.x;
  rc.right += dc.s.viewport.x;
  rc.top += dc.s.viewport.y;
  rc.bottom += dc.s.viewport.y;
  return rc;
}

// No clip set means the DC's whole bounds. A clip that is set but holds no rectangles is
// different: it leaves nothing visible.
std::vector<RECT> BaseClip(const Dc& dc) {
  if (dc.s.clip) return *dc.s.clip;
  return {dc.bounds};
}

// Appends what is left of a after removing cut, in up to four pieces that do not overlap. Taking
// (3,3,6,6) out of (0,0,10,10) leaves rows 0-2 and 6-9 at full width, plus columns 0-2 and 6-9 of
// rows 3-5. If cut covers a, nothing is appended.
void Subtract(const RECT& a, const RECT& cut, std::vector<RECT>* out) {
  const RECT i = Intersect(a, cut);
  if (Empty(i)) {
    out->push_back(a);
    return;
  }
  if (a.top < i.top) out->push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out->push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out->push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out->push_back(RECT{i.right, i.top, a.right, i.bottom});
}

// Two outcomes set *ok to false, and the last error tells them apart: ERROR_SUCCESS for a null
// brush, which callers treat as done with nothing painted, and ERROR_INVALID_HANDLE for a bad
// handle.
uint32_t FillPatternOf(const Dc& dc, HBRUSH hbr, bool* ok) {
  *ok = true;
  const uintptr_t v = reinterpret_cast<uintptr_t>(hbr);
  // Tested before the handle lookup, as these small values are not handles: 6 means colour index
  // 5.
  if (v > 0 && v <= 31) {  // a system colour index plus one
    const uint32_t c = Rgb(GetSysColor(static_cast<int>(v - 1)));
    return dc.surface ? Store(*dc.surface, c) : c;
  }
  Brush* b = Get<Brush>(hbr, Kind::Brush);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    *ok = false;
    return 0;
  }
  if (b->style == BS_NULL) {
    *ok = false;
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  const uint32_t c = ResolveColor(dc, b->color);
  return dc.surface ? Store(*dc.surface, c) : c;
}

}  // namespace

namespace gdi {

// Bresenham's line in surface coordinates. The end point is left out, so joined segments don't
// draw their shared pixel twice, which matters for inverting modes. Equal end points draw nothing.
void DrawSurfaceLine(Target& t, int x0, int y0, int x1, int y1, int width, uint32_t pattern, uint8_t index) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // dy is kept negative, so err balances both axes. From (0,0) to (4,2), dx = 4, dy = -2 and err
  // starts at 2; the pixels are (0,0), (1,1), (2,1) and (3,2).
  int err = dx + dy;
  int x = x0, y = y0;
  // Places the pen's square around the point: width 3 covers -1 to +1, and width 2 covers 0 to +1,
  // leaning right and down.
  const int half = (width - 1) / 2;
  while (x != x1 || y != y1) {
    if (width <= 1) {
      PlotSurface(t, x, y, pattern, index);
    } else {
      FillSurfaceRect(t, RECT{x - half, y - half, x - half + width, y - half + width}, pattern, index);
    }
    // Both tests use the same e2, taken before err changes, so one step can move diagonally.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Scanline fill in surface coordinates. All contours are filled together, so one can cut a hole in
// another according to fillMode. Each contour is closed implicitly.
void FillSurfacePolygon(Target& t, const std::vector<std::vector<PointF>>& contours, int fillMode,
                        uint32_t pattern, uint8_t index) {
  struct Edge {
    double x0, y0, x1, y1;
    // +1 when the contour runs downwards along this edge, -1 when upwards; the winding rule sums
    // these.
    int dir;
  };
  std::vector<Edge> edges;
  double ymin = 1e18, ymax = -1e18;
  for (const auto& c : contours) {
    if (c.size() < 2) continue;
    for (size_t i = 0; i < c.size(); ++i) {
      const PointF& a = c[i];
      const PointF& b = c[(i + 1) % c.size()];
      // A horizontal edge adds no crossing, and keeping it would divide by zero below.
      if (a.y == b.y) continue;
      // Stored top to bottom, which the range test on each row relies on.
      edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
      ymin = std::min({ymin, a.y, b.y});
      ymax = std::max({ymax, a.y, b.y});
    }
  }
  if (edges.empty()) return;
  // Takes the rows whose centre lies in [ymin, ymax): 0 to 10 gives rows 0 to 9, so shapes sharing
  // an edge don't both paint a row.
  const int y0 = static_cast<int>(std::ceil(ymin - 0.5)), y1 = static_cast<int>(std::ceil(ymax - 0.5));
  std::vector<std::pair<double, int>> xs;
  for (int y = y0; y < y1; ++y) {
    const double sy = y + 0.5;
    xs.clear();
    for (const Edge& e : edges) {
      // Half-open, so a scanline through a vertex shared by two edges of the same direction meets
      // just one of them.
      if (sy < e.y0 || sy >= e.y1) continue;
      xs.emplace_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    }
    // Crossings must run left to right, because each span lies between one and the next.
    std::sort(xs.begin(), xs.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      winding += xs[i].second;
      // The winding rule fills where the sum is not zero, the alternate rule every other gap. Two
      // nested squares drawn in the same direction are solid with the first and have a hole with
      // the second.
      const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      // The same centre rule as for rows: crossings at 2.0 and 5.0 paint pixels 2 to 4.
      const int a = static_cast<int>(std::ceil(xs[i].first - 0.5));
      const int b = static_cast<int>(std::ceil(xs[i + 1].first - 0.5));
      FillSurfaceSpan(t, y, a, b, pattern, index);
    }
  }
}

// Takes figures in logical coordinates and adds the target's offset after rounding. Points passed
// through ToSurface first would be shifted twice.
void StrokeFigures(Dc* dc, Target& t, const std::vector<Figure>& figures) {
  const Pen* pen = nullptr;
  if (!PenOf(*dc, &pen)) return;
  const uint32_t pattern = PenPattern(*dc, *pen);
  const uint8_t index = PenIndex(*dc);
  for (const Figure& f : figures) {
    const size_t n = f.points.size();
    // Also protects n - 1 below, which would wrap around for an empty figure.
    if (n == 0) continue;
    auto px = [&](size_t i) { return static_cast<int>(std::lround(f.points[i % n].x)) + t.ox; };
    auto py = [&](size_t i) { return static_cast<int>(std::lround(f.points[i % n].y)) + t.oy; };
    // A closed figure has one more segment, back to the start; the modulo in px and py supplies
    // that end point.
    const size_t segments = f.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) DrawSurfaceLine(t, px(i), py(i), px(i + 1), py(i + 1), pen->width, pattern, index);
    // A one-point open figure still shows its point.
    if (n == 1) PlotSurface(t, px(0), py(0), pattern, index);
  }
}

}  // namespace gdi

extern "C" int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  Guard hold(GdiLock());
  if (Fault("FillRect")) return 0;
  Dc* dc = GetDc(hDC);
  if (!dc) return 0;
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool ok;
  const uint32_t pattern = FillPatternOf(*dc, hbr, &ok);
  // Success for a null brush, failure for a bad handle; see FillPatternOf.
  if (!ok) return GetLastError() == ERROR_SUCCESS ? 1 : 0;
  Target t = MakeTarget(dc);
  // Plain copy, whatever ROP2 mode the DC has.
  FillSurfaceRect(t, RECT{lprc->left + t.ox, lprc->top + t.oy, lprc->right + t.ox, lprc->bottom + t.oy}, pattern,
                  RasterIndex(PATCOPY));
  return 1;
}

extern "C" int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hDC);
  if (!dc) return 0;
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool ok;
  const uint32_t pattern = FillPatternOf(*dc, hbr, &ok);
  if (!ok) return GetLastError() == ERROR_SUCCESS ? 1 : 0;
  Target t = MakeTarget(dc);
  const RECT r{lprc->left + t.ox, lprc->top + t.oy, lprc->right + t.ox, lprc->bottom + t.oy};
  if (Empty(r)) return 1;
  const uint8_t index = RasterIndex(PATCOPY);
  FillSurfaceRect(t, RECT{r.left, r.top, r.right, r.top + 1}, pattern, index);
  FillSurfaceRect(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, pattern, index);
  // The sides leave out the rows already painted above and below: for rows 0 to 4 they cover 1 to
  // 3.
  FillSurfaceRect(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, pattern, index);
  FillSurfaceRect(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, pattern, index);
  return 1;
}

extern "C" BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Guard hold(GdiLock());
  if (Fault("Rectangle")) return FALSE;
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // Corners may come in any order; the rest of the function relies on l <= r and t0 <= b.
  const int l = std::min(left, right), r = std::max(left, right), t0 = std::min(top, bottom), b = std::max(top, bottom);
  if (dc->inPath) {
    // Right and bottom are exclusive, so the recorded corners lie at r - 1 and b - 1.
    dc->path.push_back(Figure{{{double(l), double(t0)}, {double(r - 1), double(t0)}, {double(r - 1), double(b - 1)},
                               {double(l), double(b - 1)}},
                              true});
    return TRUE;
  }
  Target t = MakeTarget(dc);
  const Pen* pen = nullptr;
  const bool withPen = PenOf(*dc, &pen);
  const uint8_t index = PenIndex(*dc);
  uint32_t pattern;
  if (BrushPattern(*dc, &pattern)) {
    // With a pen the fill stays inside the one-pixel frame line; without one it ends a pixel early
    // at the right and bottom. For (0,0,10,10) that is pixels 1 to 8 or 0 to 8.
    const RECT inner = withPen ? RECT{l + 1, t0 + 1, r - 1, b - 1} : RECT{l, t0, r - 1, b - 1};
    FillSurfaceRect(t, RECT{inner.left + t.ox, inner.top + t.oy, inner.right + t.ox, inner.bottom + t.oy}, pattern,
                    index);
  }
  if (withPen && r - l >= 1 && b - t0 >= 1) {
    const uint32_t pp = PenPattern(*dc, *pen);
    // Centres wider pens on the frame line, with the same rule as DrawSurfaceLine.
    const int w = pen->width, half = (w - 1) / 2;
    const int x0 = l + t.ox, y0 = t0 + t.oy, x1 = r - 1 + t.ox, y1 = b - 1 + t.oy;
    // Four bars, with the sides fitted between top and bottom, so corners are not drawn twice in
    // an inverting mode. For y from 0 to 9 and a pen of 3, the top covers rows -1 to 1, the bottom
    // 8 to 10 and the sides 2 to 7.
    FillSurfaceRect(t, RECT{x0 - half, y0 - half, x1 - half + w, y0 - half + w}, pp, index);
    // A rectangle one pixel high has top and bottom on the same row, so the second bar is skipped;
    // the right side below is handled likewise.
    if (y1 > y0) FillSurfaceRect(t, RECT{x0 - half, y1 - half, x1 - half + w, y1 - half + w}, pp, index);
    FillSurfaceRect(t, RECT{x0 - half, y0 - half + w, x0 - half + w, y1 - half}, pp, index);
    if (x1 > x0) FillSurfaceRect(t, RECT{x1 - half, y0 - half + w, x1 - half + w, y1 - half}, pp, index);
  }
  return TRUE;
}

extern "C" BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  DrawClosedShape(dc, EllipsePoints(std::min(left, right), std::min(top, bottom), std::max(left, right),
                                    std::max(top, bottom), 0, 2 * kPi));
  return TRUE;
}

extern "C" BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->s.current;
  dc->s.current = POINT{x, y};
  // Starts a new figure at this point, which following LineTo calls extend.
  if (dc->inPath) dc->path.push_back(Figure{{PointF{double(x), double(y)}}, false});
  return TRUE;
}

extern "C" BOOL LineTo(HDC hdc, int x, int y) {
  Guard hold(GdiLock());
  if (Fault("LineTo")) return FALSE;
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (dc->inPath) {
    // OpenFigure must run before the current point is updated below, as it may begin a figure
    // there.
    OpenFigure(dc).points.push_back(PointF{double(x), double(y)});
  } else {
    Target t = MakeTarget(dc);
    const Pen* pen = nullptr;
    if (PenOf(*dc, &pen))
      DrawSurfaceLine(t, dc->s.current.x + t.ox, dc->s.current.y + t.oy, x + t.ox, y + t.oy, pen->width,
                      PenPattern(*dc, *pen), PenIndex(*dc));
  }
  // Moves on in both modes, and also when there is no pen to draw with.
  dc->s.current = POINT{x, y};
  return TRUE;
}

extern "C" BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Figure f;
  for (int i = 0; i < cpt; ++i) f.points.push_back(PointF{double(apt[i].x), double(apt[i].y)});
  if (dc->inPath) {
    dc->path.push_back(std::move(f));
    return TRUE;
  }
  Target t = MakeTarget(dc);
  StrokeFigures(dc, t, {f});
  return TRUE;
}

extern "C" BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  Guard hold(GdiLock());
  if (Fault("Polygon")) return FALSE;
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<PointF> pts;
  for (int i = 0; i < cpt; ++i) pts.push_back(PointF{double(apt[i].x), double(apt[i].y)});
  // The closing edge need not be given: filling and stroking both join the last point to the
  // first.
  DrawClosedShape(dc, pts);
  return TRUE;
}

extern "C" BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Guard hold(GdiLock());
  if (Fault("Arc")) return FALSE;
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  // Only the directions from the centre matter; the two points need not lie on the ellipse. In
  // (0,0,10,10), a start at (10,5) is angle 0 and an end at (5,0) is pi / 2, a quarter arc.
  // Swapped, the end is raised to 2 pi, giving three quarters. Equal directions give the full
  // ellipse.
  double a0 = std::atan2(-(y3 - cy), x3 - cx), a1 = std::atan2(-(y4 - cy), x4 - cx);
  while (a1 <= a0) a1 += 2 * kPi;
  Figure f{EllipsePoints(l, t, r, b, a0, a1), false};
  // Journalled before the branch, so an arc recorded into a path is logged as well.
  JournalBlit("Arc", 0, RECT{int(l), int(t), int(r), int(b)}, RECT{});
  if (dc->inPath) {
    dc->path.push_back(std::move(f));
    return TRUE;
  }
  Target tg = MakeTarget(dc);
  StrokeFigures(dc, tg, {f});
  return TRUE;
}

// Inverts the pixels under a dotted frame, so drawing the same rectangle again restores them. That
// needs every dot to be visited just once per call.
extern "C" BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hDC);
  if (!dc) return FALSE;
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t = MakeTarget(dc);
  const int l = lprc->left + t.ox, r = lprc->right + t.ox, tp = lprc->top + t.oy, b = lprc->bottom + t.oy;
  if (r <= l || b <= tp) return TRUE;
  const uint8_t invert = RasterIndex(DSTINVERT);
  auto dot = [&](int x, int y) {
    // Picks alternate pixels by their surface position, so a repeated call hits the same ones. The
    // pattern of 0 plays no part in an inversion.
    if (((x + y) & 1) == 0) PlotSurface(t, x, y, 0, invert);
  };
  for (int x = l; x < r; ++x) {
    dot(x, tp);
    // For a rectangle one pixel high both edges are the same row, and a second inversion would
    // erase the first.
    if (b - 1 > tp) dot(x, b - 1);
  }
  // Leaves out the corner rows, which the loop above has already inverted.
  for (int y = tp + 1; y < b - 1; ++y) {
    dot(l, y);
    if (r - 1 > l) dot(r - 1, y);
  }
  return TRUE;
}

// From here until EndPath or AbortPath, drawing calls that support paths append figures instead of
// painting. An earlier path, finished or not, is discarded.
extern "C" BOOL BeginPath(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  dc->inPath = true;
  dc->pathDone = false;
  dc->path.clear();
  return TRUE;
}

extern "C" BOOL EndPath(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!dc->inPath) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  dc->inPath = false;
  // Marks the path as ready for RenderPath, which refuses to run without it.
  dc->pathDone = true;
  return TRUE;
}

extern "C" BOOL CloseFigure(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!dc->inPath || dc->path.empty()) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  // Just a mark: the closing segment is added when stroking. The current point stays put, so a
  // following LineTo opens a new figure from there.
  dc->path.back().closed = true;
  return TRUE;
}

extern "C" BOOL AbortPath(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  dc->inPath = false;
  dc->pathDone = false;
  dc->path.clear();
  return TRUE;
}

namespace {

// Shared by the three path calls. A path is used up by rendering it, so a second call without a
// new BeginPath and EndPath fails with ERROR_CAN_NOT_COMPLETE.
BOOL RenderPath(HDC hdc, bool fill, bool stroke) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // A path still open is finished first. EndPath takes the lock again, which works because the
  // mutex is recursive.
  if (dc->inPath) EndPath(hdc);
  if (!dc->pathDone) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  Target t = MakeTarget(dc);
  uint32_t pattern;
  if (fill && BrushPattern(*dc, &pattern)) {
    std::vector<std::vector<PointF>> contours;
    // All figures go into one fill, so the inner contours of glyphs can form holes. Open figures
    // are filled as if closed.
    for (const Figure& f : dc->path) contours.push_back(ToSurface(f.points, t));
    FillSurfacePolygon(t, contours, dc->s.fillMode, pattern, PenIndex(*dc));
  }
  // Follows the fill so the outline is not covered, and passes the logical figures, not the
  // shifted contours.
  if (stroke) StrokeFigures(dc, t, dc->path);
  JournalBlit(fill ? (stroke ? "StrokeAndFillPath" : "FillPath") : "StrokePath", 0, RECT{}, RECT{});
  dc->path.clear();
  dc->pathDone = false;
  return TRUE;
}

}  // namespace

extern "C" BOOL StrokePath(HDC hdc) { return RenderPath(hdc, false, true); }
extern "C" BOOL FillPath(HDC hdc) { return RenderPath(hdc, true, false); }
extern "C" BOOL StrokeAndFillPath(HDC hdc) { return RenderPath(hdc, true, true); }

// ---- Regions and the clip ------------------------------------------------------

extern "C" HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  Guard hold(GdiLock());
  if (Fault("CreateRectRgn")) return nullptr;
  auto r = std::make_shared<Region>();
  const RECT rc{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // An empty rectangle still yields a valid region, one without any rectangles.
  if (!Empty(rc)) r->rects.push_back(rc);
  return ToHandle<HRGN>(Insert(r));
}

extern "C" HRGN CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

extern "C" int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  Guard hold(GdiLock());
  Region* r = Get<Region>(hrgn, Kind::Region);
  if (!r || !lprc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  RECT box{0, 0, 0, 0};
  bool first = true;
  for (const RECT& q : r->rects) {
    if (Empty(q)) continue;
    // Grows the box to cover each rectangle. The first one replaces the zero box, which would
    // otherwise pull in the origin. An empty region reports all zeros.
    box = first ? q : RECT{std::min(box.left, q.left), std::min(box.top, q.top), std::max(box.right, q.right),
                           std::max(box.bottom, q.bottom)};
    first = false;
  }
  *lprc = box;
  return RegionType(r->rects);
}

extern "C" int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return RGN_ERROR;
  // The arguments are logical, the stored clip is in device coordinates: with a viewport origin of
  // 5, x = 10 becomes 15.
  const RECT cut = ToDevice(*dc, left, top, right, bottom);
  std::vector<RECT> out;
  for (const RECT& r : BaseClip(*dc)) {
    const RECT i = Intersect(r, cut);
    if (!Empty(i)) out.push_back(i);
  }
  // Stored even when empty, which then hides everything; an unset clip would mean the full bounds.
  dc->s.clip = out;
  return RegionType(out);
}

extern "C" int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return RGN_ERROR;
  const RECT cut = ToDevice(*dc, left, top, right, bottom);
  std::vector<RECT> out;
  // Works on each piece of the current clip, or on the whole bounds if none is set, and so can
  // increase the number of pieces.
  for (const RECT& r : BaseClip(*dc)) Subtract(r, cut, &out);
  dc->s.clip = out;
  return RegionType(out);
}

extern "C" int SelectClipRgn(HDC hdc, HRGN hrgn) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return RGN_ERROR;
  if (!hrgn) {
    // A null handle removes the clip, bringing back the full bounds.
    dc->s.clip.reset();
    return SIMPLEREGION;
  }
  Region* r = Get<Region>(hrgn, Kind::Region);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  // Copies the rectangles, so later changes to the region don't affect the DC. They are taken as
  // device coordinates, without adding the viewport origin.
  dc->s.clip = r->rects;
  return RegionType(r->rects);
}

extern "C" int GetClipBox(HDC hdc, LPRECT lprect) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc || !lprect) return RGN_ERROR;
  std::vector<RECT> rects;
  for (const RECT& r : BaseClip(*dc)) {
    // A selected region may reach beyond the DC, so it is cut to the bounds before the box is
    // formed.
    const RECT i = Intersect(r, dc->bounds);
    if (!Empty(i)) rects.push_back(i);
  }
  RECT box{0, 0, 0, 0};
  bool first = true;
  for (const RECT& q : rects) {
    box = first ? q : RECT{std::min(box.left, q.left), std::min(box.top, q.top), std::max(box.right, q.right),
                           std::max(box.bottom, q.bottom)};
    first = false;
  }
  // Back to logical coordinates, the reverse of ToDevice.
  box.left -= dc->s.viewport.x;
  box.right -= dc->s.viewport.x;
  box.top -= dc->s.viewport.y;
  box.bottom -= dc->s.viewport.y;
  *lprect = box;
  return RegionType(rects);
}

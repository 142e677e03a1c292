// The engine's path calls of a page: the engine objects built from a
// drawing, the hooked driver entry first, the engine's own drawing when
// the surface does not hook the call or the driver hands it back.
#include "platform/gdi/page_paths.h"

#include <cmath>
#include <memory>

#include "platform/gdi/surface.h"
#include "page_band.h"

namespace {

FIX ToFix(double pixels) {
  const double v = std::round(pixels * 16);
  return static_cast<FIX>(std::fmax(-2147483000.0, std::fmin(2147483000.0, v)));
}

POINTFIX Shifted(const POINTFIX& p, const POINTL& origin) {
  return POINTFIX{p.x - origin.x * 16, p.y - origin.y * 16};
}

void BuildPath(const GdiPathDrawing& drawing, const POINTL& origin, HostPath* path) {
  for (const GdiPathStep& step : drawing.steps) {
    const POINTFIX a = Shifted(step.points[0], origin);
    switch (step.kind) {
      case GdiPathStep::Kind::Move:
        path->MoveTo(a.x, a.y);
        break;
      case GdiPathStep::Kind::Line:
        path->LineTo(a.x, a.y);
        break;
      case GdiPathStep::Kind::Bezier: {
        const POINTFIX b = Shifted(step.points[1], origin);
        const POINTFIX c = Shifted(step.points[2], origin);
        path->BezierTo(a.x, a.y, b.x, b.y, c.x, c.y);
        break;
      }
      case GdiPathStep::Kind::Close:
        path->Close();
        break;
    }
  }
}

std::unique_ptr<HostClip> BuildClip(const GdiPathDrawing& drawing, const POINTL& origin) {
  std::vector<RECTL> rects = drawing.clipRects;
  for (RECTL& r : rects) {
    r.left -= origin.x;
    r.right -= origin.x;
    r.top -= origin.y;
    r.bottom -= origin.y;
  }
  switch (drawing.clip) {
    case GdiPathDrawing::Clip::Rect:
      return HostClip::Rect(rects.empty() ? RECTL{0, 0, 0, 0} : rects[0], drawing.clipId);
    case GdiPathDrawing::Clip::Region:
      return HostClip::Region(std::move(rects), drawing.clipId);
    case GdiPathDrawing::Clip::None:
      break;
  }
  return HostClip::Trivial();
}

bool Hooks(SURFOBJ* target, FLONG hook) {
  HostSurfaceInfo info;
  return HostGetSurface(target->hsurf, &info) && (info.hooks & hook) != 0;
}

// The band pixels a drawing can reach: its points grown by what its pen
// reaches past them (a miter at its limit); false when that is not known
// (a transform scales the pen).
bool ReachOf(const GdiPathDrawing& drawing, const POINTL& origin, RECTL* out) {
  if (drawing.steps.empty() || drawing.xform) return false;
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const GdiPathStep& step : drawing.steps) {
    const int n = step.kind == GdiPathStep::Kind::Bezier ? 3 : step.kind == GdiPathStep::Kind::Close ? 0 : 1;
    for (int i = 0; i < n; ++i) {
      const POINTFIX p = Shifted(step.points[i], origin);
      l = std::fmin(l, p.x / 16.0);
      r = std::fmax(r, p.x / 16.0);
      t = std::fmin(t, p.y / 16.0);
      b = std::fmax(b, p.y / 16.0);
    }
  }
  if (l > r) return false;
  double grow = 2;
  if (drawing.op != GdiPathDrawing::Op::Fill) {
    const double width = drawing.pen.geometric ? std::fmax(1.0, drawing.pen.width) : 1.0;
    grow += width * std::fmax(1.0, std::fmin(drawing.pen.miterLimit, 1e6));
  }
  const auto at = [](double v) { return static_cast<LONG>(std::fmax(-1e9, std::fmin(1e9, v))); };
  *out = RECTL{at(std::floor(l - grow)), at(std::floor(t - grow)), at(std::ceil(r + grow) + 1), at(std::ceil(b + grow) + 1)};
  return true;
}

BOOL Draw(const GdiPathDrawing& drawing, GdiDevice& device, SURFOBJ* target, POINTL origin) {
  // A drawing that cannot reach the band being rendered leaves it as it is.
  RECTL reach;
  if (ReachOf(drawing, origin, &reach) && PageCallMissesBand(target, reach)) return TRUE;
  HostPath path;
  BuildPath(drawing, origin, &path);
  std::unique_ptr<HostClip> clip = BuildClip(drawing, origin);
  std::unique_ptr<HostXform> xform;
  if (drawing.xform) xform = std::make_unique<HostXform>(*drawing.xform);
  XFORMOBJ* xo = xform ? xform->get() : nullptr;

  const GdiPen& pen = drawing.pen;
  std::vector<FLOAT_LONG> style;
  for (float v : pen.style) {
    FLOAT_LONG f{};
    if (pen.geometric)
      f.e = v;
    else
      f.l = static_cast<LONG>(v);
    style.push_back(f);
  }
  LINEATTRS la{};
  la.fl = (pen.geometric ? LA_GEOMETRIC : 0) | (!pen.geometric && !style.empty() ? LA_STYLED : 0) |
          (pen.startGap ? LA_STARTGAP : 0);
  la.iJoin = pen.join;
  la.iEndCap = pen.cap;
  if (pen.geometric)
    la.elWidth.e = pen.width;
  else
    la.elWidth.l = 1;
  la.eMiterLimit = pen.miterLimit;
  la.cstyle = static_cast<ULONG>(style.size());
  la.pstyle = style.empty() ? nullptr : style.data();

  BRUSHOBJ stroke{pen.color & 0xFFFFFF, nullptr, 0};
  BRUSHOBJ fill{drawing.fillColor & 0xFFFFFF, nullptr, 0};
  POINTL brushOrigin{-origin.x, -origin.y};
  const GdiDriver& driver = device.driver();
  BOOL answer = FALSE;
  switch (drawing.op) {
    case GdiPathDrawing::Op::Stroke:
      if (auto entry = driver.EntryAs<PFN_DrvStrokePath>(INDEX_DrvStrokePath); entry && Hooks(target, HOOK_STROKEPATH))
        answer = entry(target, path.get(), clip->get(), xo, &stroke, &brushOrigin, &la, drawing.mix);
      if (answer == FALSE)
        answer = EngStrokePath(target, path.get(), clip->get(), xo, &stroke, &brushOrigin, &la, drawing.mix);
      break;
    case GdiPathDrawing::Op::Fill:
      if (auto entry = driver.EntryAs<PFN_DrvFillPath>(INDEX_DrvFillPath); entry && Hooks(target, HOOK_FILLPATH))
        answer = entry(target, path.get(), clip->get(), &fill, &brushOrigin, drawing.mix, drawing.fillMode);
      if (answer == FALSE)
        answer = EngFillPath(target, path.get(), clip->get(), &fill, &brushOrigin, drawing.mix, drawing.fillMode);
      break;
    case GdiPathDrawing::Op::StrokeAndFill:
      if (auto entry = driver.EntryAs<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
          entry && Hooks(target, HOOK_STROKEANDFILLPATH))
        answer = entry(target, path.get(), clip->get(), xo, &stroke, &la, &fill, &brushOrigin, drawing.mix,
                       drawing.fillMode);
      if (answer == FALSE)
        answer = EngStrokeAndFillPath(target, path.get(), clip->get(), xo, &stroke, &la, &fill, &brushOrigin,
                                      drawing.mix, drawing.fillMode);
      break;
  }
  answer = answer == TRUE ? TRUE : FALSE;
  if (drawing.result != nullptr) *drawing.result = answer;
  return answer;
}

}  // namespace

GdiPathDrawing& GdiPathDrawing::MoveTo(double x, double y) {
  steps.push_back({GdiPathStep::Kind::Move, {{ToFix(x), ToFix(y)}, {}, {}}});
  return *this;
}

GdiPathDrawing& GdiPathDrawing::LineTo(double x, double y) {
  steps.push_back({GdiPathStep::Kind::Line, {{ToFix(x), ToFix(y)}, {}, {}}});
  return *this;
}

GdiPathDrawing& GdiPathDrawing::BezierTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  steps.push_back(
      {GdiPathStep::Kind::Bezier, {{ToFix(x1), ToFix(y1)}, {ToFix(x2), ToFix(y2)}, {ToFix(x3), ToFix(y3)}}});
  return *this;
}

GdiPathDrawing& GdiPathDrawing::Close() {
  steps.push_back({GdiPathStep::Kind::Close, {}});
  return *this;
}

GdiPageCall GdiPathCall(GdiPathDrawing drawing) {
  return [drawing = std::move(drawing)](GdiDevice& device, SURFOBJ* target, POINTL origin) {
    // As for an application, a drawing that fails does not end the page.
    Draw(drawing, device, target, origin);
    return TRUE;
  };
}

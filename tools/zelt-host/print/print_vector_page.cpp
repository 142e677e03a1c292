#include "tools/zelt-host/print/print_vector_page.h"

#include <cmath>

#include "platform/gdi/page_paths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Page positions in hundredths of the printable width.
struct Layout {
  double unit;
  double X(double u) const { return u * unit; }
};

GdiPathDrawing Line(const Layout& l, double x0, double y0, double x1, double y1, GdiPen pen) {
  GdiPathDrawing d;
  d.pen = pen;
  d.MoveTo(l.X(x0), l.X(y0)).LineTo(l.X(x1), l.X(y1));
  return d;
}

GdiPen Geometric(double width, ULONG cap = ENDCAP_BUTT, ULONG join = JOIN_MITER, ULONG color = 0) {
  GdiPen pen;
  pen.geometric = true;
  pen.width = static_cast<float>(width);
  pen.cap = cap;
  pen.join = join;
  pen.color = color;
  return pen;
}

// A circle of four Beziers.
void Circle(GdiPathDrawing& d, double cx, double cy, double r) {
  const double k = 0.5523 * r;
  d.MoveTo(cx + r, cy)
      .BezierTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r)
      .BezierTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy)
      .BezierTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r)
      .BezierTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy)
      .Close();
}

void Star(GdiPathDrawing& d, double cx, double cy, double r) {
  for (int i = 0; i < 5; ++i) {
    const double a = -kPi / 2 + (i * 2 % 5) * 2 * kPi / 5;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0)
      d.MoveTo(x, y);
    else
      d.LineTo(x, y);
  }
  d.Close();
}

}  // namespace

std::vector<GdiPageCall> HostVectorPage(GdiDevice& device, int pageNumber) {
  const double width = device.gdiInfo().ulHorzRes > 0 ? device.gdiInfo().ulHorzRes : 4800;
  const Layout l{width / 100};
  std::vector<GdiPageCall> calls;
  const auto add = [&](GdiPathDrawing d) { calls.push_back(GdiPathCall(std::move(d))); };

  // Widths of 1 to 32 pixels.
  const double widths[] = {1, 4, 8, 16, 32};
  for (int i = 0; i < 5; ++i) add(Line(l, 5, 5 + 3 * i, 45, 5 + 3 * i, Geometric(widths[i])));

  // One dashed line per style: cosmetic dash, dot, dash-dot, dash-dot-dot,
  // then geometric dashes of one pixel.
  const std::vector<std::vector<float>> styles = {{3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
  for (size_t i = 0; i < styles.size(); ++i) {
    GdiPen pen;
    pen.style = styles[i];
    add(Line(l, 55, 5 + 3 * static_cast<double>(i), 95, 5 + 3 * static_cast<double>(i), pen));
  }
  GdiPen dashed = Geometric(1);
  dashed.style = {static_cast<float>(l.X(2)), static_cast<float>(l.X(1))};
  add(Line(l, 55, 17, 95, 17, dashed));
  // Wide dashes the device cannot take: the driver hands them back and the
  // engine fills their runs through DrvBitBlt.
  GdiPen wideDashed = Geometric(8);
  wideDashed.style = {static_cast<float>(l.X(2)), static_cast<float>(l.X(1))};
  add(Line(l, 55, 20, 95, 20, wideDashed));

  // Caps on thick lines, the line's ends marked by a thin one.
  const ULONG caps[] = {ENDCAP_SQUARE, ENDCAP_BUTT, ENDCAP_ROUND};
  for (int i = 0; i < 3; ++i) {
    add(Line(l, 10, 26 + 5 * i, 40, 26 + 5 * i, Geometric(l.X(2.5), caps[i], JOIN_ROUND, 0x808080)));
    add(Line(l, 10, 26 + 5 * i, 40, 26 + 5 * i, Geometric(1)));
  }
  // Joins on thick bends.
  const ULONG joins[] = {JOIN_MITER, JOIN_BEVEL, JOIN_ROUND};
  for (int i = 0; i < 3; ++i) {
    GdiPathDrawing d;
    d.pen = Geometric(l.X(2.5), ENDCAP_BUTT, joins[i], 0x2040A0);
    const double x = 55 + 14 * i;
    d.MoveTo(l.X(x), l.X(38)).LineTo(l.X(x + 5), l.X(26)).LineTo(l.X(x + 10), l.X(38));
    add(d);
  }

  // A star filled with each rule, outlined.
  for (int i = 0; i < 2; ++i) {
    GdiPathDrawing d;
    d.op = GdiPathDrawing::Op::StrokeAndFill;
    d.fillMode = i == 0 ? FP_ALTERNATEMODE : FP_WINDINGMODE;
    d.fillColor = 0x3060D0;
    Star(d, l.X(25 + 50 * i), l.X(55), l.X(10));
    add(d);
  }

  // Beziers: a stroked curve and a filled circle.
  GdiPathDrawing curve;
  curve.pen = Geometric(l.X(0.4), ENDCAP_ROUND, JOIN_ROUND, 0x006000);
  curve.MoveTo(l.X(5), l.X(80)).BezierTo(l.X(15), l.X(65), l.X(30), l.X(95), l.X(45), l.X(72));
  add(curve);
  GdiPathDrawing disc;
  disc.op = GdiPathDrawing::Op::Fill;
  disc.fillColor = 0xD02020;
  Circle(disc, l.X(75), l.X(78), l.X(8));
  add(disc);

  // A disc clipped by a rectangle, a square clipped by an elliptic region.
  GdiPathDrawing halfDisc;
  halfDisc.op = GdiPathDrawing::Op::Fill;
  halfDisc.fillColor = 0x20A040;
  Circle(halfDisc, l.X(25), l.X(102), l.X(10));
  halfDisc.clip = GdiPathDrawing::Clip::Rect;
  halfDisc.clipRects = {RECTL{static_cast<LONG>(l.X(10)), static_cast<LONG>(l.X(90)), static_cast<LONG>(l.X(25)),
                              static_cast<LONG>(l.X(115))}};
  halfDisc.clipId = 101;
  add(halfDisc);
  GdiPathDrawing square;
  square.op = GdiPathDrawing::Op::Fill;
  square.fillColor = 0xE08020;
  square.MoveTo(l.X(60), l.X(92)).LineTo(l.X(90), l.X(92)).LineTo(l.X(90), l.X(112)).LineTo(l.X(60), l.X(112)).Close();
  square.clip = GdiPathDrawing::Clip::Region;
  square.clipRects = HostClip::Ellipse(RECTL{static_cast<LONG>(l.X(55)), static_cast<LONG>(l.X(90)),
                                             static_cast<LONG>(l.X(95)), static_cast<LONG>(l.X(114))})
                         ->rects();
  square.clipId = 102;
  add(square);

  // A spiral of 5400 lines.
  GdiPathDrawing spiral;
  const double cx = l.X(50), cy = l.X(130);
  for (int i = 0; i <= 5400; ++i) {
    const double a = i * 2 * kPi / 600, r = l.X(1) + i * l.X(11) / 5400;
    if (i == 0)
      spiral.MoveTo(cx + r, cy);
    else
      spiral.LineTo(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  add(spiral);
  return calls;
}

// Paths of the raster core: flattening, scan conversion with the alternate
// and winding rules, and strokes built from polygons (segment bodies,
// joins, caps) after the dash pattern split the figures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/raster_canvas.h"
#include "raster_internal.h"

namespace {

constexpr double kFixed = 16.0;  // 28.4 points
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y;
};
using Polygon = std::vector<Point>;

// Sets the mask bytes of every pixel whose centre is inside the polygons.
// Pixel centres are at whole coordinates, as the engine's 28.4 points
// address them; an interval covers the centres from its start up to, not
// including, its end.
struct Edge {
  double x0, y0, x1, y1;
  int dir;
};
// The polygon's sides that are not level, pointing down, and the rows they
// span widened to take them in; a side with a coordinate that is not finite
// is left out.
void AddEdges(const Polygon& poly, std::vector<Edge>* edges, double* top, double* bottom) {
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point a = poly[i];
    const Point b = poly[(i + 1) % poly.size()];
    if (a.y == b.y || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
      continue;
    edges->push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
    *top = std::min(*top, std::min(a.y, b.y));
    *bottom = std::max(*bottom, std::max(a.y, b.y));
  }
}
// Working memory of the scan, kept from one polygon to the next.
struct ScanScratch {
  std::vector<Edge> edges;
  std::vector<size_t> active;
  std::vector<std::pair<double, int>> crossings;
};

void ScanPolygons(const Polygon* polygons, size_t count, RasterFillRule rule, int32_t width, int32_t height,
                  std::vector<uint8_t>* mask, ScanScratch* scratch) {
  std::vector<Edge>& edges = scratch->edges;
  edges.clear();
  double top = 1e300, bottom = -1e300;
  for (size_t k = 0; k < count; ++k) AddEdges(polygons[k], &edges, &top, &bottom);
  if (edges.empty()) return;
  const int32_t y0 = static_cast<int32_t>(std::max(0.0, std::floor(top)));
  const int32_t y1 = static_cast<int32_t>(std::min(static_cast<double>(height), std::ceil(bottom) + 1));
  // The edges by their top; a row looks only at the edges that span it
  // (the active ones), each taken in when the rows reach its top and let go
  // below its bottom. The crossings are sorted, so the order they are found
  // in does not change a row.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<size_t>& active = scratch->active;
  active.clear();
  size_t next = 0;
  std::vector<std::pair<double, int>>& crossings = scratch->crossings;
  for (int32_t y = y0; y < y1; ++y) {
    const double yc = y;
    while (next < edges.size() && edges[next].y0 <= yc) active.push_back(next++);
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return yc >= edges[i].y1; }),
                 active.end());
    crossings.clear();
    for (size_t i : active) {
      const Edge& e = edges[i];
      crossings.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      const bool inside = rule == RasterFillRule::Winding ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      const double xa = std::max(crossings[i].first, -1.0);
      const double xb = std::min(crossings[i + 1].first, static_cast<double>(width) + 1);
      const int32_t from = std::max(0, static_cast<int32_t>(std::ceil(xa)));
      const int32_t to = std::min(width, static_cast<int32_t>(std::ceil(xb)));
      if (to > from) std::memset(mask->data() + static_cast<size_t>(y) * width + from, 1, static_cast<size_t>(to - from));
    }
  }
}

// What ScanPolygons sets for one polygon by the winding rule, for the small
// pieces of a stroke: every row looks at all of the piece's edges (a piece
// has a few), without the lists a polygon of many edges needs; a row that
// crosses two edges, as every row of a convex piece does, is the stretch
// between them.
struct PieceScratch {
  std::vector<Edge> edges;
  std::vector<std::pair<double, int>> crossings;
};

void ScanPiece(const Polygon& poly, int32_t width, int32_t height, std::vector<uint8_t>* mask, PieceScratch* scratch) {
  std::vector<Edge>& edges = scratch->edges;
  edges.clear();
  double top = 1e300, bottom = -1e300;
  AddEdges(poly, &edges, &top, &bottom);
  if (edges.empty()) return;
  const int32_t y0 = static_cast<int32_t>(std::max(0.0, std::floor(top)));
  const int32_t y1 = static_cast<int32_t>(std::min(static_cast<double>(height), std::ceil(bottom) + 1));
  std::vector<std::pair<double, int>>& crossings = scratch->crossings;
  const auto fill = [&](int32_t y, double a, double b) {
    const double xa = std::max(a, -1.0);
    const double xb = std::min(b, static_cast<double>(width) + 1);
    const int32_t from = std::max(0, static_cast<int32_t>(std::ceil(xa)));
    const int32_t to = std::min(width, static_cast<int32_t>(std::ceil(xb)));
    if (to <= from) return;
    uint8_t* at = mask->data() + static_cast<size_t>(y) * width + from;
    const size_t n = static_cast<size_t>(to - from);
    // A piece's stretch of a row is a few pixels: two stores that may
    // overlap cost less than a call.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    if (n >= 8 && n <= 16) {
      std::memcpy(at, &kOnes, 8);
      std::memcpy(at + n - 8, &kOnes, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(at, &kOnes, 4);
      std::memcpy(at + n - 4, &kOnes, 4);
    } else if (n < 4) {
      for (size_t i = 0; i < n; ++i) at[i] = 1;
    } else {
      std::memset(at, 1, n);
    }
  };
  for (int32_t y = y0; y < y1; ++y) {
    const double yc = y;
    crossings.clear();
    for (const Edge& e : edges)
      if (e.y0 <= yc && yc < e.y1) crossings.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    if (crossings.size() == 2) {
      // The first crossing's direction makes the winding between them not 0.
      fill(y, std::min(crossings[0].first, crossings[1].first), std::max(crossings[0].first, crossings[1].first));
      continue;
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      if (winding != 0) fill(y, crossings[i].first, crossings[i + 1].first);
    }
  }
}

std::vector<Polygon> FigurePolygons(const RasterPath& path) {
  std::vector<Polygon> polygons;
  for (const RasterPath::Figure& f : path.Figures()) {
    Polygon poly;
    for (size_t i = 0; i + 1 < f.points.size(); i += 2) poly.push_back({f.points[i], f.points[i + 1]});
    if (poly.size() >= 2) polygons.push_back(std::move(poly));
  }
  return polygons;
}

// The cosines and sines of a circle of n points (8 to 64), worked out once
// for each n.
const std::vector<Point>& CircleTurns(int n) {
  static const std::vector<std::vector<Point>> turns = [] {
    std::vector<std::vector<Point>> all(65);
    for (int k = 8; k <= 64; ++k)
      for (int i = 0; i < k; ++i) all[k].push_back({std::cos(2 * kPi * i / k), std::sin(2 * kPi * i / k)});
    return all;
  }();
  return turns[n];
}

Polygon Circle(Point c, double r) {
  const int n = std::clamp(static_cast<int>(r * 2), 8, 64);
  const std::vector<Point>& turns = CircleTurns(n);
  Polygon poly(turns.size());
  for (size_t i = 0; i < turns.size(); ++i) poly[i] = {c.x + r * turns[i].x, c.y + r * turns[i].y};
  return poly;
}

// The pieces of a stroke of one polyline, into polygons.
void StrokePolyline(const std::vector<Point>& points, bool closed, const RasterLine& line, double h,
                    std::vector<Polygon>* out) {
  // Drop repeated points: they have no direction.
  std::vector<Point> p;
  for (const Point& q : points)
    if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-9) p.push_back(q);
  if (closed && p.size() > 2 && std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) <= 1e-9) p.pop_back();
  if (p.size() == 1) {
    if (line.cap == 0) out->push_back(Circle(p[0], h));
    if (line.cap == 2) out->push_back({{p[0].x - h, p[0].y - h}, {p[0].x + h, p[0].y - h}, {p[0].x + h, p[0].y + h},
                                        {p[0].x - h, p[0].y + h}});
    return;
  }
  if (p.size() < 2) return;
  const size_t segments = closed ? p.size() : p.size() - 1;
  const auto normal = [&](size_t i) {
    const Point a = p[i], b = p[(i + 1) % p.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return Point{-(b.y - a.y) / len * h, (b.x - a.x) / len * h};
  };
  for (size_t i = 0; i < segments; ++i) {
    const Point a = p[i], b = p[(i + 1) % p.size()];
    const Point n = normal(i);
    out->push_back({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
  }
  // Joins at the inner vertices, and at the first one of a closed figure.
  for (size_t v = closed ? 0 : 1; v < (closed ? p.size() : p.size() - 1); ++v) {
    const size_t before = (v + segments - 1) % segments;
    const Point c = p[v];
    const Point n1 = normal(before), n2 = normal(v % segments);
    if (line.join == 0) {
      out->push_back(Circle(c, h));
      continue;
    }
    const Point d1{p[v].x - p[before].x, p[v].y - p[before].y};
    const Point d2{p[(v + 1) % p.size()].x - c.x, p[(v + 1) % p.size()].y - c.y};
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double side = cross > 0 ? -1 : 1;
    const Point a{c.x + side * n1.x, c.y + side * n1.y};
    const Point b{c.x + side * n2.x, c.y + side * n2.y};
    const Point sum{n1.x + n2.x, n1.y + n2.y};
    const double sumLen = std::hypot(sum.x, sum.y);
    if (line.join == 2 && sumLen > 1e-9 && 2 * h / sumLen <= line.miterLimit) {
      const double k = 2 * h * h / (sumLen * sumLen);
      out->push_back({c, a, {c.x + side * sum.x * k, c.y + side * sum.y * k}, b});
    } else {
      out->push_back({c, a, b});
    }
  }
  if (closed) return;
  // Caps at both ends.
  for (int end = 0; end < 2; ++end) {
    const Point c = end == 0 ? p.front() : p.back();
    const Point n = end == 0 ? normal(0) : normal(p.size() - 2);
    if (line.cap == 0) {
      out->push_back(Circle(c, h));
    } else if (line.cap == 2) {
      // Outwards along the line by half the width.
      const Point d = end == 0 ? Point{-n.y, n.x} : Point{n.y, -n.x};
      out->push_back({{c.x + n.x, c.y + n.y}, {c.x + n.x + d.x, c.y + n.y + d.y}, {c.x - n.x + d.x, c.y - n.y + d.y},
                      {c.x - n.x, c.y - n.y}});
    }
  }
}

// Splits a polyline by the dash pattern into the runs that are drawn.
std::vector<std::vector<Point>> Dash(const std::vector<Point>& points, const RasterLine& line) {
  std::vector<std::vector<Point>> runs;
  const double bit = line.styleScale > 0 ? line.styleScale : 1;
  const double period = 32 * bit;
  double pos = std::fmod((line.phase & 31) * period / 32, period);
  const auto on = [&](double at) {
    const int index = static_cast<int>(std::floor(at / bit)) & 31;
    return ((line.dash >> (31 - index)) & 1) != 0;
  };
  std::vector<Point> run;
  bool drawing = on(pos);
  if (drawing && !points.empty()) run.push_back(points[0]);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Point a = points[i], b = points[i + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    double done = 0;
    while (done < len) {
      // Up to the next bit boundary or the segment's end.
      const double inBit = bit - std::fmod(pos, bit);
      const double step = std::min(inBit, len - done);
      done += step;
      pos = std::fmod(pos + step, period);
      const Point at{a.x + (b.x - a.x) * done / len, a.y + (b.y - a.y) * done / len};
      const bool next = on(pos);
      // A run keeps the polyline's own vertices and its two ends: a point
      // at every bit boundary would put the joins of a wide line there,
      // and a round one would reach past the run's end.
      if (drawing && (!next || done >= len)) run.push_back(at);
      if (drawing && !next) {
        runs.push_back(std::move(run));
        run.clear();
      } else if (!drawing && next) {
        run = {at};
      }
      drawing = next;
    }
  }
  if (drawing && run.size() >= 2) runs.push_back(std::move(run));
  return runs;
}

}  // namespace

void RasterPath::Add(double x, double y) {
  figures_.back().points.push_back(x);
  figures_.back().points.push_back(y);
  lastX_ = x;
  lastY_ = y;
}

void RasterPath::MoveTo(int32_t x, int32_t y) {
  figures_.push_back(Figure{});
  Add(x / kFixed, y / kFixed);
}

void RasterPath::LineTo(int32_t x, int32_t y) {
  if (figures_.empty()) figures_.push_back(Figure{});
  Add(x / kFixed, y / kFixed);
}

void RasterPath::BezierTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  if (figures_.empty()) MoveTo(0, 0);
  const double ax = lastX_, ay = lastY_;
  const double bx = x1 / kFixed, by = y1 / kFixed, cx = x2 / kFixed, cy = y2 / kFixed;
  const double dx = x3 / kFixed, dy = y3 / kFixed;
  const double hull = std::hypot(bx - ax, by - ay) + std::hypot(cx - bx, cy - by) + std::hypot(dx - cx, dy - cy);
  const int steps = std::clamp(static_cast<int>(hull / 2), 4, 256);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps, u = 1 - t;
    Add(u * u * u * ax + 3 * u * u * t * bx + 3 * u * t * t * cx + t * t * t * dx,
        u * u * u * ay + 3 * u * u * t * by + 3 * u * t * t * cy + t * t * t * dy);
  }
}

void RasterPath::Close() {
  if (!figures_.empty()) figures_.back().closed = true;
}

void RasterPath::Transform(double scale, double dx, double dy) {
  for (Figure& f : figures_)
    for (size_t i = 0; i + 1 < f.points.size(); i += 2) {
      f.points[i] = f.points[i] * scale + dx;
      f.points[i + 1] = f.points[i + 1] * scale + dy;
    }
  lastX_ = lastX_ * scale + dx;
  lastY_ = lastY_ * scale + dy;
}

std::vector<uint8_t> RasterPathMask(int32_t width, int32_t height, const RasterPath& path, RasterFillRule rule) {
  std::vector<uint8_t> mask(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0), 0);
  if (!mask.empty()) {
    const std::vector<Polygon> polygons = FigurePolygons(path);
    ScanScratch scratch;
    ScanPolygons(polygons.data(), polygons.size(), rule, width, height, &mask, &scratch);
  }
  return mask;
}

void RasterFillPath(RasterBitmap& bitmap, const RasterClip& clip, const RasterPath& path, RasterFillRule rule,
                    const RasterPaint& paint) {
  const std::vector<uint8_t> mask = RasterPathMask(bitmap.width, bitmap.height, path, rule);
  if (!mask.empty()) raster_internal::PaintMask(bitmap, clip, mask, paint);
}

std::vector<uint8_t> RasterStrokeMask(int32_t width, int32_t height, const RasterPath& path, const RasterLine& line) {
  if (width <= 0 || height <= 0) return {};
  const double h = std::max(line.width, 1.0) / 2;
  std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
  std::vector<Polygon> pieces;
  for (const RasterPath::Figure& f : path.Figures()) {
    std::vector<Point> points;
    for (size_t i = 0; i + 1 < f.points.size(); i += 2) points.push_back({f.points[i], f.points[i + 1]});
    if (points.empty()) continue;
    if (line.dash == 0xFFFFFFFF) {
      StrokePolyline(points, f.closed, line, h, &pieces);
    } else {
      if (f.closed) points.push_back(points.front());
      for (const std::vector<Point>& run : Dash(points, line)) StrokePolyline(run, false, line, h, &pieces);
    }
  }
  // Each piece on its own, so that overlapping pieces of any turning
  // direction add up to their union.
  PieceScratch scratch;
  for (const Polygon& piece : pieces) ScanPiece(piece, width, height, &mask, &scratch);
  return mask;
}

void RasterStrokePath(RasterBitmap& bitmap, const RasterClip& clip, const RasterPath& path, const RasterLine& line,
                      const RasterPaint& paint) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  const std::vector<uint8_t> mask = RasterStrokeMask(bitmap.width, bitmap.height, path, line);
  raster_internal::PaintMask(bitmap, clip, mask, paint);
}

// The engine's own drawing of the paths a driver hands back: into the bits
// of a bitmap surface with the raster core, or on a device surface as
// horizontal runs filled by the driver's DrvBitBlt.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "engine_objects_internal.h"
#include "platform/gdi/driver_host.h"
#include "platform/gdi/raster_canvas.h"
#include "platform/host.h"
#include "platform/raster.h"
#include "raster/raster_internal.h"

using namespace engine_objects;

namespace {

bool Fault(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

struct CallLog {
  std::mutex lock;
  std::vector<std::string> calls;
  std::map<std::pair<uintptr_t, ULONG>, PFN> entries;
};

CallLog& Log() {
  static auto* log = new CallLog();
  return *log;
}

void Record(const char* name) {
  CallLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  log.calls.emplace_back(name);
}

// The path as the raster core takes it; false for a record the engine
// cannot read (a Bezier run that is not whole curves).
bool ToRasterPath(PATHOBJ* ppo, RasterPath* out) {
  std::vector<HostPathRecord> records;
  if (PathOf(ppo) != nullptr) {
    records = HostPathRecords(ppo);
  } else {
    PATHDATA data{};
    PATHOBJ_vEnumStart(ppo);
    BOOL more;
    do {
      more = PATHOBJ_bEnum(ppo, &data);
      HostPathRecord record;
      record.flags = data.flags;
      if (data.pptfx != nullptr) record.points.assign(data.pptfx, data.pptfx + data.count);
      records.push_back(std::move(record));
    } while (more);
  }
  for (const HostPathRecord& record : records) {
    size_t i = 0;
    if (record.flags & PD_BEGINSUBPATH) {
      if (record.points.empty()) return false;
      out->MoveTo(record.points[0].x, record.points[0].y);
      i = 1;
    }
    if (record.flags & PD_BEZIERS) {
      if ((record.points.size() - i) % 3 != 0) return false;
      for (; i + 2 < record.points.size(); i += 3) {
        const POINTFIX* p = &record.points[i];
        out->BezierTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
      }
    } else {
      for (; i < record.points.size(); ++i) out->LineTo(record.points[i].x, record.points[i].y);
    }
    if (record.flags & PD_CLOSEFIGURE) out->Close();
  }
  return true;
}

// The mean scale of a transform (1 without one).
double XformScaleOf(XFORMOBJ* pxo) {
  XFORML m{};
  if (pxo == nullptr || XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) return 1;
  const double det = std::fabs(double{m.eM11} * m.eM22 - double{m.eM12} * m.eM21);
  return det > 0 ? std::sqrt(det) : 1;
}

// A dash pattern of 32 bits spread over the style array's total length. A
// geometric line with a style array is dashed whether or not it is marked
// styled; a cosmetic one only when marked.
void DashOf(const LINEATTRS& la, double unit, RasterLine* line) {
  if (!(la.fl & (LA_STYLED | LA_GEOMETRIC)) || la.cstyle == 0 || la.pstyle == nullptr) return;
  std::vector<double> entries;
  for (ULONG i = 0; i < la.cstyle; ++i) {
    const double v = (la.fl & LA_GEOMETRIC) ? la.pstyle[i].e : la.pstyle[i].l;
    entries.push_back(std::max(0.0, v) * unit);
  }
  double total = 0;
  for (double v : entries) total += v;
  if (!(total > 0) || !std::isfinite(total)) return;
  uint32_t bits = 0;
  for (int b = 0; b < 32; ++b) {
    double at = (b + 0.5) * total / 32;
    size_t index = 0;
    while (index + 1 < entries.size() && at >= entries[index]) at -= entries[index++];
    const bool dash = ((index % 2) == 0) != ((la.fl & LA_STARTGAP) != 0);
    if (dash) bits |= 0x80000000u >> b;
  }
  line->dash = bits;
  line->styleScale = total / 32;
}

// Pixels per style unit of a cosmetic line on the surface: the style step
// its device reported (denStyleStep / xStyleStep), 3 for a surface of no
// known device.
double CosmeticUnitOf(const SURFOBJ* pso) {
  LONG x = 0, y = 0, den = 0;
  if (pso == nullptr || !HostDeviceStyleStep(pso->hdev, &x, &y, &den) || x <= 0 || den <= 0) return 3;
  return static_cast<double>(den) / x;
}

RasterLine LineOf(const LINEATTRS* la, XFORMOBJ* pxo, double cosmeticUnit) {
  RasterLine line;
  if (la == nullptr) return line;
  const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
  const double scale = geometric ? XformScaleOf(pxo) : 1;
  line.width = geometric ? std::max(1.0, double{la->elWidth.e} * scale) : 1;
  if (!std::isfinite(line.width) || line.width > 32767) line.width = 1;
  if (geometric) {
    line.cap = la->iEndCap == ENDCAP_SQUARE ? 2 : la->iEndCap == ENDCAP_BUTT ? 1 : 0;
    line.join = la->iJoin == JOIN_BEVEL ? 1 : la->iJoin == JOIN_MITER ? 2 : 0;
    line.miterLimit = std::isfinite(la->eMiterLimit) ? std::max(1.0f, la->eMiterLimit) : 10;
  } else {
    line.cap = 1;
    line.join = 1;
  }
  DashOf(*la, geometric ? scale : cosmeticUnit, &line);
  return line;
}

enum class Shape { Stroke, Fill };

struct Job {
  Shape shape;
  const RasterPath* path;
  RasterLine line;
  RasterFillRule rule;
  BRUSHOBJ* brush;
  POINTL* origin;
  MIX mix;
};

// The bounds of what a job can cover, in pixels.
RECTL CoverOf(const RasterPath& path, const Job& job) {
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const RasterPath::Figure& f : path.Figures()) {
    for (size_t i = 0; i + 1 < f.points.size(); i += 2) {
      l = std::min(l, f.points[i]);
      r = std::max(r, f.points[i]);
      t = std::min(t, f.points[i + 1]);
      b = std::max(b, f.points[i + 1]);
    }
  }
  if (l > r) return RECTL{0, 0, 0, 0};
  const double grow = job.shape == Shape::Stroke ? job.line.width * std::max(1.0, job.line.miterLimit) + 2 : 1;
  const auto clamp = [](double v) { return static_cast<LONG>(std::clamp(v, -1e9, 1e9)); };
  return RECTL{clamp(std::floor(l - grow)), clamp(std::floor(t - grow)), clamp(std::ceil(r + grow) + 1),
               clamp(std::ceil(b + grow) + 1)};
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The clip of a bitmap of the given size at an origin, with the region's
// pixels as a mask for a complex clip.
RasterClip ClipOf(CLIPOBJ* pco, const RECTL& area, std::vector<uint8_t>* mask) {
  RasterClip clip;
  clip.rect = RECTL{0, 0, area.right - area.left, area.bottom - area.top};
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return clip;
  const RECTL bounds{pco->rclBounds.left - area.left, pco->rclBounds.top - area.top,
                     pco->rclBounds.right - area.left, pco->rclBounds.bottom - area.top};
  clip.rect = Intersect(clip.rect, bounds);
  if (pco->iDComplexity != DC_COMPLEX) return clip;
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  mask->assign(static_cast<size_t>(w) * h, 0);
  for (const RECTL& r : HostClipRects(pco)) {
    const RECTL in = Intersect(RECTL{r.left - area.left, r.top - area.top, r.right - area.left, r.bottom - area.top},
                               RECTL{0, 0, w, h});
    for (LONG y = in.top; y < in.bottom; ++y)
      std::fill(mask->begin() + static_cast<size_t>(y) * w + in.left, mask->begin() + static_cast<size_t>(y) * w + in.right, 1);
  }
  clip.mask = mask;
  clip.maskWidth = w;
  clip.maskHeight = h;
  return clip;
}

void Draw(RasterBitmap& bitmap, const RasterClip& clip, const RasterPath& path, const Job& job,
          const RasterPaint& paint) {
  if (job.shape == Shape::Stroke)
    RasterStrokePath(bitmap, clip, path, job.line, paint);
  else
    RasterFillPath(bitmap, clip, path, job.rule, paint);
}

RasterBitmap BitmapOf(SURFOBJ* pso) {
  RasterBitmap bitmap;
  bitmap.width = pso->sizlBitmap.cx;
  bitmap.height = pso->sizlBitmap.cy;
  bitmap.bitsPerPixel = pso->iBitmapFormat == BMF_1BPP ? 1 : 24;
  bitmap.scan0 = static_cast<uint8_t*>(pso->pvScan0);
  bitmap.stride = pso->lDelta;
  return bitmap;
}

RasterPaint PaintOf(const RasterBitmap& bitmap, BRUSHOBJ* brush, MIX mix) {
  RasterPaint paint;
  paint.rop3 = HostMixToPatternRop(mix);
  const ULONG color = brush != nullptr ? brush->iSolidColor : 0;
  if (bitmap.bitsPerPixel == 1)
    paint.foreground = color == kBrushPatternColor || color == 0 ? bitmap.palette[0] : bitmap.palette[1];
  else
    paint.foreground = color == kBrushPatternColor ? 0 : (color & 0xFFFFFF);
  return paint;
}

// The part of a bitmap under a cover rectangle (already inside it), as a
// bitmap of its own whose top left is the cover's; a 1-bit cover starts on
// a byte, so cover->left may move left.
RasterBitmap PartOf(const RasterBitmap& bitmap, RECTL* cover) {
  if (bitmap.bitsPerPixel == 1) cover->left &= ~7;
  RasterBitmap part = bitmap;
  part.width = cover->right - cover->left;
  part.height = cover->bottom - cover->top;
  part.scan0 =
      bitmap.scan0 + bitmap.stride * cover->top + (bitmap.bitsPerPixel == 1 ? cover->left / 8 : 3 * cover->left);
  return part;
}

BOOL DrawOnBitmap(SURFOBJ* pso, CLIPOBJ* pco, const Job& job) {
  const RasterBitmap bitmap = BitmapOf(pso);
  const RasterPaint paint = PaintOf(bitmap, job.brush, job.mix);
  // Only the part of the bitmap the drawing can reach is worked on (a band
  // the drawing does not reach is left as it is).
  RECTL cover = Intersect(CoverOf(*job.path, job), RECTL{0, 0, bitmap.width, bitmap.height});
  if (cover.right <= cover.left || cover.bottom <= cover.top) return TRUE;
  RasterBitmap part = PartOf(bitmap, &cover);
  RasterPath moved = *job.path;
  moved.Transform(1, -cover.left, -cover.top);
  std::vector<uint8_t> mask;
  const RasterClip clip = ClipOf(pco, cover, &mask);
  Draw(part, clip, moved, job, paint);
  return TRUE;
}

// Pixels covered, as runs of each row, each filled by the driver.
BOOL DrawOnDevice(SURFOBJ* pso, CLIPOBJ* pco, const Job& job) {
  const auto bitBlt = DdiFromPfn<PFN_DrvBitBlt>(HostDeviceEntry(pso->hdev, INDEX_DrvBitBlt));
  if (bitBlt == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  RECTL area = CoverOf(*job.path, job);
  if (pso->sizlBitmap.cx > 0 && pso->sizlBitmap.cy > 0)
    area = Intersect(area, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
  const int64_t w = int64_t{area.right} - area.left, h = int64_t{area.bottom} - area.top;
  if (w <= 0 || h <= 0) return TRUE;
  if (w * h > (int64_t{1} << 28)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The pixels the shape covers, and of them those inside the clip: each
  // stretch of such pixels in a row is one fill. (The same pixels as the
  // shape painted black on a white picture of the area.)
  RasterPath moved = *job.path;
  moved.Transform(1, -area.left, -area.top);
  const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
  const std::vector<uint8_t> covered = job.shape == Shape::Stroke ? RasterStrokeMask(width, height, moved, job.line)
                                                                  : RasterPathMask(width, height, moved, job.rule);
  std::vector<uint8_t> mask;
  const RasterClip clip = ClipOf(pco, area, &mask);

  const BYTE rop3 = HostMixToPatternRop(job.mix);
  const ROP4 rop4 = (ROP4{rop3} << 8) | rop3;
  ClipObject none;
  none.iUniq = 0;
  none.rclBounds = area;
  none.iDComplexity = DC_TRIVIAL;
  none.iFComplexity = 0;
  none.iMode = TC_RECTANGLES;
  none.fjOptions = 0;
  const int32_t top = std::max(0, clip.rect.top), bottom = std::min(height, clip.rect.bottom);
  const int32_t left = std::max(0, clip.rect.left), right = std::min(width, clip.rect.right);
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = covered.data() + static_cast<size_t>(y) * width;
    const uint8_t* inside = clip.mask != nullptr && y < clip.maskHeight
                                ? clip.mask->data() + static_cast<size_t>(y) * clip.maskWidth
                                : nullptr;
    if (clip.mask != nullptr && inside == nullptr) continue;
    const int32_t end = clip.mask != nullptr ? std::min(right, clip.maskWidth) : right;
    const auto in = [&](int32_t x) { return row[x] != 0 && (inside == nullptr || inside[x] != 0); };
    int32_t x = left;
    while (x < end) {
      // Stretches the shape does not reach are passed over 32 and 8 bytes
      // at a time.
      if (x + 32 <= end) {
        uint64_t words[4];
        std::memcpy(words, row + x, 32);
        if ((words[0] | words[1] | words[2] | words[3]) == 0) {
          x += 32;
          continue;
        }
      }
      if (x + 8 <= end) {
        uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (word == 0) {
          x += 8;
          continue;
        }
      }
      if (!in(x)) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < end && in(x)) ++x;
      RECTL run{area.left + start, area.top + y, area.left + x, area.top + y + 1};
      if (!bitBlt(pso, nullptr, nullptr, &none, nullptr, &run, nullptr, nullptr, job.brush, job.origin, rop4))
        return FALSE;
    }
  }
  return TRUE;
}

BOOL Run(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, Job job) {
  RasterPath path;
  if (pso == nullptr || ppo == nullptr || !ToRasterPath(ppo, &path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  job.path = &path;
  if (pso->iType == STYPE_BITMAP) {
    if (pso->pvScan0 == nullptr || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0 ||
        (pso->iBitmapFormat != BMF_1BPP && pso->iBitmapFormat != BMF_24BPP)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return DrawOnBitmap(pso, pco, job);
  }
  return DrawOnDevice(pso, pco, job);
}

}  // namespace

extern "C" BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                              POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  Record("EngStrokePath");
  if (Fault("EngStrokePath")) return FALSE;
  return Run(pso, ppo, pco,
             Job{Shape::Stroke, nullptr, LineOf(plineattrs, pxo, CosmeticUnitOf(pso)), RasterFillRule::Alternate, pbo, pptlBrushOrg, mix});
}

extern "C" BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                            FLONG flOptions) {
  Record("EngFillPath");
  if (Fault("EngFillPath")) return FALSE;
  const RasterFillRule rule = flOptions == FP_WINDINGMODE ? RasterFillRule::Winding : RasterFillRule::Alternate;
  return Run(pso, ppo, pco, Job{Shape::Fill, nullptr, RasterLine{}, rule, pbo, pptlBrushOrg, mix});
}

extern "C" BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                     LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  Record("EngStrokeAndFillPath");
  if (Fault("EngStrokeAndFillPath")) return FALSE;
  const RasterFillRule rule = flOptions == FP_WINDINGMODE ? RasterFillRule::Winding : RasterFillRule::Alternate;
  if (!Run(pso, ppo, pco, Job{Shape::Fill, nullptr, RasterLine{}, rule, pboFill, pptlBrushOrg, mixFill}))
    return FALSE;
  return Run(pso, ppo, pco,
             Job{Shape::Stroke, nullptr, LineOf(plineattrs, pxo, CosmeticUnitOf(pso)), rule, pboStroke, pptlBrushOrg, mixFill});
}

BYTE HostMixToPatternRop(MIX mix) {
  const ULONG code = mix & 0xFF;
  if (code < 1 || code > 16) return 0xF0;
  // The binary operation's truth table (bit 2 x P + D) spread over the
  // ternary index (bit 4 x P + 2 x S + D), S not taking part.
  const ULONG table = code - 1;
  BYTE rop = 0;
  for (int index = 0; index < 8; ++index) {
    const int p = (index >> 2) & 1, d = index & 1;
    if ((table >> (p * 2 + d)) & 1) rop |= static_cast<BYTE>(1 << index);
  }
  return rop;
}

namespace engine_objects {

BOOL FillRectsOnBitmap(SURFOBJ* pso, CLIPOBJ* pco, const std::vector<RECTL>& rects, BRUSHOBJ* brush, MIX mix) {
  if (pso == nullptr || pso->iType != STYPE_BITMAP || pso->pvScan0 == nullptr || pso->sizlBitmap.cx <= 0 ||
      pso->sizlBitmap.cy <= 0 || (pso->iBitmapFormat != BMF_1BPP && pso->iBitmapFormat != BMF_24BPP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (rects.empty() || brush == nullptr) return TRUE;
  const RasterBitmap bitmap = BitmapOf(pso);
  const RasterPaint paint = PaintOf(bitmap, brush, mix);
  // A rectangle covers the pixels from its left up to, not including, its
  // right (and so from top to bottom), as its filled outline would; the
  // union is painted once, each pixel at most once.
  RECTL bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const RECTL& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    bounds = RECTL{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                   std::max(bounds.bottom, r.bottom)};
  }
  RECTL cover = Intersect(bounds, RECTL{0, 0, bitmap.width, bitmap.height});
  if (cover.right <= cover.left || cover.bottom <= cover.top) return TRUE;
  RasterBitmap part = PartOf(bitmap, &cover);
  std::vector<uint8_t> mask;
  if (!RasterUsesDest(paint.rop3)) {
    // A pixel's new value does not depend on its old one, so a pixel that
    // two rectangles share comes out the same when painted twice: each
    // rectangle is painted as it is (the runs of a string's glyphs, most
    // often), without the union's picture.
    const RasterClip clip = ::ClipOf(pco, cover, &mask);
    for (const RECTL& r : rects) {
      const RECTL in = Intersect(RECTL{r.left - cover.left, r.top - cover.top, r.right - cover.left, r.bottom - cover.top},
                                 RECTL{0, 0, part.width, part.height});
      for (LONG y = in.top; y < in.bottom; ++y) raster_internal::PaintRow(part, clip, y, in.left, in.right - 1, paint);
    }
    return TRUE;
  }
  std::vector<uint8_t> shape(static_cast<size_t>(part.width) * part.height, 0);
  for (const RECTL& r : rects) {
    const RECTL in = Intersect(RECTL{r.left - cover.left, r.top - cover.top, r.right - cover.left, r.bottom - cover.top},
                               RECTL{0, 0, part.width, part.height});
    for (LONG y = in.top; y < in.bottom; ++y)
      std::memset(shape.data() + static_cast<size_t>(y) * part.width + in.left, 1, static_cast<size_t>(in.right - in.left));
  }
  const RasterClip clip = ::ClipOf(pco, cover, &mask);
  raster_internal::PaintMask(part, clip, shape, paint);
  return TRUE;
}

}  // namespace engine_objects

void HostSetDeviceEntry(HDEV hdev, ULONG index, PFN entry) {
  CallLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  const auto key = std::make_pair(reinterpret_cast<uintptr_t>(hdev), index);
  if (entry == nullptr)
    log.entries.erase(key);
  else
    log.entries[key] = entry;
}

PFN HostDeviceEntry(HDEV hdev, ULONG index) {
  CallLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  auto it = log.entries.find(std::make_pair(reinterpret_cast<uintptr_t>(hdev), index));
  return it == log.entries.end() ? nullptr : it->second;
}

std::vector<std::string> HostEnginePathCalls() {
  CallLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  return log.calls;
}

void HostClearEnginePathCalls() {
  CallLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  log.calls.clear();
}

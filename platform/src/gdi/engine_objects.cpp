// The engine's path, clip and transform objects and their services.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_objects_internal.h"
#include "platform/host.h"

using namespace engine_objects;

namespace engine_objects {

// Null and a magic mismatch both come back as null, so the services that look a path up here have
// one failure case to handle.
PathObject* PathOf(PATHOBJ* ppo) {
  if (ppo == nullptr) return nullptr;
  auto* path = static_cast<PathObject*>(ppo);
  return path->magic == kPathMagic ? path : nullptr;
}

ClipObject* ClipOf(CLIPOBJ* pco) {
  if (pco == nullptr) return nullptr;
  auto* clip = static_cast<ClipObject*>(pco);
  return clip->magic == kClipMagic ? clip : nullptr;
}

namespace {

// The curves one record adds; bezier set when it is a Bezier run.
ULONG RecordCurves(const HostPathRecord& record, bool* bezier) {
  size_t points = record.points.size();
  // The start point begins no curve by itself: four points with PD_BEGINSUBPATH make three lines,
  // or one Bezier with PD_BEZIERS. The test for an empty record keeps the unsigned subtraction
  // from wrapping.
  if (record.flags & PD_BEGINSUBPATH) points = points > 0 ? points - 1 : 0;
  if (record.flags & PD_BEZIERS) {
    *bezier = true;
    return static_cast<ULONG>(points / 3);
  }
  return static_cast<ULONG>(points);
}

}  // namespace

void PathUpdateCounts(PathObject* path) {
  // Only the last record of a path grows or changes its kind; the ones
  // before it are final, and their sum is kept, so that a path built point
  // by point is counted in time linear in its size.
  const size_t n = path->records.size();
  // The kept sum cannot be taken back record by record, so when the list is shorter than what was
  // summed, counting starts again from zero.
  if (path->settledRecords > n) {
    path->settledRecords = 0;
    path->settledCurves = 0;
    path->settledBeziers = false;
  }
  // Stops one short of the end: with three records and none settled, records 0 and 1 are added and
  // record 2 stays open. Writing the test as + 1 < n, not < n - 1, keeps it right for an empty
  // path.
  while (path->settledRecords + 1 < n)
    path->settledCurves += RecordCurves(path->records[path->settledRecords++], &path->settledBeziers);
  ULONG curves = path->settledCurves;
  bool beziers = path->settledBeziers;
  // The last record goes into the local copies only, so it is counted afresh on each call and its
  // growth is never added twice.
  if (path->settledRecords < n) curves += RecordCurves(path->records[n - 1], &beziers);
  path->fl = beziers ? PO_BEZIERS : 0;
  if (!path->curvesOverridden) path->cCurves = curves;
}

}  // namespace engine_objects

namespace {

bool Fault(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

// The last record of the open subpath, which a new point run joins or
// follows; a new run takes over the end-of-subpath mark.
HostPathRecord* OpenRun(PathObject* path, FLONG kind) {
  // The kind is 0 for lines or PD_BEZIERS for curves. Null means there is no subpath to extend;
  // LineTo and BezierTo rule that out by calling MoveTo first.
  if (!path->subpathOpen || path->records.empty()) return nullptr;
  HostPathRecord& last = path->records.back();
  if ((last.flags & PD_BEZIERS) == kind) return &last;
  // The mark must be cleared before push_back, which may move the records and leave this reference
  // dangling. The new record has no PD_BEGINSUBPATH, so it carries on from the previous record's
  // last point and all its points count towards curves.
  last.flags &= ~PD_ENDSUBPATH;
  path->records.push_back({PD_ENDSUBPATH | kind, {}});
  return &path->records.back();
}

}  // namespace

// ---- HostPath ---------------------------------------------------------------------

struct HostPath::Object : PathObject {};

HostPath::HostPath() : object_(std::make_unique<Object>()) {
  object_->fl = 0;
  object_->cCurves = 0;
}
// Defaulted here because destroying the unique_ptr needs the complete Object type, which this
// source file defines.
HostPath::~HostPath() = default;

// A lone start point adds no curve, so the counts are left as they are until a run is added.
void HostPath::MoveTo(FIX x, FIX y) {
  object_->records.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH, {{x, y}}});
  object_->subpathOpen = true;
}

void HostPath::LineTo(FIX x, FIX y) {
  // With no open subpath the line starts at its own end point, giving two equal points and a count
  // of one.
  if (!object_->subpathOpen) MoveTo(x, y);
  OpenRun(object_.get(), 0)->points.push_back({x, y});
  PathUpdateCounts(object_.get());
}

void HostPath::BezierTo(FIX x1, FIX y1, FIX x2, FIX y2, FIX x3, FIX y3) {
  if (!object_->subpathOpen) MoveTo(x1, y1);
  // A subpath that starts with a Bezier: its start record becomes the run.
  HostPathRecord& last = object_->records.back();
  // After a MoveTo this yields one record of four points instead of a start record followed by a
  // separate run. The size test keeps a record that already holds lines from being turned into
  // curves.
  if ((last.flags & PD_BEGINSUBPATH) && last.points.size() == 1) last.flags |= PD_BEZIERS;
  HostPathRecord* run = OpenRun(object_.get(), PD_BEZIERS);
  run->points.insert(run->points.end(), {{x1, y1}, {x2, y2}, {x3, y3}});
  PathUpdateCounts(object_.get());
}

// The closing side is expressed by the flag alone and is not added to cCurves. A later LineTo or
// BezierTo begins a new subpath.
void HostPath::Close() {
  if (!object_->subpathOpen || object_->records.empty()) return;
  object_->records.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
  object_->subpathOpen = false;
}

// Flags and points are stored unchecked, so malformed records can be built: a Bezier start record
// of three points counts zero curves, and ToRasterPath refuses it. Ending the open subpath first
// keeps a later LineTo from changing the record given here.
void HostPath::AddRecord(FLONG flags, std::vector<POINTFIX> points) {
  object_->subpathOpen = false;
  object_->records.push_back({flags, std::move(points)});
  PathUpdateCounts(object_.get());
}

// The count set here outlasts later additions, while the PO_BEZIERS flag still follows the
// records.
void HostPath::SetCurveCount(ULONG curves) {
  object_->curvesOverridden = true;
  object_->cCurves = curves;
}

PATHOBJ* HostPath::get() const { return object_.get(); }

std::vector<HostPathRecord> HostPathRecords(PATHOBJ* ppo) {
  PathObject* path = PathOf(ppo);
  return path == nullptr ? std::vector<HostPathRecord>{} : path->records;
}

// ---- Path services ------------------------------------------------------------------

extern "C" void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (PathObject* path = PathOf(ppo)) path->next = 0;
}

// TRUE means that more records follow, so the last record arrives together with FALSE and the
// caller must use the data before testing the result. Two records give TRUE, then FALSE, and a
// further call gives FALSE with a count of zero.
extern "C" BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (ppd == nullptr) return FALSE;
  *ppd = PATHDATA{0, 0, nullptr};
  PathObject* path = PathOf(ppo);
  if (path == nullptr || path->next >= path->records.size()) return FALSE;
  HostPathRecord& record = path->records[path->next++];
  ppd->flags = record.flags;
  ppd->count = static_cast<ULONG>(record.points.size());
  // Points into the path's own storage, so it holds only while the path lives and this record's
  // points are not changed.
  ppd->pptfx = record.points.empty() ? nullptr : record.points.data();
  return path->next < path->records.size() ? TRUE : FALSE;
}

extern "C" void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (prectfx == nullptr) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  PathObject* path = PathOf(ppo);
  if (path == nullptr) return;
  bool first = true;
  for (const HostPathRecord& record : path->records) {
    for (const POINTFIX& p : record.points) {
      // The box is seeded from the first point, since starting from zeros would pull the origin
      // into it. Bezier control points are included, so the box can be larger than the curve
      // itself.
      if (first) {
        *prectfx = RECTFX{p.x, p.y, p.x, p.y};
        first = false;
        continue;
      }
      prectfx->xLeft = std::min(prectfx->xLeft, p.x);
      prectfx->yTop = std::min(prectfx->yTop, p.y);
      prectfx->xRight = std::max(prectfx->xRight, p.x);
      prectfx->yBottom = std::max(prectfx->yBottom, p.y);
    }
  }
  // Exclusive of the right and bottom edges.
  if (!first) {
    // The step is one FIX unit, not one pixel: points (16,16) and (32,48) give 16, 16, 33, 49. A
    // path without points keeps the zero rectangle.
    ++prectfx->xRight;
    ++prectfx->yBottom;
  }
}

extern "C" void EngDeletePath(PATHOBJ* ppo) {
  PathObject* path = PathOf(ppo);
  // A path held by a HostPath is left alone, because its unique_ptr will free it.
  if (path == nullptr || !path->engineOwned) return;
  path->magic = 0;
  delete path;
}

// ---- HostClip -------------------------------------------------------------------------

struct HostClip::Object : ClipObject {};

HostClip::HostClip() : object_(std::make_unique<Object>()) {
  CLIPOBJ& base = *object_;
  base.iUniq = 0;
  base.rclBounds = RECTL{0, 0, 0, 0};
  base.iDComplexity = DC_TRIVIAL;
  base.iFComplexity = 0;
  base.iMode = TC_RECTANGLES;
  base.fjOptions = 0;
}
HostClip::~HostClip() = default;

std::unique_ptr<HostClip> HostClip::Trivial() { return std::unique_ptr<HostClip>(new HostClip()); }

std::unique_ptr<HostClip> HostClip::Rect(const RECTL& rect, ULONG id) {
  std::unique_ptr<HostClip> clip(new HostClip());
  clip->object_->iUniq = id;
  clip->object_->rclBounds = rect;
  clip->object_->iDComplexity = DC_RECT;
  clip->object_->iFComplexity = FC_RECT;
  // The rectangle is also stored as a list of one, so that enumeration and CLIPOBJ_ppoGetPath need
  // no special case.
  clip->object_->rects = {rect};
  return clip;
}

// The rectangles keep the order given and are not merged. An empty list still makes a DC_COMPLEX
// clip with zero bounds, which admits nothing, unlike a trivial clip.
std::unique_ptr<HostClip> HostClip::Region(std::vector<RECTL> rects, ULONG id) {
  std::unique_ptr<HostClip> clip(new HostClip());
  clip->object_->iUniq = id;
  clip->object_->iDComplexity = DC_COMPLEX;
  clip->object_->iFComplexity = FC_COMPLEX;
  RECTL bounds{0, 0, 0, 0};
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECTL& r = rects[i];
    if (i == 0) {
      bounds = r;
      continue;
    }
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  clip->object_->rclBounds = bounds;
  clip->object_->rects = std::move(rects);
  return clip;
}

std::unique_ptr<HostClip> HostClip::Ellipse(const RECTL& bounds, ULONG id) {
  std::vector<RECTL> rows;
  const double cx = (bounds.left + bounds.right) / 2.0;
  const double cy = (bounds.top + bounds.bottom) / 2.0;
  const double rx = (bounds.right - bounds.left) / 2.0;
  const double ry = (bounds.bottom - bounds.top) / 2.0;
  if (rx > 0 && ry > 0) {
    for (LONG y = bounds.top; y < bounds.bottom; ++y) {
      // Each row is sampled at its pixel centre. For bounds 0,0,4,4, row 0 has dy = -0.75 and half
      // about 1.32, so it spans 1 to 3; row 1 has half about 1.94 and spans 0 to 4.
      const double dy = (y + 0.5 - cy) / ry;
      if (dy * dy >= 1) continue;
      const double half = rx * std::sqrt(1 - dy * dy);
      const LONG left = static_cast<LONG>(std::lround(cx - half));
      const LONG right = static_cast<LONG>(std::lround(cx + half));
      // Rows that round to no width are dropped, so the region's bounds, taken from the rows, can
      // be smaller than those asked for.
      if (right > left) rows.push_back(RECTL{left, y, right, y + 1});
    }
  }
  return Region(std::move(rows), id);
}

CLIPOBJ* HostClip::get() const { return object_.get(); }
const std::vector<RECTL>& HostClip::rects() const { return object_->rects; }

std::vector<RECTL> HostClipRects(CLIPOBJ* pco) {
  ClipObject* clip = ClipOf(pco);
  return clip == nullptr ? std::vector<RECTL>{} : clip->rects;
}

// ---- Clip services ----------------------------------------------------------------

extern "C" ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  ClipObject* clip = ClipOf(pco);
  if (clip == nullptr) return 0;
  clip->next = 0;
  const ULONG count = static_cast<ULONG>(clip->rects.size());
  // A limit of zero means no limit. Three rectangles with a limit of two report 0xFFFFFFFF, yet
  // CLIPOBJ_bEnum still delivers all three.
  return cLimit != 0 && count > cLimit ? 0xFFFFFFFF : count;
}

extern "C" BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (pul == nullptr || cj < sizeof(ULONG)) return FALSE;
  auto* out = reinterpret_cast<ENUMRECTS*>(pul);
  out->c = 0;
  ClipObject* clip = ClipOf(pco);
  if (clip == nullptr) return FALSE;
  const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  // TRUE here would keep a caller looping without progress, as no rectangle fits and the position
  // does not move.
  if (room == 0) return FALSE;
  while (out->c < room && clip->next < clip->rects.size()) {
    out->arcl[out->c] = clip->rects[clip->next++];
    ++out->c;
  }
  return clip->next < clip->rects.size() ? TRUE : FALSE;
}

extern "C" PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (Fault("CLIPOBJ_ppoGetPath")) return nullptr;
  ClipObject* clip = ClipOf(pco);
  if (clip == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows of the same left and right that touch are one figure.
  std::vector<RECTL> merged;
  for (RECTL r : clip->rects) {
    if (r.left >= r.right || r.top >= r.bottom) continue;
    if (!merged.empty()) {
      RECTL& last = merged.back();
      // Only the latest merged rectangle is compared, so rows join when they are neighbours in the
      // list: 2,0,8,1 and 2,1,8,2 become 2,0,8,2.
      if (last.left == r.left && last.right == r.right && last.bottom == r.top) {
        last.bottom = r.bottom;
        continue;
      }
    }
    merged.push_back(r);
  }
  // The caller owns the result and releases it with EngDeletePath. A clip without rectangles, a
  // trivial one included, yields an empty path, not null.
  auto* path = new PathObject();
  path->engineOwned = true;
  for (const RECTL& r : merged) {
    // FIX coordinates have four fraction bits, so pixel 3 becomes 48.
    const FIX l = r.left * 16, t = r.top * 16, rr = r.right * 16, b = r.bottom * 16;
    path->records.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{l, t}, {rr, t}, {rr, b}, {l, b}}});
  }
  // The records were pushed directly, so this call is what sets fl and cCurves; each figure counts
  // three lines, its fourth side being the close flag.
  PathUpdateCounts(path);
  return path;
}

// ---- Transforms ---------------------------------------------------------------------

struct HostXform::Object : XformObject {};

HostXform::HostXform(const XFORML& matrix) : object_(std::make_unique<Object>()) {
  object_->ulReserved = 0;
  object_->matrix = matrix;
}
HostXform::~HostXform() = default;
XFORMOBJ* HostXform::get() const { return object_.get(); }

extern "C" ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (pxo == nullptr) return DDI_ERROR;
  auto* xform = static_cast<XformObject*>(pxo);
  if (xform->magic != kXformMagic) return DDI_ERROR;
  const XFORML& m = xform->matrix;
  if (pxform != nullptr) *pxform = m;
  // The tests run from the most general class down, so a matrix that both scales and moves is
  // GX_SCALE, and GX_OFFSET means movement alone. The comparisons are exact, so a factor of -1 or
  // 1.001 is also a scale.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

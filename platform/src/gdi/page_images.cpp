#include "platform/gdi/page_images.h"

#include <cstring>
#include <memory>

#include "platform/gdi/surface.h"
#include "page_band.h"

namespace {

// An engine bitmap of a page call, locked, deleted with the object.
class Bitmap {
 public:
  explicit Bitmap(const GdiBitmap& bitmap) : xlate_(bitmap.colors, bitmap.xlateFlags) {
    const size_t stride = bitmap.Stride();
    if (stride == 0 || bitmap.width <= 0 || bitmap.height <= 0) return;
    // A top-down picture with all its rows is the bitmap's memory itself, as
    // a DIB section's bits are (a source, mask or pattern is only read);
    // any other is copied in, over zeros only where rows are missing.
    const bool whole = bitmap.rows.size() / stride >= static_cast<size_t>(bitmap.height);
    void* bits = whole && bitmap.topDown ? const_cast<uint8_t*>(bitmap.rows.data()) : nullptr;
    const FLONG flags = (bitmap.topDown ? BMF_TOPDOWN : 0) | (whole ? BMF_NOZEROINIT : 0);
    handle_ = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{bitmap.width, bitmap.height}, static_cast<LONG>(stride), bitmap.format, flags, bits));
    if (handle_ == nullptr) return;
    so_ = EngLockSurface(handle_);
    if (so_ == nullptr) return;
    hasXlate_ = !bitmap.colors.empty();
    if (bits != nullptr) return;
    for (LONG y = 0; y < bitmap.height; ++y) {
      const size_t at = static_cast<size_t>(y) * stride;
      if (at + stride > bitmap.rows.size()) break;
      std::memcpy(static_cast<uint8_t*>(so_->pvScan0) + static_cast<ptrdiff_t>(so_->lDelta) * y,
                  bitmap.rows.data() + at, stride);
    }
  }
  ~Bitmap() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (handle_ != nullptr) EngDeleteSurface(handle_);
  }
  SURFOBJ* get() const { return so_; }
  XLATEOBJ* xlate() { return hasXlate_ ? xlate_.get() : nullptr; }

 private:
  HostXlate xlate_;
  bool hasXlate_ = false;
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

bool ToDriver(SURFOBJ* target, FLONG hook) {
  HostSurfaceInfo info;
  if (!HostGetSurface(target->hsurf, &info)) return false;
  return (info.hooks & hook) != 0 || info.banding;
}

RECTL Shift(const RECTL& r, POINTL origin) {
  return RECTL{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

BOOL Draw(const GdiImageDrawing& d, GdiDevice& device, SURFOBJ* target, POINTL origin) {
  const GdiDriver& driver = device.driver();
  RECTL dest = Shift(d.dest, origin);
  RECTL src = d.src;
  POINTL point{d.src.left, d.src.top};
  POINTL maskPoint{0, 0};
  POINTL brushOrigin{-origin.x, -origin.y};
  if (PageCallMissesBand(target, dest)) return TRUE;
  std::unique_ptr<Bitmap> source, mask, pattern;
  if (d.op != GdiImageDrawing::Op::Fill) {
    source = std::make_unique<Bitmap>(d.source);
    if (source->get() == nullptr) return FALSE;
  }
  if (d.masked) {
    mask = std::make_unique<Bitmap>(d.mask);
    if (mask->get() == nullptr) return FALSE;
  }
  std::unique_ptr<HostBrush> brush;
  switch (d.brush) {
    case GdiImageDrawing::Brush::None: break;
    case GdiImageDrawing::Brush::Solid: brush = HostBrush::Solid(d.brushColor); break;
    case GdiImageDrawing::Brush::Hatch: brush = HostBrush::Hatch(d.hatch, d.brushColor); break;
    case GdiImageDrawing::Brush::Pattern:
      pattern = std::make_unique<Bitmap>(d.pattern);
      if (pattern->get() == nullptr) return FALSE;
      brush = HostBrush::Pattern(pattern->get(), pattern->xlate());
      break;
  }
  if (brush) brush->SetTarget(target);
  BRUSHOBJ* bo = brush ? brush->get() : nullptr;
  SURFOBJ* so = source ? source->get() : nullptr;
  XLATEOBJ* xo = source ? source->xlate() : nullptr;
  SURFOBJ* mo = mask ? mask->get() : nullptr;
  switch (d.op) {
    case GdiImageDrawing::Op::Copy:
      // A copy onto a band is the engine's: the driver copies to its device surface only.
      if (auto entry = driver.EntryAs<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
          entry && target->iType == STYPE_DEVICE && ToDriver(target, HOOK_COPYBITS))
        return entry(target, so, nullptr, xo, &dest, &point);
      return EngCopyBits(target, so, nullptr, xo, &dest, &point);
    case GdiImageDrawing::Op::BitBlt:
    case GdiImageDrawing::Op::Fill:
      if (auto entry = driver.EntryAs<PFN_DrvBitBlt>(INDEX_DrvBitBlt); entry && ToDriver(target, HOOK_BITBLT))
        return entry(target, so, mo, nullptr, xo, &dest, so ? &point : nullptr, mo ? &maskPoint : nullptr, bo,
                     &brushOrigin, d.rop4);
      return EngBitBlt(target, so, mo, nullptr, xo, &dest, so ? &point : nullptr, mo ? &maskPoint : nullptr, bo,
                       &brushOrigin, d.rop4);
    case GdiImageDrawing::Op::Stretch:
      if (auto entry = driver.EntryAs<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
          entry && ToDriver(target, HOOK_STRETCHBLT))
        return entry(target, so, mo, nullptr, xo, nullptr, nullptr, &dest, &src, mo ? &maskPoint : nullptr,
                     d.stretchMode);
      return EngStretchBlt(target, so, mo, nullptr, xo, nullptr, nullptr, &dest, &src, mo ? &maskPoint : nullptr,
                           d.stretchMode);
    case GdiImageDrawing::Op::StretchRop:
      if (auto entry = driver.EntryAs<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
          entry && ToDriver(target, HOOK_STRETCHBLTROP))
        return entry(target, so, mo, nullptr, xo, nullptr, nullptr, &dest, &src, mo ? &maskPoint : nullptr,
                     d.stretchMode, bo, d.rop4);
      return EngStretchBltROP(target, so, mo, nullptr, xo, nullptr, nullptr, &dest, &src, mo ? &maskPoint : nullptr,
                              d.stretchMode, bo, d.rop4);
  }
  return FALSE;
}

}  // namespace

size_t GdiBitmap::Stride() const {
  static constexpr size_t kBits[7] = {0, 1, 4, 8, 16, 24, 32};
  if (format < 1 || format > 6 || width <= 0) return 0;
  return (static_cast<size_t>(width) * kBits[format] + 31) / 32 * 4;
}

GdiPageCall GdiImageCall(GdiImageDrawing drawing) {
  return [drawing = std::move(drawing)](GdiDevice& device, SURFOBJ* target, POINTL origin) {
    // As for an application, a drawing that fails does not end the page.
    const BOOL answer = Draw(drawing, device, target, origin) == TRUE ? TRUE : FALSE;
    if (drawing.result != nullptr) *drawing.result = answer;
    return TRUE;
  };
}

#include "tools/zelt-host/job_preview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "render/src/pdl_format.h"

namespace {

// The largest picture drawn, in pixels.
constexpr uint64_t kMaxPicturePixels = 80'000'000;

uint32_t Rgb(const uint8_t* at) { return (uint32_t{at[0]} << 16) | (uint32_t{at[1]} << 8) | at[2]; }

// The device's drawing state while a page is drawn.
class PageDrawer {
 public:
  PageDrawer(const JobPage& page, int dpi, JobPicture* picture) : page_(page), dpi_(dpi), picture_(picture) {}

  bool Run(std::string* error) {
    for (const PdlCommandView& c : page_.commands) {
      const uint8_t* at = page_.list.data() + c.offset;
      if (c.opcode == PDL_BEGIN_PAGE) {
        if (!Begin(at, error)) return false;
        continue;
      }
      if (!begun_) continue;
      Command(at, c.size, c.offset);
    }
    if (!begun_) {
      *error = "the page has no BEGIN_PAGE";
      return false;
    }
    return true;
  }

 private:
  bool Begin(const uint8_t* c, std::string* error) {
    const uint32_t width = PdlGet32(c + 4), height = PdlGet32(c + 8);
    resolution_ = PdlGet16(c + 12) != 0 ? PdlGet16(c + 12) : 600;
    scale_ = static_cast<double>(dpi_) / resolution_;
    const uint64_t w = static_cast<uint64_t>(std::ceil(width * scale_));
    const uint64_t h = static_cast<uint64_t>(std::ceil(height * scale_));
    if (w == 0 || h == 0 || w * h > kMaxPicturePixels) {
      *error = "a page of " + std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
               std::to_string(resolution_) + " dpi is too large or empty to draw at " + std::to_string(dpi_) + " dpi";
      return false;
    }
    RasterBitmap& b = picture_->bitmap;
    b.width = static_cast<int32_t>(w);
    b.height = static_cast<int32_t>(h);
    b.bitsPerPixel = 24;
    b.stride = static_cast<ptrdiff_t>((w * 3 + 3) & ~uint64_t{3});
    picture_->pixels.assign(static_cast<size_t>(b.stride) * h, 0xFF);
    b.scan0 = picture_->pixels.data();
    clip_ = RasterClip{};
    clipMask_.clear();
    begun_ = true;
    return true;
  }

  int32_t S(int64_t v) const { return static_cast<int32_t>(std::llround(static_cast<double>(v) * scale_)); }
  RECTL ScaleRect(const uint8_t* at) const {
    return RECTL{S(PdlGetS32(at)), S(PdlGetS32(at + 4)), S(PdlGetS32(at + 8)), S(PdlGetS32(at + 12))};
  }
  void Note(size_t offset, const std::string& what) {
    picture_->notes.push_back("offset " + std::to_string(offset) + ": " + what);
  }

  RasterPaint FillPaint() const {
    RasterPaint paint;
    paint.rop3 = rop_;
    paint.foreground = foreground_;
    paint.background = background_;
    paint.transparent = !opaque_;
    if (brushPattern_ != nullptr) {
      paint.pattern = brushPattern_;
      paint.patternBits = brush24_ ? 24 : 1;
      paint.cell = brushCell_;
    }
    return paint;
  }
  RasterPaint StrokePaint() const {
    RasterPaint paint;
    paint.rop3 = rop_;
    paint.foreground = strokeSet_ ? stroke_ : foreground_;
    paint.background = background_;
    paint.transparent = !opaque_;
    return paint;
  }
  RasterLine Line() const {
    RasterLine line = line_;
    line.width = line_.width * scale_;
    line.styleScale = std::max(1.0, line_.styleScale * scale_);
    return line;
  }

  // The point data of a path or outline into a raster path; false when it
  // runs past its bytes. The format marks only that some figure is closed;
  // a fill closes every figure anyway.
  static bool ReadPath(const uint8_t* at, const uint8_t* end, bool closed, RasterPath* path) {
    const int32_t dx = 0, dy = 0;
    while (end - at >= static_cast<ptrdiff_t>(kPdlSubpathHeaderSize)) {
      const uint32_t segments = PdlGet32(at);
      path->MoveTo(PdlGetS32(at + 4) + dx, PdlGetS32(at + 8) + dy);
      at += kPdlSubpathHeaderSize;
      for (uint32_t i = 0; i < segments; ++i) {
        if (end - at < 4) return false;
        const uint32_t kind = PdlGet32(at);
        if (kind == kPdlSegmentLine && end - at >= static_cast<ptrdiff_t>(kPdlLineSegmentSize)) {
          path->LineTo(PdlGetS32(at + 4) + dx, PdlGetS32(at + 8) + dy);
          at += kPdlLineSegmentSize;
        } else if (kind == kPdlSegmentBezier && end - at >= static_cast<ptrdiff_t>(kPdlBezierSegmentSize)) {
          path->BezierTo(PdlGetS32(at + 4) + dx, PdlGetS32(at + 8) + dy, PdlGetS32(at + 12) + dx,
                         PdlGetS32(at + 16) + dy, PdlGetS32(at + 20) + dx, PdlGetS32(at + 24) + dy);
          at += kPdlBezierSegmentSize;
        } else {
          return false;
        }
      }
      if (closed) path->Close();
    }
    return true;
  }

  void SetClipMask(std::vector<uint8_t> mask) {
    clipMask_ = std::move(mask);
    clip_ = RasterClip{};
    clip_.mask = &clipMask_;
    clip_.maskWidth = picture_->bitmap.width;
    clip_.maskHeight = picture_->bitmap.height;
  }

  void Shape(uint8_t op, const RasterPath& path, const RECTL* rect) {
    RasterBitmap& b = picture_->bitmap;
    op &= 7;
    if (op == kPdlOpClip) {
      if (rect != nullptr) {
        clipMask_.clear();
        clip_ = RasterClip{};
        clip_.rect = *rect;
      } else {
        SetClipMask(RasterPathMask(b.width, b.height, path, RasterFillRule::Winding));
      }
      return;
    }
    if (op == kPdlOpReserved || op > kPdlOpClip) return;
    const RasterFillRule rule = (op == kPdlOpFillWinding || op == kPdlOpFillWindingStroke) ? RasterFillRule::Winding
                                                                                          : RasterFillRule::Alternate;
    if (op != kPdlOpStroke) {
      if (rect != nullptr)
        RasterFillRect(b, clip_, *rect, FillPaint());
      else
        RasterFillPath(b, clip_, path, rule, FillPaint());
    }
    if (op == kPdlOpStroke || op == kPdlOpFillAlternateStroke || op == kPdlOpFillWindingStroke)
      RasterStrokePath(b, clip_, path, Line(), StrokePaint());
  }

  static RasterPath RectPath(const RECTL& r) {
    RasterPath path;
    path.MoveTo(r.left * 16, r.top * 16);
    path.LineTo(r.right * 16, r.top * 16);
    path.LineTo(r.right * 16, r.bottom * 16);
    path.LineTo(r.left * 16, r.bottom * 16);
    path.Close();
    return path;
  }

  // A text command until text output is drawn: its bounds as a frame.
  void Bounds(const uint8_t* c) {
    const RECTL r = ScaleRect(c + 8);
    RasterLine line;
    line.width = 1;
    line.cap = 1;
    line.join = 2;
    RasterPaint paint = StrokePaint();
    paint.rop3 = 0xCC;
    paint.foreground = foreground_;
    RasterStrokePath(picture_->bitmap, clip_, RectPath(r), line, paint);
  }

  void Image(const uint8_t* c, uint32_t size, size_t offset) {
    const uint8_t format = c[2];
    uint32_t bits = 24, entries = 0;
    switch (format & 0x0F) {
      case kPdlImageDepth1:
        bits = 1, entries = 2;
        break;
      case kPdlImageDepth4:
        bits = 4, entries = 16;
        break;
      case kPdlImageDepth8:
        bits = 8, entries = 256;
        break;
      case kPdlImageDepth24:
        break;
      default:
        Note(offset, "IMAGE of an unknown depth code");
        return;
    }
    const bool palette = (format & kPdlImageNoPalette) == 0 && entries != 0;
    const bool grey = (format & kPdlImageGrey) != 0;
    const uint32_t sourceWidth = PdlGet32(c + 32), rows = PdlGet32(c + 36);
    const uint64_t rowSize = (uint64_t{sourceWidth} * bits + 31) / 32 * 4;
    const uint64_t rowsAt = kPdlImageHeaderSize + (palette ? entries * 3 : 0);
    if (rowsAt + rowSize * rows > size || sourceWidth > INT32_MAX || rows > INT32_MAX) {
      Note(offset, "IMAGE rows run past the command");
      return;
    }
    const uint8_t* paletteAt = c + kPdlImageHeaderSize;
    const uint8_t* rowData = c + rowsAt;
    RasterSource source;
    source.width = static_cast<int32_t>(sourceWidth);
    source.height = static_cast<int32_t>(rows);
    source.pixel = [=](int32_t x, int32_t y) -> uint32_t {
      const uint8_t* row = rowData + rowSize * static_cast<uint64_t>(y);
      uint32_t index;
      if (bits == 24) {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
      }
      if (bits == 8) {
        index = row[x];
      } else if (bits == 4) {
        index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      } else {
        index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      }
      if (grey || !palette) {
        // Grey levels, or an index without a palette read as grey.
        const uint32_t v = bits == 8 ? index : bits == 4 ? index * 17 : index * 255;
        return (v << 16) | (v << 8) | v;
      }
      const uint8_t* e = paletteAt + 3 * index;
      return uint32_t{e[0]} | (uint32_t{e[1]} << 8) | (uint32_t{e[2]} << 16);
    };
    const int32_t sx = PdlGetS32(c + 24), sy = PdlGetS32(c + 28);
    const int32_t dx = PdlGetS32(c + 40), dy = PdlGetS32(c + 44), dw = PdlGetS32(c + 48), dh = PdlGetS32(c + 52);
    RECTL sourceRect;
    if (format & kPdlImageWholeSource)
      sourceRect = RECTL{sx, sy, sx + dw, sy + dh};
    else
      sourceRect = RECTL{sx, sy, source.width, source.height};
    const RECTL destination{S(dx), S(dy), S(int64_t{dx} + dw), S(int64_t{dy} + dh)};
    RasterBlit(picture_->bitmap, clip_, destination, source, sourceRect, FillPaint());
  }

  void Command(const uint8_t* c, uint32_t size, size_t offset) {
    RasterBitmap& b = picture_->bitmap;
    switch (c[0]) {
      case PDL_ROP:
        rop_ = c[1];
        break;
      case PDL_MIX:
        opaque_ = c[1] == 2;
        break;
      case PDL_LINE_STYLE:
        line_.styleScale = c[1];
        line_.width = PdlGetS16(c + 2);
        line_.dash = PdlGet32(c + 4);
        break;
      case PDL_LINE_PHASE:
        line_.phase = c[1];
        break;
      case PDL_LINE_CAP:
        line_.cap = c[1];
        break;
      case PDL_LINE_JOIN:
        line_.join = c[1];
        line_.miterLimit = PdlGetS32(c + 4) / 256.0;
        break;
      case PDL_CLIP_OFF:
        clip_ = RasterClip{};
        clipMask_.clear();
        break;
      case PDL_PEN: {
        foreground_ = Rgb(c + 4);
        uint32_t at = 7;
        background_ = 0xFFFFFF;
        strokeSet_ = false;
        if ((c[2] & kPdlPenBackground) && at + 3 <= size) {
          background_ = Rgb(c + at);
          at += 3;
        }
        if ((c[2] & kPdlPenStroke) && at + 3 <= size) {
          stroke_ = Rgb(c + at);
          strokeSet_ = true;
        }
        break;
      }
      case PDL_BRUSH: {
        const uint32_t length = PdlGet16(c + 4);
        brushPattern_ = nullptr;
        if ((c[1] & kPdlBrushPattern) && c[2] != 0) {
          brush24_ = (c[1] & kPdlBrush24Bit) != 0;
          brushCell_ = c[2];
          const uint32_t need = brush24_ ? brushCell_ * brushCell_ * 3 : brushCell_ * brushCell_ / 8;
          if (need <= length)
            brushPattern_ = c + 6;
          else
            Note(offset, "BRUSH pattern shorter than its cell");
        }
        break;
      }
      case PDL_RECT: {
        const RECTL r = ScaleRect(c + 8);
        Shape(c[2], RectPath(r), &r);
        break;
      }
      case PDL_PATH_BEZIER:
      case PDL_PATH_LINES: {
        RasterPath path;
        if (!ReadPath(c + kPdlPathHeaderSize, c + size, (c[2] & kPdlPathClosed) != 0, &path))
          Note(offset, "path point data cut short");
        path.Transform(scale_, 0, 0);
        Shape(c[2], path, nullptr);
        break;
      }
      case PDL_SPANS: {
        const bool wide = (c[2] & kPdlSpansWide) != 0;
        const uint32_t each = wide ? 12 : 6;
        std::vector<RasterSpan> spans;
        for (uint32_t at = kPdlSpansHeaderSize; at + each <= size; at += each) {
          const int64_t y = wide ? PdlGetS32(c + at) : PdlGetS16(c + at);
          const int64_t x0 = wide ? PdlGetS32(c + at + 4) : PdlGetS16(c + at + 2);
          const int64_t x1 = wide ? PdlGetS32(c + at + 8) : PdlGetS16(c + at + 4);
          for (int32_t row = S(y); row < std::max(S(y + 1), S(y) + 1); ++row)
            spans.push_back({row, S(x0), std::max(S(x1 + 1) - 1, S(x0))});
        }
        RasterFillSpans(b, clip_, spans.data(), spans.size(), FillPaint());
        break;
      }
      case PDL_IMAGE:
        Image(c, size, offset);
        break;
      case PDL_GLYPH:
      case PDL_STRING:
      case PDL_GLYPH_BITMAP:
      case PDL_GLYPH_BITMAP2:
      case PDL_GLYPH_RUN:
        Bounds(c);
        break;
      default:
        break;
    }
  }

  const JobPage& page_;
  int dpi_;
  JobPicture* picture_;
  bool begun_ = false;
  uint32_t resolution_ = 600;
  double scale_ = 1;
  uint8_t rop_ = 0xCC;
  bool opaque_ = false;
  uint32_t foreground_ = 0;
  uint32_t background_ = 0xFFFFFF;
  uint32_t stroke_ = 0;
  bool strokeSet_ = false;
  const uint8_t* brushPattern_ = nullptr;
  bool brush24_ = false;
  uint32_t brushCell_ = 0;
  RasterLine line_;
  RasterClip clip_;
  std::vector<uint8_t> clipMask_;
};

}  // namespace

bool JobDrawPage(const JobPage& page, int dpi, JobPicture* picture, std::string* error) {
  *picture = JobPicture{};
  if (dpi <= 0) {
    *error = "no resolution to draw at";
    return false;
  }
  PageDrawer drawer(page, dpi, picture);
  return drawer.Run(error);
}

bool JobWritePagePictures(const JobDecoded& job, const std::string& folder, int dpi, FILE* err) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool ok = true;
  for (const JobPage& page : job.pages) {
    JobPicture picture;
    std::string error;
    if (!JobDrawPage(page, dpi, &picture, &error)) {
      std::fprintf(err, "page %d is not drawn: %s\n", page.number, error.c_str());
      continue;
    }
    for (const std::string& note : picture.notes) std::fprintf(err, "page %d: %s\n", page.number, note.c_str());
    const std::string file = folder + "/page-" + std::to_string(page.number) + ".png";
    if (!RasterWritePng(picture.bitmap, file)) {
      std::fprintf(err, "zelt-host decode: cannot write %s\n", file.c_str());
      ok = false;
    }
  }
  return ok;
}

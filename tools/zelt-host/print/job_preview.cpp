/*
 * Draws the pages of a decoded print job into 24-bit pictures and writes each as a PNG.
 * JobDrawPage hands one page's display list to a PageDrawer, which walks the commands in order:
 * state commands only change members such as colours, brush, line, clip and font, and drawing
 * commands turn device coordinates into picture pixels and paint with the state held at that
 * moment. BEGIN_PAGE has to come first, since it fixes the scale and allocates the pixels the rest
 * paint on. Many commands with bad data leave a note with their byte offset and drawing goes on,
 * while a missing or unusable BEGIN_PAGE fails the page.
 */
#include "tools/zelt-host/print/job_preview.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <map>
#include <memory>

#include "platform/font_files.h"
#include "render/src/pdl_format.h"

namespace {

// The largest picture drawn, in pixels.
constexpr uint64_t kMaxPicturePixels = 80'000'000;

// Reads three bytes with red first: 12 34 56 (hex) becomes 0x123456. Image pixels and palettes are
// stored the other way round and are not read through this.
uint32_t Rgb(const uint8_t* at) { return (uint32_t{at[0]} << 16) | (uint32_t{at[1]} << 8) | at[2]; }

// The device's drawing state while a page is drawn.
class PageDrawer {
 public:
  // The page is held by reference, and the brush pattern and image rows are read straight from its
  // list, so the page must outlive the drawer and stay unchanged while it runs.
  PageDrawer(const JobPage& page, int dpi, JobPicture* picture) : page_(page), dpi_(dpi), picture_(picture) {}

  // Commands are views into the page's list; each handler gets a pointer to the command's first
  // byte, the opcode, and reads its fields at fixed offsets from there.
  bool Run(std::string* error) {
    for (const PdlCommandView& c : page_.commands) {
      const uint8_t* at = page_.list.data() + c.offset;
      if (c.opcode == PDL_BEGIN_PAGE) {
        if (!Begin(at, error)) return false;
        continue;
      }
      // Before BEGIN_PAGE there is no bitmap and no scale, so earlier commands are passed over,
      // state commands included.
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
  // Sets the scale from device to picture pixels and allocates a white picture. A second
  // BEGIN_PAGE wipes the picture and the clip, but colours, brush, line, font and stored glyphs
  // carry over.
  bool Begin(const uint8_t* c, std::string* error) {
    const uint32_t width = PdlGet32(c + 4), height = PdlGet32(c + 8);
    // A resolution of 0 would divide by zero in the scale, so it counts as 600.
    resolution_ = PdlGet16(c + 12) != 0 ? PdlGet16(c + 12) : 600;
    scale_ = static_cast<double>(dpi_) / resolution_;
    // Rounded up so that a partly covered last pixel is kept: 4961 device pixels at 600 dpi drawn
    // at 150 dpi give 1240.25, hence 1241.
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
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    b.stride = static_cast<ptrdiff_t>((w * 3 + 3) & ~uint64_t{3});
    picture_->pixels.assign(static_cast<size_t>(b.stride) * h, 0xFF);
    // The bitmap borrows the picture's own pixel buffer, so resizing that buffer later would leave
    // scan0 dangling.
    b.scan0 = picture_->pixels.data();
    clip_ = RasterClip{};
    clipMask_.clear();
    begun_ = true;
    return true;
  }

  // A scaled coordinate is held to a range far past any picture's edge whose
  // sub-pixel units (16 to the pixel, as a path takes them) still fit in 32
  // bits: a job's coordinate beyond it lies off the picture either way, and
  // neither wraps onto it nor overflows on the way there.
  static constexpr double kCoordinateLimit = (1 << 27) - 1;
  // Rounds to the nearest pixel, halves away from zero. At the limit, 134217727 * 16 = 2147483632
  // still fits a signed 32-bit value, which RectPath relies on.
  static int32_t Held(double v) {
    if (!(v > -kCoordinateLimit)) return static_cast<int32_t>(-kCoordinateLimit);  // also NaN
    if (v > kCoordinateLimit) return static_cast<int32_t>(kCoordinateLimit);
    return static_cast<int32_t>(std::llround(v));
  }
  // Takes 64 bits so that callers can add sizes to coordinates before scaling without wrapping. At
  // a scale of 0.25, device 10 becomes 2.5 and then 3.
  int32_t S(int64_t v) const { return Held(static_cast<double>(v) * scale_); }
  RECTL ScaleRect(const uint8_t* at) const {
    return RECTL{S(PdlGetS32(at)), S(PdlGetS32(at + 4)), S(PdlGetS32(at + 8)), S(PdlGetS32(at + 12))};
  }
  // Records a problem without stopping the page; the offset counts from the start of the page's
  // list.
  void Note(size_t offset, const std::string& what) {
    picture_->notes.push_back("offset " + std::to_string(offset) + ": " + what);
  }

  // Built afresh for each drawing command from the current state. Without a brush pattern the
  // foreground colour alone fills.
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
  // Strokes ignore the brush pattern, and use the fill's foreground unless the last PEN command
  // carried a stroke colour of its own.
  RasterPaint StrokePaint() const {
    RasterPaint paint;
    paint.rop3 = rop_;
    paint.foreground = strokeSet_ ? stroke_ : foreground_;
    paint.background = background_;
    paint.transparent = !opaque_;
    return paint;
  }
  // The stored line stays in device units and is scaled only here, on a copy, so repeated strokes
  // do not shrink it again. The dash unit is held to at least one picture pixel: at 0.25 a style
  // scale of 8 becomes 2, and one of 2 would be 0.5 but stays 1.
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
    // Each figure is a header with a segment count and a start point, then that many segments of
    // either kind. Every segment uses up bytes, so an inflated count ends in false rather than
    // looping on. Fewer trailing bytes than a header are ignored, and figures read before a
    // failure stay in the path for the caller to use or drop.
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

  // Keeps clip_.mask pointing at the member clipMask_, not at the argument, which is gone after
  // the call. Whoever clears clipMask_ must reset clip_ as well, or the clip would describe an
  // empty buffer.
  void SetClipMask(std::vector<uint8_t> mask) {
    clipMask_ = std::move(mask);
    clip_ = RasterClip{};
    clip_.mask = &clipMask_;
    clip_.maskWidth = picture_->bitmap.width;
    clip_.maskHeight = picture_->bitmap.height;
  }

  // Carries out the drawing operation of a rectangle or path. A rectangle comes both ways: its
  // RECTL serves the fill and the clip, its path the stroke. For a general path rect is null.
  void Shape(uint8_t op, const RasterPath& path, const RECTL* rect) {
    RasterBitmap& b = picture_->bitmap;
    // The operation is the low three bits; the same byte carries flags, such as the closed flag of
    // a path.
    op &= 7;
    if (op == kPdlOpClip) {
      // A new clip replaces the old one rather than intersecting with it. A rectangle needs no
      // mask, so the mask of an earlier path clip is dropped.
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
    // The fill goes before the stroke so that the outline lies on top of it.
    if (op != kPdlOpStroke) {
      if (rect != nullptr)
        RasterFillRect(b, clip_, *rect, FillPaint());
      else
        RasterFillPath(b, clip_, path, rule, FillPaint());
    }
    if (op == kPdlOpStroke || op == kPdlOpFillAlternateStroke || op == kPdlOpFillWindingStroke)
      RasterStrokePath(b, clip_, path, Line(), StrokePaint());
  }

  // Turns picture pixels into path units, 16 to the pixel. The corners come from ScaleRect and are
  // already held to the coordinate limit, so the products fit in 32 bits.
  static RasterPath RectPath(const RECTL& r) {
    RasterPath path;
    path.MoveTo(r.left * 16, r.top * 16);
    path.LineTo(r.right * 16, r.top * 16);
    path.LineTo(r.right * 16, r.bottom * 16);
    path.LineTo(r.left * 16, r.bottom * 16);
    path.Close();
    return path;
  }

  // ---- Text ----------------------------------------------------------------

  // The font of the last font command: its face mapped to a host file by
  // family (DejaVu Sans for any other), the em across the baseline and the
  // escapement; downloaded glyphs are kept per font and code for the page.
  struct TextFont {
    std::u16string face;
    uint16_t flags = 0;
    int16_t weight = 400;
    int32_t escapement = 0;
    int32_t size = 0;  // device pixels
    // Identifies the font in the glyph store: selecting a font again with an identical command
    // finds its glyphs, while a difference in any byte makes it a separate font.
    std::string key;   // the command's bytes
    // Null or not, this matters only to characters drawn from a host font; glyph bitmaps sent in
    // the job are painted without it.
    std::shared_ptr<HostFontFace> host;
  };
  struct CachedGlyph {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rows;  // (width + 7) / 8 bytes a row
  };

  // Replaces the current font. The select and download forms differ here only in where the name
  // starts; it is read a byte at a time up to a zero or the command's end.
  void Font(const uint8_t* c, uint32_t size, bool download) {
    TextFont f;
    f.flags = PdlGet16(c + 4);
    f.weight = static_cast<int16_t>(PdlGet16(c + 6));
    f.escapement = static_cast<int16_t>(PdlGet16(c + 8));
    f.size = static_cast<int16_t>(PdlGet16(c + 12));
    const uint32_t nameAt = download ? kPdlDownloadFontNameOffset : kPdlSelectFontNameOffset;
    for (uint32_t i = nameAt; i < size && c[i] != 0; ++i) f.face.push_back(static_cast<char16_t>(c[i]));
    f.key.assign(reinterpret_cast<const char*>(c), size);
    // The weight picks the face; a bold simulation thickens the face the
    // weight picked (below).
    f.host = HostFontOpen(HostFontFileFor(f.face, f.weight >= 600 ? 700 : 400, 0));
    font_ = std::move(f);
  }

  // The set pixels of a bitmap at a device point, scaled to the picture.
  void PaintBits(const uint8_t* rows, uint32_t width, uint32_t height, int64_t x, int64_t y) {
    // Each row is cut into runs of set bits, the highest bit being leftmost, and a run is painted
    // as one rectangle. Clear bits leave the page as it is.
    const uint32_t stride = (width + 7) / 8;
    RasterPaint paint = FillPaint();
    paint.transparent = true;
    for (uint32_t row = 0; row < height; ++row) {
      const uint8_t* r = rows + static_cast<size_t>(row) * stride;
      uint32_t col = 0;
      while (col < width) {
        while (col < width && (r[col >> 3] & (0x80 >> (col & 7))) == 0) ++col;
        const uint32_t start = col;
        while (col < width && (r[col >> 3] & (0x80 >> (col & 7))) != 0) ++col;
        if (col > start) {
          // Edges are scaled from absolute positions, so one row's bottom is the next row's top
          // and no gaps open between them.
          RECTL run{S(x + start), S(y + row), S(x + col), S(y + row + 1)};
          // A run that scales to nothing is widened to one pixel so that thin strokes survive: at
          // 0.25, device columns 8 to 9 become 2 to 2, and then 2 to 3.
          if (run.right == run.left) run.right = run.left + 1;
          if (run.bottom == run.top) run.bottom = run.top + 1;
          RasterFillRect(picture_->bitmap, clip_, run, paint);
        }
      }
    }
  }

  // A character of the font with its pen at a device point.
  void PaintChar(uint16_t code, double x, double y) {
    // Draws nothing without a host face or with a size of zero or less; the caller still advances
    // its pen.
    if (font_.host == nullptr || font_.size <= 0) return;
    const double a = font_.escapement * 3.14159265358979323846 / 180.0;
    const double slant = (font_.flags & 0x0001) != 0 ? 0.2 : 0.0;
    // A rotation by the escapement in degrees, with the slant mixed into the second column.
    // Upright text with the slant flag gives {1, 0.2, 0, 1}.
    const double m[4] = {std::cos(a), -std::sin(a) + slant * std::cos(a), std::sin(a), std::cos(a) + slant * std::sin(a)};
    HostGlyphBitmap g;
    const double ppem = font_.size * scale_;
    const double embolden = (font_.flags & 0x0002) != 0 ? HostBoldSimulationPixels(ppem) : 0;
    if (!font_.host->Render(code, ppem, m, 0, 0, &g, embolden) || g.width <= 0 || g.rows <= 0) return;
    RasterPaint paint = FillPaint();
    paint.transparent = true;
    // The pen is rounded to a whole picture pixel first and the glyph's offsets, already in
    // picture pixels, are added after. Top counts upwards from the baseline, hence the
    // subtraction.
    const int32_t px = Held(x * scale_) + g.left;
    const int32_t py = Held(y * scale_) - g.top;
    for (int row = 0; row < g.rows; ++row)
      for (int col = 0; col < g.width; ++col)
        if (g.bits[static_cast<size_t>(row) * g.width + col] != 0)
          RasterFillRect(picture_->bitmap, clip_, RECTL{px + col, py + row, px + col + 1, py + row + 1}, paint);
  }

  // The face's ascent brought from font units to device pixels: an ascent of 1800 in an em of 2000
  // at size 100 gives 90. It is 0 without a usable face, which puts the pen at the cell's corner.
  double Ascender() const {
    if (font_.host == nullptr || font_.host->Info().unitsPerEm <= 0) return 0;
    return static_cast<double>(font_.host->Info().ascent) * font_.size / font_.host->Info().unitsPerEm;
  }

  // The pen of a cell whose corner is at (x, y): the ascender down the cell.
  void PaintCell(uint16_t code, double x, double y) {
    // Down the cell turns with the text: at 0 degrees the ascender is added to y, at 90 degrees to
    // x.
    const double a = font_.escapement * 3.14159265358979323846 / 180.0;
    PaintChar(code, x + Ascender() * std::sin(a), y + Ascender() * std::cos(a));
  }

  // Raw rows, or the run-length code expanded.
  static bool GlyphRows(const uint8_t* data, uint32_t length, uint8_t encoding, uint32_t width, uint32_t height,
                        std::vector<uint8_t>* rows) {
    // Computed in 64 bits and refused above 16 MiB, so that a small command cannot ask for a huge
    // buffer.
    const uint64_t raw = uint64_t{(width + 7) / 8} * height;
    if (raw > 0x1000000) return false;
    // The zero fill is relied on below: skipped bytes and rows the data never reaches stay blank.
    rows->assign(static_cast<size_t>(raw), 0);
    if (encoding == 0) {
      std::copy(data, data + std::min<uint64_t>(length, raw), rows->begin());
      return true;
    }
    if (encoding != 2) return false;
    size_t at = 0, out = 0;
    // Adds further length bytes to a field that is at its maximum; a byte of 255 means another
    // follows. A zeros field of 15 followed by 255 and 4 gives 274. False when the data ends
    // before a byte below 255.
    auto extension = [&](uint32_t base, uint32_t* n) {
      *n = base;
      while (at < length) {
        const uint8_t b = data[at++];
        *n += b;
        if (b != 255) return true;
      }
      return false;
    };
    while (at < length) {
      const uint8_t token = data[at++];
      // Bits 3 to 6 count zero bytes to skip, bits 0 to 2 the bytes after them, and the top bit
      // picks a repeat over literals. Token 0x92 skips 2 bytes and writes the next byte 4 times;
      // 0x0A skips 1 and copies 3. The zeros extension is stored ahead of the count's, so the
      // order of these reads matters.
      uint32_t zeros = (token >> 3) & 15, count = token & 7;
      if (zeros == 15 && !extension(15, &zeros)) return false;
      if (count == 7 && !extension(7, &count)) return false;
      out += zeros;
      if (token & 0x80) {
        if (at >= length) return false;
        const uint8_t v = data[at++];
        for (uint32_t i = 0; i < count + 2 && out < raw; ++i) (*rows)[out++] = v;
      } else {
        for (uint32_t i = 0; i <= count; ++i) {
          if (at >= length) return false;
          const uint8_t v = data[at++];
          // Literals beyond the bitmap are still consumed, keeping the reader in step with the
          // next token, but are not written.
          if (out < raw) (*rows)[out++] = v;
        }
      }
    }
    return true;
  }

  // Paints one glyph at a device point, either from the store under the current font and code or
  // from data in the command itself.
  void GlyphBitmap(const uint8_t* c, uint32_t size, size_t offset) {
    const uint32_t dataAt = PdlGet32(c + 32), width = PdlGet32(c + 44), height = PdlGet32(c + 48);
    const uint32_t length = PdlGet32(c + 52);
    const uint16_t code = PdlGet16(c + 60);
    const int32_t x = PdlGetS32(c + 36), y = PdlGetS32(c + 40);
    const auto key = std::make_pair(font_.key, code);
    if ((c[2] & kPdlGlyphCached) != 0) {
      auto it = glyphs_.find(key);
      if (it == glyphs_.end()) {
        Note(offset, "GLYPH_BITMAP of a glyph the device does not hold");
        return;
      }
      PaintBits(it->second.rows.data(), it->second.width, it->second.height, x, y);
      return;
    }
    CachedGlyph g{width, height, {}};
    // The data offset counts from the start of the command, and the sum is taken in 64 bits so a
    // large length cannot wrap past the check.
    if (dataAt == 0 || dataAt + uint64_t{length} > size || !GlyphRows(c + dataAt, length, c[62], width, height, &g.rows)) {
      Note(offset, "GLYPH_BITMAP data cut short or of an unknown encoding");
      return;
    }
    // Painting comes before storing because the move empties g. Only GLYPH_BITMAP stores its
    // glyph; GLYPH_BITMAP2 paints it and lets it go.
    PaintBits(g.rows.data(), width, height, x, y);
    if (c[0] == PDL_GLYPH_BITMAP) glyphs_[key] = std::move(g);
  }

  // Stores a glyph without painting it, replacing one already held for that code. It is filed
  // under the current font, so the font command has to come before it.
  void FontData(const uint8_t* c, uint32_t size, size_t offset) {
    const uint32_t length = PdlGet32(c + 8), width = PdlGet32(c + 12), height = PdlGet32(c + 16);
    CachedGlyph g{width, height, {}};
    if (kPdlFontDataHeaderSize + uint64_t{length} > size ||
        !GlyphRows(c + kPdlFontDataHeaderSize, length, c[26], width, height, &g.rows)) {
      Note(offset, "FONT_DATA cut short or of an unknown encoding");
      return;
    }
    glyphs_[std::make_pair(font_.key, PdlGet16(c + 24))] = std::move(g);
  }

  // Paints stored glyphs of the current font. Each six-byte entry holds a signed x step, a signed
  // y step and a code; the steps add up and apply before the glyph, so from x = 100 steps of 5 and
  // 7 paint at 105 and 112. A code not in the store is skipped, but its step still counts.
  void GlyphRun(const uint8_t* c, uint32_t size, size_t offset) {
    int64_t x = PdlGetS32(c + 24), y = PdlGetS32(c + 28);
    const uint32_t count = PdlGet16(c + 32);
    if (kPdlGlyphRunHeaderSize + 6 * uint64_t{count} > size) {
      Note(offset, "GLYPH_RUN entries run past the command");
      return;
    }
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* e = c + kPdlGlyphRunHeaderSize + 6 * k;
      x += static_cast<int16_t>(PdlGet16(e));
      y += static_cast<int16_t>(PdlGet16(e + 2));
      auto it = glyphs_.find(std::make_pair(font_.key, PdlGet16(e + 4)));
      if (it != glyphs_.end()) PaintBits(it->second.rows.data(), it->second.width, it->second.height, x, y);
    }
  }

  void String(const uint8_t* c, uint32_t size, size_t offset) {
    const uint32_t count = PdlGet16(c + 32);
    // Either each character has its own advance or a single one serves them all; the character
    // codes follow the advances, so this also decides where they start.
    const bool each = (c[2] & 0x80) != 0;
    const uint64_t need = kPdlStringHeaderSize + 2 * uint64_t{count} + 2 * uint64_t{each ? count : 1};
    if (need > size) {
      Note(offset, "STRING characters run past the command");
      return;
    }
    const bool vertical = (font_.flags & 0x0080) != 0;
    double x = PdlGetS32(c + 24), y = PdlGetS32(c + 28);
    const uint8_t* advances = c + kPdlStringHeaderSize;
    const uint8_t* chars = advances + 2 * (each ? count : 1);
    for (uint32_t k = 0; k < count; ++k) {
      PaintCell(PdlGet16(chars + 2 * k), x, y);
      // Applied after the character is painted, and signed, so the pen can move backwards.
      const int16_t step = static_cast<int16_t>(PdlGet16(advances + 2 * (each ? k : 0)));
      if (vertical)
        y += step;
      else
        x += step;
    }
  }

  // With the low flag bit clear the command names a character for the host font; otherwise it
  // carries an outline.
  void Glyph(const uint8_t* c, uint32_t size, size_t offset) {
    const int32_t x = PdlGetS32(c + 24), y = PdlGetS32(c + 28);
    if ((c[2] & 1) == 0) {
      PaintCell(PdlGet16(c + 32), x, y);
      return;
    }
    // The outline after the word count, relative to the bounds' corner.
    RasterPath path;
    // Unlike a path command, an outline that is cut short is not painted at all.
    if (size < 40 || !ReadPath(c + 40, c + size, true, &path)) {
      Note(offset, "GLYPH outline cut short");
      return;
    }
    // The move comes before the scaling because x and y are device pixels; the other way round the
    // position would stay unscaled.
    path.Transform(1, x, y);  // the path keeps pixels
    path.Transform(scale_, 0, 0);
    RasterFillPath(picture_->bitmap, clip_, path, RasterFillRule::Alternate, FillPaint());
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
    // A grey image may still carry a palette: its bytes are stepped over to reach the rows, but
    // its colours are not used.
    const bool palette = (format & kPdlImageNoPalette) == 0 && entries != 0;
    const bool grey = (format & kPdlImageGrey) != 0;
    const uint32_t sourceWidth = PdlGet32(c + 32), rows = PdlGet32(c + 36);
    // Rows are padded to 32 bits: 10 pixels of 1 bit take 4 bytes, 5 pixels of 24 bits take 16.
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
    // Decodes a pixel on demand instead of expanding the image. It holds pointers into the
    // command's bytes, so it must not be kept beyond the page's list.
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
        // The left pixel of a pair sits in the high four bits.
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
    // The job's sizes come from outside: their sums are taken wide and held
    // to the coordinate range rather than wrapped.
    auto end = [](int32_t from, int32_t size) {
      return static_cast<LONG>(std::clamp<int64_t>(int64_t{from} + size, INT32_MIN, INT32_MAX));
    };
    // With this flag the source area takes the destination's size, so the image is drawn one to
    // one in device pixels; without it, everything from (sx, sy) to the image's far edges is
    // fitted to the destination.
    if (format & kPdlImageWholeSource)
      sourceRect = RECTL{sx, sy, end(sx, dw), end(sy, dh)};
    else
      sourceRect = RECTL{sx, sy, source.width, source.height};
    const RECTL destination{S(dx), S(dy), S(int64_t{dx} + dw), S(int64_t{dy} + dh)};
    RasterBlit(picture_->bitmap, clip_, destination, Reduced(std::move(source), sourceRect, destination), sourceRect,
               FillPaint());
  }

  // Rows drawn smaller than they are (a page's bands, any image of the
  // device drawn at the picture's lower resolution) give each picture pixel
  // the mean of the source pixels under it: the one nearest pixel would drop
  // lines thinner than the reduction. The blit asks for the first pixel of
  // each block; the block is held to the source, so a job's sizes cannot
  // make it read more than the rows hold. Enlarged or mirrored pictures keep
  // the nearest pixel.
  static RasterSource Reduced(RasterSource source, const RECTL& from, const RECTL& to) {
    const int64_t sw = int64_t{from.right} - from.left, sh = int64_t{from.bottom} - from.top;
    const int64_t ax = int64_t{to.right} - to.left, ay = int64_t{to.bottom} - to.top;
    // Empty or mirrored areas, and those that shrink on neither axis, keep the source as it is.
    if (sw <= 0 || sh <= 0 || ax <= 0 || ay <= 0 || (sw <= ax && sh <= ay)) return source;
    // The block is the reduction rounded up: 1000 source columns on 300 picture pixels give 4. An
    // axis that does not shrink gets 1.
    const int64_t bx = (sw + ax - 1) / ax, by = (sh + ay - 1) / ay;
    const int64_t right = std::min<int64_t>(from.right, source.width);
    const int64_t bottom = std::min<int64_t>(from.bottom, source.height);
    RasterSource mean = source;
    mean.pixel = [nearest = std::move(source.pixel), bx, by, right, bottom](int32_t x, int32_t y) -> uint32_t {
      const int64_t x1 = std::min<int64_t>(x + bx, right), y1 = std::min<int64_t>(y + by, bottom);
      uint64_t sum[3] = {0, 0, 0};
      uint64_t n = 0;
      for (int64_t v = y; v < y1; ++v)
        for (int64_t u = x; u < x1; ++u) {
          const uint32_t c = nearest(static_cast<int32_t>(u), static_cast<int32_t>(v));
          sum[0] += c & 0xFF;
          sum[1] += (c >> 8) & 0xFF;
          sum[2] += (c >> 16) & 0xFF;
          ++n;
        }
      if (n == 0) return nearest(x, y);
      // Each of the three bytes is averaged by itself, with n / 2 added to round to nearest: 0, 0,
      // 0 and 255 give (255 + 2) / 4 = 64.
      return static_cast<uint32_t>((sum[0] + n / 2) / n) | static_cast<uint32_t>((sum[1] + n / 2) / n) << 8 |
             static_cast<uint32_t>((sum[2] + n / 2) / n) << 16;
    };
    return mean;
  }

  // State commands only store values for the drawing commands after them. An unknown opcode falls
  // through without a note.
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
        // The limit is stored in 256ths: 2560 means 10.
        line_.miterLimit = PdlGetS32(c + 4) / 256.0;
        break;
      case PDL_CLIP_OFF:
        clip_ = RasterClip{};
        clipMask_.clear();
        break;
      case PDL_PEN: {
        foreground_ = Rgb(c + 4);
        // The optional colours are packed: the stroke colour is at byte 10 after a background
        // colour, but at byte 7 without one. A PEN that leaves them out resets the background to
        // white and strokes to the foreground.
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
        // Cleared first, so a brush without a pattern, with a cell of 0 or with too few bytes goes
        // back to a solid fill.
        brushPattern_ = nullptr;
        if ((c[1] & kPdlBrushPattern) && c[2] != 0) {
          brush24_ = (c[1] & kPdlBrush24Bit) != 0;
          brushCell_ = c[2];
          // An 8 x 8 cell needs 8 bytes at one bit a pixel and 192 at 24 bits.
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
        // After the note, whatever was read before the cut is still drawn.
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
          // A device row covers all picture rows it scales to, and at least one. The right end is
          // inclusive, so its far edge is scaled and one taken off: at a scale of 2, row 3 from 0
          // to 4 fills rows 6 and 7 from 0 to 9.
          for (int32_t row = S(y); row < std::max(S(y + 1), S(y) + 1); ++row)
            spans.push_back({row, S(x0), std::max(S(x1 + 1) - 1, S(x0))});
        }
        RasterFillSpans(b, clip_, spans.data(), spans.size(), FillPaint());
        break;
      }
      case PDL_IMAGE:
        Image(c, size, offset);
        break;
      case PDL_SELECT_FONT:
      case PDL_DOWNLOAD_FONT:
        Font(c, size, c[0] == PDL_DOWNLOAD_FONT);
        break;
      case PDL_GLYPH:
        Glyph(c, size, offset);
        break;
      case PDL_STRING:
        String(c, size, offset);
        break;
      case PDL_GLYPH_BITMAP:
      case PDL_GLYPH_BITMAP2:
        GlyphBitmap(c, size, offset);
        break;
      case PDL_FONT_DATA:
        FontData(c, size, offset);
        break;
      case PDL_GLYPH_RUN:
        GlyphRun(c, size, offset);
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
  // Points into the page's list rather than at a copy; null means a solid fill.
  const uint8_t* brushPattern_ = nullptr;
  bool brush24_ = false;
  uint32_t brushCell_ = 0;
  RasterLine line_;
  RasterClip clip_;
  std::vector<uint8_t> clipMask_;
  TextFont font_;
  // Keyed by the font command's bytes and the character code. It lives as long as the drawer, so
  // glyphs do not pass from one page to the next.
  std::map<std::pair<std::string, uint16_t>, CachedGlyph> glyphs_;
};

}  // namespace

// Clears the picture before anything else, so notes and pixels from an earlier use do not linger.
// On failure error says why.
bool JobDrawPage(const JobPage& page, int dpi, JobPicture* picture, std::string* error) {
  *picture = JobPicture{};
  if (dpi <= 0) {
    *error = "no resolution to draw at";
    return false;
  }
  // A list shorter than its declared size is refused before any command is looked at.
  if (page.list.size() < page.listSize) {
    *error = "the page's display list was left in the job file";
    return false;
  }
  PageDrawer drawer(page, dpi, picture);
  return drawer.Run(error);
}

// Prints each page's notes and writes page-N.png into the folder, creating it if needed. The
// result reports the folder and the file writes; a page that cannot be drawn is printed to err and
// skipped without changing it.
bool JobWritePagePictures(const JobDecoded& job, const std::string& folder, int dpi, FILE* err) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(err, "zelt-host: cannot write %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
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
    // Reset so that a failed write does not report a stale error from an earlier call; if it is
    // still 0 afterwards, a general message is printed.
    errno = 0;
    if (!RasterWritePng(picture.bitmap, file)) {
      std::fprintf(err, "zelt-host: cannot write %s: %s\n", file.c_str(),
                   errno != 0 ? std::strerror(errno) : "the picture could not be written");
      ok = false;
    }
  }
  return ok;
}

/*
 * Draws on small in-memory bitmaps and reads the pixels back to pin down fills, strokes, blits,
 * masks and PNG output. A test sets up a bitmap, usually through Canvas, describes the brush and
 * raster operation in a RasterPaint, often through Solid, makes its drawing calls and then checks
 * chosen pixels or counts a colour. Path points are given in sixteenths of a pixel, while
 * rectangles, clips and line widths are in whole pixels. Right and bottom edges are exclusive
 * throughout, and the expected counts depend on that.
 */
#include "platform/gdi/raster_canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// A white 24-bit canvas.
struct Canvas {
  // Rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and gets 32. The
  // size here and the stride below must use the same formula. The bitmap borrows the vector's
  // memory, so a copied Canvas would still draw into the first one's pixels.
  Canvas(int32_t w, int32_t h) : pixels(static_cast<size_t>((w * 3 + 3) & ~3) * h, 0xFF) {
    bitmap.width = w;
    bitmap.height = h;
    bitmap.stride = (w * 3 + 3) & ~3;
    bitmap.scan0 = pixels.data();
  }
  uint32_t At(int32_t x, int32_t y) const { return RasterGetPixel(bitmap, x, y); }
  int Count(uint32_t color) const {
    int n = 0;
    for (int32_t y = 0; y < bitmap.height; ++y)
      for (int32_t x = 0; x < bitmap.width; ++x) n += At(x, y) == color;
    return n;
  }
  std::vector<uint8_t> pixels;
  RasterBitmap bitmap;
};

// 0xF0 copies the brush and ignores what was there before. Fields not set here keep their
// defaults.
RasterPaint Solid(uint32_t color, uint8_t rop = 0xF0) {
  RasterPaint paint;
  paint.rop3 = rop;
  paint.foreground = color;
  return paint;
}

TEST(RasterCanvasTest, RectangleFillsUnderTheClip) {
  Canvas c(10, 10);
  RasterClip clip;
  clip.rect = RECTL{0, 0, 5, 10};
  RasterFillRect(c.bitmap, clip, RECTL{2, 2, 8, 4}, Solid(kRed));
  // The clip ends at column 5, so of columns 2 to 7 only 2, 3 and 4 are left, on rows 2 and 3.
  EXPECT_EQ(c.Count(kRed), 3 * 2);
  EXPECT_EQ(c.At(2, 2), kRed);
  EXPECT_EQ(c.At(4, 3), kRed);
  // Column 5 is kept white by the clip, row 4 below by the rectangle's own bottom edge.
  EXPECT_EQ(c.At(5, 3), kWhite);
  EXPECT_EQ(c.At(2, 4), kWhite);
}

TEST(RasterCanvasTest, TernaryCodesCombineBrushSourceAndDestination) {
  struct Case {
    uint8_t rop;
    uint32_t brush, dest, expected;
  };
  // The code is a truth table with one result bit for each mix of brush, source and destination
  // bits. The brush alone is 0xF0, the source 0xCC and the destination 0xAA, so brush xor
  // destination is 0xF0 ^ 0xAA = 0x5A.
  const Case cases[] = {
      {0xF0, kRed, kWhite, kRed},          // P
      {0xCC, kRed, kWhite, kRed},          // S: a fill's source is its brush
      {0x5A, 0x00FF00, 0x0000FF, 0x00FFFF},  // P xor D
      {0x00, kRed, kWhite, 0x000000},
      {0xFF, kRed, 0x000000, kWhite},
      {0xAA, kRed, 0x123456, 0x123456},     // D
      {0x55, kRed, 0x123456, 0xEDCBA9},     // not D
  };
  for (const Case& t : cases) {
    Canvas c(1, 1);
    RasterSetPixel(c.bitmap, 0, 0, t.dest);
    // A default RasterClip lets the whole bitmap through.
    RasterFillRect(c.bitmap, RasterClip{}, RECTL{0, 0, 1, 1}, Solid(t.brush, t.rop));
    EXPECT_EQ(c.At(0, 0), t.expected) << std::hex << int{t.rop};
  }
}

TEST(RasterCanvasTest, MonochromePatternsUseForegroundAndBackground) {
  // A 16-pixel cell with only the top-left pixel set.
  std::vector<uint8_t> cell(16 * 2, 0);
  // The cell has one bit a pixel and two bytes a row, with the leftmost pixel in the top bit.
  cell[0] = 0x80;
  for (bool transparent : {false, true}) {
    Canvas c(32, 32);
    // Green marks a pixel that falls on a clear pattern bit. An opaque paint covers it with the
    // background, a transparent one leaves it alone.
    RasterSetPixel(c.bitmap, 1, 0, 0x00FF00);
    RasterPaint paint = Solid(kRed);
    paint.background = kBlue;
    paint.transparent = transparent;
    // The paint only points at the cell, so the vector has to outlive the fill.
    paint.pattern = cell.data();
    paint.cell = 16;
    paint.originX = 0;
    RasterFillRect(c.bitmap, RasterClip{}, RECTL{0, 0, 32, 32}, paint);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(16, 16), kRed);
    // The 16-pixel cell repeats twice each way over 32 by 32, which puts its set pixel at (0, 0),
    // (16, 0), (0, 16) and (16, 16).
    EXPECT_EQ(c.Count(kRed), 4);
    EXPECT_EQ(c.At(1, 0), transparent ? 0x00FF00u : kBlue);
  }
}

TEST(RasterCanvasTest, AlternateAndWindingRulesDifferOnOverlaps) {
  // Two overlapping squares drawn the same way round.
  RasterPath path;
  // Takes whole pixels and scales them to path units. The corners run in one fixed direction, so
  // where two squares overlap their windings add up to 2 instead of cancelling.
  const auto square = [&](int x, int y, int s) {
    path.MoveTo(x * 16, y * 16);
    path.LineTo((x + s) * 16, y * 16);
    path.LineTo((x + s) * 16, (y + s) * 16);
    path.LineTo(x * 16, (y + s) * 16);
    path.Close();
  };
  square(0, 0, 6);
  square(3, 3, 6);
  Canvas alternate(10, 10), winding(10, 10);
  RasterFillPath(alternate.bitmap, RasterClip{}, path, RasterFillRule::Alternate, Solid(kRed));
  RasterFillPath(winding.bitmap, RasterClip{}, path, RasterFillRule::Winding, Solid(kRed));
  // (4, 4) is inside both squares: two edge crossings make it outside for the alternate rule,
  // while a winding of 2 is not zero and fills it.
  EXPECT_EQ(alternate.At(4, 4), kWhite);
  EXPECT_EQ(winding.At(4, 4), kRed);
  EXPECT_EQ(alternate.At(1, 1), kRed);
  EXPECT_EQ(alternate.At(8, 8), kRed);
  // The squares share columns and rows 3 to 5, which is 9 pixels. Winding counts them once, giving
  // 63; alternate takes them out of both squares, giving 54.
  EXPECT_EQ(winding.Count(kRed), 36 + 36 - 9);
  EXPECT_EQ(alternate.Count(kRed), 36 + 36 - 18);
}

TEST(RasterCanvasTest, BeziersAreFlattened) {
  // A circle of radius 8 round (10, 10) from four Beziers.
  const int k = static_cast<int>(8 * 0.5523 * 16);
  RasterPath path;
  path.MoveTo(18 * 16, 10 * 16);
  path.BezierTo(18 * 16, 10 * 16 + k, 10 * 16 + k, 18 * 16, 10 * 16, 18 * 16);
  path.BezierTo(10 * 16 - k, 18 * 16, 2 * 16, 10 * 16 + k, 2 * 16, 10 * 16);
  path.BezierTo(2 * 16, 10 * 16 - k, 10 * 16 - k, 2 * 16, 10 * 16, 2 * 16);
  path.BezierTo(10 * 16 + k, 2 * 16, 18 * 16, 10 * 16 - k, 18 * 16, 10 * 16);
  path.Close();
  Canvas c(20, 20);
  RasterFillPath(c.bitmap, RasterClip{}, path, RasterFillRule::Winding, Solid(kRed));
  EXPECT_EQ(c.At(10, 10), kRed);
  EXPECT_EQ(c.At(3, 10), kRed);
  EXPECT_EQ(c.At(3, 3), kWhite);
  // The slack of 12 allows for how pixels on the curved edge are decided; 64 times pi is about
  // 201.
  EXPECT_NEAR(c.Count(kRed), 201, 12);  // pi r^2
}

// Points are whole pixels. The path stays open, so a stroke along it has two ends that show the
// cap.
RasterPath Polyline(std::initializer_list<std::pair<int, int>> points) {
  RasterPath path;
  bool first = true;
  for (auto [x, y] : points) {
    if (first)
      path.MoveTo(x * 16, y * 16);
    else
      path.LineTo(x * 16, y * 16);
    first = false;
  }
  return path;
}

TEST(RasterCanvasTest, StrokeWidthAndCaps) {
  struct Case {
    int cap;
    int leftmost;  // first column covered on row 10
  };
  // The line starts at x = 5. Cap 1 stops right there, while 2 and 0 reach half the width further,
  // to column 3.
  for (const Case& t : {Case{1, 5}, Case{2, 3}, Case{0, 3}}) {
    Canvas c(30, 20);
    RasterLine line;
    line.width = 4;
    line.cap = t.cap;
    RasterStrokePath(c.bitmap, RasterClip{}, Polyline({{5, 10}, {25, 10}}), line, Solid(kRed));
    int first = -1;
    for (int x = 0; x < 30 && first < 0; ++x)
      if (c.At(x, 10) == kRed) first = x;
    EXPECT_EQ(first, t.leftmost) << "cap " << t.cap;
    // A width of 4 centred on y = 10 covers rows 8 to 11, so 7 and 12 are the first rows outside.
    EXPECT_EQ(c.At(15, 8), kRed);
    EXPECT_EQ(c.At(15, 11), kRed);
    EXPECT_EQ(c.At(15, 7), kWhite);
    EXPECT_EQ(c.At(15, 12), kWhite);
  }
}

TEST(RasterCanvasTest, MiterJoinsFillTheOuterCornerAndBevelsCutIt) {
  for (int join : {2, 1}) {
    Canvas c(30, 30);
    RasterLine line;
    line.width = 6;
    line.cap = 1;
    line.join = join;
    RasterStrokePath(c.bitmap, RasterClip{}, Polyline({{5, 10}, {20, 10}, {20, 25}}), line, Solid(kRed));
    // The outer corner of the turn is at (23, 7).
    EXPECT_EQ(c.At(22, 7), join == 2 ? kRed : kWhite) << "join " << join;
    EXPECT_EQ(c.At(20, 10), kRed);
  }
}

TEST(RasterCanvasTest, DashPatternsLeaveGaps) {
  Canvas c(40, 5);
  RasterLine line;
  line.width = 1;
  line.cap = 1;
  // Bits are used from the top one down, one for each pixel at this width, and start over after
  // 32. That is why pixels 32 to 39 are drawn again.
  line.dash = 0xFF00FF00;  // 8 on, 8 off
  RasterStrokePath(c.bitmap, RasterClip{}, Polyline({{0, 2}, {40, 2}}), line, Solid(kRed));
  EXPECT_EQ(c.At(3, 2), kRed);
  EXPECT_EQ(c.At(11, 2), kWhite);
  EXPECT_EQ(c.At(19, 2), kRed);
  EXPECT_EQ(c.At(27, 2), kWhite);
  EXPECT_EQ(c.Count(kRed), 3 * 8);  // 0-7, 16-23 and 32-39
}

TEST(RasterCanvasTest, BlitsScaleMirrorAndCombineWithTheDestination) {
  const uint32_t source[2] = {kRed, kBlue};
  RasterSource image;
  image.width = 2;
  image.height = 1;
  // The blit fetches its source through this callback, which does not check x, so sampling has to
  // stay within columns 0 and 1.
  image.pixel = [&](int32_t x, int32_t) { return source[x]; };
  Canvas c(8, 4);
  // Two pixels stretched to 4 by 2 give each source pixel a block of 2 by 2.
  RasterBlit(c.bitmap, RasterClip{}, RECTL{0, 0, 4, 2}, image, RECTL{0, 0, 2, 1}, Solid(0, 0xCC));
  EXPECT_EQ(c.At(0, 0), kRed);
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_EQ(c.At(2, 0), kBlue);
  EXPECT_EQ(c.At(3, 1), kBlue);
  EXPECT_EQ(c.At(4, 0), kWhite);
  // A reversed destination mirrors.
  RasterBlit(c.bitmap, RasterClip{}, RECTL{8, 2, 4, 4}, image, RECTL{0, 0, 2, 1}, Solid(0, 0xCC));
  // Left is 8 and right is 4, so columns 4 to 7 are filled backwards and the red source pixel ends
  // up on the right.
  EXPECT_EQ(c.At(4, 2), kBlue);
  EXPECT_EQ(c.At(7, 3), kRed);
  // S xor D over the red half.
  RasterBlit(c.bitmap, RasterClip{}, RECTL{0, 0, 1, 1}, image, RECTL{0, 0, 1, 1}, Solid(0, 0x66));
  // Red was already there from the first blit, and red xor red is zero.
  EXPECT_EQ(c.At(0, 0), 0u);
}

TEST(RasterCanvasTest, MasksClipToAPath) {
  Canvas c(10, 10);
  RasterPath diamond;
  diamond.MoveTo(5 * 16, 0);
  diamond.LineTo(10 * 16, 5 * 16);
  diamond.LineTo(5 * 16, 10 * 16);
  diamond.LineTo(0, 5 * 16);
  diamond.Close();
  const std::vector<uint8_t> mask = RasterPathMask(10, 10, diamond, RasterFillRule::Winding);
  RasterClip clip;
  // The clip points at the mask and does not own it. The mask has one entry a pixel, row by row,
  // so maskWidth must be the width it was made with.
  clip.mask = &mask;
  clip.maskWidth = clip.maskHeight = 10;
  RasterFillRect(c.bitmap, clip, RECTL{0, 0, 10, 10}, Solid(kRed));
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(0, 0), kWhite);
  EXPECT_EQ(c.At(9, 9), kWhite);
}

TEST(RasterCanvasTest, OneBitBitmapsTakeTheNearerPaletteIndex) {
  std::vector<uint8_t> bits(2 * 2, 0);
  RasterBitmap b;
  b.width = 10;
  b.height = 2;
  b.bitsPerPixel = 1;
  b.scan0 = bits.data();
  b.stride = 2;
  RasterSetPixel(b, 9, 1, kWhite);
  RasterSetPixel(b, 0, 0, 0xE0E0E0);
  RasterSetPixel(b, 1, 0, 0x202020);
  // Pixel (9, 1) is in byte 1 * 2 + 9 / 8 = 3, at bit 0x80 >> 1 = 0x40.
  EXPECT_EQ(bits[3], 0x40);
  // 0x80 also shows that the dark grey written to (1, 0) became index 0, while the light grey
  // before it became 1.
  EXPECT_EQ(bits[0], 0x80);
  EXPECT_EQ(RasterGetPixel(b, 9, 1), kWhite);
  EXPECT_EQ(RasterGetPixel(b, 1, 0), 0u);
}

// Row fills work on whole runs (bytes of a 1-bit row, one colour worked out
// for the run): they must change the same pixels, to the same values, as the
// operation applied pixel by pixel, at every bit offset of a 1-bit row, for
// operations with and without the destination, under a rectangle and a mask.
TEST(RasterCanvasTest, RunFillsMatchThePixelByPixelOperation) {
  struct Case {
    int bits;
    uint8_t rop;
    uint32_t color;
    bool masked;
  };
  const Case cases[] = {
      {1, 0xF0, 0x000000, false}, {1, 0xF0, 0xFFFFFF, false}, {1, 0x0F, 0x000000, false},
      {1, 0x5A, 0x000000, false}, {1, 0x00, 0x123456, false}, {1, 0xF0, 0x202020, true},
      {24, 0xF0, 0x336699, false}, {24, 0xF0, 0x808080, false}, {24, 0xA0, 0x00FF00, false},
      {24, 0x5A, 0x123456, true},  {24, 0xFF, 0x000000, false}, {24, 0xAA, 0x000000, true},
  };
  // 53 is not a multiple of 8, so a 1-bit row ends inside its seventh byte.
  constexpr int32_t kW = 53, kH = 9;
  for (const Case& c : cases) {
    RasterBitmap bitmap;
    bitmap.width = kW;
    bitmap.height = kH;
    bitmap.bitsPerPixel = c.bits;
    bitmap.stride = c.bits == 1 ? 8 : (kW * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(static_cast<size_t>(bitmap.stride) * kH);
    // Multiplying by an odd number runs through all 256 byte values before repeating, so the fill
    // meets varied old pixels and the same ones on each run.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    bitmap.scan0 = pixels.data();
    std::vector<uint32_t> before;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) before.push_back(RasterGetPixel(bitmap, x, y));
    std::vector<uint8_t> mask(static_cast<size_t>(kW) * kH, 1);
    // 53 is a multiple of neither 7 nor 11, so the holes shift from row to row.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i % 7 == 3 || i % 11 == 0) ? 0 : 1;
    RasterClip clip;
    // Columns 2 to 49 begin and end inside a byte, which makes the 1-bit fills keep neighbouring
    // bits at both ends.
    clip.rect = RECTL{2, 1, 50, 8};
    if (c.masked) {
      clip.mask = &mask;
      clip.maskWidth = kW;
      clip.maskHeight = kH;
    }
    // Every row of the rectangle, started and ended at a different bit.
    RECTL rect{-3, -2, kW + 4, kH + 3};
    RasterFillRect(bitmap, clip, rect, Solid(c.color, c.rop));
    // Shares the size, stride and depth, but draws into memory of its own.
    RasterBitmap expected = bitmap;
    std::vector<uint8_t> reference(pixels.size());
    expected.scan0 = reference.data();
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint32_t d = before[static_cast<size_t>(y) * kW + x];
        // Repeats the clip set above, so the two must change together.
        const bool inside = x >= 2 && x < 50 && y >= 1 && y < 8 && (!c.masked || mask[static_cast<size_t>(y) * kW + x]);
        RasterSetPixel(expected, x, y, d);
        // The colour goes in as both brush and source, as a fill does it. For 1-bit rows
        // RasterSetPixel then picks the nearer index.
        if (inside) RasterSetPixel(expected, x, y, RasterApply(c.rop, c.color, c.color, d) & 0xFFFFFF);
      }
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        ASSERT_EQ(RasterGetPixel(bitmap, x, y), RasterGetPixel(expected, x, y))
            << c.bits << "-bit rop " << int{c.rop} << " at " << x << "," << y;
  }
}

TEST(RasterCanvasTest, PicturesReadBackWithTheirColours) {
  Canvas c(3, 2);
  RasterSetPixel(c.bitmap, 0, 0, kRed);
  RasterSetPixel(c.bitmap, 2, 1, kBlue);
  const std::string file = testing::TempDir() + "raster-canvas.png";
  ASSERT_TRUE(RasterWritePng(c.bitmap, file));
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(HostReadPng(file, &w, &h, &pixels));
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, kRed);
  // Pixels come back row by row, so (2, 1) is at 1 * 3 + 2 = 5. The top byte is masked off because
  // only the colour is compared.
  EXPECT_EQ(pixels[5] & 0xFFFFFF, kBlue);
  EXPECT_EQ(pixels[1] & 0xFFFFFF, kWhite);
  std::remove(file.c_str());
}

}  // namespace

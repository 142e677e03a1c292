// Raster operations, colour conversion between monochrome and colour
// bitmaps, compatible bitmaps, the palette display and MulDiv.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/raster.h"
#include "testsupport/host_fixture.h"

namespace {

using DisplayRasterTest = HostTest;

// A memory DC holding a fresh colour bitmap of the display's depth.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF fill = 0xFFFFFF) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bmp);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

TEST_F(DisplayRasterTest, EveryTernaryCodeOnBlackAndWhitePixels) {
  Canvas dst(1, 1), src(1, 1);
  HBRUSH black = CreateSolidBrush(0x000000), white = CreateSolidBrush(0xFFFFFF);
  for (int code = 0; code < 256; ++code) {
    for (int combo = 0; combo < 8; ++combo) {
      const int p = (combo >> 2) & 1, s = (combo >> 1) & 1, d = combo & 1;
      SetPixel(dst.dc, 0, 0, d ? 0xFFFFFF : 0);
      SetPixel(src.dc, 0, 0, s ? 0xFFFFFF : 0);
      HGDIOBJ previous = SelectObject(dst.dc, p ? white : black);
      ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, static_cast<DWORD>(code) << 16));
      SelectObject(dst.dc, previous);
      const COLORREF expect = ((code >> combo) & 1) ? 0xFFFFFF : 0x000000;
      ASSERT_EQ(GetPixel(dst.dc, 0, 0), expect) << "code " << code << " P" << p << " S" << s << " D" << d;
    }
  }
  DeleteObject(black);
  DeleteObject(white);
}

TEST_F(DisplayRasterTest, NamedCodesOnColourPixels) {
  const COLORREF P = RGB(0x12, 0xF0, 0x5A), S = RGB(0xC3, 0x3C, 0x81), D = RGB(0x0F, 0xAA, 0x66);
  struct Row {
    DWORD rop;
    COLORREF expect;
  } rows[] = {
      {SRCCOPY, S},
      {SRCAND, S & D},
      {SRCPAINT, S | D},
      {MERGEPAINT, (~S | D) & 0xFFFFFF},
      {NOTSRCCOPY, ~S & 0xFFFFFF},
      {0xA000C9, P & D},
      {0xFA0089, P | D},
      {PATINVERT, P ^ D},
      {DSTINVERT, ~D & 0xFFFFFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
  };
  Canvas dst(2, 1), src(2, 1);
  HBRUSH brush = CreateSolidBrush(P);
  HGDIOBJ old = SelectObject(dst.dc, brush);
  for (const Row& r : rows) {
    SetPixel(dst.dc, 1, 0, D);
    SetPixel(src.dc, 0, 0, S);
    ASSERT_TRUE(BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 0, 0, r.rop));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), r.expect) << std::hex << r.rop;
  }
  SelectObject(dst.dc, old);
  DeleteObject(brush);
}

TEST_F(DisplayRasterTest, RowFunctionsAgreeWithTheWordFormula) {
  const uint32_t p = 0x00A5C31E, s[3] = {0x00123456, 0x00FFFFFF, 0}, d0[3] = {0x00654321, 0x00F0F0F0, 0x0000FFFF};
  for (int code = 0; code < 256; ++code) {
    uint32_t d[3] = {d0[0], d0[1], d0[2]};
    RasterRowFunction(static_cast<uint8_t>(code))(d, s, p, 3);
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(d[i], RasterApply(static_cast<uint8_t>(code), p, s[i], d0[i]) & 0xFFFFFF) << code;
  }
  EXPECT_EQ(RasterIndexFromRop2(R2_COPYPEN), 0xF0);
  EXPECT_EQ(RasterIndexFromRop2(R2_XORPEN), 0x5A);
  EXPECT_EQ(RasterIndexFromRop2(R2_NOT), 0x55);
  EXPECT_TRUE(RasterUsesSource(RasterIndex(SRCCOPY)));
  EXPECT_FALSE(RasterUsesSource(RasterIndex(PATCOPY)));
  EXPECT_FALSE(RasterUsesPattern(RasterIndex(SRCAND)));
}

TEST_F(DisplayRasterTest, MonochromeAndColourConversions) {
  // A monochrome source draws 0 bits in the text colour and 1 bits in the
  // background colour of the target.
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP mbmp = CreateBitmap(2, 1, 1, 1, nullptr);
  HGDIOBJ mold = SelectObject(mono, mbmp);
  SetPixel(mono, 0, 0, 0x000000);
  SetPixel(mono, 1, 0, 0xFFFFFF);
  Canvas colour(2, 1);
  SetTextColor(colour.dc, RGB(10, 20, 30));
  SetBkColor(colour.dc, RGB(200, 100, 50));
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(colour.dc, 0, 0), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(colour.dc, 1, 0), RGB(200, 100, 50));
  // A colour source on a monochrome target: white where it has the source
  // DC's background colour, black elsewhere.
  SetPixel(colour.dc, 0, 0, RGB(204, 0, 51));
  SetPixel(colour.dc, 1, 0, RGB(255, 255, 255));
  SetBkColor(colour.dc, RGB(204, 0, 51));
  ASSERT_TRUE(BitBlt(mono, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(mono, 1, 0), 0x000000u);
  SelectObject(mono, mold);
  DeleteObject(mbmp);
  DeleteDC(mono);
}

TEST_F(DisplayRasterTest, CompatibleBitmapsAndNearestColours) {
  BITMAP bm{};
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP fromMem = CreateCompatibleBitmap(mem, 4, 4);
  ASSERT_EQ(GetObjectW(fromMem, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP fromScreen = CreateCompatibleBitmap(screen, 4, 4);
  GetObjectW(fromScreen, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(GetNearestColor(screen, 0xFF3333), 0xFF3333u);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  DeleteDC(screen);

  ASSERT_TRUE(HostSetFact("display.bits", "8"));
  screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP eight = CreateCompatibleBitmap(screen, 4, 4);
  GetObjectW(eight, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  EXPECT_NE(GetNearestColor(screen, 0xFF3333), 0xFF3333u);
  EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
  // A realised logical palette adds its colours.
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(::operator new(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)));
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) lp->palPalEntry[i] = PALETTEENTRY{0x33, 0x33, 0xFF, 0};
  HPALETTE pal = CreatePalette(lp);
  ::operator delete(lp);
  ASSERT_NE(pal, nullptr);
  HPALETTE oldPal = SelectPalette(screen, pal, FALSE);
  EXPECT_NE(oldPal, nullptr);
  EXPECT_GT(RealizePalette(screen), 0u);
  EXPECT_EQ(GetNearestColor(screen, 0xFF3333), 0xFF3333u);
  EXPECT_FALSE(DeleteObject(pal));  // still selected
  SelectPalette(screen, oldPal, FALSE);
  EXPECT_TRUE(DeleteObject(pal));
  DeleteDC(screen);
  for (HBITMAP b : {fromMem, fromScreen, eight}) EXPECT_TRUE(DeleteObject(b));
  DeleteDC(mem);
}

TEST(DisplayMulDiv, RoundsToNearestAwayFromZero) {
  struct Row {
    int a, b, c, expect;
  } rows[] = {
      {5, 3, 2, 8},   {-5, 3, 2, -8},          {5, -3, 2, -8}, {-5, -3, -2, -8}, {7, 1, 0, -1},
      {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, {10, 1, 3, 3}, {11, 1, 3, 4}, {-11, 1, 3, -4},
      {0, 100, 7, 0}, {255, 60, 100, 153},
  };
  for (const Row& r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.expect) << r.a << "*" << r.b << "/" << r.c;
}

TEST_F(DisplayRasterTest, StretchSamplesNearestAndMirrors) {
  Canvas src(2, 1), dst(4, 2);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  const COLORREF expect[4] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255)};
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(GetPixel(dst.dc, x, y), expect[x]) << x << "," << y;
  // A negative target width mirrors.
  ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dst.dc, 3, 0), RGB(255, 0, 0));
}

TEST_F(DisplayRasterTest, OverlappingCopyWithinOneBitmap) {
  Canvas c(4, 1);
  for (int x = 0; x < 4; ++x) SetPixel(c.dc, x, 0, RGB(x * 10, 0, 0));
  ASSERT_TRUE(BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(10, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 3, 0), RGB(20, 0, 0));
}

}  // namespace

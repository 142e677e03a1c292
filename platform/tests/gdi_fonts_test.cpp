// The engine's font and string objects over the DejaVu faces: metrics and
// names, the transform, glyph bitmaps and outlines, string positions and
// their enumeration in batches, injected failures and EngTextOut.
#include "platform/gdi/engine_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/font_files.h"
#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

class GdiFontsTest : public HostTest {
 protected:
  static std::unique_ptr<HostFont> Font(HostFontSpec spec) {
    auto font = HostFont::Create(spec);
    EXPECT_NE(font, nullptr);
    return font;
  }
  static HostFontSpec Spec(std::u16string face, LONG height, LONG escapement = 0) {
    HostFontSpec s;
    s.face = std::move(face);
    s.height = height;
    s.escapement = escapement;
    return s;
  }
  static GLYPHDATA* Glyph(FONTOBJ* pfo, ULONG mode, HGLYPH hg) {
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, mode, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1) return nullptr;
    return data;
  }
};

TEST_F(GdiFontsTest, MetricsNamesAndOverrides) {
  HostFontSpec spec = Spec(u"DejaVu Serif", 40);
  spec.family = u"EUDC";
  spec.fsType = FM_READONLY_EMBED;
  spec.charSet = 128;
  spec.bold = true;
  spec.italic = true;
  spec.uniq = 31;
  auto font = Font(spec);
  FONTOBJ* fo = font->get();
  EXPECT_EQ(fo->iUniq, 31u);
  EXPECT_EQ(fo->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC), FO_SIM_BOLD | FO_SIM_ITALIC);
  IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(std::u16string(IfiFamilyName(ifi)), u"EUDC");
  EXPECT_EQ(std::u16string(IfiFaceName(ifi)), u"DejaVu Serif");
  EXPECT_EQ(ifi->fsType, FM_READONLY_EMBED);
  EXPECT_EQ(ifi->jWinCharSet, 128);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_GT(ifi->fwdWinAscender, 1500);
  EXPECT_GT(ifi->fwdWinDescender, 300);
  EXPECT_EQ(ifi->usWinWeight, 400);
  // Two fonts of the process never share a number.
  auto a = Font(Spec(u"DejaVu Sans", 10));
  auto b = Font(Spec(u"DejaVu Sans", 10));
  EXPECT_NE(a->get()->iUniq, b->get()->iUniq);
  // The mono face is fixed pitch.
  EXPECT_TRUE(Font(Spec(u"DejaVu Sans Mono", 10))->FixedPitch());
  EXPECT_FALSE(a->FixedPitch());
}

TEST_F(GdiFontsTest, TheTransformOfEachAngle) {
  struct Case {
    LONG escapement;
    float m11, m12, m21, m22;
  };
  const float s = 40.0f / 2048;
  const Case cases[] = {{0, s, 0, 0, s}, {900, 0, -s, s, 0}, {1800, -s, 0, 0, -s},
                        {300, s * 0.8660254f, -s * 0.5f, s * 0.5f, s * 0.8660254f}};
  for (const Case& c : cases) {
    auto font = Font(Spec(u"DejaVu Sans", 40, c.escapement));
    XFORML m{};
    ASSERT_NE(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font->get()), &m), DDI_ERROR);
    EXPECT_NEAR(m.eM11, c.m11, 1e-6) << c.escapement;
    EXPECT_NEAR(m.eM12, c.m12, 1e-6) << c.escapement;
    EXPECT_NEAR(m.eM21, c.m21, 1e-6) << c.escapement;
    EXPECT_NEAR(m.eM22, c.m22, 1e-6) << c.escapement;
  }
}

TEST_F(GdiFontsTest, GlyphBitmapsAndOutlines) {
  auto font = Font(Spec(u"DejaVu Sans", 64));
  GLYPHDATA* data = Glyph(font->get(), FO_GLYPHBITS, 'l');
  ASSERT_NE(data, nullptr);
  const GLYPHBITS* gb = data->gdf.pgb;
  ASSERT_NE(gb, nullptr);
  // An l: a narrow stem standing on the baseline, its top above it.
  EXPECT_GT(gb->sizlBitmap.cy, 40);
  EXPECT_LT(gb->sizlBitmap.cx, 12);
  EXPECT_LT(gb->ptlOrigin.y, -40);
  EXPECT_GE(gb->ptlOrigin.y + gb->sizlBitmap.cy, -1);
  EXPECT_LE(gb->ptlOrigin.y + gb->sizlBitmap.cy, 1);
  // Rows of (cx + 7) / 8 bytes, the first pixel in bit 7: the stem's row
  // is set from its first column.
  const int stride = (gb->sizlBitmap.cx + 7) / 8;
  const BYTE* middle = gb->aj + stride * (gb->sizlBitmap.cy / 2);
  EXPECT_NE(middle[0] & 0x80, 0);
  // The outline in 28.4 from the glyph position, y downwards.
  data = Glyph(font->get(), FO_PATHOBJ, 'l');
  ASSERT_NE(data, nullptr);
  RECTFX box{};
  PATHOBJ_vGetBounds(data->gdf.ppo, &box);
  EXPECT_LT(box.yTop, -40 * 16);
  EXPECT_NEAR(box.yBottom, 0, 16);
  EXPECT_GT(box.xRight - box.xLeft, 4 * 16);
  // Curves stay curves.
  GLYPHDATA* round = Glyph(font->get(), FO_PATHOBJ, 'o');
  ASSERT_NE(round, nullptr);
  EXPECT_NE(round->gdf.ppo->fl & PO_BEZIERS, 0u);
  // A glyph index names the same glyph as its character.
  const HGLYPH index = kHostGlyphIndex | 79;  // 'l' in DejaVu Sans
  GLYPHDATA* byIndex = Glyph(font->get(), FO_GLYPHBITS, index);
  ASSERT_NE(byIndex, nullptr);
  EXPECT_EQ(byIndex->gdf.pgb->sizlBitmap.cy, gb->sizlBitmap.cy);
  // Bold simulation widens the bitmap.
  HostFontSpec bold = Spec(u"DejaVu Sans", 64);
  bold.bold = true;
  auto heavy = Font(bold);
  EXPECT_GT(Glyph(heavy->get(), FO_GLYPHBITS, 'l')->gdf.pgb->sizlBitmap.cx, gb->sizlBitmap.cx);
}

// The records a driver and a real engine share have the platform's 64-bit
// layouts and values, and the engine fills the fields it knows.
TEST_F(GdiFontsTest, SharedRecordsHaveThePlatformLayouts) {
  struct Size {
    const char* name;
    size_t actual, platform;
  };
  const Size sizes[] = {
      {"IFIMETRICS", sizeof(IFIMETRICS), 192},
      {"IFIMETRICS.ptlBaseline", offsetof(IFIMETRICS, ptlBaseline), 120},
      {"IFIMETRICS.panose", offsetof(IFIMETRICS, panose), 172},
      {"GLYPHDATA", sizeof(GLYPHDATA), 64},
      {"GLYPHDATA.ptqD", offsetof(GLYPHDATA, ptqD), 48},
      {"HT_FORMAT_4BPP_IRGB", HT_FORMAT_4BPP_IRGB, 3},
      {"HT_FORMAT_8BPP", HT_FORMAT_8BPP, 4},
      {"HT_FORMAT_16BPP", HT_FORMAT_16BPP, 5},
      {"HT_FORMAT_24BPP", HT_FORMAT_24BPP, 6},
      {"INDEX_LAST", INDEX_LAST, 93},
      {"GDI_DRIVER_VERSION", GDI_DRIVER_VERSION, 0x4000},
  };
  for (const Size& c : sizes) EXPECT_EQ(c.actual, c.platform) << c.name;

  auto font = Font(Spec(u"DejaVu Sans", 64));
  const IFIMETRICS* ifi = FONTOBJ_pifi(font->get());
  ASSERT_NE(ifi, nullptr);
  // The names follow the whole record.
  EXPECT_GE(static_cast<size_t>(ifi->dpwszFamilyName), sizeof(IFIMETRICS));
  EXPECT_EQ(ifi->ptlBaseline.x, 1);
  EXPECT_EQ(ifi->ptlBaseline.y, 0);
  EXPECT_EQ(ifi->ptlCaret.x, 0);
  EXPECT_EQ(ifi->ptlCaret.y, 1);
  // The font box holds every glyph: wider than the widest advance allows
  // for descenders and accents, above and below the baseline.
  EXPECT_LT(ifi->rclFontBox.left, 0);
  EXPECT_GT(ifi->rclFontBox.top, ifi->fwdUnitsPerEm / 2);
  EXPECT_LT(ifi->rclFontBox.bottom, 0);
  EXPECT_EQ(ifi->rclFontBox.right - ifi->rclFontBox.left, ifi->fwdMaxCharInc);
  EXPECT_EQ(ifi->panose.bFamilyType, 2);  // a text face
  // A glyph's advance: 28.4 along the baseline and as a device vector.
  struct Case {
    LONG escapement;
    double cosine, sine;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{900, 0, -1}}) {
    auto turned = Font(Spec(u"DejaVu Sans", 64, c.escapement));
    GLYPHDATA* data = Glyph(turned->get(), FO_GLYPHBITS, 'm');
    ASSERT_NE(data, nullptr);
    const double advance = turned->Advance('m');
    EXPECT_NEAR(data->fxD, advance * 16, 1) << c.escapement;
    EXPECT_NEAR(static_cast<double>(data->ptqD.x.QuadPart) / 4294967296.0, advance * 16 * c.cosine, 1)
        << c.escapement;
    EXPECT_NEAR(static_cast<double>(data->ptqD.y.QuadPart) / 4294967296.0, advance * 16 * c.sine, 1)
        << c.escapement;
    const GLYPHBITS* gb = data->gdf.pgb;
    EXPECT_EQ(data->rclInk.left, gb->ptlOrigin.x) << c.escapement;
    EXPECT_EQ(data->rclInk.bottom - data->rclInk.top, gb->sizlBitmap.cy) << c.escapement;
  }
}

TEST_F(GdiFontsTest, FailuresAndBadArguments) {
  auto font = Font(Spec(u"DejaVu Sans", 20));
  struct Case {
    const char* fault;
    bool pifi, xform, glyphs;
  };
  const Case cases[] = {{"FONTOBJ_pifi", false, true, true},
                        {"FONTOBJ_pxoGetXform", true, false, true},
                        {"FONTOBJ_cGetGlyphs", true, true, false}};
  for (const Case& c : cases) {
    HostFaultSet(c.fault, 1, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FONTOBJ_pifi(font->get()) != nullptr, c.pifi) << c.fault;
    EXPECT_EQ(FONTOBJ_pxoGetXform(font->get()) != nullptr, c.xform) << c.fault;
    EXPECT_EQ(Glyph(font->get(), FO_GLYPHBITS, 'a') != nullptr, c.glyphs) << c.fault;
    HostFaultClear();
  }
  FONTOBJ stranger{};
  EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(nullptr), nullptr);
  HGLYPH hg = 'a';
  PVOID out = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->get(), 7, 1, &hg, &out), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->get(), FO_GLYPHBITS, 0, &hg, &out), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->get(), FO_GLYPHBITS, 1, nullptr, &out), 0u);
  ULONG count = 9;
  GLYPHPOS* gp = nullptr;
  STROBJ bare{};
  EXPECT_FALSE(STROBJ_bEnum(&bare, &count, &gp));
  EXPECT_EQ(count, 0u);
}

TEST_F(GdiFontsTest, StringsPositionsAndBatches) {
  auto font = Font(Spec(u"DejaVu Sans Mono", 40));
  struct Case {
    const char* what;
    bool fixed, reversed, vertical;
    ULONG batch;
    FLONG accel;
    LONG dx, dy;  // the step between glyphs
  };
  const Case cases[] = {
      {"proportional", false, false, false, 0, SO_HORIZONTAL, 24, 0},
      {"fixed pitch", true, false, false, 2, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT, 24, 0},
      {"reversed", false, true, false, 3, SO_HORIZONTAL | SO_REVERSED, -24, 0},
      {"vertical", false, false, true, 1, SO_VERTICAL, 0, 40},
  };
  for (const Case& c : cases) {
    HostStringSpec spec;
    spec.text = u"abcde";
    spec.origin = POINTL{100, 200};
    spec.fixedPitch = c.fixed;
    spec.reversed = c.reversed;
    spec.vertical = c.vertical;
    spec.batch = c.batch;
    spec.noPositions = c.batch != 0;
    HostString s(*font, spec);
    STROBJ* so = s.get();
    EXPECT_EQ(so->cGlyphs, 5u);
    EXPECT_EQ(so->flAccel, c.accel) << c.what;
    EXPECT_EQ(so->pgp == nullptr, spec.noPositions);
    EXPECT_EQ(so->ulCharInc, c.fixed ? 24u : 0u) << c.what;
    EXPECT_LT(so->rclBkGround.top, 200);
    EXPECT_GT(so->rclBkGround.bottom, 200);
    std::vector<POINTL> seen;
    int calls = 0;
    STROBJ_vEnumStart(so);
    BOOL more = TRUE;
    while (more && calls < 10) {
      ULONG count = 0;
      GLYPHPOS* gp = nullptr;
      more = STROBJ_bEnum(so, &count, &gp);
      ++calls;
      for (ULONG i = 0; i < count; ++i) seen.push_back(gp[i].ptl);
      if (c.batch != 0) EXPECT_LE(count, c.batch);
    }
    ASSERT_EQ(seen.size(), 5u) << c.what;
    EXPECT_EQ(calls, c.batch == 0 ? 1 : static_cast<int>((5 + c.batch - 1) / c.batch)) << c.what;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_NEAR(seen[i].x, 100 + c.dx * static_cast<LONG>(i), 1) << c.what << " " << i;
      EXPECT_NEAR(seen[i].y, 200 + c.dy * static_cast<LONG>(i), 1) << c.what << " " << i;
    }
  }
}

// What a string painted black by EngTextOut on white covers.
struct Ink {
  size_t pixels = 0;
  int top = 0, bottom = 0, left = 0, right = 0;  // the ink's box, exclusive
};

Ink PaintedInk(const HostFont& font, const std::u16string& text, int width, int height, POINTL origin) {
  HostStringSpec spec;
  spec.text = text;
  spec.origin = origin;
  HostString s(font, spec);
  std::vector<uint8_t> bits(static_cast<size_t>(width) * height * 3, 0xFF);
  SURFOBJ so{};
  so.iType = STYPE_BITMAP;
  so.sizlBitmap = SIZEL{width, height};
  so.pvScan0 = bits.data();
  so.lDelta = width * 3;
  so.iBitmapFormat = BMF_24BPP;
  BRUSHOBJ black{0, nullptr, 0};
  Ink ink;
  if (!EngTextOut(&so, s.get(), font.get(), nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D)) return ink;
  ink.top = height, ink.left = width;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (bits[(static_cast<size_t>(y) * width + x) * 3] != 0) continue;
      ++ink.pixels;
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
    }
  return ink;
}

// The bold simulation thickens every stroke of the regular glyphs by a
// 24th of the em, across the baseline as well as along it, at any angle
// and with the italic simulation; the glyphs keep their places.
TEST_F(GdiFontsTest, BoldSimulationThickensTheStrokesOfTheRegularGlyphs) {
  struct Case {
    const char* name;
    LONG height, escapement;
    bool italic;
  };
  const Case cases[] = {
      {"small", 24, 0, false},
      {"large", 144, 0, false},
      {"italic", 96, 0, true},
      {"quarter turn", 96, 900, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFontSpec regular = Spec(u"DejaVu Sans", c.height, c.escapement);
    regular.italic = c.italic;
    HostFontSpec bold = regular;
    bold.bold = true;
    auto thin = Font(regular);
    auto heavy = Font(bold);
    ASSERT_NE(thin, nullptr);
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(heavy->get()->flFontType & FO_SIM_BOLD, FO_SIM_BOLD);
    const int size = static_cast<int>(c.height) * 5;
    const POINTL origin{c.height, c.escapement == 0 ? 2 * c.height : 4 * c.height};
    const double strength = c.height / 24.0;
    const bool level = c.escapement == 0;
    // A hyphen is one bar: the bold one is as much thicker across the
    // baseline as it is longer along it.
    const Ink bar = PaintedInk(*thin, u"-", size, size, origin);
    const Ink boldBar = PaintedInk(*heavy, u"-", size, size, origin);
    ASSERT_GT(bar.pixels, 0u);
    const int across = level ? bar.bottom - bar.top : bar.right - bar.left;
    const int boldAcross = level ? boldBar.bottom - boldBar.top : boldBar.right - boldBar.left;
    const int along = level ? bar.right - bar.left : bar.bottom - bar.top;
    const int boldAlong = level ? boldBar.right - boldBar.left : boldBar.bottom - boldBar.top;
    EXPECT_NEAR(boldAcross - across, strength, 1.5);
    EXPECT_NEAR(boldAlong - along, strength, 1.5);
    // The bar stays where the regular one is: it grows rightwards and
    // upwards on the page from its lower left corner.
    EXPECT_NEAR(boldBar.left, bar.left, 1);
    EXPECT_NEAR(boldBar.bottom, bar.bottom, 1);
    // A word: clearly more ink, not a blot.
    const Ink word = PaintedInk(*thin, u"Hello", size * 2, size * 2, origin);
    const Ink boldWord = PaintedInk(*heavy, u"Hello", size * 2, size * 2, origin);
    ASSERT_GT(word.pixels, 0u);
    const double ratio = static_cast<double>(boldWord.pixels) / word.pixels;
    EXPECT_GT(ratio, 1.25);
    EXPECT_LT(ratio, 2.0);
    // The outlines a driver asks for are the same thickened glyphs.
    GLYPHDATA* path = Glyph(thin->get(), FO_PATHOBJ, '-');
    RECTFX box{};
    ASSERT_NE(path, nullptr);
    PATHOBJ_vGetBounds(path->gdf.ppo, &box);
    GLYPHDATA* boldPath = Glyph(heavy->get(), FO_PATHOBJ, '-');
    RECTFX boldBox{};
    ASSERT_NE(boldPath, nullptr);
    PATHOBJ_vGetBounds(boldPath->gdf.ppo, &boldBox);
    const double grown = level ? (boldBox.yBottom - boldBox.yTop) - (box.yBottom - box.yTop)
                               : (boldBox.xRight - boldBox.xLeft) - (box.xRight - box.xLeft);
    EXPECT_NEAR(grown / 16.0, strength, 0.5);
  }
}

TEST_F(GdiFontsTest, EngTextOutPaintsIntoABitmap) {
  auto font = Font(Spec(u"DejaVu Sans", 30));
  HostStringSpec spec;
  spec.text = u"Hi";
  spec.origin = POINTL{4, 30};
  HostString s(*font, spec);
  std::vector<uint8_t> bits(64 * 40 * 3, 0xFF);
  SURFOBJ so{};
  so.iType = STYPE_BITMAP;
  so.sizlBitmap = SIZEL{64, 40};
  so.pvScan0 = bits.data();
  so.lDelta = 64 * 3;
  so.iBitmapFormat = BMF_24BPP;
  BRUSHOBJ black{0, nullptr, 0};
  BRUSHOBJ yellow{0xFFFF00, nullptr, 0};
  RECTL box{0, 0, 64, 6};
  RECTL extra[] = {{0, 36, 64, 38}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(&so, s.get(), font->get(), nullptr, extra, &box, &black, &yellow, nullptr, 0x0D0D));
  auto at = [&](int x, int y) {
    const uint8_t* p = bits.data() + (y * 64 + x) * 3;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  };
  EXPECT_EQ(at(10, 2), 0xFFFF00u);  // the box
  EXPECT_EQ(at(10, 37), 0u);        // the underline
  size_t black_pixels = 0;
  for (int y = 7; y < 31; ++y)
    for (int x = 0; x < 64; ++x) black_pixels += at(x, y) == 0 ? 1 : 0;
  EXPECT_GT(black_pixels, 80u);
  EXPECT_EQ(at(60, 20), 0xFFFFFFu);
  EXPECT_FALSE(EngTextOut(&so, nullptr, font->get(), nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D));
}

// Every pixel EngTextOut paints is a set bit of a glyph at its position,
// and every set bit inside the bitmap is painted: for glyphs of a few
// pixels and of rows wider than 64, bold ones, and strings that run off the
// bitmap's edges.
TEST_F(GdiFontsTest, EngTextOutPaintsExactlyTheGlyphBits) {
  struct Case {
    const char* name;
    LONG height;
    bool bold;
    std::u16string text;
    POINTL origin;
  };
  const Case cases[] = {
      {"small", 30, false, u"Hi, mq!", {4, 30}},
      {"rows wider than 64 pixels", 260, false, u"W@M", {2, 230}},
      {"bold and wide", 200, true, u"\u2588W", {10, 190}},
      {"off the left and top edges", 120, false, u"Mg", {-40, 60}},
      {"off the right and bottom edges", 150, false, u"Wy", {170, 220}},
  };
  constexpr LONG kW = 300, kH = 260;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFontSpec fontSpec = Spec(u"DejaVu Sans", c.height);
    fontSpec.bold = c.bold;
    auto font = Font(fontSpec);
    ASSERT_NE(font, nullptr);
    HostStringSpec spec;
    spec.text = c.text;
    spec.origin = c.origin;
    HostString s(*font, spec);
    std::vector<uint8_t> bits(kW * kH * 3, 0xFF);
    SURFOBJ so{};
    so.iType = STYPE_BITMAP;
    so.sizlBitmap = SIZEL{kW, kH};
    so.pvScan0 = bits.data();
    so.lDelta = kW * 3;
    so.iBitmapFormat = BMF_24BPP;
    BRUSHOBJ black{0, nullptr, 0};
    ASSERT_TRUE(EngTextOut(&so, s.get(), font->get(), nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D));
    std::vector<uint8_t> expected(kW * kH * 3, 0xFF);
    STROBJ_vEnumStart(s.get());
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    bool more = true;
    size_t set = 0;
    while (more) {
      more = STROBJ_bEnum(s.get(), &count, &glyphs) != FALSE;
      for (ULONG i = 0; i < count; ++i) {
        GLYPHDATA* data = Glyph(font->get(), FO_GLYPHBITS, glyphs[i].hg);
        ASSERT_NE(data, nullptr);
        const GLYPHBITS* gb = data->gdf.pgb;
        const LONG stride = (gb->sizlBitmap.cx + 7) / 8;
        for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
          for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
            if ((gb->aj[y * stride + (x >> 3)] & (0x80 >> (x & 7))) == 0) continue;
            const LONG px = glyphs[i].ptl.x + gb->ptlOrigin.x + x, py = glyphs[i].ptl.y + gb->ptlOrigin.y + y;
            if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
            std::fill_n(expected.begin() + (py * kW + px) * 3, 3, 0);
            ++set;
          }
      }
    }
    EXPECT_GT(set, 100u);
    EXPECT_TRUE(bits == expected);
  }
}

}  // namespace

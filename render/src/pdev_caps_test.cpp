/*
 * Checks the GDIINFO and DEVINFO records against literal values, using a bare device state whose
 * fields the tests set directly. Gdi and Dev run the two fill functions on the same pdev_, so a
 * field changed in a test stays changed for its later calls. Dev chains the two in the order the
 * halftone index requires and disposes of the palette left by the previous call. Further tests
 * cover short output buffers, failing allocations and the character set table.
 */
#include "render/src/pdev_caps.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/engine.h"
#include "platform/host.h"
#include "render/src/pdev_fixture_test.h"
#include "testsupport/host_fixture.h"

namespace {

// The base state is a 600 dpi colour page in vector mode: banding and the other option fields stay
// zero from BarePdev until a test sets them.
class PdevCapsTest : public HostTest {
 protected:
  void SetUp() override {
    pdev_->resolution = 600;
    pdev_->printablePage[0] = 4800;
    pdev_->printablePage[1] = 6600;
    // An inch is 254 tenths of a millimetre, so these come to 2032 and 2794.
    pdev_->printableSize[0] = 4800 * 254 / 600;
    pdev_->printableSize[1] = 6600 * 254 / 600;
    pdev_->physicalPage[0] = 4960;
    pdev_->physicalPage[1] = 7014;
    pdev_->printableOffset[0] = 80;
    pdev_->printableOffset[1] = 207;
    pdev_->color = 2;
  }
  void TearDown() override {
    // The palette is an engine object and not pool memory, so freeing the pool in BarePdev's
    // destructor would not delete it.
    if (pdev_->defaultPalette != nullptr) EngDeletePalette(pdev_->defaultPalette);
  }
  GDIINFO Gdi() {
    GDIINFO info{};
    EXPECT_TRUE(PdevFillGdiInfo(pdev_.get(), sizeof info, &info));
    return info;
  }
  DEVINFO Dev() {
    const GDIINFO gdi = Gdi();
    // PdevFillDevInfo overwrites the stored handle, so the earlier palette has to go first.
    // Clearing the field keeps TearDown from deleting it a second time if the fill fails.
    if (pdev_->defaultPalette != nullptr) EngDeletePalette(pdev_->defaultPalette);
    pdev_->defaultPalette = nullptr;
    DEVINFO info{};
    EXPECT_TRUE(PdevFillDevInfo(pdev_.get(), sizeof info, &info, gdi.ulHTPatternSize));
    return info;
  }

  BarePdev pdev_;
};

TEST_F(PdevCapsTest, FixedFieldsAt600Dpi) {
  const GDIINFO g = Gdi();
  EXPECT_EQ(g.ulVersion, 0x500u);
  EXPECT_EQ(g.ulTechnology, DT_RASPRINTER);
  EXPECT_EQ(g.ulLogPixelsX, 600u);
  EXPECT_EQ(g.ulLogPixelsY, 600u);
  EXPECT_EQ(g.ulAspectX, 600u);
  // 600 * 1414 / 1000 is 848.4, truncated.
  EXPECT_EQ(g.ulAspectXY, 848u);
  EXPECT_EQ(g.xStyleStep, 1);
  EXPECT_EQ(g.denStyleStep, 24);
  EXPECT_EQ(g.flTextCaps, 0x581Fu);
  EXPECT_EQ(g.ulHorzRes, 4800u);
  EXPECT_EQ(g.ulVertRes, 6600u);
  EXPECT_EQ(g.ptlPhysOffset.x, 80);
  EXPECT_EQ(g.ptlPhysOffset.y, 207);
  EXPECT_EQ(g.szlPhysSize.cx, 4960);
  EXPECT_EQ(g.szlPhysSize.cy, 7014);
  EXPECT_EQ(g.ciDevice.Red.x, 6380);
  EXPECT_EQ(g.ciDevice.Red.y, 3350);
  EXPECT_EQ(g.ciDevice.Red.Y, 0);
  EXPECT_EQ(g.ciDevice.AlignmentWhite.x, 3127);
  EXPECT_EQ(g.ciDevice.BlueGamma, 12500);
  EXPECT_EQ(g.ciDevice.MagentaInCyanDye, 585);
  EXPECT_EQ(g.ciDevice.YellowInCyanDye, 120);
  EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
  EXPECT_EQ(g.ulPrimaryOrder, PRIMARY_ORDER_CBA);
  EXPECT_EQ(g.ulHTPatternSize, 7u);
  EXPECT_EQ(g.flHTFlags, HT_FLAG_HAS_BLACK_DYE);
  // These two come from the device state, not the record: the fill keeps the printable page there.
  EXPECT_EQ(pdev_->bandWidth, 4800);
  EXPECT_EQ(pdev_->bandPageHeight, 6600);
}

TEST_F(PdevCapsTest, SizesInMillimetresOrNegativeMicrometres) {
  pdev_->printAreaUnits = 2;
  // 2032 / 10 and 2794 / 10, with the remainder dropped.
  EXPECT_EQ(Gdi().ulHorzSize, 203u);
  EXPECT_EQ(Gdi().ulVertSize, 279u);
  for (int16_t units : {0, 1, 3}) {
    pdev_->printAreaUnits = units;
    // The field is unsigned, so the cast is needed to see the negative value, 2032 * -100.
    EXPECT_EQ(static_cast<LONG>(Gdi().ulHorzSize), -203200) << units;
  }
}

TEST_F(PdevCapsTest, BitDepthCases) {
  struct Case {
    int16_t banding, process;
    uint32_t color;
    int16_t hidden30;
    ULONG bits, planes, colors, palette, htFormat;
  };
  // The fifth and sixth rows differ in hidden function 30 alone, and just the halftone format
  // changes. The last row sets it with colour process 0, where it has no effect.
  const Case cases[] = {
      {1, 1, 1, 0, 1, 1, 2, 2, HT_FORMAT_1BPP},
      {1, 1, 2, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, HT_FORMAT_24BPP},
      {1, 0, 1, 0, 8, 3, 0xFFFFFF, 0xFFFFFF, HT_FORMAT_24BPP},
      {0, 1, 2, 0, 1, 1, 8, 20, HT_FORMAT_24BPP},
      {0, 1, 1, 0, 1, 1, 2, 2, HT_FORMAT_24BPP},
      {0, 1, 1, 1, 1, 1, 2, 2, HT_FORMAT_1BPP},
      {0, 2, 2, 0, 24, 1, 0xFFFFFF, 0xFFFFFF, HT_FORMAT_24BPP},
      {0, 0, 2, 1, 8, 3, 0xFFFFFF, 0xFFFFFF, HT_FORMAT_24BPP},
  };
  for (const Case& c : cases) {
    pdev_->banding = c.banding;
    pdev_->colorProcess = c.process;
    pdev_->color = c.color;
    pdev_->hiddenFunc30 = c.hidden30;
    const GDIINFO g = Gdi();
    // Names the failing row as banding/process/colour/hidden30.
    const std::string what = std::to_string(c.banding) + "/" + std::to_string(c.process) + "/" +
                             std::to_string(c.color) + "/" + std::to_string(c.hidden30);
    EXPECT_EQ(g.cBitsPixel, c.bits) << what;
    EXPECT_EQ(g.cPlanes, c.planes) << what;
    EXPECT_EQ(g.ulNumColors, c.colors) << what;
    EXPECT_EQ(g.ulNumPalReg, c.palette) << what;
    EXPECT_EQ(g.ulHTOutputFormat, c.htFormat) << what;
  }
}

TEST_F(PdevCapsTest, HalftoneSizeByResolution) {
  struct Case {
    uint16_t dpi;
    ULONG size;
  };
  // 179 and 180 sit on either side of a limit; most other entries are the lowest resolution of
  // their step.
  for (const Case& c : {Case{150, 3}, Case{179, 3}, Case{180, 5}, Case{300, 5}, Case{400, 7}, Case{600, 7},
                        Case{900, 9}, Case{1200, 11}, Case{1800, 13}, Case{2400, 15}, Case{4800, 15}}) {
    pdev_->resolution = c.dpi;
    EXPECT_EQ(Gdi().ulHTPatternSize, c.size) << c.dpi;
  }
  // The lower resolution decides: 600 gives 7 although 1200 alone would give 11.
  EXPECT_EQ(PdevGetHalftoneSize(1200, 600, FALSE), 7);
  EXPECT_EQ(PdevGetHalftoneSize(1200, 1200, TRUE), 9);
}

TEST_F(PdevCapsTest, OneBitBandingDithersWithABlackAndWhitePalette) {
  pdev_->banding = 1;
  pdev_->colorProcess = 1;
  pdev_->color = 1;
  DEVINFO d = Dev();
  EXPECT_EQ(d.iDitherFormat, BMF_1BPP);
  // 600 dpi gives pattern index 7, which maps to a cell of 8; the 1200 dpi case below gives index
  // 11 and a cell of 12.
  EXPECT_EQ(d.cxDither, 8);
  EXPECT_EQ(d.cyDither, 8);
  // 0x430 is the halftone bit with the colour and mono dither bits. The no-journal bit appears
  // because emfSpool is zero in the bare state.
  EXPECT_EQ(d.flGraphicsCaps, 0x430u | GCAPS_DONTJOURNAL | GCAPS_FORCEDITHER);
  HostPaletteInfo palette;
  ASSERT_TRUE(HostGetPalette(d.hpalDefault, &palette));
  EXPECT_EQ(palette.mode, PAL_INDEXED);
  EXPECT_EQ(palette.colors, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
  pdev_->resolution = 1200;
  d = Dev();
  EXPECT_EQ(d.cxDither, 12);
  EXPECT_EQ(d.cyDither, 12);
}

TEST_F(PdevCapsTest, OtherSurfacesGetATrueColourPalette) {
  pdev_->banding = 1;
  pdev_->colorProcess = 0;
  DEVINFO d = Dev();
  EXPECT_EQ(d.iDitherFormat, BMF_24BPP);
  // The dither cell is filled in for 1-bit banding and stays zero on this route.
  EXPECT_EQ(d.cxDither, 0);
  EXPECT_EQ(d.flGraphicsCaps, 0x430u | GCAPS_DONTJOURNAL);
  HostPaletteInfo palette;
  ASSERT_TRUE(HostGetPalette(d.hpalDefault, &palette));
  EXPECT_EQ(palette.mode, PAL_BGR);
  pdev_->banding = 0;
  // 0x1F is the set of vector bits. The page is in colour, yet GCAPS_ICM is absent because
  // colorMatching is still zero.
  EXPECT_EQ(Dev().flGraphicsCaps, 0x1Fu | GCAPS_DONTJOURNAL);
}

TEST_F(PdevCapsTest, JournallingAndColourMatchingCaps) {
  struct Case {
    uint32_t emf;
    int32_t forcesRaw;
    uint32_t color;
    uint8_t matching, icm;
    FLONG caps;
  };
  // The first three rows vary the journalling inputs, where EMF spooling without a forcing filter
  // is what clears the bit. The last three each break one of the conditions for GCAPS_ICM: colour,
  // matching, then type.
  const Case cases[] = {
      {1, 0, 2, 1, 1, 0x1F | GCAPS_ICM},
      {1, 1, 2, 1, 1, 0x1F | GCAPS_DONTJOURNAL | GCAPS_ICM},
      {0, 0, 2, 1, 1, 0x1F | GCAPS_DONTJOURNAL | GCAPS_ICM},
      {1, 0, 1, 1, 1, 0x1F},
      {1, 0, 2, 0, 1, 0x1F},
      {1, 0, 2, 1, 2, 0x1F},
  };
  for (const Case& c : cases) {
    pdev_->emfSpool = c.emf;
    pdev_->filterForcesRaw = c.forcesRaw;
    pdev_->color = c.color;
    pdev_->colorMatching = c.matching;
    pdev_->icmType = c.icm;
    EXPECT_EQ(Dev().flGraphicsCaps, c.caps) << c.emf << c.forcesRaw << c.color << int(c.matching) << int(c.icm);
  }
}

TEST_F(PdevCapsTest, DeviceDefaultFontAndItsCharacterSet) {
  pdev_->hiddenFunc4 = 1;
  DEVINFO d = Dev();
  // (10 * 600 + 300) / 72 = 87, with half of it as the width.
  EXPECT_EQ(d.lfDefaultFont.lfHeight, 87);
  EXPECT_EQ(d.lfDefaultFont.lfWidth, 43);
  EXPECT_EQ(d.lfDefaultFont.lfWeight, 400);
  EXPECT_EQ(d.lfDefaultFont.lfOutPrecision, 1);
  EXPECT_EQ(d.lfDefaultFont.lfClipPrecision, 2);
  EXPECT_EQ(d.lfDefaultFont.lfPitchAndFamily, 0x11);
  EXPECT_EQ(std::u16string(d.lfDefaultFont.lfFaceName), u"明朝");
  EXPECT_EQ(d.lfDefaultFont.lfCharSet, 0);
  EXPECT_EQ(std::u16string(d.lfAnsiVarFont.lfFaceName), u"明朝");
  struct Case {
    const char* acp;
    BYTE charset;
  };
  // 1258 and 1252 both end at 0 by different routes: the first is not in the table, the second is
  // listed with character set 0.
  for (const Case& c : {Case{"932", 128}, Case{"1251", 204}, Case{"1258", 0}, Case{"1252", 0}}) {
    ASSERT_TRUE(HostSetFact("acp", c.acp));
    d = Dev();
    EXPECT_EQ(d.lfDefaultFont.lfCharSet, c.charset) << c.acp;
    // The ANSI fonts are copied before the character set is stored, so they stay at 0 for every
    // code page.
    EXPECT_EQ(d.lfAnsiVarFont.lfCharSet, 0) << c.acp;
    EXPECT_EQ(d.lfAnsiFixFont.lfCharSet, 0) << c.acp;
  }
  // Only in vector mode, with language 0 and hidden function 4; the
  // character set is given either way.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  // Each pass breaks one condition and restores the other two: banding on, then a non-zero
  // language, then hidden function 4 off.
  for (int which = 0; which < 3; ++which) {
    pdev_->banding = which == 0 ? 1 : 0;
    pdev_->language = which == 1 ? 1 : 0;
    pdev_->hiddenFunc4 = which == 2 ? 0 : 1;
    d = Dev();
    EXPECT_EQ(d.lfDefaultFont.lfHeight, 0) << which;
    EXPECT_EQ(d.lfDefaultFont.lfFaceName[0], 0) << which;
    EXPECT_EQ(d.lfDefaultFont.lfCharSet, 128) << which;
  }
}

TEST_F(PdevCapsTest, OnlyTheEnginesBytesAreWritten) {
  GDIINFO g;
  // The 0xEE pattern shows which bytes were written. Eight bytes hold ulVersion and ulTechnology,
  // so ulHorzSize is the first field that must keep it.
  std::memset(&g, 0xEE, sizeof g);
  ASSERT_TRUE(PdevFillGdiInfo(pdev_.get(), 8, &g));
  EXPECT_EQ(g.ulVersion, 0x500u);
  EXPECT_EQ(g.ulHorzSize, 0xEEEEEEEEu);
  DEVINFO d;
  std::memset(&d, 0xEE, sizeof d);
  // Four bytes cover flGraphicsCaps alone. The palette is still made and stored, and TearDown
  // deletes it.
  ASSERT_TRUE(PdevFillDevInfo(pdev_.get(), 4, &d, 7));
  EXPECT_EQ(d.flGraphicsCaps, 0x1Fu | GCAPS_DONTJOURNAL);
  EXPECT_EQ(d.lfDefaultFont.lfHeight, static_cast<LONG>(0xEEEEEEEE));
}

TEST_F(PdevCapsTest, APaletteThatCannotBeMadeFails) {
  const size_t palettes = HostLivePaletteCount();
  const size_t blocks = HostHeapBlockCount();
  // Three failures follow: the true-colour palette, the indexed palette, and the pool block for
  // the two colours, which fails before any palette is requested.
  HostFaultSet("EngCreatePalette", 1, ERROR_NOT_ENOUGH_MEMORY);
  DEVINFO d{};
  EXPECT_FALSE(PdevFillDevInfo(pdev_.get(), sizeof d, &d, 7));
  pdev_->banding = 1;
  pdev_->colorProcess = 1;
  pdev_->color = 1;
  HostFaultSet("EngCreatePalette", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(PdevFillDevInfo(pdev_.get(), sizeof d, &d, 7));
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(PdevFillDevInfo(pdev_.get(), sizeof d, &d, 7));
  EXPECT_EQ(HostLivePaletteCount(), palettes);
  // The second failure happens after the colour block was allocated, so an unchanged count proves
  // it was released on that path.
  EXPECT_EQ(HostHeapBlockCount(), blocks);
}

TEST_F(PdevCapsTest, CharsetTableBothWays) {
  uint16_t out[2] = {};
  ASSERT_TRUE(PdevMapCharset(932, out, kCodePageToCharset));
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(out[1], 932);
  ASSERT_TRUE(PdevMapCharset(238, out, kCharsetToCodePage));
  EXPECT_EQ(out[0], 238);
  EXPECT_EQ(out[1], 1250);
  EXPECT_FALSE(PdevMapCharset(1258, out, kCodePageToCharset));
  // 932 is a code page and not a character set, so the search looks at the requested column alone.
  EXPECT_FALSE(PdevMapCharset(932, out, kCharsetToCodePage));
  // 128 is a listed character set; the unknown direction is what makes this fail.
  EXPECT_FALSE(PdevMapCharset(128, out, 3));
}

}  // namespace

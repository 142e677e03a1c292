// The text page of zelt-host print through the built graphics DLL: the
// commands of each text mode, and pictures of the page drawn from them that
// agree with each other and with the engine's own drawing into bands.
#include "tools/zelt-host/print/print_text_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "render/src/pdl_format.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_decoded_test.h"
#include "tools/zelt-host/print/job_preview.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/show_device.h"

namespace {

class HostTextPageTest : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  }
  // Prints pages 1 to 4 (the fourth is the text page); the decoded job.
  JobDecoded Print(bool textBitmap, bool banding = false, int pages = 4) {
    HostPrintOptions options;
    options.pages = pages;
    options.device.textBitmap = textBitmap;
    options.device.banding = banding;
    return HostPrintDecoded(options);
  }
  static std::map<uint8_t, int> Opcodes(const JobPage& page) {
    std::map<uint8_t, int> counts;
    for (const PdlCommandView& c : page.commands) ++counts[c.opcode];
    return counts;
  }
  // The non-white pixels of the page drawn at 100 dpi; notes fail the test.
  static size_t Ink(const JobPage& page) {
    JobPicture picture;
    std::string error;
    EXPECT_TRUE(JobDrawPage(page, 100, &picture, &error)) << error;
    EXPECT_TRUE(picture.notes.empty()) << picture.notes.front();
    size_t ink = 0;
    for (int32_t y = 0; y < picture.bitmap.height; ++y)
      for (int32_t x = 0; x < picture.bitmap.width; ++x)
        if (RasterGetPixel(picture.bitmap, x, y) != 0xFFFFFF) ++ink;
    return ink;
  }
};

TEST_F(HostTextPageTest, EachTextModeDrawsThePage) {
  const JobDecoded device = Print(false);
  const JobDecoded glyphs = Print(true);
  ASSERT_EQ(device.pages.size(), 4u);
  ASSERT_EQ(glyphs.pages.size(), 4u);
  std::map<uint8_t, int> d = Opcodes(device.pages[3]);
  std::map<uint8_t, int> g = Opcodes(glyphs.pages[3]);
  // Device text: fonts by name, strings and cells; no downloads.
  EXPECT_GE(d[PDL_SELECT_FONT], 10);
  EXPECT_GE(d[PDL_STRING], 10);
  EXPECT_GE(d[PDL_GLYPH], 40);  // the rotated strings and the outlines
  size_t outlines = 0;
  for (const PdlCommandView& c : device.pages[3].commands)
    if (c.opcode == PDL_GLYPH && (device.pages[3].list[c.offset + 2] & 1) != 0) ++outlines;
  EXPECT_GE(outlines, 20u);
  EXPECT_EQ(d[PDL_DOWNLOAD_FONT] + d[PDL_FONT_DATA] + d[PDL_GLYPH_RUN], 0);
  // Glyph download: every level string a run of glyphs defined once.
  EXPECT_GE(g[PDL_DOWNLOAD_FONT], 10);
  EXPECT_GE(g[PDL_GLYPH_RUN], 10);
  EXPECT_GE(g[PDL_FONT_DATA], 50);
  EXPECT_GE(g[PDL_GLYPH_BITMAP], 20);  // the rotated and vertical strings
  EXPECT_EQ(g[PDL_STRING], 0);
  EXPECT_GE(g[PDL_RECT], 3);  // underline, strike-out and the box in both
  EXPECT_GE(d[PDL_RECT], 3);

  // Both pictures hold about the same ink (a glyph bitmap's pixel runs,
  // scaled down to the picture, are at least a pixel: a little more ink).
  const size_t a = Ink(device.pages[3]), b = Ink(glyphs.pages[3]);
  EXPECT_GT(a, 20000u);
  EXPECT_NEAR(static_cast<double>(b) / a, 1.1, 0.15) << a << " " << b;
}

TEST_F(HostTextPageTest, EveryPageDefinesItsGlyphsAfresh) {
  // Pages 4 and 8 are both the text page: the glyph cache is cleared at
  // each page's end, so page 8 defines and draws exactly what page 4 did.
  const JobDecoded job = Print(true, false, 8);
  ASSERT_EQ(job.pages.size(), 8u);
  const std::map<uint8_t, int> first = Opcodes(job.pages[3]);
  const std::map<uint8_t, int> again = Opcodes(job.pages[7]);
  EXPECT_GE(first.at(PDL_FONT_DATA), 50);
  EXPECT_EQ(first, again);
  EXPECT_EQ(job.pages[3].list, job.pages[7].list);
}

}  // namespace

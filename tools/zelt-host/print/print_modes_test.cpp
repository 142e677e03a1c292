// The sample document printed in vector mode, in bands and with text as
// glyph bitmaps: pages 2 (vector drawing), 3 (images) and 4 (text) give the
// same picture in every mode, apart from the places where the device and the
// engine are meant to draw differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_decoded_test.h"
#include "tools/zelt-host/print/job_preview.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/show_device.h"

namespace {

// The sample printer's lowest resolution; the pictures are compared at half
// of it, each pixel of the comparison the darkest of its 2 x 2 (a line of a
// device pixel stays in both modes).
constexpr int kPrintDpi = 300;
constexpr int kDpi = 150;

// A page's picture as brightness, 0 black to 255 white.
struct Grey {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> v;
  uint8_t At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return v[static_cast<size_t>(y) * width + x];
  }
};

// A part of a page left out of the comparison, in hundredths of the
// printable width (the vector and text pages place their drawing so), or
// in device pixels when pixels is set (the image page places its pictures
// so), and why.
struct LeftOut {
  int page;
  double left, top, right, bottom;
  bool pixels;
  const char* why;
};

const LeftOut kLeftOut[] = {
    // The vector drawing's styled lines of one pixel: the device steps a
    // cosmetic style by a 50th of an inch a unit and every dash pattern in
    // 32 bits, where the engine steps the GDIINFO style step (a 25th of an
    // inch a unit) and the geometric lengths as they are. The test checks
    // their dashes on their own instead.
    {2, 54, 3.5, 96, 18.5, false, "styled lines of one pixel: the device's and the engine's dash steps differ"},
    // The image page's row of hatch fills: the device draws each hatch row
    // four times over (a 32-pixel cell) where the engine's cell is 8.
    {3, 60, 1740, 2520, 2100, true, "hatch brushes: the device's hatch cell is four times the engine's"},
    // The row of pattern fills before the solid one: the device scales an
    // 8 x 8 pattern of two colours by 2 and stretches a 12 x 12 one to its
    // 32-pixel cell, where the engine tiles each pattern as it is.
    {3, 60, 2160, 1680, 2520, true, "pattern brushes: the device's pattern cells are scaled to 32 pixels"},
};

class HostPrintModesTest : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  }

  // Pages 1 to 4 of the sample document; pages 2 to 4 drawn.
  std::vector<Grey> Print(bool banding, bool textBitmap) {
    HostPrintOptions options;
    options.pages = 4;
    options.device.dpi = kPrintDpi;
    options.device.banding = banding;
    options.device.textBitmap = textBitmap;
    const JobDecoded job = HostPrintDecoded(options);
    std::vector<Grey> pages;
    if (job.pages.size() != 4) {
      ADD_FAILURE() << job.pages.size() << " pages";
      return pages;
    }
    for (size_t p = 1; p < 4; ++p) {
      JobPicture picture;
      std::string error;
      EXPECT_TRUE(JobDrawPage(job.pages[p], kPrintDpi, &picture, &error)) << error;
      EXPECT_TRUE(picture.notes.empty()) << picture.notes.front();
      Grey g;
      g.width = picture.bitmap.width;
      g.height = picture.bitmap.height;
      g.v.resize(static_cast<size_t>(g.width) * g.height);
      for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
          const uint32_t c = RasterGetPixel(picture.bitmap, x, y);
          g.v[static_cast<size_t>(y) * g.width + x] =
              static_cast<uint8_t>((((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11) / 100);
        }
      pages.push_back(std::move(g));
    }
    return pages;
  }
};

// The picture at half its resolution, each pixel the darkest of its 2 x 2.
Grey Reduced(const Grey& full) {
  Grey g;
  g.width = full.width / 2;
  g.height = full.height / 2;
  g.v.assign(static_cast<size_t>(g.width) * g.height, 255);
  for (int32_t y = 0; y < 2 * g.height; ++y)
    for (int32_t x = 0; x < 2 * g.width; ++x) {
      uint8_t& at = g.v[static_cast<size_t>(y / 2) * g.width + x / 2];
      at = std::min(at, full.At(x, y));
    }
  return g;
}

// The share of inked pixels of either picture with no pixel of like
// brightness at or next to them in the other, outside the parts left out;
// where the mismatches lie, by tenths of the page, goes to where.
double Unmatched(const Grey& a, const Grey& b, int page, std::string* where) {
  const double unit = a.width / 100.0;  // the page drawing's hundredths (printable width)
  const double pixel = static_cast<double>(kDpi) / kPrintDpi;  // the image page's device pixels
  std::vector<uint8_t> out(a.v.size(), 0);
  for (const LeftOut& l : kLeftOut) {
    if (l.page != page) continue;
    const double s = l.pixels ? pixel : unit;
    for (int32_t y = std::max<int32_t>(0, static_cast<int32_t>(l.top * s));
         y < std::min<int32_t>(a.height, static_cast<int32_t>(l.bottom * s) + 1); ++y)
      for (int32_t x = std::max<int32_t>(0, static_cast<int32_t>(l.left * s));
           x < std::min<int32_t>(a.width, static_cast<int32_t>(l.right * s) + 1); ++x)
        out[static_cast<size_t>(y) * a.width + x] = 1;
  }
  const auto near = [](const Grey& g, int32_t x, int32_t y, uint8_t want) {
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        if (std::abs(int{g.At(x + dx, y + dy)} - int{want}) <= 64) return true;
    return false;
  };
  size_t inked = 0, unmatched = 0;
  std::vector<size_t> grid(100, 0);
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      if (out[static_cast<size_t>(y) * a.width + x]) continue;
      const uint8_t va = a.At(x, y), vb = b.At(x, y);
      if (va > 240 && vb > 240) continue;
      ++inked;
      if (!near(b, x, y, va) || !near(a, x, y, vb)) {
        ++unmatched;
        ++grid[std::min(9, y * 10 / a.height) * 10 + std::min(9, x * 10 / a.width)];
      }
    }
  std::ostringstream text;
  for (const LeftOut& l : kLeftOut)
    if (l.page == page) text << "left out: " << l.why << '\n';
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) text << ' ' << grid[r * 10 + c];
    text << '\n';
  }
  *where = text.str();
  return inked == 0 ? 0 : static_cast<double>(unmatched) / inked;
}

// The dashes along a line of the picture at row y from x0 to x1: the share
// of inked pixels, the number of dashes and the mean step from one dash's
// start to the next (0 with fewer than two).
struct Dashes {
  double ink = 0;
  int count = 0;
  double period = 0;
};
Dashes DashesOf(const Grey& g, int32_t y, int32_t x0, int32_t x1) {
  // The row of the line: the one of most ink near y.
  int32_t best = y;
  size_t most = 0;
  for (int32_t r = y - 2; r <= y + 2; ++r) {
    size_t n = 0;
    for (int32_t x = x0; x < x1; ++x) n += g.At(x, r) < 128;
    if (n > most) most = n, best = r;
  }
  Dashes d;
  int32_t first = -1, last = -1;
  size_t inked = 0;
  // A dash already begun at x0 is not counted.
  bool inDash = g.At(x0, best) < 128;
  for (int32_t x = x0; x < x1; ++x) {
    const bool on = g.At(x, best) < 128;
    inked += on;
    if (on && !inDash) {
      ++d.count;
      if (first < 0) first = x;
      last = x;
    }
    inDash = on;
  }
  d.ink = static_cast<double>(inked) / (x1 - x0);
  if (d.count > 1) d.period = static_cast<double>(last - first) / (d.count - 1);
  return d;
}

// Each mode is printed once: the pages are compared outside the parts left
// out, and the styled lines left out stay dashed in both modes; in bands
// they have their style's share of ink, and a cosmetic style unit is the
// style step the driver reported (denStyleStep / xStyleStep, 12 pixels at
// 300 dpi) and a geometric one a pixel.
TEST_F(HostPrintModesTest, PagesTwoToFourLookAlikeInEveryMode) {
  const std::vector<Grey> vectorFull = Print(false, false);
  const std::vector<Grey> bandsFull = Print(true, false);
  const std::vector<Grey> glyphsFull = Print(false, true);
  ASSERT_EQ(vectorFull.size(), 3u);
  ASSERT_EQ(bandsFull.size(), 3u);
  ASSERT_EQ(glyphsFull.size(), 3u);
  std::vector<Grey> vector, bands, glyphs;
  for (size_t p = 0; p < 3; ++p) {
    vector.push_back(Reduced(vectorFull[p]));
    bands.push_back(Reduced(bandsFull[p]));
    glyphs.push_back(Reduced(glyphsFull[p]));
  }
  struct Case {
    const char* what;
    const Grey& a;
    const Grey& b;
    int page;
  };
  const Case cases[] = {
      {"vector drawing, banded", vector[0], bands[0], 2},
      {"images, banded", vector[1], bands[1], 3},
      {"text, banded", vector[2], bands[2], 4},
      {"text, glyph bitmaps", vector[2], glyphs[2], 4},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.a.width, c.b.width) << c.what;
    ASSERT_EQ(c.a.height, c.b.height) << c.what;
    std::string where;
    const double share = Unmatched(c.a, c.b, c.page, &where);
    EXPECT_LT(share, 0.01) << c.what << ": unmatched by tenths of the page\n" << where;
  }

  // The dashes at the printed resolution: a style unit is 12 pixels there.
  const double unit = vectorFull[0].width / 100.0;
  struct Line {
    double row;   // hundredths of the printable width
    double ink;   // the style's share of dashes
    double step;  // banded: mean pixels from a dash's start to the next
  };
  const Line lines[] = {
      {5, 3.0 / 4, 4 * 12.0},      // {3, 1}
      {8, 1.0 / 2, 2 * 12.0},      // {1, 1}
      {11, 4.0 / 6, 6 * 12.0 / 2}, // {3, 1, 1, 1}: two dashes a period
      {14, 5.0 / 8, 8 * 12.0 / 3}, // {3, 1, 1, 1, 1, 1}: three
      {17, 2.0 / 3, 3 * unit},     // geometric {2, 1} hundredths
  };
  const int32_t x0 = static_cast<int32_t>(56 * unit), x1 = static_cast<int32_t>(94 * unit);
  for (const Line& l : lines) {
    const int32_t y = static_cast<int32_t>(std::lround(l.row * unit));
    const Dashes v = DashesOf(vectorFull[0], y, x0, x1), b = DashesOf(bandsFull[0], y, x0, x1);
    // The device's own dash pattern: dashed, neither solid nor blank.
    EXPECT_GT(v.ink, 0.3) << "vector, row " << l.row;
    EXPECT_LT(v.ink, 0.9) << "vector, row " << l.row;
    EXPECT_NEAR(b.ink, l.ink, 0.1) << "banded, row " << l.row;
    EXPECT_GE(v.count, 10) << "vector, row " << l.row;
    EXPECT_NEAR(b.period, l.step, 1.0) << "banded, row " << l.row;
  }
}

}  // namespace

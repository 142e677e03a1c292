/*
 * Checks the objects a printer driver receives from the engine, and the engine's own drawing of
 * paths. Paths, clips and transforms are built with Host classes and then read back through the
 * calls a driver would use, record by record or rectangle by rectangle. Filling and stroking are
 * checked by the pixels left in a 24-bit bitmap or, for a device surface, by the runs handed to a
 * DrvBitBlt callback. That callback reports through g_runs, which has to point to a Runs object
 * while the callback is registered. Path coordinates are in sixteenths of a pixel, hence the
 * factors of 16.
 */
#include "platform/gdi/engine_objects.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/raster_canvas.h"
#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

using EngineObjectsTest = HostTest;

// One answer of PATHOBJ_bEnum: the record's flags and point count, and whether more records
// follow.
struct Step {
  FLONG flags;
  ULONG count;
  BOOL more;
};

// Rewinds the path and reads it to the end, so it can be called again on the same path. The limit
// of 100 steps ends the loop should the enumeration never report its last record.
std::vector<Step> Enumerate(PATHOBJ* path) {
  std::vector<Step> steps;
  PATHOBJ_vEnumStart(path);
  BOOL more;
  do {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    // Stored before the loop condition is tested, because the last record arrives together with
    // the answer FALSE.
    steps.push_back({data.flags, data.count, more});
  } while (more && steps.size() < 100);
  return steps;
}

TEST_F(EngineObjectsTest, PathsEnumerateARecordPerRunOfOneKind) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(16, 0);
  path.LineTo(16, 16);
  path.BezierTo(20, 20, 24, 24, 28, 28);
  path.Close();
  path.MoveTo(-32, 64);
  path.BezierTo(1, 1, 2, 2, 3, 3);
  path.LineTo(5, 5);
  const std::vector<Step> steps = Enumerate(path.get());
  const FLONG B = PD_BEGINSUBPATH, E = PD_ENDSUBPATH, C = PD_CLOSEFIGURE, Z = PD_BEZIERS;
  // The start point counts with the lines: one move and two lines are 3 points. The Bezier of the
  // first figure is a record of its own with 3 points, which ends and closes the figure. The
  // second figure opens with a Bezier, so its start point joins the three control points: 4. The
  // last line is a record of 1.
  const std::vector<std::tuple<FLONG, ULONG, BOOL>> expected = {
      {B, 3, TRUE}, {Z | E | C, 3, TRUE}, {B | Z, 4, TRUE}, {E, 1, FALSE}};
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].flags, std::get<0>(expected[i])) << i;
    EXPECT_EQ(steps[i].count, std::get<1>(expected[i])) << i;
    EXPECT_EQ(steps[i].more, std::get<2>(expected[i])) << i;
  }
  // Two lines, a Bezier, a Bezier and a line.
  EXPECT_EQ(path.get()->cCurves, 5u);
  EXPECT_EQ(path.get()->fl & PO_BEZIERS, PO_BEZIERS);
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path.get(), &bounds);
  // The box covers the control points of both figures. The largest coordinates are 28 and 64, so
  // the exclusive sides are 29 and 65.
  EXPECT_EQ(bounds.xLeft, -32);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.xRight, 29);  // exclusive
  EXPECT_EQ(bounds.yBottom, 65);
  // Past the end, and for no path: nothing, and no more.
  PATHDATA data{1, 1, nullptr};
  // The data was preset to 1, so a count of 0 shows that the call cleared it.
  EXPECT_FALSE(PATHOBJ_bEnum(path.get(), &data));
  EXPECT_EQ(data.count, 0u);
  EXPECT_FALSE(PATHOBJ_bEnum(nullptr, &data));
  // The enumeration starts again.
  EXPECT_EQ(Enumerate(path.get()).size(), 4u);
}

TEST_F(EngineObjectsTest, PathsForBadInput) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(1, 1);
  // Two points are not a whole Bezier, which needs three. AddRecord keeps the record as it is, and
  // the empty one after it, so that drivers can be given malformed paths.
  path.AddRecord(PD_BEZIERS, {{1, 1}, {2, 2}});
  path.AddRecord(0, {});
  // Overrides the number the path reports; the enumeration still yields all three records.
  path.SetCurveCount(1);
  EXPECT_EQ(path.get()->cCurves, 1u);
  const std::vector<Step> steps = Enumerate(path.get());
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].count, 2u);
  EXPECT_EQ(steps[2].count, 0u);
  EXPECT_EQ(steps[2].flags, 0u);
  EXPECT_FALSE(steps[2].more);
}

TEST_F(EngineObjectsTest, ClipsEnumerateOneRectangleACall) {
  // The rectangles are kept in the given order, and the bounds are their union: 0, 0, 20, 12.
  auto clip = HostClip::Region({{0, 0, 10, 5}, {0, 5, 20, 10}, {5, 10, 8, 12}}, 42);
  CLIPOBJ* co = clip->get();
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(co->iUniq, 42u);
  EXPECT_EQ(co->rclBounds.right, 20);
  EXPECT_EQ(co->rclBounds.bottom, 12);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 0), 3u);
  std::vector<RECTL> got;
  BOOL more;
  do {
    ENUMRECTS rects{};
    // The size passed decides how many rectangles a call may store. ENUMRECTS has room for one, so
    // three calls are needed, the last of them answering FALSE.
    more = CLIPOBJ_bEnum(co, sizeof rects, reinterpret_cast<ULONG*>(&rects));
    ASSERT_EQ(rects.c, 1u);
    got.push_back(rects.arcl[0]);
  } while (more);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].left, 5);
  // Room for two at a time.
  struct Two {
    // Laid out like ENUMRECTS but with two entries, so three rectangles come as two and then one.
    ULONG c;
    RECTL arcl[2];
  } two{};
  CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 0);
  EXPECT_TRUE(CLIPOBJ_bEnum(co, sizeof two, reinterpret_cast<ULONG*>(&two)));
  EXPECT_EQ(two.c, 2u);
  EXPECT_FALSE(CLIPOBJ_bEnum(co, sizeof two, reinterpret_cast<ULONG*>(&two)));
  EXPECT_EQ(two.c, 1u);
  // No room for one, and a limit below the count.
  ULONG tiny = 7;
  // Four bytes hold the count but no rectangle, so the count becomes 0 and the enumeration ends.
  EXPECT_FALSE(CLIPOBJ_bEnum(co, sizeof tiny, &tiny));
  EXPECT_EQ(tiny, 0u);
  // With three rectangles and a limit of 2, the count is given as all ones instead of a number.
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);

  auto rect = HostClip::Rect({1, 2, 3, 4}, 0);
  EXPECT_EQ(rect->get()->iDComplexity, DC_RECT);
  EXPECT_EQ(HostClip::Trivial()->get()->iDComplexity, DC_TRIVIAL);
}

TEST_F(EngineObjectsTest, TheOutlineOfARegionIsAClosedFigureARectangle) {
  // The first two rows share their sides and become one figure.
  auto clip = HostClip::Region({{0, 0, 10, 1}, {0, 1, 10, 2}, {2, 2, 4, 3}, {7, 7, 7, 9}}, 1);
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip->get());
  ASSERT_NE(outline, nullptr);
  // Two figures of three lines each; the closing side is not counted. The last rectangle has no
  // width and adds nothing.
  EXPECT_EQ(outline->cCurves, 6u);
  const std::vector<HostPathRecord> records = HostPathRecords(outline);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  // The merged figure is 10 x 2 pixels, which in sixteenths is 160 x 32.
  const std::vector<std::pair<FIX, FIX>> first = {{0, 0}, {160, 0}, {160, 32}, {0, 32}};
  ASSERT_EQ(records[0].points.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(records[0].points[i].x, first[i].first);
    EXPECT_EQ(records[0].points[i].y, first[i].second);
  }
  // The outline belongs to the caller and has to be given back.
  EngDeletePath(outline);

  HostFaultSet("CLIPOBJ_ppoGetPath", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CLIPOBJ_ppoGetPath(clip->get()), nullptr);
  // A path the engine did not make is not freed.
  HostPath mine;
  // This path belongs to the HostPath on the stack, so the call must leave it to that object's
  // destructor.
  EngDeletePath(mine.get());
  EngDeletePath(nullptr);
}

TEST_F(EngineObjectsTest, EllipticRegionsAreRowsInsideTheirBounds) {
  auto clip = HostClip::Ellipse({10, 20, 110, 70}, 3);
  const std::vector<RECTL>& rows = clip->rects();
  // One rectangle for each pixel row between 20 and 70.
  ASSERT_EQ(rows.size(), 50u);
  for (const RECTL& r : rows) {
    EXPECT_EQ(r.bottom, r.top + 1);
    EXPECT_GE(r.left, 10);
    EXPECT_LE(r.right, 110);
    // The gap at the left equals the gap at the right in every row.
    EXPECT_EQ(r.left - 10, 110 - r.right) << r.top;  // symmetric
  }
  // The first row is near the top of the curve, row 25 near its widest part.
  EXPECT_LT(rows.front().right - rows.front().left, rows[25].right - rows[25].left);
}

TEST_F(EngineObjectsTest, TransformComplexities) {
  struct Case {
    XFORML m;
    ULONG complexity;
  };
  // The class follows from the matrix: translation alone is an offset, unequal factors on the
  // diagonal a scale, and any shear makes it general.
  const Case cases[] = {{{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
                        {{1, 0, 0, 1, 3, 0}, GX_OFFSET},
                        {{2, 0, 0, 3, 0, 0}, GX_SCALE},
                        {{1, 0.5f, 0, 1, 0, 0}, GX_GENERAL}};
  for (const Case& c : cases) {
    HostXform xform(c.m);
    XFORML out{};
    EXPECT_EQ(XFORMOBJ_iGetXform(xform.get(), &out), c.complexity);
    EXPECT_EQ(out.eM22, c.m.eM22);
    // The output matrix is optional; the class is answered without it.
    EXPECT_EQ(XFORMOBJ_iGetXform(xform.get(), nullptr), c.complexity);
  }
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), DDI_ERROR);
}

TEST_F(EngineObjectsTest, MixesAsPatternRops) {
  const BYTE expected[17] = {0xF0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                             0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  // Only the low byte of the mix counts, so the 0x0B above it changes nothing. Codes 1 to 16 are
  // the R2 operations: 6 inverts the target and gives 0x55, 13 copies the brush and gives 0xF0.
  // Code 0 and the out-of-range 17 also give 0xF0.
  for (ULONG code = 0; code <= 16; ++code) EXPECT_EQ(HostMixToPatternRop(0x0B00 | code), expected[code]) << code;
  EXPECT_EQ(HostMixToPatternRop(17), 0xF0);
}

// A 24-bit bitmap surface of w x h, white.
struct Bitmap {
  // The surface points into bits, so the vector must not be resized afterwards, and a copied
  // Bitmap would still draw into the original. Rows follow one another without padding.
  Bitmap(int w, int h) : bits(static_cast<size_t>(w) * 3 * h, 0xFF) {
    so.iType = STYPE_BITMAP;
    so.iBitmapFormat = BMF_24BPP;
    so.sizlBitmap = {w, h};
    so.pvScan0 = bits.data();
    so.pvBits = bits.data();
    so.lDelta = w * 3;
    so.cjBits = static_cast<ULONG>(bits.size());
  }
  // The lowest byte comes first, so the value compares directly with a brush colour such as
  // 0xFF0000.
  uint32_t Pixel(int x, int y) const {
    const uint8_t* p = bits.data() + static_cast<size_t>(y) * so.lDelta + 3 * x;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  }
  std::vector<uint8_t> bits;
  SURFOBJ so{};
};

// Two squares one inside the other, drawn the same way round.
void NestedSquares(HostPath& path) {
  // The step s shrinks the square by s / 2 on each side: 0 gives pixels 10 to 90, 40 gives 30 to
  // 70.
  for (int s : {0, 40}) {
    path.MoveTo(16 * (10 + s / 2), 16 * (10 + s / 2));
    path.LineTo(16 * (90 - s / 2), 16 * (10 + s / 2));
    path.LineTo(16 * (90 - s / 2), 16 * (90 - s / 2));
    path.LineTo(16 * (10 + s / 2), 16 * (90 - s / 2));
    path.Close();
  }
}

TEST_F(EngineObjectsTest, TheEngineFillsAndStrokesIntoABitmap) {
  BRUSHOBJ red{0xFF0000, nullptr, 0};
  struct Case {
    const char* name;
    FLONG mode;
    uint32_t centre;
  };
  // The centre lies inside both squares. Alternate mode sees two crossings, an even number, and
  // leaves it white; winding mode adds two turns in the same direction and fills it.
  for (const Case& c : {Case{"alternate", FP_ALTERNATEMODE, 0xFFFFFF}, Case{"winding", FP_WINDINGMODE, 0xFF0000}}) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(100, 100);
    HostPath path;
    NestedSquares(path);
    // Mix 0x0D in both bytes copies the brush colour.
    ASSERT_TRUE(EngFillPath(&bitmap.so, path.get(), nullptr, &red, nullptr, 0x0D0D, c.mode));
    EXPECT_EQ(bitmap.Pixel(15, 15), 0xFF0000u);
    EXPECT_EQ(bitmap.Pixel(50, 50), c.centre);
    EXPECT_EQ(bitmap.Pixel(5, 5), 0xFFFFFFu);
  }
  // Under a rectangle clip only its pixels change.
  Bitmap bitmap(100, 100);
  HostPath path;
  NestedSquares(path);
  auto clip = HostClip::Rect({0, 0, 50, 100});
  ASSERT_TRUE(EngFillPath(&bitmap.so, path.get(), clip->get(), &red, nullptr, 0x0D0D, FP_WINDINGMODE));
  // Both probes lie in the filled area, on either side of the clip edge at column 50.
  EXPECT_EQ(bitmap.Pixel(45, 50), 0xFF0000u);
  EXPECT_EQ(bitmap.Pixel(55, 50), 0xFFFFFFu);
  // A stroke of width 5 along the outer square.
  Bitmap stroked(100, 100);
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = 5;
  la.eMiterLimit = 10;
  BRUSHOBJ blue{0x0000FF, nullptr, 0};
  ASSERT_TRUE(EngStrokePath(&stroked.so, path.get(), nullptr, nullptr, &blue, nullptr, &la, 0x0D0D));
  // The 5 pixels are centred on the edge at x = 10 and reach to 12.5, so column 12 is covered.
  // Column 20 lies between the two squares' outlines.
  EXPECT_EQ(stroked.Pixel(10, 50), 0x0000FFu);
  EXPECT_EQ(stroked.Pixel(12, 50), 0x0000FFu);
  EXPECT_EQ(stroked.Pixel(20, 50), 0xFFFFFFu);
  EXPECT_TRUE(RasterWritePng(RasterBitmap{100, 100, 24, stroked.bits.data(), 300, {}},
                             testing::TempDir() + "engine_stroke.png"));
}

// The runs of ink along row y of a bitmap, as (start, length).
std::vector<std::pair<int, int>> InkRuns(const Bitmap& bitmap, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < bitmap.so.sizlBitmap.cx; ++x) {
    if (bitmap.Pixel(x, y) == 0xFFFFFFu) continue;
    // Extends the last run when x follows directly on its end. Ink at 3, 4 and 7 gives (3, 2) and
    // (7, 1).
    if (!runs.empty() && runs.back().first + runs.back().second == x)
      ++runs.back().second;
    else
      runs.emplace_back(x, 1);
  }
  return runs;
}

// A styled line is dashed: a geometric one by its style array in pixels
// (marked styled or not, of any width), a cosmetic one in style units of
// the style step its device reported.
TEST_F(EngineObjectsTest, StyledLinesAreDashed) {
  const HDEV device = reinterpret_cast<HDEV>(uintptr_t{0x5550});
  // One style unit is 24 pixels on this device, so the cosmetic style 3, 1 gives dashes of 72 and
  // gaps of 24. Without a device the same style gives 9 and 3, or 3 pixels to the unit.
  HostSetDeviceStyleStep(device, 1, 1, 24);
  struct Case {
    const char* name;
    FLONG fl;
    float width;
    std::vector<FLOAT_LONG> style;
    HDEV hdev;
    int dash, gap;  // 0, 0: solid
  };
  // FLOAT_LONG is a union: geometric styles are read as floats and cosmetic ones as integers, so
  // each kind needs its own builder.
  auto floats = [](float a, float b) { return std::vector<FLOAT_LONG>{FLOAT_LONG{.e = a}, FLOAT_LONG{.e = b}}; };
  auto longs = [](LONG a, LONG b) {
    FLOAT_LONG x{}, y{};
    x.l = a;
    y.l = b;
    return std::vector<FLOAT_LONG>{x, y};
  };
  const Case cases[] = {
      {"geometric, one pixel", LA_GEOMETRIC, 1, floats(40, 20), nullptr, 40, 20},
      {"geometric, wide", LA_GEOMETRIC, 8, floats(40, 20), nullptr, 40, 20},
      {"geometric, marked styled", LA_GEOMETRIC | LA_STYLED, 1, floats(40, 20), nullptr, 40, 20},
      {"geometric without a style", LA_GEOMETRIC, 8, {}, nullptr, 0, 0},
      {"cosmetic, the device's step", LA_STYLED, 0, longs(3, 1), device, 72, 24},
      {"cosmetic, no device", LA_STYLED, 0, longs(3, 1), nullptr, 9, 3},
      {"cosmetic, not marked styled", 0, 0, longs(3, 1), device, 0, 0},
  };
  BRUSHOBJ black{0x000000, nullptr, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(400, 40);
    bitmap.so.hdev = c.hdev;
    HostPath path;
    // The extra 8 sixteenths put the line at y = 20.5, the middle of pixel row 20, which is the
    // row InkRuns reads.
    path.MoveTo(16 * 0, 16 * 20 + 8);
    path.LineTo(16 * 400, 16 * 20 + 8);
    LINEATTRS la{};
    la.fl = c.fl;
    if (c.fl & LA_GEOMETRIC)
      la.elWidth.e = c.width;
    else
      la.elWidth.l = 1;
    la.iEndCap = ENDCAP_BUTT;
    la.eMiterLimit = 10;
    // Copied because pstyle wants a pointer to data that can be changed, and the table is
    // constant. The copy lives until the stroke is done.
    std::vector<FLOAT_LONG> style = c.style;
    la.cstyle = static_cast<ULONG>(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    ASSERT_TRUE(EngStrokePath(&bitmap.so, path.get(), nullptr, nullptr, &black, nullptr, &la, 0x0D0D));
    const auto runs = InkRuns(bitmap, 20);
    if (c.dash == 0) {
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_GE(runs[0].second, 398);
      continue;
    }
    // Also keeps runs.size() - 1 below from wrapping, and guarantees that at least one dash and
    // one gap are measured.
    ASSERT_GE(runs.size(), 3u);
    // Whole dashes and gaps within a pixel of the style.
    for (size_t i = 0; i + 1 < runs.size() - 1; ++i) {
      // The loop stops short of the last run, which the right edge of the bitmap may have cut.
      EXPECT_NEAR(runs[i].second, c.dash, 1) << i;
      EXPECT_NEAR(runs[i + 1].first - (runs[i].first + runs[i].second), c.gap, 1) << i;
    }
  }
  // A step of zeros removes the device's entry, so the query that follows finds none.
  HostSetDeviceStyleStep(device, 0, 0, 0);
  LONG x = 0, y = 0, den = 0;
  EXPECT_FALSE(HostDeviceStyleStep(device, &x, &y, &den));
}

TEST_F(EngineObjectsTest, TheEngineRefusesWhatItCannotDraw) {
  BRUSHOBJ red{0xFF0000, nullptr, 0};
  Bitmap bitmap(10, 10);
  HostPath bad;
  // A Bezier figure needs a start point and three more; this one has two points in all.
  bad.AddRecord(PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, {{0, 0}, {1, 1}});
  EXPECT_FALSE(EngFillPath(&bitmap.so, bad.get(), nullptr, &red, nullptr, 0x0D0D, 1));
  HostPath good;
  good.MoveTo(0, 0);
  good.LineTo(16, 16);
  Bitmap odd(10, 10);
  // The surface says 8 bits a pixel, a format these fills do not draw into.
  odd.so.iBitmapFormat = BMF_8BPP;
  EXPECT_FALSE(EngFillPath(&odd.so, good.get(), nullptr, &red, nullptr, 0x0D0D, 1));
  EXPECT_FALSE(EngFillPath(nullptr, good.get(), nullptr, &red, nullptr, 0x0D0D, 1));
  // A device surface whose driver has no DrvBitBlt.
  SURFOBJ device{};
  device.iType = STYPE_DEVICE;
  device.hdev = reinterpret_cast<HDEV>(uintptr_t{0x4444});
  EXPECT_FALSE(EngFillPath(&device, good.get(), nullptr, &red, nullptr, 0x0D0D, 1));
  // A scripted failure.
  HostFaultSet("EngStrokePath", 1, ERROR_NOT_ENOUGH_MEMORY);
  LINEATTRS la{};
  EXPECT_FALSE(EngStrokePath(&bitmap.so, good.get(), nullptr, nullptr, &red, nullptr, &la, 0x0D0D));
  // The same call now succeeds, so the refusal before it came from the scripted fault, which is
  // used up after one call.
  EXPECT_TRUE(EngStrokePath(&bitmap.so, good.get(), nullptr, nullptr, &red, nullptr, &la, 0x0D0D));
}

// What RecordRun was asked to draw: the covered pixels, the operation of each call, the last brush
// and the number of calls.
struct Runs {
  std::set<std::pair<LONG, LONG>> pixels;
  std::vector<ROP4> rops;
  BRUSHOBJ* brush = nullptr;
  int calls = 0;
};
// The callback has no parameter for test data, so the test passes its Runs through this pointer.
Runs* g_runs = nullptr;

// Plays the driver's DrvBitBlt. It expects runs of a single row without a source, and collects
// their pixels in a set, so the comparison does not depend on how the engine divides or orders
// them. From the 1000th call on it reports failure.
BOOL RecordRun(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* target, POINTL*, POINTL*,
               BRUSHOBJ* brush, POINTL*, ROP4 rop4) {
  ++g_runs->calls;
  g_runs->brush = brush;
  g_runs->rops.push_back(rop4);
  EXPECT_EQ(src, nullptr);
  EXPECT_EQ(target->bottom, target->top + 1);
  for (LONG x = target->left; x < target->right; ++x) g_runs->pixels.insert({x, target->top});
  return g_runs->calls < 1000;
}

TEST_F(EngineObjectsTest, OnADeviceSurfaceTheDriverFillsTheRuns) {
  Runs runs;
  g_runs = &runs;
  const HDEV hdev = reinterpret_cast<HDEV>(uintptr_t{0x4448});
  HostSetDeviceEntry(hdev, INDEX_DrvBitBlt, DdiToPfn(&RecordRun));
  SURFOBJ device{};
  device.iType = STYPE_DEVICE;
  device.hdev = hdev;
  HostPath square;
  square.MoveTo(16 * 10, 16 * 20);
  square.LineTo(16 * 30, 16 * 20);
  square.LineTo(16 * 30, 16 * 25);
  square.LineTo(16 * 10, 16 * 25);
  square.Close();
  BRUSHOBJ red{0xFF0000, nullptr, 0};
  // Rows above 22 are cut to columns 0 to 19, the rows below keep up to column 99. The square
  // spans rows 20 to 24, so its two upper rows lose their right half.
  auto clip = HostClip::Region({{0, 0, 20, 22}, {0, 22, 100, 100}}, 7);
  HostClearEnginePathCalls();
  ASSERT_TRUE(EngFillPath(&device, square.get(), clip->get(), &red, nullptr, 0x0B06, FP_ALTERNATEMODE));
  EXPECT_EQ(HostEnginePathCalls(), std::vector<std::string>{"EngFillPath"});
  // Rows 20 to 24, columns 10 to 29, less the clipped corner.
  std::set<std::pair<LONG, LONG>> expected;
  for (LONG y = 20; y < 25; ++y)
    for (LONG x = 10; x < (y < 22 ? 20 : 30); ++x) expected.insert({x, y});
  EXPECT_EQ(runs.pixels, expected);
  // One call for each of the five rows.
  EXPECT_EQ(runs.calls, 5);
  EXPECT_EQ(runs.brush, &red);
  // The low byte of the mix 0x0B06 is 6, which as a pattern operation is 0x55, repeated in both
  // halves of the ROP4.
  for (ROP4 rop : runs.rops) EXPECT_EQ(rop, 0x5555u);  // R2_NOT
  // The driver's failure is the engine's.
  runs = Runs{};
  ASSERT_TRUE(EngFillPath(&device, square.get(), nullptr, &red, nullptr, 0x0D0D, 1));
  // The next call is then number 1000, for which RecordRun answers FALSE, so the fill fails at its
  // first run.
  runs.calls = 999;
  EXPECT_FALSE(EngFillPath(&device, square.get(), nullptr, &red, nullptr, 0x0D0D, 1));
  // The entry goes before the pointer is cleared, so RecordRun cannot be called without a Runs to
  // write to.
  HostSetDeviceEntry(hdev, INDEX_DrvBitBlt, nullptr);
  g_runs = nullptr;
}

}  // namespace

/*
 * Checks the path code from the inside out: line attributes, transforms and mixes as device
 * values, then the encoder's records word by word, then the three drawing entries with their state
 * commands, refusals and hand-over to the engine. Inputs are built as HostPath, HostXform and
 * HostClip objects, and the output is read back from the display list through the fixture. The
 * list and the state cache outlive a single call, so looped cases reset what they compare before
 * drawing again. Faults are injected by function name to reach the failure paths.
 */
#include "render/src/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/host.h"
#include "render/src/path_encode.h"
#include "render/src/path_fixture_test.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_records.h"

namespace {

using PathLineTest = PathTest;

// FLOAT_LONG is a union, so the value must be stored in the member the converter will read: floats
// for geometric lines, integers for the others. A float 3 read as an integer would be a length of
// over a billion.
std::vector<FLOAT_LONG> Styles(std::initializer_list<double> values, bool geometric) {
  std::vector<FLOAT_LONG> out;
  for (double v : values) {
    FLOAT_LONG f{};
    if (geometric)
      f.e = static_cast<float>(v);
    else
      f.l = static_cast<LONG>(v);
    out.push_back(f);
  }
  return out;
}

// Runs without a transform at 600 dots per inch, where a cosmetic unit is 12 pixels and a
// geometric length is taken as it stands.
TEST_F(PathLineTest, DashPatterns) {
  struct Case {
    const char* name;
    bool geometric;
    float width;
    FLONG extraFlags;
    std::initializer_list<double> style;
    int ok;
    uint32_t pattern;
    int styleScale;
    int phase;
  };
  // Cosmetic {2, 1} is 24 and 12 pixels, shrunk to 21 and 10 bits, with the missing bit going to
  // the dash: 22 ones and 10 zeros. Two lengths of 10000 need a scale of 625 when geometric, which
  // is refused, and 7500 when cosmetic, which is held to 255. A length of -3 counts as 0 and then
  // takes its neighbour's, so both runs get 16 bits.
  const Case cases[] = {
      {"cosmetic 3 1", false, 1, LA_STYLED, {3, 1}, 1, 0xFFFFFF00, 1, 0},
      {"cosmetic 2 1", false, 1, LA_STYLED, {2, 1}, 1, 0xFFFFFC00, 1, 0},
      {"geometric 1 1", true, 1, 0, {1, 1}, 1, 0xAAAAAAAA, 1, 0},
      {"geometric 5 3 1 3", true, 1, 0, {5, 3, 1, 3}, 1, 0xFC30FC30, 1, 0},
      {"geometric 10 10", true, 1, 0, {10, 10}, 1, 0xFFE00000, 1, 0},
      {"geometric odd count", true, 1, 0, {10, 5, 7}, 1, 0xFFE07FFF, 1, 0},
      // 1200 and 600 pixels: 56 pixels a bit, 22 dash and 10 gap bits.
      {"cosmetic long", false, 1, LA_STYLED, {100, 50}, 1, 0xFFFFFC00, 56, 0},
      // The start offset 4 of {36, 12}: 4 x 32 / 48.
      {"start gap", false, 1, LA_STYLED | LA_STARTGAP, {4, 3, 1}, 1, 0xFFFFFF00, 1, 2},
      {"start gap leaves one", false, 1, LA_STYLED | LA_STARTGAP, {4, 3}, 1, kDashSolid, 1, 0},
      // The zero entry takes the next one's length.
      {"zero entry", false, 1, LA_STYLED, {0, 2}, 1, 0xFFFF0000, 1, 0},
      {"all zero", false, 1, LA_STYLED, {0, 0}, 1, kDashSolid, 1, 0},
      {"one entry", true, 1, 0, {5}, 1, kDashSolid, 1, 0},
      {"wide geometric dashes", true, 3, 0, {1, 1}, 0, 0, 0, 0},
      {"geometric scale past 255", true, 1, 0, {10000, 10000}, 0, 0, 0, 0},
      {"cosmetic scale past 255", false, 1, LA_STYLED, {10000, 10000}, 1, 0xFFFF0000, 255, 0},
      {"negative entry draws nothing", false, 1, LA_STYLED, {-3, 2}, 1, 0xFFFF0000, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LINEATTRS la = c.geometric ? Geometric(c.width) : Cosmetic();
    la.fl |= c.extraFlags;
    std::vector<FLOAT_LONG> style = Styles(c.style, c.geometric);
    la.cstyle = static_cast<ULONG>(style.size());
    // The attributes point into the vector, so it has to live until the conversion is done.
    la.pstyle = style.data();
    LineState line{};
    int geometric = -1;
    ASSERT_EQ(PathConvertLineAttrs(pdev_, &la, 0x123456, nullptr, &line, &geometric), c.ok);
    EXPECT_EQ(geometric, c.geometric ? 1 : 0);
    // After a refusal just the answer and the geometric flag are checked; the line state is not
    // meant to be used.
    if (c.ok == 0) continue;
    EXPECT_EQ(line.dashPattern, c.pattern) << std::hex << line.dashPattern;
    EXPECT_EQ(line.styleScale, c.styleScale);
    EXPECT_EQ(line.phase, c.phase);
    EXPECT_EQ(line.penColor, 0x123456u);
  }
}

// Covers the scaling of geometric widths with its limits: the result is never below 1 or above
// 32767.
TEST_F(PathLineTest, WidthsUnderTransforms) {
  const XFORML scale3{3, 0, 0, 3, 0, 0};
  const XFORML scale23{2, 0, 0, 3, 0, 0};
  const XFORML offset{1, 0, 0, 1, 50, 50};
  const XFORML half{0.5f, 0, 0, 0.5f, 0, 0};
  struct Case {
    const char* name;
    float width;
    const XFORML* xform;
    int ok;
    int expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The scale is in 1/256: 2 under 3 x 3 is 2 * 768 / 256 = 6, and 3 under a half is 3 * 128 /
  // 256, cut to 1. Unequal factors refuse width 2 but not a half, as a width that truncates to 0
  // is settled as 1 before the factors matter.
  const Case cases[] = {
      {"2 under 3 x 3", 2, &scale3, 1, 6},
      {"2 under 2 x 3", 2, &scale23, 0, 0},
      {"2 under an offset", 2, &offset, 1, 2},
      {"3 under a half", 3, &half, 1, 1},
      {"4 without a transform", 4, nullptr, 1, 4},
      {"a half", 0.5f, nullptr, 1, 1},
      {"a half under 2 x 3", 0.5f, &scale23, 1, 1},
      {"far too wide", 1e9f, nullptr, 1, 32767},
      {"not a number", nan, nullptr, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HostXform> xform;
    if (c.xform != nullptr) xform = std::make_unique<HostXform>(*c.xform);
    LINEATTRS la = Geometric(c.width);
    LineState line{};
    ASSERT_EQ(PathConvertLineAttrs(pdev_, &la, 0, xform ? xform->get() : nullptr, &line, nullptr), c.ok);
    if (c.ok) {
      EXPECT_EQ(line.width, c.expected);
    }
  }
  // An integer width handed over in the float field.
  LINEATTRS la = Geometric(0);
  // This overwrites the float's bytes. As a float, the bits of 5 are a tiny number that truncates
  // to 0, which makes the converter read the field as an integer. A true 0.5 has bits far above
  // 0xFFFF and is not mistaken for one.
  la.elWidth.l = 5;
  LineState line{};
  ASSERT_EQ(PathConvertLineAttrs(pdev_, &la, 0, nullptr, &line, nullptr), 1);
  EXPECT_EQ(line.width, 5);
}

// Joins and caps are translated for geometric lines alone; the miter limit is translated for
// styled cosmetic lines as well.
TEST_F(PathLineTest, JoinsCapsAndMiterLimits) {
  struct Case {
    const char* name;
    FLONG flags;
    ULONG join, cap;
    float miter;
    int expectJoin, expectCap;
    int32_t expectMiter;
  };
  // The limits are clamped before they are multiplied by 256: 0.5 rises to 1 and gives 256, 100000
  // falls to 32767 and gives 8388352. The unstyled cosmetic line ignores its own limit of 4 and
  // gets the fixed 2560.
  const Case cases[] = {
      {"miter, square", LA_GEOMETRIC, JOIN_MITER, ENDCAP_SQUARE, 0.5f, 2, 2, 256},
      {"bevel, butt", LA_GEOMETRIC, JOIN_BEVEL, ENDCAP_BUTT, 100000, 1, 1, 8388352},
      {"round, round", LA_GEOMETRIC, JOIN_ROUND, ENDCAP_ROUND, 4, 0, 0, 1024},
      {"unknown ones", LA_GEOMETRIC, 7, 9, 2.5f, 0, 0, 640},
      {"cosmetic unstyled", 0, JOIN_MITER, ENDCAP_SQUARE, 4, 0, 0, 2560},
      {"cosmetic styled", LA_STYLED, JOIN_MITER, ENDCAP_SQUARE, 4, 0, 0, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LINEATTRS la = (c.flags & LA_GEOMETRIC) ? Geometric(1) : Cosmetic();
    // The case's flags replace those set by the helper, which is how the styled cosmetic line gets
    // its flag.
    la.fl = c.flags;
    la.iJoin = c.join;
    la.iEndCap = c.cap;
    la.eMiterLimit = c.miter;
    LineState line{};
    ASSERT_EQ(PathConvertLineAttrs(pdev_, &la, 0, nullptr, &line, nullptr), 1);
    EXPECT_EQ(line.join, c.expectJoin);
    EXPECT_EQ(line.cap, c.expectCap);
    EXPECT_EQ(line.miterLimit, c.expectMiter);
    EXPECT_EQ(line.dashPattern, kDashSolid);
    EXPECT_EQ(line.styleScale, kSolidLineStyleScale);
  }
}

// The dash entries come from the device's pool, and a failed allocation ends differently for the
// two kinds of line.
TEST_F(PathLineTest, DashArraysNeedPoolMemory) {
  std::vector<FLOAT_LONG> style = Styles({3, 1}, false);
  for (bool geometric : {false, true}) {
    SCOPED_TRACE(geometric);
    LINEATTRS la = geometric ? Geometric(1) : Cosmetic();
    la.fl |= LA_STYLED;
    // Rebuilt for each kind because the two read different members of the union.
    style = Styles({3, 1}, geometric);
    la.cstyle = 2;
    la.pstyle = style.data();
    // The fault is in place just for the conversion, so neither the set-up nor the checks run into
    // it.
    HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY, true);
    LineState line{};
    const int ok = PathConvertLineAttrs(pdev_, &la, 0, nullptr, &line, nullptr);
    HostFaultClear();
    // A geometric line goes back to the engine, a cosmetic one stays solid.
    EXPECT_EQ(ok, geometric ? 0 : 1);
    if (!geometric) {
      EXPECT_EQ(line.dashPattern, kDashSolid);
    }
  }
}

// The scale is the mean of the two diagonal factors in 1/256, so 3 gives 768.
TEST(PathScaleTest, TransformScales) {
  struct Case {
    XFORML m;
    int32_t scale;
  };
  // A pure offset is not the identity and so gives 256, a factor of 1, instead of -1. For the
  // rotation, 0.8 * 256 = 204.8 is cut to 204 and the off-diagonal 0.6 plays no part.
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 0}, -1},
      {{3, 0, 0, 3, 0, 0}, 768},
      {{2, 0, 0, 3, 0, 0}, 0},
      {{-2, 0, 0, 2, 0, 0}, 0},  // -16 and 16 differ
      {{2.01f, 0, 0, 2.06f, 0, 0}, 520},  // 16 and 16 once multiplied by 8
      {{1, 0, 0, 1, 7, 7}, 256},
      {{0.8f, 0.6f, -0.6f, 0.8f, 0, 0}, 204},  // the diagonal only
  };
  for (const Case& c : cases) {
    HostXform xform(c.m);
    EXPECT_EQ(XformScale(xform.get()), c.scale) << c.m.eM11 << " " << c.m.eM22;
  }
  EXPECT_EQ(XformScale(nullptr), -1);
}

TEST(PathMixTest, MixToRopAndPen) {
  // Indexed by the foreground code. Codes 2 to 15 give (code - 1) * 0x11, so 13, R2_COPYPEN, is
  // 0xCC, a plain source copy. Code 0 and those above 16 fall back to that same copy.
  const uint8_t expected[18] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00, 0xCC};
  for (uint32_t code = 0; code < 18; ++code) EXPECT_EQ(PathMixToRop(code), expected[code]) << code;
  EXPECT_EQ(PathMixToRop(255), 0xCC);
  struct Case {
    MIX mix;
    int stroke;
    uint8_t foreground;
    int16_t mode;
  };
  // A mix holds the foreground code in its low byte and the background code in the next. 0x0B
  // there is R2_NOP and makes the background transparent; 0x0D makes it opaque.
  const Case cases[] = {{0x0B0D, 0, 13, kBackgroundTransparent},
                        {0x0D01, 1, 1, kBackgroundOpaque},
                        {0x0B0B, 0, 11, kBackgroundTransparent}};
  for (const Case& c : cases) {
    PenRecord pen{};
    // The pen is worked out from the mix and the flag, so these cases pass no device.
    EXPECT_EQ(PenFromMix(nullptr, c.mix, &pen, c.stroke), 1);
    EXPECT_EQ(pen.foregroundMix, c.foreground);
    EXPECT_EQ(pen.backgroundMode, c.mode);
    EXPECT_EQ(pen.strokeColorFlag, c.stroke);
  }
}

// ---- The path encoder ----------------------------------------------------------------

using PathEncodeTest = PathTest;

// Checks each field of the 28-byte command header for paths that fit one command.
TEST_F(PathEncodeTest, OneCommandWithItsWordCountBoundsAndFlags) {
  struct Case {
    const char* name;
    std::function<void(HostPath&)> build;
    uint8_t operation;
    uint8_t opcode;
    uint8_t flags;
    uint32_t words;
    RECTL bounds;
  };
  // The flags byte is the operation plus 0x08 for a closed figure and 0x10 for several subpaths,
  // so 0x19 is an alternate fill with both. The word count is 3 a line, 7 a Bezier and 3 a
  // subpath, plus 1 when there are several: two subpaths of one line make 6 + 6 + 1 = 13. Bounds
  // are shifted down by 4 bits, which rounds toward minus infinity, so -17 becomes pixel -2.
  const Case cases[] = {
      {"two subpaths of one line", [](HostPath& p) { p.MoveTo(0, 0); p.LineTo(16, 16); p.MoveTo(32, 0); p.LineTo(48, 16); },
       kPdlOpFillAlternate, PDL_PATH_LINES, 0x11, 13, {0, 0, 3, 1}},
      {"lines only", [](HostPath& p) { p.MoveTo(-17, -1); p.LineTo(33, 15); p.LineTo(0, 40); },
       kPdlOpStroke, PDL_PATH_LINES, 0x00, 9, {-2, -1, 2, 2}},
      {"one Bezier after lines", [](HostPath& p) { p.MoveTo(0, 0); p.LineTo(16, 0); p.BezierTo(32, 0, 32, 16, 16, 16); },
       kPdlOpStroke, PDL_PATH_BEZIER, 0x00, 13, {0, 0, 2, 1}},
      {"a closed Bezier figure", [](HostPath& p) { p.MoveTo(0, 0); p.BezierTo(160, 0, 160, 160, 0, 160); p.Close(); },
       kPdlOpFillWinding, PDL_PATH_BEZIER, 0x0A, 10, {0, 0, 10, 10}},
      {"a closed and an open subpath filled", [](HostPath& p) { SquareAndLine(p); }, kPdlOpFillAlternate,
       PDL_PATH_LINES, 0x19, 3 * 4 + 3 * 2 + 1, {0, 0, 30, 10}},
      {"a clip", [](HostPath& p) { SquareAndLine(p); }, kPdlOpClip, PDL_PATH_LINES, 0x1D, 19, {0, 0, 30, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list puts the command at offset 0, where the checks below read it.
    StreamResetDisplayList(channel_);
    HostPath path;
    c.build(path);
    uint8_t* command = PathEncode(pdev_, path.get(), c.operation);
    ASSERT_NE(command, nullptr);
    const std::vector<uint8_t> list = List();
    ASSERT_GE(list.size(), 28u);
    // The unused tail of the reservation was given back.
    EXPECT_EQ(U32(list, 4), list.size());
    EXPECT_EQ(list[0], c.opcode);
    EXPECT_EQ(list[1], 0);
    EXPECT_EQ(list[2], c.flags);
    EXPECT_EQ(list[3], 0);
    EXPECT_EQ(static_cast<int32_t>(U32(list, 8)), c.bounds.left);
    EXPECT_EQ(static_cast<int32_t>(U32(list, 12)), c.bounds.top);
    EXPECT_EQ(static_cast<int32_t>(U32(list, 16)), c.bounds.right);
    EXPECT_EQ(static_cast<int32_t>(U32(list, 20)), c.bounds.bottom);
    EXPECT_EQ(U32(list, 24), c.words);
  }
}

// The points are copied in their 1/16 pixel units without rounding; only the bounds in the header
// are in pixels.
TEST_F(PathEncodeTest, SubpathRecordsHoldTheSegmentsAsGiven) {
  HostPath path;
  path.MoveTo(1, 2);
  path.LineTo(3, 4);
  path.BezierTo(5, 6, 7, 8, 9, 10);
  path.Close();
  path.MoveTo(-5, -6);
  path.LineTo(11, 12);
  ASSERT_NE(PathEncode(pdev_, path.get(), kPdlOpFillAlternate), nullptr);
  const std::vector<uint8_t> list = List();
  // A subpath record is its segment count and start point, and each segment is a type word
  // followed by its points. The count stands before the segments although it is known only after
  // them, so it is filled in when the subpath ends. Closing adds no segment.
  const std::vector<uint32_t> expected = {
      2, 1, 2,                      // two segments from (1, 2)
      0, 3, 4,                      // a line
      1, 5, 6, 7, 8, 9, 10,         // a Bezier
      1, uint32_t(-5), uint32_t(-6),  // one segment from (-5, -6)
      0, 11, 12,
  };
  ASSERT_EQ(list.size(), 28 + 4 * expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(U32(list, 28 + 4 * i), expected[i]) << i;
}

// The closed flag belongs to a whole command and cannot tell which subpath it means. A stroke that
// mixes several subpaths with a closed figure is therefore taken back and written again as one
// command each; fills stay in one.
TEST_F(PathEncodeTest, AStrokeOfAClosedFigureAmongSeveralIsOneCommandASubpath) {
  HostPath path;
  SquareAndLine(path);
  path.MoveTo(0, 320);
  path.BezierTo(16, 320, 32, 336, 48, 352);
  path.MoveTo(0, 480);
  path.LineTo(16, 480);
  ASSERT_NE(PathEncode(pdev_, path.get(), kPdlOpStroke), nullptr);
  const std::vector<Command> commands = Paths();
  ASSERT_EQ(commands.size(), 4u);
  struct Expect {
    uint8_t opcode, flags;
    uint32_t words;
  };
  // The Bezier memory is not reset for the subpath after it.
  const Expect expected[] = {{PDL_PATH_LINES, 0x08, 12}, {PDL_PATH_LINES, 0x00, 6}, {PDL_PATH_BEZIER, 0x00, 10},
                             {PDL_PATH_BEZIER, 0x00, 6}};
  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<uint8_t>& b = commands[i].bytes;
    EXPECT_EQ(b[0], expected[i].opcode);
    EXPECT_EQ(b[2], expected[i].flags);
    EXPECT_EQ(U32(b, 24), expected[i].words);
    EXPECT_EQ(U32(b, 4), b.size());
    // Bounds of the whole path.
    EXPECT_EQ(U32(b, 16), 30u);
    EXPECT_EQ(U32(b, 20), 30u);
  }
}

// The encoder reserves and writes before it knows that a path is sound, so each refusal has to
// take its bytes out again and restore the command count.
TEST_F(PathEncodeTest, BadPathsLeaveTheDisplayListAsItWas) {
  struct Case {
    const char* name;
    std::function<void(HostPath&)> build;
  };
  // With one curve the reservation is 80 bytes: 28 for the header, 12 for the subpath and 36 for
  // three lines, so the fourth line is refused. The two cases with misplaced marks fit the space
  // but fail the count: two subpath records against one counted from the marks, then one record
  // against two.
  const Case cases[] = {
      {"a Bezier record of 4 points after the start",
       [](HostPath& p) { p.AddRecord(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}); }},
      {"an empty last step", [](HostPath& p) { p.MoveTo(0, 0); p.LineTo(16, 16); p.AddRecord(0, {}); }},
      {"an empty path", [](HostPath&) {}},
      {"one curve that yields 10 lines",
       [](HostPath& p) {
         p.MoveTo(0, 0);
         for (int i = 1; i <= 10; ++i) p.LineTo(16 * i, 0);
         p.SetCurveCount(1);
       }},
      {"many subpaths of one point", [](HostPath& p) { for (int i = 0; i < 10; ++i) p.MoveTo(i, i); }},
      {"a subpath start without points", [](HostPath& p) { p.AddRecord(PD_BEGINSUBPATH | PD_ENDSUBPATH, {}); }},
      {"points without a subpath start", [](HostPath& p) { p.AddRecord(PD_ENDSUBPATH, {{1, 1}, {2, 2}}); }},
      {"a subpath start before the last one ended",
       [](HostPath& p) {
         p.AddRecord(PD_BEGINSUBPATH, {{0, 0}, {16, 0}});
         p.AddRecord(PD_BEGINSUBPATH | PD_ENDSUBPATH, {{0, 16}, {16, 16}});
       }},
      {"an end mark with nothing after the last subpath",
       [](HostPath& p) {
         p.MoveTo(0, 0);
         p.LineTo(16, 0);
         p.AddRecord(PD_ENDSUBPATH, {});
       }},
      {"a bad Bezier after a closed figure",
       [](HostPath& p) {
         SquareAndLine(p);
         p.AddRecord(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, {{0, 0}, {1, 1}, {2, 2}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamResetDisplayList(channel_);
    // A good command goes first, to show that giving back the bad one does not touch what was
    // already in the list.
    HostPath before;
    before.MoveTo(0, 0);
    before.LineTo(16, 0);
    ASSERT_NE(PathEncode(pdev_, before.get(), kPdlOpStroke), nullptr);
    const std::vector<uint8_t> was = List();
    const int32_t commandsWere = channel_->commandCount;
    HostPath path;
    c.build(path);
    // Both operations are tried because a stroke can take the route of one command a subpath,
    // which a fill never does.
    for (uint8_t operation : {kPdlOpStroke, kPdlOpFillAlternate}) {
      EXPECT_EQ(PathEncode(pdev_, path.get(), operation), nullptr);
      EXPECT_EQ(List(), was);
      EXPECT_EQ(channel_->commandCount, commandsWere);
    }
    // The entries answer FALSE; the state commands before the path may stay.
    LINEATTRS la = Cosmetic();
    EXPECT_EQ(DrvStrokePath(&so_, path.get(), nullptr, nullptr, &red_, nullptr, &la, 0x0D0D), FALSE);
    EXPECT_EQ(DrvFillPath(&so_, path.get(), nullptr, &red_, nullptr, 0x0D0D, FP_ALTERNATEMODE), FALSE);
    // The path written first is still the only one: neither entry left a part of the bad path
    // behind.
    EXPECT_EQ(Paths().size(), 1u);
  }
}

TEST_F(PathEncodeTest, RecordsOfAnyShapeNeverPassTheReservation) {
  // Paths of made-up records: any flags, point counts and curve counts.
  // Each is either refused with the display list as it was, or written
  // whole: its size, its word count and its subpath records agree.
  uint32_t seed = 12345;
  // A fixed seed makes each run meet the same paths. The low bits of such a generator repeat after
  // short periods, so they are shifted out before the remainder is taken.
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int written = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    StreamResetDisplayList(channel_);
    HostPath path;
    const uint32_t records = next(6);
    for (uint32_t r = 0; r < records; ++r) {
      // Five random bits cover the begin, end, reset, close and Bezier flags in any mix, including
      // ones no real path would have.
      const FLONG flags = next(32);
      std::vector<POINTFIX> points(next(8));
      for (POINTFIX& p : points) p = {static_cast<FIX>(next(4096)) - 2048, static_cast<FIX>(next(4096)) - 2048};
      path.AddRecord(flags, std::move(points));
    }
    // About half of the paths claim 0 to 5 curves whatever they hold, so the reservation is often
    // too small for the records.
    if (next(2) == 0) path.SetCurveCount(next(6));
    // Operations 0 to 5 run from the plain stroke to the clip, so both the single command and the
    // one a subpath are reached.
    const uint8_t operation = static_cast<uint8_t>(next(6));
    uint8_t* command = PathEncode(pdev_, path.get(), operation);
    const std::vector<uint8_t> list = List();
    if (command == nullptr) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    ++written;
    // One command, or one a subpath; each one's records fill it exactly.
    size_t at = 0;
    while (at < list.size()) {
      ASSERT_GE(list.size() - at, 28u);
      const uint32_t size = U32(list, at + 4);
      ASSERT_GE(size, 28u);
      ASSERT_LE(at + size, list.size());
      uint32_t lines = 0, beziers = 0, subpaths = 0;
      size_t pos = at + 28;
      // Walks the records as a reader of the list would: 12 bytes for a subpath's count and start,
      // then 12 bytes a line or 28 a Bezier. A count that did not match its segments would send
      // the walk past the end or leave it short.
      while (pos < at + size) {
        const uint32_t segments = U32(list, pos);
        pos += 12;
        ++subpaths;
        for (uint32_t k = 0; k < segments; ++k) {
          ASSERT_LT(pos, at + size);
          const bool bezier = U32(list, pos) == 1;
          (bezier ? beziers : lines)++;
          pos += bezier ? 28 : 12;
        }
      }
      EXPECT_EQ(pos, at + size);
      const bool several = (list[at + 2] & kPdlPathSeveral) != 0;
      // The extra word is counted when the command is flagged as having several subpaths; commands
      // split from a stroke carry neither.
      EXPECT_EQ(U32(list, at + 24), 3 * lines + 7 * beziers + 3 * subpaths + (several ? 1 : 0));
      at += size;
    }
  }
  // Without this the test would also pass if the encoder refused each path it was given.
  EXPECT_GT(written, 0);
}

// An outline has no command header: one word count, then the same subpath records as in a path
// command.
TEST_F(PathEncodeTest, OutlinesAreRelativeToTheGivenOffsets) {
  HostPath path;
  path.MoveTo(100, 200);
  path.LineTo(110, 200);
  path.Close();
  path.MoveTo(100, 300);
  path.BezierTo(101, 301, 102, 302, 103, 303);
  uint8_t* buffer = PathAllocOutline(pdev_, path.get());
  ASSERT_NE(buffer, nullptr);
  int closed = -1;
  // The offsets are added to each point, so the start at (100, 200) becomes (0, 0). Passing the
  // negated origin makes the outline relative to it.
  const uint32_t length = PathEncodeOutline(pdev_, path.get(), &closed, buffer, -100, -200);
  const std::vector<uint32_t> expected = {3 * 1 + 7 * 1 + 3 * 2 + 1, 1, 0, 0, 0, 10, 0, 1, 0, 100, 1, 1, 101, 2, 102, 3, 103};
  ASSERT_EQ(length, 4 * expected.size());
  EXPECT_EQ(closed, 1);
  std::vector<uint8_t> bytes(buffer, buffer + length);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(U32(bytes, 4 * i), expected[i]) << i;
  // The buffer belongs to the caller, also after a failed encoding, as in the loop below.
  PdevPoolFree(pool_, buffer);

  struct Bad {
    const char* name;
    std::function<void(HostPath&)> build;
  };
  // An outline refuses any step without points, even a last one that carries the end mark. With a
  // curve count of 0 the buffer is 16 bytes: 4 for the word count and 12 for the subpath start, so
  // the first line no longer fits.
  const Bad bad[] = {
      {"a record with no points", [](HostPath& p) { p.MoveTo(0, 0); p.LineTo(1, 1); p.AddRecord(PD_ENDSUBPATH, {}); }},
      {"a Bezier of two points", [](HostPath& p) { p.AddRecord(PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, {{0, 0}, {1, 1}, {2, 2}}); }},
      {"more lines than curves", [](HostPath& p) { p.MoveTo(0, 0); for (int i = 0; i < 8; ++i) p.LineTo(i, i); p.SetCurveCount(0); }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    HostPath p;
    b.build(p);
    uint8_t* out = PathAllocOutline(pdev_, p.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(PathEncodeOutline(pdev_, p.get(), &closed, out, 0, 0), 0u);
    PdevPoolFree(pool_, out);
  }
}

// ---- The entries ------------------------------------------------------------------------

using PathEntryTest = PathTest;

// Fixes the order of the commands: line state, brush and pen come before the path that is drawn
// with them.
TEST_F(PathEntryTest, AStrokeSendsLineStateBrushMixRopPenAndPath) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(160, 160);
  LINEATTRS la = Cosmetic();
  BRUSHOBJ brush{0x00112233, nullptr, BR_HOST_ICM};
  ASSERT_EQ(DrvStrokePath(&so_, path.get(), nullptr, nullptr, &brush, nullptr, &la, 0x0B0D), TRUE);
  EXPECT_EQ(Opcodes(), Bytes({PDL_LINE_STYLE, PDL_LINE_PHASE, PDL_LINE_CAP, PDL_LINE_JOIN, PDL_BRUSH, PDL_MIX,
                              PDL_ROP, PDL_PEN, PDL_PATH_LINES}));
  const std::vector<uint8_t> pen = OfOpcode(PDL_PEN)[0].bytes;
  // The pen colour is the brush's, red first; a transparent background.
  EXPECT_EQ(pen, Bytes({0x30, 8, 0x81, 0, 0x11, 0x22, 0x33, 0}));
  // The last four bytes are the miter limit, low byte first: 0x0A00 is 2560, a limit of 10.
  EXPECT_EQ(OfOpcode(PDL_LINE_JOIN)[0].bytes, Bytes({0x36, 0, 0, 0, 0x00, 0x0A, 0, 0}));
  // A second stroke of the same kind sends only its path.
  ASSERT_EQ(DrvStrokePath(&so_, path.get(), nullptr, nullptr, &brush, nullptr, &la, 0x0B0D), TRUE);
  // Nine commands from the first stroke and one path from the second; the state cache held back
  // the rest, as nothing in it had changed.
  EXPECT_EQ(Commands().size(), 10u);
}

TEST_F(PathEntryTest, OperationsByFillMode) {
  struct Case {
    bool stroke;
    FLONG mode;
    uint8_t operation;
  };
  // The operation depends on the fill mode and on whether a stroke is wanted too: 1 and 2 fill, 3
  // and 4 fill and stroke.
  const Case cases[] = {{false, FP_ALTERNATEMODE, 1}, {false, FP_WINDINGMODE, 2}, {true, FP_ALTERNATEMODE, 3},
                        {true, FP_WINDINGMODE, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    StreamResetDisplayList(channel_);
    HostPath path;
    path.MoveTo(0, 0);
    path.LineTo(160, 0);
    path.LineTo(0, 160);
    path.Close();
    LINEATTRS la = Cosmetic();
    const BOOL ok = c.stroke ? DrvStrokeAndFillPath(&so_, path.get(), nullptr, nullptr, &blue_, &la, &red_, nullptr,
                                                    0x0D0D, c.mode)
                             : DrvFillPath(&so_, path.get(), nullptr, &red_, nullptr, 0x0D0D, c.mode);
    ASSERT_EQ(ok, TRUE);
    const std::vector<Command> paths = Paths();
    // Filling and stroking together takes one path command here, not a fill followed by a second
    // path.
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].bytes[2], c.operation | kPdlPathClosed);
  }
}

TEST_F(PathEntryTest, StrokeAndFillSendsBothColours) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(160, 0);
  LINEATTRS la = Cosmetic();
  ASSERT_EQ(DrvStrokeAndFillPath(&so_, path.get(), nullptr, nullptr, &blue_, &la, &red_, nullptr, 0x0D0D,
                                 FP_ALTERNATEMODE),
            TRUE);
  // Fill red, background white, stroke blue; red first in each colour.
  EXPECT_EQ(OfOpcode(PDL_PEN)[0].bytes, Bytes({0x30, 16, 0x19, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0}));
}

TEST_F(PathEntryTest, MixesBecomeRopAndBackgroundMode) {
  struct Case {
    MIX mix;
    uint8_t rop;
    uint8_t mode;
  };
  // The low byte picks the ROP, as 7 gives 0x66, and the high byte the background mode: 1 is
  // transparent, for 0x0B, and 2 opaque.
  const Case cases[] = {{0x0B0D, 0xCC, 1}, {0x0D01, 0xFF, 2}, {0x0D10, 0x00, 2}, {0x0B07, 0x66, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mix);
    for (int entry = 0; entry < 3; ++entry) {
      StreamResetDisplayList(channel_);
      // Emptying the list does not clear the cache. Without this a repeated ROP or mix would not
      // be sent again, and the lookups below would index an empty vector.
      StateCacheInvalidate(&pdev_->stateCache);
      HostPath path;
      path.MoveTo(0, 0);
      path.LineTo(160, 0);
      LINEATTRS la = Cosmetic();
      BOOL ok = FALSE;
      if (entry == 0) ok = DrvStrokePath(&so_, path.get(), nullptr, nullptr, &red_, nullptr, &la, c.mix);
      if (entry == 1) ok = DrvFillPath(&so_, path.get(), nullptr, &red_, nullptr, c.mix, FP_ALTERNATEMODE);
      if (entry == 2)
        ok = DrvStrokeAndFillPath(&so_, path.get(), nullptr, nullptr, &blue_, &la, &red_, nullptr, c.mix,
                                  FP_ALTERNATEMODE);
      ASSERT_EQ(ok, TRUE);
      EXPECT_EQ(OfOpcode(PDL_ROP)[0].bytes, Bytes({0x31, c.rop, 0, 0}));
      EXPECT_EQ(OfOpcode(PDL_MIX)[0].bytes, Bytes({0x32, c.mode, 0, 0}));
    }
  }
}

// Pins down what each refusal answers, whether it sets the last error and whether anything was
// written before it.
TEST_F(PathEntryTest, EntryChecksAndRefusals) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(160, 0);
  LINEATTRS cosmetic = Cosmetic();
  LINEATTRS wideDashed = Geometric(3);
  std::vector<FLOAT_LONG> style = Styles({1, 1}, true);
  wideDashed.cstyle = 2;
  wideDashed.pstyle = style.data();
  // A width of 2 cannot be scaled by 2 across and 3 down at once, so this transform makes the wide
  // stroke fail.
  const HostXform scale23(XFORML{2, 0, 0, 3, 0, 0});
  LINEATTRS wide = Geometric(2);
  const auto stroke = [&](BRUSHOBJ* b, LINEATTRS* la, XFORMOBJ* xo = nullptr) {
    return DrvStrokePath(&so_, path.get(), nullptr, xo, b, nullptr, la, 0x0D0D);
  };
  const auto fill = [&](BRUSHOBJ* b) { return DrvFillPath(&so_, path.get(), nullptr, b, nullptr, 0x0D0D, 1); };
  const auto both = [&](BRUSHOBJ* s, BRUSHOBJ* f) {
    return DrvStrokeAndFillPath(&so_, path.get(), nullptr, nullptr, s, &cosmetic, f, nullptr, 0x0D0D, 1);
  };
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    BOOL answer;
    DWORD error;
    bool writes;
  };
  // A value the calls do not set themselves, so a refusal that leaves the last error alone can be
  // told from one that sets it.
  constexpr DWORD kUntouched = 0xC0FFEE;
  // DDI_ERROR is neither TRUE nor FALSE, and the entries use it for a missing brush or one that
  // cannot be had.
  const BOOL ddiError = static_cast<BOOL>(DDI_ERROR);
  const Case cases[] = {
      {"stroke with a pattern brush", [&] { return stroke(&pattern_, &cosmetic); }, FALSE, kUntouched, false},
      {"stroke without a brush", [&] { return stroke(nullptr, &cosmetic); }, ddiError, ERROR_NOT_ENOUGH_MEMORY, false},
      {"a geometric dashed line of width 3", [&] { return stroke(&red_, &wideDashed); }, FALSE, kUntouched, false},
      {"a width under unequal scales", [&] { return stroke(&red_, &wide, scale23.get()); }, FALSE, kUntouched, false},
      {"fill with an unrealized pattern", [&] { return fill(&pattern_); }, ddiError, ERROR_NOT_ENOUGH_MEMORY, false},
      // The fill is refused, so is the whole call.
      {"stroke and fill with a pattern fill", [&] { return both(&red_, &pattern_); }, FALSE, ERROR_NOT_ENOUGH_MEMORY,
       true},
      {"stroke and fill with a pattern stroke", [&] { return both(&pattern_, &red_); }, FALSE, kUntouched, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamResetDisplayList(channel_);
    StateCacheInvalidate(&pdev_->stateCache);
    // Set last, right before the call, so that the resets above cannot disturb it.
    SetLastError(kUntouched);
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(!List().empty(), c.writes);
    // A refused stroke and fill may still have written one of its two parts; the refused single
    // calls must have written no path.
    EXPECT_TRUE(Paths().size() <= (c.writes ? 1u : 0u));
  }
}

// With both fields set the answer is TRUE, so hiddenFunc18 wins over the failed output. With just
// the failure flag the call answers FALSE. Either way nothing reaches the list.
TEST_F(PathEntryTest, SuppressedAndFailedOutput) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(160, 0);
  LINEATTRS la = Cosmetic();
  const std::function<BOOL()> calls[] = {
      [&] { return DrvStrokePath(&so_, path.get(), nullptr, nullptr, &red_, nullptr, &la, 0x0D0D); },
      [&] { return DrvFillPath(&so_, path.get(), nullptr, &red_, nullptr, 0x0D0D, 1); },
      [&] { return DrvStrokeAndFillPath(&so_, path.get(), nullptr, nullptr, &red_, &la, &red_, nullptr, 0x0D0D, 1); },
  };
  for (const auto& call : calls) {
    pdev_->hiddenFunc18 = 1;
    pdev_->flags = kPdevOutputFailed;
    EXPECT_EQ(call(), TRUE);
    pdev_->hiddenFunc18 = 0;
    EXPECT_EQ(call(), FALSE);
    pdev_->flags = 0;
    EXPECT_TRUE(List().empty());
  }
  // A surface without a device is an invalid parameter and answers DDI_ERROR, not FALSE.
  SURFOBJ none{};
  SetLastError(0);
  EXPECT_EQ(DrvFillPath(&none, path.get(), nullptr, &red_, nullptr, 0x0D0D, 1), static_cast<BOOL>(DDI_ERROR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A driver's DrvBitBlt for the engine's runs: counts them.
int g_runs = 0;
BOOL CountRuns(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  ++g_runs;
  return TRUE;
}

// The engine draws such a path by calling back into the driver's DrvBitBlt, so a counting function
// is registered for the surface's device handle.
TEST_F(PathEntryTest, PathsOfMoreThan5000CurvesGoToTheEngineWithTheOption) {
  const HDEV hdev = reinterpret_cast<HDEV>(uintptr_t{0x5A5A0});
  so_.hdev = hdev;
  HostSetDeviceEntry(hdev, INDEX_DrvBitBlt, DdiToPfn(&CountRuns));
  HostPath path;
  path.MoveTo(0, 0);
  // 6000 lines put the path above the limit of 5000, and the remainders keep the points within a
  // small area.
  for (int i = 1; i <= 6000; ++i) path.LineTo(16 * (i % 40), 16 * (i % 7));
  path.Close();
  LINEATTRS cosmetic = Cosmetic();
  LINEATTRS geometric = Geometric(2);
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    std::vector<std::string> engine;
    size_t encoded;
  };
  // A cosmetic stroke is encoded however long the path is. A cosmetic stroke and fill is therefore
  // split: the engine fills, and the driver encodes the stroke. The geometric one goes to the
  // engine as a whole.
  const Case cases[] = {
      {"geometric stroke", [&] { return DrvStrokePath(&so_, path.get(), nullptr, nullptr, &red_, nullptr, &geometric, 0x0D0D); },
       {"EngStrokePath"}, 0},
      {"cosmetic stroke", [&] { return DrvStrokePath(&so_, path.get(), nullptr, nullptr, &red_, nullptr, &cosmetic, 0x0D0D); },
       {}, 1},
      {"fill", [&] { return DrvFillPath(&so_, path.get(), nullptr, &red_, nullptr, 0x0D0D, 1); }, {"EngFillPath"}, 0},
      {"geometric stroke and fill",
       [&] { return DrvStrokeAndFillPath(&so_, path.get(), nullptr, nullptr, &blue_, &geometric, &red_, nullptr, 0x0D0D, 1); },
       {"EngStrokeAndFillPath"}, 0},
      {"cosmetic stroke and fill",
       [&] { return DrvStrokeAndFillPath(&so_, path.get(), nullptr, nullptr, &blue_, &cosmetic, &red_, nullptr, 0x0D0D, 1); },
       {"EngFillPath"}, 1},
  };
  for (bool option : {true, false}) {
    pdev_->hidden2Func11 = option ? 1 : 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (option ? " with the option" : " without"));
      StreamResetDisplayList(channel_);
      HostClearEnginePathCalls();
      g_runs = 0;
      EXPECT_EQ(c.call(), TRUE);
      // Without the option the engine is not called at all, and each entry writes exactly one
      // path.
      EXPECT_EQ(HostEnginePathCalls(), option ? c.engine : std::vector<std::string>{});
      EXPECT_EQ(Paths().size(), option ? c.encoded : 1u);
      EXPECT_EQ(g_runs > 0, option && !c.engine.empty());
    }
  }
  // The engine's failure is the call's.
  pdev_->hidden2Func11 = 1;
  HostFaultSet("EngFillPath", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(DrvFillPath(&so_, path.get(), nullptr, &red_, nullptr, 0x0D0D, 1), FALSE);
  // The entry is taken out again so that it does not stay registered for the handle after this
  // test.
  HostSetDeviceEntry(hdev, INDEX_DrvBitBlt, nullptr);
}

TEST_F(PathEntryTest, DrawingCallsSendARepeatedClipOnce) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(160, 0);
  path.LineTo(0, 160);
  path.Close();
  const RECTL r{0, 0, 8, 8};
  auto clip = HostClip::Rect(r, 1);
  auto region = HostClip::Region({{0, 0, 4, 4}, {0, 4, 8, 8}}, 0);
  // Each clip is used twice in a row, with no clip at all in between, to show which changes are
  // sent and which are held back.
  CLIPOBJ* clips[] = {clip->get(), clip->get(), nullptr, nullptr, region->get(), region->get()};
  std::vector<uint8_t> ops;
  for (CLIPOBJ* c : clips) {
    ASSERT_EQ(DrvFillPath(&so_, path.get(), c, &red_, nullptr, 0x0D0D, FP_ALTERNATEMODE), TRUE);
  }
  for (const Command& c : Commands()) {
    // A region arrives as a path of its own, so it appears here under the same opcode as the fill
    // that follows it.
    if (c.opcode == PDL_RECT || c.opcode == PDL_CLIP_OFF || c.opcode == PDL_PATH_LINES) ops.push_back(c.opcode);
  }
  // A region of id 0 is sent at every use.
  EXPECT_EQ(ops, Bytes({PDL_RECT, PDL_PATH_LINES, PDL_PATH_LINES, PDL_CLIP_OFF, PDL_PATH_LINES, PDL_PATH_LINES,
                        PDL_PATH_LINES, PDL_PATH_LINES, PDL_PATH_LINES, PDL_PATH_LINES}));
  EXPECT_EQ(OfOpcode(PDL_RECT)[0].bytes.size(), 24u);
}

TEST_F(PathEntryTest, AClipWithoutAnOutlineFailsTheCallBeforeItsPath) {
  HostPath path;
  path.MoveTo(0, 0);
  path.LineTo(160, 0);
  auto region = HostClip::Region({{0, 0, 10, 10}, {0, 10, 20, 20}}, 4);
  // The fault hits the first request for the outline and is then used up, so the second stroke
  // below gets its outline without clearing it.
  HostFaultSet("CLIPOBJ_ppoGetPath", 1, ERROR_NOT_ENOUGH_MEMORY);
  LINEATTRS la = Cosmetic();
  EXPECT_EQ(DrvStrokePath(&so_, path.get(), region->get(), nullptr, &red_, nullptr, &la, 0x0D0D), FALSE);
  EXPECT_TRUE(Paths().empty());
  // No pen was written either, so the clip is dealt with before the pen; a failure there stops the
  // call early.
  EXPECT_TRUE(OfOpcode(PDL_PEN).empty());
  // With its outline the clip goes first, as a path of operation 5.
  ASSERT_EQ(DrvStrokePath(&so_, path.get(), region->get(), nullptr, &red_, nullptr, &la, 0x0D0D), TRUE);
  const std::vector<Command> paths = Paths();
  ASSERT_EQ(paths.size(), 2u);
  // The low three bits hold the operation; the mask drops the flags for closed figures and several
  // subpaths.
  EXPECT_EQ(paths[0].bytes[2] & 7, kPdlOpClip);
  EXPECT_EQ(paths[1].bytes[2] & 7, kPdlOpStroke);
}

}  // namespace

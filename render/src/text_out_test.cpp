// Text output into the display list: the kind each string takes, the font
// slot, device text, glyph cells, outlines and the downloaded glyphs with
// the page's glyph cache, over real DejaVu fonts.
#include "render/src/text_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gdi/engine_fonts.h"
#include "platform/host.h"
#include "render/src/glyph_cache.h"
#include "render/src/path_fixture_test.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_records.h"

namespace {

// Draws real host fonts into a display list and checks the bytes of the commands that come out. A
// test builds a HostFont and a string, passes them to DrvTextOut through Draw or directly, then
// reads the list back with Cmds, Of and Count and compares fields at fixed offsets; Select asks
// only for the font record. The device state in pdev_ carries over between draws of one test: the
// font slot decides whether a selection is sent again, and the glyph cache decides whether a
// bitmap is. Restart empties the list and invalidates the font slot but leaves the glyph cache, so
// a test that needs glyphs defined anew also calls FontClearGlyphCache.
class TextOutTest : public PathTest {
 protected:
  // The base set-up runs first because the lines after it write to its pdev_. Version 10 and code
  // page 1252 are the defaults that single tests override.
  void SetUp() override {
    PathTest::SetUp();
    pdev_->osVersion.dwMajorVersion = 10;
    ASSERT_TRUE(HostSetFact("acp", "1252"));
  }

  static std::unique_ptr<HostFont> Font(HostFontSpec spec) {
    // Without a height or a transform of its own a font gets 50 pixels. The literal 46, 34 and 30
    // in the tests are ascenders and advances at that size.
    if (spec.height == 0 && !spec.hasXform) spec.height = 50;
    auto font = HostFont::Create(spec);
    EXPECT_NE(font, nullptr);
    return font;
  }
  static HostFontSpec Face(std::u16string face, ULONG uniq = 0) {
    HostFontSpec spec;
    spec.face = std::move(face);
    spec.uniq = uniq;
    return spec;
  }
  // Setting hasXform keeps Font from adding its default height, so the matrix alone gives the
  // size. The translation stays 0.
  static HostFontSpec Xform(float m11, float m12, float m21, float m22) {
    HostFontSpec spec;
    spec.hasXform = true;
    spec.xform = XFORML{m11, m12, m21, m22, 0, 0};
    return spec;
  }
  // The opaque brush goes along only with an opaque rectangle. In the mix 0x0D0D both bytes are
  // R2_COPYPEN, so foreground and background simply overwrite.
  BOOL Draw(const HostFont& font, const HostStringSpec& text, RECTL* extra = nullptr, RECTL* opaque = nullptr) {
    HostString s(font, text);
    return DrvTextOut(&so_, s.get(), font.get(), nullptr, extra, opaque, &red_, opaque ? &blue_ : nullptr,
                      nullptr, 0x0D0D);
  }
  static HostStringSpec Text(std::u16string text, POINTL origin = {100, 200}) {
    HostStringSpec s;
    s.text = std::move(text);
    s.origin = origin;
    return s;
  }
  // The display list as commands; the font commands carry their size at 14.
  std::vector<Command> Cmds() const {
    const std::vector<uint8_t> list = List();
    std::vector<Command> out;
    // Commands have no common length field, so each step needs the size rule of its opcode: a
    // constant, a byte at 1, a 16-bit count at 4 plus the 8-byte header, a 16-bit size at 14, or
    // by default a 32-bit size at 4. An opcode with another layout needs its own case here, or the
    // walk loses its place.
    for (size_t at = 0; at + 4 <= list.size();) {
      const uint8_t op = list[at];
      size_t size = 0;
      switch (op) {
        case PDL_ROP: case PDL_MIX: case PDL_LINE_PHASE: case PDL_LINE_CAP: case PDL_CLIP_OFF: case PDL_END_PAGE:
          size = 4;
          break;
        case PDL_LINE_STYLE: case PDL_LINE_JOIN:
          size = 8;
          break;
        case PDL_PEN:
          size = list[at + 1];
          break;
        case PDL_BRUSH:
          size = 8 + U16(list, at + 4);
          break;
        case PDL_SELECT_FONT: case PDL_DOWNLOAD_FONT:
          size = U16(list, at + 14);
          break;
        default:
          size = U32(list, at + 4);
      }
      // A size of 0 would loop forever and one past the end would copy beyond the list, so either
      // fails the test and ends the walk. The commands read up to there are still returned.
      if (size == 0 || at + size > list.size()) {
        ADD_FAILURE() << "bad command at " << at;
        break;
      }
      out.push_back({op, std::vector<uint8_t>(list.begin() + at, list.begin() + at + size)});
      at += size;
    }
    return out;
  }
  // Parses the whole list again on each call, so the result covers every draw since the last
  // reset, in the order sent.
  std::vector<Command> Of(uint8_t op) const {
    std::vector<Command> out;
    for (const Command& c : Cmds())
      if (c.opcode == op) out.push_back(c);
    return out;
  }
  int Count(uint8_t op) const { return static_cast<int>(Of(op).size()); }
  // Clearing the font slot makes the next draw send its font command again, even for the same
  // font. Cached glyphs stay known, which the download tests use to tell a cached glyph from a new
  // one.
  void Restart() {
    Sent().clear();
    StreamResetDisplayList(channel_);
    pdev_->stateCache.font.valid = 0;
  }
  // The kind and names of the last font command.
  uint8_t LastFontOpcode() const {
    uint8_t last = 0;
    for (const Command& c : Cmds())
      if (c.opcode == PDL_SELECT_FONT || c.opcode == PDL_DOWNLOAD_FONT) last = c.opcode;
    return last;
  }
  // What FontSelect makes of a string, without sending.
  FontSelectRecord Select(const HostFont& font, const HostStringSpec& text, bool download = false) {
    // Builds the string, metrics and transform by hand and calls the record functions directly,
    // with no clip object. The sizes come from the font's own units per em and its Windows
    // ascender and descender.
    HostString s(font, text);
    IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
    XFORML xform{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &xform);
    const TextMetrics sizes = TextMetricsOf(xform, ifi->fwdUnitsPerEm, ifi->fwdWinAscender, ifi->fwdWinDescender);
    FontSelectRecord record{};
    const BOOL ok = download ? FontSelectForDownload(pdev_, s.get(), font.get(), nullptr, ifi, &xform, &sizes, &record)
                             : FontSelect(pdev_, s.get(), font.get(), nullptr, ifi, &xform, &sizes, &record);
    EXPECT_TRUE(ok);
    // The call may have filled the font slot. Clearing it makes the next Select or Draw start as
    // if no font had been chosen.
    pdev_->stateCache.font.valid = 0;
    return record;
  }
};

// Checks how embedding rights, names, the transform, the OS version and EUDC mode pick between
// kind 2, device text, and kind 4, outlines. The text is plain "ab", so no private character
// influences the choice.
TEST_F(TextOutTest, TheKindOfAString) {
  struct Case {
    const char* what;
    HostFontSpec font;
    DWORD os;
    uint32_t eudc;
    uint8_t kind;
  };
  auto fs = [](HostFontSpec s, USHORT fsType) {
    s.fsType = fsType;
    return s;
  };
  auto family = [](std::u16string face, std::u16string family, USHORT fsType = 0) {
    HostFontSpec s;
    s.face = std::move(face);
    s.family = std::move(family);
    s.fsType = fsType;
    return s;
  };
  // The pairs differ in one input to show which one decides. fsType 4 gives outlines on both OS
  // versions, but 8 only on version 5; names of underscores or digits count only on version 10.
  // The EUDC face with fsType 4 still gets kind 2 outside EUDC mode, so there its name outweighs
  // the embedding bits.
  const Case cases[] = {
      {"plain", Face(u"DejaVu Sans"), 10, 0, 2},
      {"read-only embedding", fs(Face(u"DejaVu Sans"), 4), 10, 0, 4},
      {"read-only embedding, old OS", fs(Face(u"DejaVu Sans"), 4), 5, 0, 4},
      {"editable embedding", fs(Face(u"DejaVu Sans"), 8), 10, 0, 2},
      {"editable embedding, old OS", fs(Face(u"DejaVu Sans"), 8), 5, 0, 4},
      {"mirrored", Xform(1, 0, 0, -1), 10, 0, 4},
      {"EUDC without EUDC mode", family(u"EUDC", u"EUDC", 4), 10, 0, 2},
      {"EUDC in EUDC mode", family(u"EUDC", u"EUDC"), 10, 1, 4},
      {"full-width DFG", family(u"\uFF24\uFF26\uFF27 Gothic", u"x"), 10, 0, 2},  // 1252 has no such bytes
      {"gaiji in EUDC mode", family(u"Sans", u"\u5916\u5B57"), 10, 1, 4},
      {"gaiji without EUDC mode", family(u"Sans", u"\u5916\u5B57"), 10, 0, 2},
      {"temporary", family(u"Sans", u"font.tmp"), 10, 0, 4},
      {"temporary, old OS", family(u"Sans", u"font.TMP"), 5, 0, 4},
      {"underscores", family(u"Sans", u"a___b"), 10, 0, 4},
      {"underscores, old OS", family(u"Sans", u"a___b"), 5, 0, 2},
      {"digits", family(u"Sans", u"12345"), 10, 0, 4},
      {"digits, old OS", family(u"Sans", u"12345"), 5, 0, 2},
      {"digits and a letter", family(u"Sans", u"1234x"), 10, 0, 2},
  };
  for (const Case& c : cases) {
    pdev_->osVersion.dwMajorVersion = c.os;
    // Both fields are written for every case, so no case inherits the OS version or the EUDC mode
    // of the one before.
    pdev_->hiddenFunc15 = c.eudc;
    auto font = Font(c.font);
    EXPECT_EQ(Select(*font, Text(u"ab")).fontKind, c.kind) << c.what;
  }
}

TEST_F(TextOutTest, TheFullWidthFaceUnderItsCodePage) {
  // Under 932 the full-width letters have byte codes, so the face name that gave kind 2 under 1252
  // can now be recognised and gives 4.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  HostFontSpec spec;
  spec.face = u"\uFF24\uFF26\uFF27\u660E\u671D";
  auto font = Font(spec);
  EXPECT_EQ(Select(*font, Text(u"ab")).fontKind, 4);
  // The resident faces stay device text on the download path.
  for (std::u16string face : {u"\u660E\u671D", u"@\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", u"Other"}) {
    HostFontSpec resident;
    resident.face = face;
    auto f = Font(resident);
    EXPECT_EQ(Select(*f, Text(u"ab"), true).fontKind, face == u"Other" ? 5 : 2);
  }
}

TEST_F(TextOutTest, EscapementAndSizes) {
  struct Case {
    float m11, m12, m21, m22;
    int16_t escapement;
  };
  // The angle is that of the baseline vector (m11, m12) with y pointing down, so a negative m12
  // turns counter-clockwise. For (8, 8) the baseline runs down to the right, which is -45 degrees
  // and reported as 315; for (0.0244, -0.0141) the arctangent of 0.578 gives 30.
  const Case cases[] = {{0.5f, 0, 0, 0.5f, 0}, {0, -0.5f, 0.5f, 0, 90}, {8, 8, -8, 8, 315},
                        {0.0244f, -0.0141f, 0.0141f, 0.0244f, 30}, {-0.5f, 0, 0, -0.5f, 180}};
  for (const Case& c : cases) {
    const XFORML m{c.m11, c.m12, c.m21, c.m22, 0, 0};
    EXPECT_EQ(FontEscapement(m), c.escapement) << c.m11 << " " << c.m12;
  }
  // A 50-pixel em of a 2048-unit font with its ascender 1901 and descender 483.
  const XFORML m{50.0f / 2048, 0, 0, 50.0f / 2048, 0, 0};
  // 1901 x 50 / 2048 is 46.4 and 483 x 50 / 2048 is 11.8, rounded to 46 and 12. The leading is
  // taken from the rounded values: 46 + 12 - 50 = 8.
  const TextMetrics t = TextMetricsOf(m, 2048, 1901, 483);
  EXPECT_EQ(t.firstSize, 50);
  EXPECT_EQ(t.secondSize, 50);
  EXPECT_EQ(t.ascender, 46);
  EXPECT_EQ(t.descender, 12);
  EXPECT_EQ(t.leading, 8);
  // A leading below 0 is held at 0.
  EXPECT_EQ(TextMetricsOf(m, 2048, 100, 100).leading, 0);
}

// The slot remembers the font between calls, so a new position alone sends no selection while
// another face does.
TEST_F(TextOutTest, OneSelectionForTwoStringsOfAFont) {
  auto font = Font(Face(u"DejaVu Sans"));
  ASSERT_TRUE(Draw(*font, Text(u"Hello")));
  ASSERT_TRUE(Draw(*font, Text(u"again", {100, 300})));
  EXPECT_EQ(Count(PDL_SELECT_FONT), 1);
  EXPECT_EQ(Count(PDL_STRING), 2);
  auto other = Font(Face(u"DejaVu Serif"));
  ASSERT_TRUE(Draw(*other, Text(u"x")));
  EXPECT_EQ(Count(PDL_SELECT_FONT), 2);
}

TEST_F(TextOutTest, DeviceTextStrings) {
  auto font = Font(Face(u"DejaVu Sans Mono"));
  HostStringSpec fixed = Text(u"abc");
  fixed.fixedPitch = true;
  HostStringSpec reversed = fixed;
  reversed.reversed = true;
  HostStringSpec rotated = Text(u"ab");
  // Both directions share one record layout: byte 2 is 0, a single signed advance sits at 36 and
  // the characters start at 38. Reversed text differs only in the sign of the advance.
  for (const HostStringSpec& spec : {fixed, reversed}) {
    Sent().clear();
    StreamResetDisplayList(channel_);
    pdev_->stateCache.font.valid = 0;
    ASSERT_TRUE(Draw(*font, spec));
    const auto strings = Of(PDL_STRING);
    ASSERT_EQ(strings.size(), 1u);
    const auto& b = strings[0].bytes;
    EXPECT_EQ(U16(b, 32), 3);  // characters
    EXPECT_EQ(b[2], 0);        // one advance
    const int16_t advance = static_cast<int16_t>(U16(b, 36));
    EXPECT_EQ(advance, spec.reversed ? -30 : 30);
    EXPECT_EQ(U16(b, 38), 'a');
  }
  // Proportional horizontal text: one advance a character, the last 0, the
  // position moved up by the ascender.
  Sent().clear();
  StreamResetDisplayList(channel_);
  auto sans = Font(Face(u"DejaVu Sans"));
  ASSERT_TRUE(Draw(*sans, Text(u"AV")));
  const auto strings = Of(PDL_STRING);
  ASSERT_EQ(strings.size(), 1u);
  const auto& b = strings[0].bytes;
  // With 0x80 in byte 2 the record holds one advance per character ahead of the text. Two
  // characters take the four bytes at 36 to 39, so 'A' is at 40 and not at 38.
  EXPECT_EQ(b[2], 0x80);
  EXPECT_EQ(static_cast<int32_t>(U32(b, 24)), 100);
  EXPECT_EQ(static_cast<int32_t>(U32(b, 28)), 200 - 46);
  EXPECT_EQ(U16(b, 36), 34);  // the advance of A at 50 pixels
  EXPECT_EQ(U16(b, 38), 0);
  EXPECT_EQ(U16(b, 40), 'A');
}

TEST_F(TextOutTest, RotatedAndUnevenTextGoesAsGlyphCells) {
  HostFontSpec spec = Face(u"DejaVu Sans");
  // The escapement is in tenths of a degree, so 900 is 90 degrees. Such text cannot be a level
  // string record and takes one PDL_GLYPH per character.
  spec.escapement = 900;
  auto font = Font(spec);
  ASSERT_TRUE(Draw(*font, Text(u"ab", {300, 400})));
  auto glyphs = Of(PDL_GLYPH);
  ASSERT_EQ(glyphs.size(), 2u);
  // At 90 degrees the cell's corner is the ascender left of the baseline.
  EXPECT_EQ(static_cast<int32_t>(U32(glyphs[0].bytes, 24)), 300 - 46);
  EXPECT_EQ(static_cast<int32_t>(U32(glyphs[0].bytes, 28)), 400);
  EXPECT_EQ(U16(glyphs[1].bytes, 32), 'b');
  EXPECT_EQ(Count(PDL_STRING), 0);

  Sent().clear();
  StreamResetDisplayList(channel_);
  auto level = Font(Face(u"DejaVu Sans"));
  HostStringSpec uneven = Text(u"xyz");
  // The middle glyph is one pixel off the baseline, which is enough to rule out a string record.
  // Three glyphs in batches of two also make the positions span two enumeration batches.
  uneven.positions = {{10, 100}, {40, 101}, {70, 100}};
  uneven.noPositions = true;
  uneven.batch = 2;
  ASSERT_TRUE(Draw(*level, uneven));
  glyphs = Of(PDL_GLYPH);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(static_cast<int32_t>(U32(glyphs[1].bytes, 24)), 40);
  EXPECT_EQ(static_cast<int32_t>(U32(glyphs[1].bytes, 28)), 101 - 46);
}

// The advance of a device string is a signed 16-bit: a step beyond it goes
// as glyph cells with 32-bit positions, so the second glyph lands where it
// was placed (A3's long edge at 2400 dpi is 39,685 pixels).
TEST_F(TextOutTest, AStepBeyondSixteenBitsGoesAsGlyphCells) {
  auto font = Font(Face(u"DejaVu Sans"));
  struct Case {
    int32_t step;
    bool asString;
  };
  // The limits are tested from both sides. Cut to 16 bits, 40000 would read back as -25536 and
  // 65535 as -1, placing the second glyph left of the first. The start at 50000 keeps the end
  // positive for the negative steps and is itself beyond 16 bits.
  const Case cases[] = {{32767, true}, {32768, false}, {40000, false}, {-32768, true}, {-32769, false},
                        {-40000, false}, {65535, false}};
  for (const Case& c : cases) {
    Restart();
    HostStringSpec text = Text(u"AB");
    text.positions = {{50000, 200}, {50000 + c.step, 200}};
    ASSERT_TRUE(Draw(*font, text)) << c.step;
    const auto strings = Of(PDL_STRING);
    const auto glyphs = Of(PDL_GLYPH);
    if (c.asString) {
      ASSERT_EQ(strings.size(), 1u) << c.step;
      EXPECT_EQ(static_cast<int16_t>(U16(strings[0].bytes, 36)), c.step) << c.step;
      EXPECT_EQ(glyphs.size(), 0u) << c.step;
    } else {
      EXPECT_EQ(strings.size(), 0u) << c.step;
      ASSERT_EQ(glyphs.size(), 2u) << c.step;
      EXPECT_EQ(static_cast<int32_t>(U32(glyphs[0].bytes, 24)), 50000) << c.step;
      EXPECT_EQ(static_cast<int32_t>(U32(glyphs[1].bytes, 24)), 50000 + c.step) << c.step;
      EXPECT_EQ(U16(glyphs[1].bytes, 32), 'B') << c.step;
    }
  }
  // A fixed pitch beyond 16 bits is no single advance either.
  Restart();
  auto mono = Font(Face(u"DejaVu Sans Mono"));
  HostStringSpec fixed = Text(u"ii");
  fixed.fixedPitch = true;
  fixed.positions = {{100, 200}, {40100, 200}};
  // The string is built here instead of in Draw because its ulCharInc has to be changed before the
  // call. It must agree with the positions: 100 + 40000 = 40100.
  HostString s(*mono, fixed);
  s.get()->ulCharInc = 40000;
  ASSERT_TRUE(DrvTextOut(&so_, s.get(), mono->get(), nullptr, nullptr, nullptr, &red_, nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(Count(PDL_STRING), 0);
  const auto cells = Of(PDL_GLYPH);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(static_cast<int32_t>(U32(cells[1].bytes, 24)), 40100);
}

TEST_F(TextOutTest, OutlinesPerGlyph) {
  // Diagonal entries of opposite signs make the font mirrored, which gives kind 4 and so outlines
  // instead of device text.
  auto font = Font(Xform(50.0f / 2048, 0, 0, -50.0f / 2048));  // mirrored
  HostStringSpec text = Text(u"Ho");
  ASSERT_TRUE(Draw(*font, text));
  const auto glyphs = Of(PDL_GLYPH);
  ASSERT_EQ(glyphs.size(), 2u);
  for (const auto& g : glyphs) {
    EXPECT_EQ(g.bytes[2], 1);  // an outline follows
    // The fixed part of the record is 36 bytes, so anything longer carries outline data.
    EXPECT_GT(g.bytes.size(), 36u);
    // The position is the bounds' corner.
    EXPECT_EQ(U32(g.bytes, 24), U32(g.bytes, 8));
    EXPECT_EQ(U32(g.bytes, 28), U32(g.bytes, 12));
  }
  EXPECT_EQ(U16(glyphs[1].bytes, 32), 'o');
  // A glyph the font cannot give ends the string.
  HostFaultSet("FONTOBJ_cGetGlyphs", 1, ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Draw(*font, Text(u"x")));
}

TEST_F(TextOutTest, BoxesUnderlinesAndRefusals) {
  auto font = Font(Face(u"DejaVu Sans"));
  // The all-zero rectangle ends the list, so the one after it must not be drawn. That leaves two
  // lines plus the opaque box, three rectangles in all.
  RECTL extra[] = {{100, 210, 200, 212}, {100, 180, 200, 182}, {0, 0, 0, 0}, {1, 1, 5, 5}};
  RECTL opaque{90, 150, 210, 220};
  ASSERT_TRUE(Draw(*font, Text(u"ab"), extra, &opaque));
  const auto rects = Of(PDL_RECT);
  ASSERT_EQ(rects.size(), 3u);  // the box and two lines
  EXPECT_EQ(static_cast<int32_t>(U32(rects[0].bytes, 8)), 90);
  EXPECT_EQ(static_cast<int32_t>(U32(rects[2].bytes, 12)), 180);
  // The box goes out before any brush command: only the text's brush is sent.
  std::vector<uint8_t> ops;
  for (const Command& c : Cmds()) ops.push_back(c.opcode);
  const auto box = std::find(ops.begin(), ops.end(), PDL_RECT);
  const auto brush = std::find(ops.begin(), ops.end(), PDL_BRUSH);
  EXPECT_LT(box - ops.begin(), brush - ops.begin());
  EXPECT_EQ(Count(PDL_BRUSH), 1);

  HostString s(*font, Text(u"a"));
  SetLastError(0);
  EXPECT_FALSE(DrvTextOut(&so_, nullptr, font->get(), nullptr, nullptr, nullptr, &red_, nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The fault reports ERROR_SUCCESS and the last error was cleared just before, so the
  // ERROR_INVALID_PARAMETER expected below has to be set on the driver's side.
  HostFaultSet("FONTOBJ_pifi", 1, ERROR_SUCCESS);
  SetLastError(0);
  EXPECT_FALSE(DrvTextOut(&so_, s.get(), font->get(), nullptr, nullptr, nullptr, &red_, nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HostFaultSet("FONTOBJ_pxoGetXform", 1, ERROR_SUCCESS);
  EXPECT_FALSE(DrvTextOut(&so_, s.get(), font->get(), nullptr, nullptr, nullptr, &red_, nullptr, nullptr, 0x0D0D));

  // Banding: the engine draws, nothing reaches the display list.
  const size_t before = List().size();
  pdev_->banding = 1;
  // In banding the surface has to be a real bitmap that the engine can paint on. Rows are 64 x 3 =
  // 192 bytes, already a multiple of 4, and the text origin (5, 50) lies inside the 64 x 64
  // pixels.
  so_.iType = STYPE_BITMAP;
  std::vector<uint8_t> bits(64 * 64 * 3, 0xFF);
  so_.sizlBitmap = SIZEL{64, 64};
  so_.pvScan0 = bits.data();
  so_.lDelta = 64 * 3;
  so_.iBitmapFormat = BMF_24BPP;
  HostString band(*font, Text(u"W", {5, 50}));
  EXPECT_TRUE(DrvTextOut(&so_, band.get(), font->get(), nullptr, nullptr, nullptr, &red_, nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(List().size(), before);
  size_t painted = 0;
  // The bitmap starts out white, so a blue byte of 0 with a red byte of 0xFF occurs only where the
  // text's red brush painted.
  for (size_t i = 0; i + 2 < bits.size(); i += 3)
    if (bits[i] == 0 && bits[i + 2] == 0xFF) ++painted;  // red, stored blue first
  EXPECT_GT(painted, 50u);
  pdev_->banding = 0;
  // Banding is off again, so this call tests the other switch alone. Only the return value is
  // checked.
  pdev_->hiddenFunc18 = 1;
  EXPECT_TRUE(DrvTextOut(&so_, band.get(), font->get(), nullptr, nullptr, nullptr, &red_, nullptr, nullptr, 0x0D0D));
}

TEST_F(TextOutTest, PrivateCharactersInEudcMode) {
  // In EUDC mode one private character, here U+E000, moves the whole string to outlines and adds
  // the font's uniq in hexadecimal to its names: 31 becomes "_1f".
  pdev_->hiddenFunc15 = 1;
  auto font = Font(Face(u"DejaVu Sans", 31));
  FontSelectRecord r = Select(*font, Text(u"a\uE000"));
  EXPECT_EQ(r.fontKind, 4);
  EXPECT_STREQ(r.faceName, "DejaVu Sans_1f");
  EXPECT_STREQ(r.familyName, "DejaVu Sans_1f");
  Restart();
  ASSERT_TRUE(Draw(*font, Text(u"a\uE000")));
  ASSERT_TRUE(Draw(*font, Text(u"b")));
  EXPECT_EQ(Count(PDL_SELECT_FONT), 2);  // the private string left the slot invalid

  // A name of 256 bytes is cut so that the suffix and its zero fit.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  struct Case {
    ULONG uniq;
    const char* suffix;
    size_t length;
  };
  // The name area is 260 bytes, so 259 remain before the zero. 256 + 3 for "_1f" just fits.
  // "_12345" needs 6 and leaves 253, but a two-byte character must not be split, so the name is
  // cut to 252 and the result is 258 long.
  const Case cases[] = {{31, "_1f", 259}, {0x12345, "_12345", 258}};
  for (const Case& c : cases) {
    auto wide = Font(Face(std::u16string(130, u'\u3042'), c.uniq));  // 128 of them, two bytes each
    // The same font without a private character serves as the reference for the field that is
    // compared below.
    const FontSelectRecord plain = Select(*wide, Text(u"a"));
    r = Select(*wide, Text(u"\uE000"));
    const std::string face(r.faceName, strnlen(r.faceName, sizeof r.faceName));
    EXPECT_EQ(face.size(), c.length);
    EXPECT_EQ(face.substr(face.size() - std::strlen(c.suffix)), c.suffix);
    EXPECT_EQ(face.substr(0, 2), "\x82\xA0");
    EXPECT_EQ(r.firstExtra, plain.firstExtra);  // nothing written past the area
    EXPECT_EQ(r.faceName[259], 0);
  }
}

// The same fixture with textAsBitmap set, which sends text down the glyph download path. The flag
// is set after the base set-up so that the set-up cannot undo it.
class GlyphDownloadTest : public TextOutTest {
 protected:
  void SetUp() override {
    TextOutTest::SetUp();
    pdev_->textAsBitmap = 1;
  }
};

TEST_F(GlyphDownloadTest, ARunDefinesEachGlyphOncePerPage) {
  auto font = Font(Face(u"DejaVu Sans"));
  ASSERT_TRUE(Draw(*font, Text(u"abca")));
  EXPECT_EQ(Count(PDL_DOWNLOAD_FONT), 1);
  EXPECT_EQ(Count(PDL_FONT_DATA), 3);  // a, b, c
  auto runs = Of(PDL_GLYPH_RUN);
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0].bytes;
  EXPECT_EQ(run[2], 0x08);
  // Four entries follow from offset 36, six bytes each: x step, y step, character. The last starts
  // at 36 + 3 x 6 = 54, so its character is at 58. The repeated 'a' has an entry but no second
  // definition.
  EXPECT_EQ(U16(run, 32), 4);
  EXPECT_EQ(U16(run, 36), 0);  // the first entry: (0, 0), 'a'
  EXPECT_EQ(U16(run, 38), 0);
  EXPECT_EQ(U16(run, 40), 'a');
  EXPECT_EQ(U16(run, 58), 'a');

  // Cached already: one more run, no data.
  Restart();
  ASSERT_TRUE(Draw(*font, Text(u"ab", {100, 400})));
  EXPECT_EQ(Count(PDL_GLYPH_RUN), 1);
  EXPECT_EQ(Count(PDL_FONT_DATA), 0);

  // The next page defines them again.
  FontClearGlyphCache(pdev_);
  Restart();
  ASSERT_TRUE(Draw(*font, Text(u"ab")));
  EXPECT_EQ(Count(PDL_FONT_DATA), 2);
}

TEST_F(GlyphDownloadTest, RotatedTextSendsEachGlyphAndMarksTheCachedOnes) {
  HostFontSpec spec = Face(u"DejaVu Sans");
  spec.escapement = 450;
  auto font = Font(spec);
  ASSERT_TRUE(Draw(*font, Text(u"aa", {300, 300})));
  auto glyphs = Of(PDL_GLYPH_BITMAP);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].bytes[2], 0x08);
  EXPECT_GT(U32(glyphs[0].bytes, 4), 64u);
  EXPECT_EQ(U32(glyphs[0].bytes, 32), 64u);
  // 0x48 is the first glyph's 0x08 plus 0x40, which marks a glyph taken from the cache. Its record
  // is the bare 64-byte header with a data offset of 0, where the first has its bitmap at offset
  // 64.
  EXPECT_EQ(glyphs[1].bytes[2], 0x48);
  EXPECT_EQ(U32(glyphs[1].bytes, 4), 64u);
  EXPECT_EQ(U32(glyphs[1].bytes, 32), 0u);
  EXPECT_EQ(Count(PDL_GLYPH_BITMAP2), 0);
  // The pen is the ascender (47 through the rotated transform) up the
  // cell: 47 x 11585 >> 14 = 33.
  EXPECT_EQ(static_cast<int32_t>(U32(glyphs[0].bytes, 24)), 300 - 33);
  EXPECT_EQ(static_cast<int32_t>(U32(glyphs[0].bytes, 28)), 300 - 33);
}

TEST_F(GlyphDownloadTest, AnEudcFaceIsNeverCached) {
  HostFontSpec spec = Face(u"EUDC");
  auto font = Font(spec);
  // Three glyphs in two draws give three full records, each with its bitmap at offset 64, although
  // they are the same character.
  ASSERT_TRUE(Draw(*font, Text(u"aa")));
  ASSERT_TRUE(Draw(*font, Text(u"a")));
  EXPECT_EQ(Count(PDL_GLYPH_BITMAP2), 3);
  EXPECT_EQ(Count(PDL_GLYPH_BITMAP), 0);
  EXPECT_EQ(Count(PDL_GLYPH_RUN), 0);
  for (const auto& g : Of(PDL_GLYPH_BITMAP2)) EXPECT_EQ(U32(g.bytes, 32), 64u);
}

TEST_F(GlyphDownloadTest, ResidentFacesAndTheOtherPaths) {
  ASSERT_TRUE(HostSetFact("acp", "932"));
  auto resident = Font(Face(u"\u660E\u671D"));
  ASSERT_TRUE(Draw(*resident, Text(u"ab")));
  EXPECT_EQ(Count(PDL_SELECT_FONT), 1);
  EXPECT_EQ(Count(PDL_DOWNLOAD_FONT), 0);
  EXPECT_EQ(Count(PDL_STRING), 1);
  // Print method 5, the API flag or send devmode take the outline path.
  struct Case {
    uint32_t method, api, send;
  };
  // Each case writes all three switches, so exactly one is on at a time and the result can be put
  // down to it.
  for (const Case& c : {Case{5, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}}) {
    Restart();
    pdev_->printMethod = c.method;
    pdev_->apiUseFlag = c.api;
    pdev_->sendDevmode = c.send;
    auto font = Font(Face(u"DejaVu Sans"));
    ASSERT_TRUE(Draw(*font, Text(u"ab")));
    EXPECT_EQ(Count(PDL_DOWNLOAD_FONT), 0);
    EXPECT_EQ(Count(PDL_SELECT_FONT), 1);
  }
}

TEST_F(GlyphDownloadTest, APoolFailureClearsTheCache) {
  HostFontSpec spec = Face(u"DejaVu Sans");
  // Rotated text is sent glyph by glyph, so byte 2 of the record shows whether a glyph came from
  // the cache. With the cache intact, the last draw of "a" would give 0x48.
  spec.escapement = 300;
  auto font = Font(spec);
  ASSERT_TRUE(Draw(*font, Text(u"a")));
  const uint16_t generation = pdev_->glyphGeneration;
  // The allocation of the cache entry for "b" fails: the cache is cleared,
  // so "a" is sent with its bitmap again.
  HostFaultSet("GlobalAlloc", 2, ERROR_NOT_ENOUGH_MEMORY);
  // The draw still succeeds: a failed cache entry costs the cache, not the text. The changed
  // generation shows that the clearing took place.
  ASSERT_TRUE(Draw(*font, Text(u"b")));
  EXPECT_NE(pdev_->glyphGeneration, generation);
  Restart();
  ASSERT_TRUE(Draw(*font, Text(u"a")));
  auto glyphs = Of(PDL_GLYPH_BITMAP);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].bytes[2], 0x08);
}

TEST_F(GlyphDownloadTest, FixedPitchRunsStepByTheAdvance) {
  auto font = Font(Face(u"DejaVu Sans Mono"));
  HostStringSpec text = Text(u"iiii");
  text.fixedPitch = true;
  // Four glyphs in batches of three put the last one in a second batch. Its step must still be 30,
  // measured from the last glyph of the first batch.
  text.batch = 3;
  text.noPositions = true;
  ASSERT_TRUE(Draw(*font, text));
  auto runs = Of(PDL_GLYPH_RUN);
  ASSERT_EQ(runs.size(), 1u);
  for (int k = 1; k < 4; ++k) {
    // Entries are steps from the previous glyph, so each is 30; offsets from the start would read
    // 30, 60, 90. Entry 0 is skipped because it has no predecessor.
    EXPECT_EQ(static_cast<int16_t>(U16(runs[0].bytes, 36 + 6 * k)), 30) << k;
    EXPECT_EQ(static_cast<int16_t>(U16(runs[0].bytes, 38 + 6 * k)), 0) << k;
  }
}

// A glyph run's entries are signed 16-bit steps: a step beyond them sends
// the (now cached) glyphs one by one at their 32-bit positions.
TEST_F(GlyphDownloadTest, ARunStepBeyondSixteenBitsGoesGlyphByGlyph) {
  auto font = Font(Face(u"DejaVu Sans"));
  struct Case {
    int32_t dx, dy;
    bool asRun;
  };
  const Case cases[] = {{32767, 0, true},  {32768, 0, false}, {-32768, 0, true}, {-32769, 0, false},
                        {0, 32767, true},  {0, 32768, false}, {40000, 0, false}, {0, -40000, false}};
  for (const Case& c : cases) {
    // Both steps are needed: without the cleared cache only the first case would send the
    // definition of 'A' that is counted below.
    FontClearGlyphCache(pdev_);
    Restart();
    HostStringSpec text = Text(u"AA");
    text.positions = {{50000, 50000}, {50000 + c.dx, 50000 + c.dy}};
    ASSERT_TRUE(Draw(*font, text)) << c.dx << "," << c.dy;
    const auto runs = Of(PDL_GLYPH_RUN);
    const auto bitmaps = Of(PDL_GLYPH_BITMAP);
    // The glyph is defined once in either outcome, so the definition comes before the choice
    // between a run and single glyphs.
    EXPECT_EQ(Count(PDL_FONT_DATA), 1) << c.dx << "," << c.dy;
    if (c.asRun) {
      ASSERT_EQ(runs.size(), 1u) << c.dx << "," << c.dy;
      EXPECT_EQ(static_cast<int16_t>(U16(runs[0].bytes, 42)), c.dx) << c.dx << "," << c.dy;
      EXPECT_EQ(static_cast<int16_t>(U16(runs[0].bytes, 44)), c.dy) << c.dx << "," << c.dy;
      EXPECT_EQ(bitmaps.size(), 0u);
    } else {
      EXPECT_EQ(runs.size(), 0u) << c.dx << "," << c.dy;
      ASSERT_EQ(bitmaps.size(), 2u) << c.dx << "," << c.dy;
      // Both from the cache, the second one step from the first.
      for (const auto& b : bitmaps) EXPECT_EQ(b.bytes[2], 0x48) << c.dx << "," << c.dy;
      const int32_t x0 = static_cast<int32_t>(U32(bitmaps[0].bytes, 8));
      const int32_t y0 = static_cast<int32_t>(U32(bitmaps[0].bytes, 12));
      // The fields at 8 and 12 include the glyph's own offset from the pen. Both glyphs are 'A',
      // so it cancels out and the difference is the pure step.
      EXPECT_EQ(static_cast<int32_t>(U32(bitmaps[1].bytes, 8)) - x0, c.dx);
      EXPECT_EQ(static_cast<int32_t>(U32(bitmaps[1].bytes, 12)) - y0, c.dy);
    }
  }
}

// The data area of a glyph's bitmap is its data length rounded up to 4: a
// compressed glyph is smaller in the job than its raw rows.
TEST_F(GlyphDownloadTest, ACompressedGlyphTakesOnlyItsLength) {
  struct Case {
    const char* name;
    std::u16string face;
    LONG escapement;
    uint8_t opcode;
    size_t header, lengthAt, widthAt, heightAt, encodingAt;
  };
  // The three routes store the same facts at different offsets, so each row carries its own header
  // size and field positions. The expectations below then hold for all of them.
  const Case cases[] = {
      {"glyph run", u"DejaVu Sans", 0, PDL_FONT_DATA, 28, 8, 12, 16, 26},
      {"rotated glyph bitmaps", u"DejaVu Sans", 450, PDL_GLYPH_BITMAP, 64, 52, 44, 48, 62},
      {"uncached glyph bitmaps", u"EUDC", 0, PDL_GLYPH_BITMAP2, 64, 52, 44, 48, 62},
  };
  for (const Case& c : cases) {
    FontClearGlyphCache(pdev_);
    Restart();
    HostFontSpec spec = Face(c.face);
    // The large size gives rows with long stretches of equal bits, so that at least one glyph is
    // worth compressing.
    spec.height = 200;
    spec.escapement = c.escapement;
    auto font = Font(spec);
    ASSERT_TRUE(Draw(*font, Text(u"lIo.", {400, 400}))) << c.name;
    int compressed = 0;
    const auto commands = Of(c.opcode);
    ASSERT_EQ(commands.size(), 4u) << c.name;
    for (const auto& cmd : commands) {
      const uint32_t size = U32(cmd.bytes, 4), length = U32(cmd.bytes, c.lengthAt);
      // Raw rows are padded to whole bytes: a width of 20 takes (20 + 7) / 8 = 3 bytes, and 10
      // such rows make 30. The record then pads a data length of 30 to 32.
      const uint32_t raw = (U32(cmd.bytes, c.widthAt) + 7) / 8 * U32(cmd.bytes, c.heightAt);
      EXPECT_EQ(size, c.header + ((length + 3) & ~3u)) << c.name;
      if (cmd.bytes[c.encodingAt] == 2) {
        ++compressed;
        EXPECT_LT(length, raw) << c.name;
        // Nothing but padding after the data.
        for (size_t k = c.header + length; k < size; ++k) EXPECT_EQ(cmd.bytes[k], 0) << c.name;
      } else {
        EXPECT_EQ(length, raw) << c.name;
      }
    }
    // Without a compressed glyph the branch for encoding 2 would never run and the test would
    // prove nothing about it.
    EXPECT_GE(compressed, 1) << c.name;
  }
}

}  // namespace

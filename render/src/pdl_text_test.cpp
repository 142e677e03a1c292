/*
 * Checks the text encoders by reading back the display list and comparing sizes, fields and
 * padding with literal values. Font() supplies a filled font record that the font tests vary.
 * Where a test writes two commands without a reset, offsets of the second one are given as the
 * first command's size plus a field offset. Refusals are checked through the null answer, and for
 * font data also through an empty list.
 */
#include "render/src/pdl_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/src/pdl_fixture_test.h"
#include "render/src/pdl_format.h"

namespace {

using PdlTextTest = PdlTest;

// Uses font kind 2, the one kind for which the flags lack 0x2000. Since the record starts zeroed
// and the copy stops one byte short, the name keeps its closing zero.
FontSelectRecord Font(const char* face) {
  FontSelectRecord font{};
  std::strncpy(font.faceName, face, sizeof font.faceName - 1);
  font.fontKind = 2;
  font.charSet = 0x80;
  font.pitchAndFamily = 0x31;
  font.weight = 700;
  font.escapement = 90;
  font.firstSize = 100;
  font.secondSize = 50;
  font.firstExtra = 0x1111;
  font.secondExtra = 0x2222;
  return font;
}

// Sizes come from the name length in units, rounded up from bytes, and the total is then rounded
// down to a multiple of 4. "A" is 1 unit: 30 becomes 28. "Mincho-W3" has 9 bytes, so 5 units: 38
// becomes 36. "Arial" as a download is 3 units: 42 becomes 40.
TEST_F(PdlTextTest, FontCommandSizesFollowTheNameInSixteenBitUnits) {
  struct Case {
    const char* face;
    bool download;
    uint32_t size;
  };
  const Case cases[] = {
      {"Arial", false, 32}, {"Gothic", false, 32}, {"", false, 28},       {"A", false, 28},
      {"Arial", true, 40},  {"", true, 36},        {"Mincho-W3", false, 32 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.face << "\" download " << c.download);
    StreamResetDisplayList(channel_);
    const FontSelectRecord font = Font(c.face);
    ASSERT_NE(c.download ? PdlDownloadFont(channel_, &font) : PdlSelectFont(channel_, &font), nullptr);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), c.size);
    EXPECT_EQ(U16(list, 14), c.size);
    const size_t nameAt = c.download ? 32 : 24;
    const size_t length = std::strlen(c.face);
    EXPECT_EQ(std::string(list.begin() + nameAt, list.begin() + nameAt + length), c.face);
    // Covers the rest of the command after the name, so a missing terminator or leftover bytes
    // would show.
    for (size_t i = nameAt + length; i < list.size(); ++i) EXPECT_EQ(list[i], 0) << "byte " << i;
    if (c.download) {
      EXPECT_EQ(list[0], 0x56);
      EXPECT_EQ(list[1], 0x80);
      EXPECT_EQ(list[2], 0x31);
      EXPECT_EQ(list[3], 0);
      // Bytes 24 to 31 belong to the download header alone; in a select command the name already
      // starts at 24.
      for (size_t i = 24; i < 32; ++i) EXPECT_EQ(list[i], 0);
    } else {
      EXPECT_EQ(list[0], 0x50);
      EXPECT_EQ(list[1], 0);
      EXPECT_EQ(list[2], 0x80);
      EXPECT_EQ(list[3], 0x31);
    }
    EXPECT_EQ(U16(list, 6), 700);
    EXPECT_EQ(U16(list, 8), 90);
    EXPECT_EQ(U16(list, 10), 100);
    EXPECT_EQ(U16(list, 12), 50);
    EXPECT_EQ(U32(list, 16), 0u);
    EXPECT_EQ(U16(list, 20), 0x1111);
    EXPECT_EQ(U16(list, 22), 0x2222);
  }
}

TEST_F(PdlTextTest, AFullFaceNameAreaStaysInsideTheCommand) {
  FontSelectRecord font = Font("");
  // Overwrites the last byte too, so the name has no terminator and the scan must stop at the end
  // of the array. The 260 name bytes run from 24 to 283, and 2 x 130 + 28 gives the size of 288.
  std::memset(font.faceName, 'x', sizeof font.faceName);
  ASSERT_NE(PdlSelectFont(channel_, &font), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 288u);
  EXPECT_EQ(list[283], 'x');
  EXPECT_EQ(list[284], 0);
}

// Each setter works on a fresh record of kind 2, so cases that leave the kind alone include its
// 0x0008: italic and bold give 0x0008 + 0x0001 + 0x0002 = 0x000B. Kind 5 shows that an unknown
// kind still gets 0x2000, and an extraMark of 2 that the value 1 is required for that bit.
TEST_F(PdlTextTest, FontFlagsTable) {
  struct Case {
    void (*set)(FontSelectRecord*);
    uint16_t flags;
  };
  const Case cases[] = {
      {[](FontSelectRecord* f) { f->fontKind = 2; }, 0x0008},
      {[](FontSelectRecord* f) { f->fontKind = 1; }, 0x2004},
      {[](FontSelectRecord* f) { f->fontKind = 3; }, 0x2010},
      {[](FontSelectRecord* f) { f->fontKind = 4; }, 0x2200},
      {[](FontSelectRecord* f) { f->fontKind = 5; }, 0x2000},
      {[](FontSelectRecord* f) { f->italicSimulation = 1, f->boldSimulation = 1; }, 0x000B},
      {[](FontSelectRecord* f) { f->secondBoldMark = 1; }, 0x0028},
      {[](FontSelectRecord* f) { f->textKind = kTextGlyphIndex; }, 0x0018},
      {[](FontSelectRecord* f) { f->vertical = 1; }, 0x0088},
      {[](FontSelectRecord* f) { f->extraMark = 1; }, 0x0048},
      {[](FontSelectRecord* f) { f->extraMark = 2; }, 0x0008},
  };
  for (const Case& c : cases) {
    FontSelectRecord font = Font("F");
    c.set(&font);
    EXPECT_EQ(PdlFontFlags(&font), c.flags) << std::hex << c.flags;
  }
}

TEST_F(PdlTextTest, GlyphAndOutline) {
  const RECTL box{1, 2, 30, 40};
  ASSERT_NE(PdlGlyph(channel_, &box, 1, 2, 0x41), nullptr);
  // Ten bytes are not a multiple of 4: 36 + 10 = 46 is rounded up to 48.
  const uint8_t body[10] = {2, 0, 0, 0, 9, 9, 9, 9, 9, 9};
  ASSERT_NE(PdlGlyphOutline(channel_, &box, 1, 2, 0x42, body, sizeof body), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 36u + 48u);
  EXPECT_EQ(list[0], 0x51);
  EXPECT_EQ(list[2], 0);
  EXPECT_EQ(U32(list, 4), 36u);
  EXPECT_EQ(U32(list, 20), 40u);
  EXPECT_EQ(U32(list, 24), 1u);
  EXPECT_EQ(U16(list, 32), 0x41);
  EXPECT_EQ(list[36 + 2], 1);
  EXPECT_EQ(U32(list, 36 + 4), 48u);
  EXPECT_EQ(U16(list, 36 + 32), 0x42);
  // The second command starts at 36 and its body another 36 bytes on, at 72; the ten body bytes
  // end at 82 and two padding bytes follow.
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 72, list.begin() + 82),
            std::vector<uint8_t>(body, body + sizeof body));
  EXPECT_EQ(list[82], 0);
  EXPECT_EQ(list[83], 0);
}

TEST_F(PdlTextTest, StringCarriesAdvancesThenCharacters) {
  const RECTL box{0, 0, 10, 10};
  const uint16_t text[3] = {u'a', u'b', 0x3042};
  const int16_t advances[3] = {5, -6, 7};
  // One advance for three characters: 36 + 2 + 6 = 44 bytes, and flag 0x80 stays off because the
  // counts differ.
  ASSERT_NE(PdlString(channel_, &box, 3, 4, text, advances, 3, 1), nullptr);
  std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 44u);
  EXPECT_EQ(list[2], 0);
  EXPECT_EQ(U16(list, 32), 3);
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 36, list.end()), Bytes({5, 0, 'a', 0, 'b', 0, 0x42, 0x30}));
  StreamResetDisplayList(channel_);
  ASSERT_NE(PdlString(channel_, &box, 3, 4, text, advances, 3, 3), nullptr);
  list = List();
  ASSERT_EQ(list.size(), 48u);
  EXPECT_EQ(list[2], 0x80);
  // The second advance, -6, as an unsigned 16-bit value.
  EXPECT_EQ(U16(list, 38), 0xFFFA);
}

TEST_F(PdlTextTest, GlyphBitmapWithAndWithoutData) {
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  PdlGlyphBitmapRequest glyph{};
  glyph.firstKind = 1;
  glyph.bounds = RECTL{4, 5, 12, 13};
  glyph.flags = 0x08;
  glyph.code = 0x30;
  glyph.penX = 7;
  glyph.penY = 8;
  glyph.bitmapX = 4;
  glyph.bitmapY = 5;
  glyph.bitmapWidth = 8;
  glyph.bitmapHeight = 5;
  glyph.data = data;
  glyph.dataArea = 5;
  glyph.dataLength = 5;
  ASSERT_NE(PdlGlyphBitmap(channel_, glyph), nullptr);
  // The request is reused with dataLength still 5. With no data and no area the command is the
  // bare 64-byte header, and its data offset has to be 0.
  glyph.firstKind = 0;
  glyph.flags = 0x48;
  glyph.data = nullptr;
  glyph.dataArea = 0;
  ASSERT_NE(PdlGlyphBitmap(channel_, glyph), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 72u + 64u);
  EXPECT_EQ(list[0], 0x53);
  EXPECT_EQ(list[2], 0x08);
  EXPECT_EQ(U32(list, 4), 72u);
  EXPECT_EQ(U32(list, 32), 64u);
  EXPECT_EQ(U32(list, 44), 8u);
  EXPECT_EQ(U32(list, 52), 5u);
  EXPECT_EQ(U16(list, 60), 0x30);
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 64, list.begin() + 72), Bytes({1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_EQ(list[72], 0x57);
  EXPECT_EQ(U32(list, 72 + 4), 64u);
  EXPECT_EQ(U32(list, 72 + 32), 0u);
  // Data longer than its area is refused.
  glyph.data = data;
  // Four is already a multiple of 4, so rounding adds no room for the fifth byte.
  glyph.dataArea = 4;
  EXPECT_EQ(PdlGlyphBitmap(channel_, glyph), nullptr);
}

TEST_F(PdlTextTest, FontDataNeedsDataAreaAndLength) {
  const uint8_t data[6] = {9, 8, 7, 6, 5, 4};
  EXPECT_EQ(PdlFontData(channel_, 0, 1, 8, 6, nullptr, 8, 6, 0), nullptr);
  EXPECT_EQ(PdlFontData(channel_, 0, 1, 8, 6, data, 0, 6, 0), nullptr);
  EXPECT_EQ(PdlFontData(channel_, 0, 1, 8, 6, data, 8, 0, 0), nullptr);
  // The three refusals must happen before any bytes are reserved.
  EXPECT_TRUE(List().empty());
  // An area of 6 is rounded up to 8, so the command takes 28 + 8 = 36 bytes and ends in two zero
  // bytes.
  ASSERT_NE(PdlFontData(channel_, 0x04, 0x1234, 8, 6, data, 6, 6, 2), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 36u);
  EXPECT_EQ(list[0], 0x54);
  EXPECT_EQ(list[2], 0x04);
  EXPECT_EQ(U32(list, 4), 36u);
  EXPECT_EQ(U32(list, 8), 6u);
  EXPECT_EQ(U32(list, 12), 8u);
  EXPECT_EQ(U32(list, 16), 6u);
  EXPECT_EQ(U16(list, 24), 0x1234);
  EXPECT_EQ(list[26], 2);
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 28, list.end()), Bytes({9, 8, 7, 6, 5, 4, 0, 0}));
}

// The second entry shows the signed step: 10, -1, 0x22 becomes 0A 00 FF FF 22 00. Entries take 18
// bytes after the 36-byte header, and two zero bytes fill up to 56.
TEST_F(PdlTextTest, GlyphRunOfThree) {
  const RECTL box{0, 0, 40, 20};
  const PdlGlyphRunEntry entries[3] = {{0, 0, 0x21}, {10, -1, 0x22}, {11, 0, 0x23}};
  ASSERT_NE(PdlGlyphRun(channel_, &box, 0x04, 5, 6, entries, 3), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 56u);
  EXPECT_EQ(list[0], 0x55);
  EXPECT_EQ(list[2], 0x04);
  EXPECT_EQ(U32(list, 4), 56u);
  EXPECT_EQ(U16(list, 32), 3);
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 36, list.end()),
            Bytes({0, 0, 0, 0, 0x21, 0, 10, 0, 0xFF, 0xFF, 0x22, 0, 11, 0, 0, 0, 0x23, 0, 0, 0}));
}

}  // namespace

// The font queries answer that no device font exists, with the last errors
// the engine reads; and the device byte code of names and text.
#include "render/src/font_query.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/engine_fonts.h"
#include "platform/host.h"
#include "render/src/pdev_fixture_test.h"
#include "render/src/text_out.h"
#include "testsupport/host_fixture.h"

namespace {

class FontQueryTest : public HostTest {
 protected:
  // The handle is just the fixture's Pdev pointer cast to DHPDEV. pdev_ owns the state, so the
  // handle is good only while the fixture lives.
  DHPDEV Device() { return reinterpret_cast<DHPDEV>(pdev_.get()); }
  BarePdev pdev_;
};

TEST_F(FontQueryTest, QueriesOfFontsAndTrees) {
  // A zero-initialised Pdev gives a non-null handle that the queries must still refuse, which a
  // null handle alone would not prove.
  Pdev broken{};
  const DHPDEV bad = reinterpret_cast<DHPDEV>(&broken);
  struct Case {
    DHPDEV dev;
    ULONG mode;
    bool answers;   // a non-null answer
    DWORD error;    // 0: the last error is left alone
  };
  // Device state is checked before the mode, so QFT_KERNPAIRS on the broken state fails although
  // it succeeds on the good one. QFT_GLYPHSET returns null without an error, so only the last
  // error tells it from a refusal.
  const Case trees[] = {{Device(), QFT_KERNPAIRS, true, 0},
                        {Device(), QFT_GLYPHSET, false, 0},
                        {Device(), QFT_LIGATURES, false, ERROR_INVALID_PARAMETER},
                        {Device(), 7, false, ERROR_INVALID_PARAMETER},
                        {bad, QFT_KERNPAIRS, false, ERROR_INVALID_PARAMETER},
                        {nullptr, QFT_GLYPHSET, false, ERROR_INVALID_PARAMETER}};
  for (const Case& c : trees) {
    // The marker 1234 shows whether the call left the last error alone, and 99 shows that the id
    // is zeroed even when the call is refused.
    SetLastError(1234);
    ULONG_PTR id = 99;
    PVOID tree = DrvQueryFontTree(c.dev, 0, 1, c.mode, &id);
    EXPECT_EQ(tree != nullptr, c.answers) << c.mode;
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(GetLastError(), c.error == 0 ? 1234u : c.error) << c.mode;
    if (tree != nullptr) {
      // An all-zero pair ends a kerning list, so finding it first means the list is empty but not
      // null.
      const auto* pair = static_cast<const FD_KERNINGPAIR*>(tree);
      EXPECT_EQ(pair->wcFirst, 0);
      EXPECT_EQ(pair->wcSecond, 0);
      EXPECT_EQ(pair->fwdKern, 0);
    }
  }
  // These two queries fail alike for a good and a broken state, since neither looks at the handle.
  for (DHPDEV dev : {Device(), bad}) {
    SetLastError(0);
    ULONG_PTR id = 99;
    EXPECT_EQ(DrvQueryFont(dev, 0, 1, &id), nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    GLYPHDATA data{};
    EXPECT_EQ(DrvQueryFontData(dev, nullptr, 2, 0, &data, nullptr, 0), FD_ERROR);
    EXPECT_EQ(static_cast<ULONG>(DrvQueryFontData(dev, nullptr, 2, 0, &data, nullptr, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The id pointer is optional; null must not be written through.
  EXPECT_EQ(DrvQueryFont(Device(), 0, 1, nullptr), nullptr);
}

TEST_F(FontQueryTest, AdvanceWidths) {
  Pdev broken{};
  struct Case {
    DHPDEV dev;
    ULONG mode;
    ULONG count;
    BOOL result;
    DWORD error;
  };
  // The rows pin the order of checks: state, mode, then count. Mode 2 fails even with count 0,
  // while a null device with mode 2 returns FALSE and keeps 1234, because the state check returns
  // first without setting an error.
  const Case cases[] = {{Device(), QAW_GETWIDTHS, 0, TRUE, 0},
                        {Device(), QAW_GETEASYWIDTHS, 0, TRUE, 0},
                        {Device(), 2, 0, FALSE, ERROR_INVALID_PARAMETER},
                        {Device(), QAW_GETWIDTHS, 3, FALSE, ERROR_INVALID_PARAMETER},
                        {Device(), QAW_GETEASYWIDTHS, 1, FALSE, ERROR_INVALID_PARAMETER},
                        {reinterpret_cast<DHPDEV>(&broken), QAW_GETWIDTHS, 0, FALSE, 0},
                        {nullptr, 2, 1, FALSE, 0}};
  for (const Case& c : cases) {
    SetLastError(1234);
    HGLYPH glyphs[3] = {1, 2, 3};
    USHORT widths[3] = {};
    EXPECT_EQ(DrvQueryAdvanceWidths(c.dev, nullptr, c.mode, glyphs, widths, c.count), c.result) << c.mode;
    EXPECT_EQ(GetLastError(), c.error == 0 ? 1234u : c.error) << c.mode << " " << c.count;
  }
  FontFreeData(pdev_.get(), nullptr);
  EXPECT_EQ(DrvGetGlyphMode(Device(), nullptr), FO_GLYPHBITS);
  EXPECT_EQ(DrvGetGlyphMode(Device(), nullptr), 1u);
}

TEST_F(FontQueryTest, DeviceCodePage) {
  struct Case {
    const char* acp;
    std::u16string text;
    std::string bytes;
  };
  // On 932 a kanji or full-width letter takes two bytes and half-width katakana one. U+0080
  // becomes the single byte 0x80 on both pages, and a character that 1252 lacks becomes '?'.
  const Case cases[] = {
      {"1252", u"A\u20AC", "A\x80"},
      {"1252", u"\u0080", "\x80"},
      {"932", u"\u0080", "\x80"},
      {"932", u"\u660E\u671D", "\x96\xBE\x92\xA9"},
      {"932", u"@\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", "@\xBA\xDE\xBC\xAF\xB8"},
      {"932", u"\uFF24\uFF26\uFF27", "\x82\x63\x82\x65\x82\x66"},
      {"1252", u"\u00E9t\u00E9", "\xE9t\xE9"},
      {"1252", u"\u4E00x", "?x"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(HostSetFact("acp", c.acp));
    char out[32];
    // The filler lets the check after the call prove that no terminator is written past the n
    // bytes returned.
    std::memset(out, '#', sizeof out);
    // The length is in bytes, not characters: the two characters of the first row are passed as 4.
    const uint32_t n = FontToDeviceCodePage(out, c.text.data(), static_cast<int32_t>(c.text.size() * 2),
                                            kFontCodeDevice);
    EXPECT_EQ(std::string(out, n), c.bytes) << c.acp;
    EXPECT_EQ(out[n], '#');
  }
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(FontToDeviceCodePage(out, u"ab", 0, kFontCodeDevice), 0u);
  EXPECT_EQ(FontToDeviceCodePage(out, nullptr, 4, kFontCodeDevice), 0u);
  // An odd length is rounded down to whole UTF-16 units, so 3 bytes convert only 'a' and out[1]
  // stays untouched.
  EXPECT_EQ(FontToDeviceCodePage(out, u"ab", 3, kFontCodeDevice), 1u);
  EXPECT_EQ(out[1], '#');
}

}  // namespace

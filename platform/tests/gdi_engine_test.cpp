/*
 * Checks the engine's palette, code page and text conversion services from the caller's side. Each
 * test calls the service and then compares its result with the last error, the output variables or
 * the host's own record of live palettes. Code page facts are set through the host first, because
 * the conversion follows them. Injected faults stand in for failures that valid arguments would
 * not cause.
 */
#include "platform/gdi/engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

using GdiEngineTest = HostTest;

TEST_F(GdiEngineTest, PalettesOfEachMode) {
  // The count is compared with this starting value, so palettes that already exist do not matter.
  const size_t live = HostLivePaletteCount();
  ULONG colors[2] = {0x000000, 0xFFFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE fields = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ASSERT_TRUE(indexed && bgr && fields);
  EXPECT_NE(indexed, bgr);
  EXPECT_EQ(HostLivePaletteCount(), live + 3);
  HostPaletteInfo info;
  ASSERT_TRUE(HostGetPalette(indexed, &info));
  EXPECT_EQ(info.mode, PAL_INDEXED);
  EXPECT_EQ(info.colors, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
  ASSERT_TRUE(HostGetPalette(bgr, &info));
  EXPECT_EQ(info.mode, PAL_BGR);
  EXPECT_TRUE(info.colors.empty());
  ASSERT_TRUE(HostGetPalette(fields, &info));
  EXPECT_EQ(info.green, 0x07E0u);
  for (HPALETTE p : {indexed, bgr, fields}) EXPECT_TRUE(EngDeletePalette(p));
  EXPECT_EQ(HostLivePaletteCount(), live);
  // Clearing the last error first proves that the refused second delete set it.
  SetLastError(0);
  EXPECT_FALSE(EngDeletePalette(indexed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HostGetPalette(indexed, nullptr));
}

TEST_F(GdiEngineTest, BadPalettesAreRefused) {
  // The table has 300 entries, so a count of 257 stays inside it and the refusal can only come
  // from the count.
  ULONG colors[300] = {};
  struct Case {
    ULONG mode, count;
    ULONG* table;
  };
  for (const Case& c : {Case{0, 0, nullptr}, Case{0x10, 0, nullptr}, Case{PAL_INDEXED, 2, nullptr},
                        Case{PAL_INDEXED, 257, colors}}) {
    SetLastError(0);
    EXPECT_EQ(EngCreatePalette(c.mode, c.count, c.table, 0, 0, 0), nullptr) << c.mode << " " << c.count;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(GdiEngineTest, EveryServiceCanBeFailedByName) {
  // The 1 limits the fault to one call: the same call succeeds right after.
  HostFaultSet("EngCreatePalette", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HPALETTE p = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  HostFaultSet("EngDeletePalette", 1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(EngDeletePalette(p));
  EXPECT_TRUE(EngDeletePalette(p));

  // Starting at 1 shows that the failing call itself writes the zeros.
  USHORT oem = 1, ansi = 1;
  HostFaultSet("EngGetCurrentCodePage", 1, ERROR_INVALID_FUNCTION);
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(oem, 0);
  EXPECT_EQ(ansi, 0);

  char out[8] = {};
  ULONG written = 99;
  WCHAR text[] = u"abc";
  HostFaultSet("EngUnicodeToMultiByteN", 1, ERROR_INVALID_FUNCTION);
  EngUnicodeToMultiByteN(out, sizeof out, &written, text, 6);
  EXPECT_EQ(written, 0u);
}

TEST_F(GdiEngineTest, CodePagesOfTheSystem) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, 1252);
  EXPECT_EQ(oem, 437);
  ASSERT_TRUE(HostSetFact("acp", "932"));
  ASSERT_TRUE(HostSetFact("oemcp", "932"));
  // Either pointer may be null, and the other value is still filled in, here from the facts just
  // changed.
  EngGetCurrentCodePage(nullptr, &ansi);
  EngGetCurrentCodePage(&oem, nullptr);
  EXPECT_EQ(ansi, 932);
  EXPECT_EQ(oem, 932);
}

TEST_F(GdiEngineTest, UnicodeToAnsiIsBoundedByTheByteLimit) {
  struct Case {
    const char* acp;
    std::u16string text;
    ULONG limit;
    // The expected 932 text is split before its b, since a hex escape would take the b as another
    // digit.
    std::string bytes;
  };
  const Case cases[] = {
      {"1252", u"A\u20ACz", 8, "A\x80z"},
      {"1252", u"Abc", 2, "Ab"},
      {"1252", u"\u4E00", 4, "?"},
      {"932", u"a\u3042b", 8, "a\x82\xA0"
                                 "b"},
      // A double-byte character that does not fit whole is left out.
      {"932", u"a\u3042b", 2, "a"},
      {"932", u"\u3042", 0, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(HostSetFact("acp", c.acp));
    char out[16];
    // The filler shows that nothing, not even a terminator, is written after the counted bytes.
    std::memset(out, '#', sizeof out);
    ULONG written = 99;
    std::u16string text = c.text;
    EngUnicodeToMultiByteN(out, c.limit, &written, text.data(), static_cast<ULONG>(text.size() * 2));
    EXPECT_EQ(std::string(out, written), c.bytes) << c.acp << " " << c.limit;
    EXPECT_EQ(out[written], '#');
  }
  // An odd last byte of the input is not a character.
  char out[4] = {};
  ULONG written = 0;
  WCHAR text[] = u"xy";
  EngUnicodeToMultiByteN(out, 4, &written, text, 3);
  EXPECT_EQ(written, 1u);
  // A null count pointer is accepted. The count is still 1 from the call before, so the final 0
  // comes from the null output buffer.
  EngUnicodeToMultiByteN(out, 4, nullptr, text, 4);
  EngUnicodeToMultiByteN(nullptr, 4, &written, text, 4);
  EXPECT_EQ(written, 0u);
}

}  // namespace

/*
 * Checks the text layer: copying and comparing UTF-16 strings, printf-style formatting, conversion
 * between code pages and UTF-16, and the mapping of code pages to charsets. Tables of inputs and
 * expected outputs drive much of it, and buffers are often filled with '#' first so that a stray
 * write shows. Conversions are checked for the returned count and the last error as well as the
 * text. Code that uses the ANSI page depends on the host's acp fact, which TextAcpTest changes.
 */
#include "platform/text.h"

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

// Lets failure messages and text comparisons print as readable UTF-8 instead of lists of 16-bit
// units.
std::string U8(std::u16string_view s) { return HostToUtf8(s); }

// Formats through the va_list entry point and checks that the returned count equals the length up
// to the first terminator. A negative count also fails, because the cast turns it into a huge
// value. Arguments are unchecked varargs, so their types must match the format.
std::u16string Fmt(const char16_t* fmt, ...) {
  WCHAR buf[WSPRINTF_LIMIT + 8];
  va_list args;
  va_start(args, fmt);
  int n = wvsprintfW(buf, fmt, args);
  va_end(args);
  std::u16string out(buf);
  EXPECT_EQ(static_cast<size_t>(n), out.size()) << U8(fmt);
  return out;
}

}  // namespace

// The count given to lstrcpynW includes the terminator: 4 copies "abc", and 1 leaves only the
// terminator.
TEST(TextStrings, WindowsCopyAndLength) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"abc"), 3);

  WCHAR buf[8];
  struct Case {
    int n;
    const char16_t* expect;
  } cases[] = {{1, u""}, {2, u"a"}, {4, u"abc"}, {8, u"abcdef"}};
  for (const auto& c : cases) {
    // Refilling for each row keeps an old terminator from hiding a missing one.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(lstrcpynW(buf, u"abcdef", c.n), buf);
    EXPECT_EQ(std::u16string(buf), c.expect) << c.n;
  }
  // n <= 0 writes nothing at all.
  std::fill(std::begin(buf), std::end(buf), u'#');
  lstrcpynW(buf, u"abc", 0);
  EXPECT_EQ(buf[0], u'#');

  WCHAR cat[16] = u"ab";
  EXPECT_EQ(lstrcatW(cat, u"cd"), cat);
  // Writing at cat + 4 replaces the terminator after "abcd". The call returns its destination, cat
  // + 4, so subtracting 4 gives the start of the joined string.
  EXPECT_EQ(std::u16string(lstrcpyW(cat + 4, u"ef") - 4), u"abcdef");
  // A null on either side makes the call return null instead of the destination.
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
  EXPECT_EQ(lstrcatW(cat, nullptr), nullptr);
}

// Letters are weighed by alphabet first, then by accent, then by case. Results are exactly -1, 0
// or 1, which is why the swapped call can be compared with the negated value.
TEST(TextStrings, ComparisonsSortLikeWindows) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int cmp;
    int cmpi;
  } cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"abc", u"ABC", -1, 0},       // lower case first, equal without case
      {u"a", u"B", -1, -1},          // letters by alphabet, not by code
      {u"Zelt", u"zelt", 1, 0},
      {u"ab", u"abc", -1, -1},
      {u"_x", u"ax", -1, -1},        // punctuation before letters
      {u"9", u"a", -1, -1},          // digits before letters
      {u"\u00C9cole", u"\u00E9COLE", 1, 0},  // Latin-1 folds
      {u"e", u"\u00E9", -1, -1},     // the accent after the base letter
      {u"\u00E9a", u"eb", -1, -1},   // base letters decide before accents
      {u"\u0416", u"\u0436", 1, 0},  // Cyrillic
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp) << U8(c.a) << " vs " << U8(c.b);
    EXPECT_EQ(lstrcmpW(c.b, c.a), -c.cmp) << U8(c.b) << " vs " << U8(c.a);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi) << U8(c.a) << " vs " << U8(c.b);
    // The equality helper must agree with the case-blind comparison on every row.
    EXPECT_EQ(StrEqualIW(c.a, c.b), c.cmpi == 0) << U8(c.a) << " vs " << U8(c.b);
  }
  // Null is accepted: two nulls are equal, and a null sorts before a string that exists.
  EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);
  EXPECT_EQ(lstrcmpiW(nullptr, u""), -1);
  EXPECT_EQ(lstrcmpiW(u"", nullptr), 1);
}

// The capacity counts the terminator. Copy and append return 1 if everything fitted and 0 if not;
// a cut result is still terminated.
TEST(TextStrings, BoundedHelpersCutAndTerminate) {
  WCHAR buf[4];
  EXPECT_EQ(StrCopyW(buf, 4, u"abc"), 1);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(StrCopyW(buf, 4, u"abcd"), 0);
  EXPECT_EQ(std::u16string(buf), u"abc");
  // With capacity 0 there is no room even for a terminator.
  EXPECT_EQ(StrCopyW(buf, 0, u"a"), 0);
  // A null source fails but leaves an empty string, not the old "abc".
  EXPECT_EQ(StrCopyW(buf, 4, nullptr), 0);
  EXPECT_EQ(buf[0], 0);

  // A surrogate pair is never cut in half.
  EXPECT_EQ(StrCopyW(buf, 4, u"ab\U0001F600"), 0);
  EXPECT_EQ(std::u16string(buf), u"ab");

  WCHAR cat[6] = u"ab";
  EXPECT_EQ(StrCatW(cat, 6, u"cd"), 1);
  // "abcd" leaves one free unit before the terminator, so only the "e" is added.
  EXPECT_EQ(StrCatW(cat, 6, u"efg"), 0);
  EXPECT_EQ(std::u16string(cat), u"abcde");
  // No terminator within the capacity: left alone.
  WCHAR full[3] = {u'x', u'y', u'z'};
  EXPECT_EQ(StrCatW(full, 3, u"a"), 0);
  EXPECT_EQ(full[2], u'z');

  // Without a terminator the length stops at the given bound, so nothing past the array is read.
  EXPECT_EQ(StrLenW(full, 3), 3u);
  EXPECT_EQ(StrLenW(u"abc", 10), 3u);
  EXPECT_EQ(StrLenW(nullptr, 10), 0u);
  EXPECT_EQ(StrFoldW(u'Q'), u'q');
  EXPECT_EQ(StrFoldW(u'\u00C4'), u'\u00E4');
}

// The less obvious rows: %hd keeps 16 bits, so 70000 - 65536 = 4464. The width in %04d includes
// the sign, giving "-005". %s takes wide text, while %S and %hs take narrow text in the ANSI page.
// An unknown specification loses only its percent sign, and a lone percent at the end disappears.
TEST(TextFormat, FormatsTheDriversSpecifications) {
  struct Case {
    std::u16string got;
    const char16_t* expect;
  } cases[] = {
      {Fmt(u"%d", -5), u"-5"},
      {Fmt(u"%i|%d", 0, 2147483647), u"0|2147483647"},
      {Fmt(u"%u", static_cast<DWORD>(-1)), u"4294967295"},
      {Fmt(u"%ld", static_cast<LONG>(INT32_MIN)), u"-2147483648"},
      {Fmt(u"%lu", static_cast<DWORD>(3000000000u)), u"3000000000"},
      {Fmt(u"%x %X %lx", 255, 255, static_cast<DWORD>(0xDEADBEEF)), u"ff FF deadbeef"},
      {Fmt(u"%08X", 0xBEEFu), u"0000BEEF"},
      {Fmt(u"%#x %#X", 26, 26), u"0x1a 0X1A"},
      {Fmt(u"%02d:%02d", 5, 30), u"05:30"},
      {Fmt(u"%04d", -5), u"-005"},
      {Fmt(u"%5d|%-5d|", 42, 42), u"   42|42   |"},
      {Fmt(u"%.3d", 7), u"007"},
      {Fmt(u"%ld.%01u", 1L, 5u), u"1.5"},
      {Fmt(u"%ld.%02u", 12L, 5u), u"12.05"},
      {Fmt(u"%ld.%03u", 0L, 42u), u"0.042"},
      {Fmt(u"%ld.%04u", 3L, 7u), u"3.0007"},
      {Fmt(u"%hd", 70000), u"4464"},
      {Fmt(u"%I64d", -12345678901LL), u"-12345678901"},
      {Fmt(u"%s and %ls", u"one", u"two"), u"one and two"},
      {Fmt(u"[%-5s][%5s][%.2s]", u"ab", u"ab", u"abcdef"), u"[ab   ][   ab][ab]"},
      {Fmt(u"%S|%hs", "narrow", "\xE9t\xE9"), u"narrow|\u00E9t\u00E9"},
      {Fmt(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)"},
      {Fmt(u"%c%c", u'Z', u'\u00DF'), u"Z\u00DF"},
      {Fmt(u"%hc", 'q'), u"q"},
      {Fmt(u"100%%"), u"100%"},
      {Fmt(u"%y|"), u"y|"},
      {Fmt(u"end%"), u"end"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.got), U8(c.expect));
}

// The limit includes the terminator, so 3000 characters are cut to WSPRINTF_LIMIT - 1. The larger
// buffer leaves room to see that the unit after the terminator is untouched.
TEST(TextFormat, WsprintfStopsAtItsLimit) {
  std::u16string longText(3000, u'x');
  std::vector<WCHAR> buf(2048, u'#');
  int n = wsprintfW(buf.data(), u"%s", longText.c_str());
  EXPECT_EQ(n, WSPRINTF_LIMIT - 1);
  EXPECT_EQ(buf[WSPRINTF_LIMIT - 1], 0);
  EXPECT_EQ(buf[WSPRINTF_LIMIT], u'#');
}

TEST(TextFormat, BoundedFormatterNeverOverruns) {
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  // "abc-12" has 6 units. Capacity 5 keeps four and the terminator and returns -1; capacity 7 is
  // an exact fit and returns 6.
  EXPECT_EQ(StrFormatW(buf, 5, u"%s-%d", u"abc", 12), -1);
  EXPECT_EQ(std::u16string(buf), u"abc-");
  // Index 5 is the first unit beyond the stated capacity.
  EXPECT_EQ(buf[5], u'#');
  EXPECT_EQ(StrFormatW(buf, 7, u"%s-%d", u"abc", 12), 6);
  EXPECT_EQ(std::u16string(buf), u"abc-12");
  // The cut does not split a surrogate pair.
  EXPECT_EQ(StrFormatW(buf, 4, u"ab%s", u"\U0001F600"), -1);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(StrFormatW(buf, 0, u"x"), -1);
  // A null format fails and empties the buffer.
  EXPECT_EQ(StrFormatW(buf, 8, nullptr), -1);
  EXPECT_EQ(buf[0], 0);
}

// --- Code pages ----------------------------------------------------------

TEST(TextCodePage, Ansi1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  WCHAR wide[256];
  ASSERT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, all.data(), -1, wide, 256), 256);
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
  EXPECT_EQ(wide[0x81 - 1], u'\u0081');  // the unassigned bytes keep their value
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  EXPECT_EQ(wide[0xE9 - 1], u'\u00E9');
  char back[256];
  // Starts as TRUE so that the call has to clear it.
  BOOL used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, wide, -1, back, 256, nullptr, &used), 256);
  EXPECT_FALSE(used);
  EXPECT_EQ(std::string(back), all);
}

// Both directions get explicit lengths, so no terminator is counted: 12 bytes become 7 units and
// back. Five characters take two bytes each; the katakana and the backslash take one.
TEST(TextCodePage, ShiftJisRoundTripsWithLeadBytes) {
  // 日本語, ソ and 表 (trail byte 0x5C, which is not a backslash here),
  // half-width katakana ｱ, then a real backslash.
  const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\x83\x5C\x95\x5C\xB1\\";
  const std::u16string text = u"\u65E5\u672C\u8A9E\u30BD\u8868\uFF71\\";
  WCHAR wide[32];
  int n = MultiByteToWideChar(932, 0, sjis.data(), static_cast<int>(sjis.size()), wide, 32);
  ASSERT_EQ(n, static_cast<int>(text.size()));
  EXPECT_EQ(std::u16string(wide, n), text);
  char back[32];
  int m = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), back, 32, nullptr, nullptr);
  ASSERT_EQ(m, static_cast<int>(sjis.size()));
  EXPECT_EQ(std::string(back, m), sjis);

  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xFC));
  // 0xA0 lies in the gap between the two lead byte ranges of page 932, and 0x5C can only be a
  // trail byte.
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0x5C));
  EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xFE));
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x93));
  SetLastError(0);
  // An unknown page gives the same FALSE as an ordinary byte, so only the last error tells them
  // apart.
  EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A lone lead byte at the end is undefined.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x93", 2, wide, 32), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // Without the strict flag the lone byte still yields one unit after the "a".
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a\x93", 2, wide, 32), 2);
}

// Each row goes to UTF-16 and back and must return the same bytes. For page 936 two bytes become
// one unit, and the way back reports 3 with the terminator.
TEST(TextCodePage, OtherPagesThroughIconv) {
  struct Case {
    UINT cp;
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {1250, "\x8A\xE8", u"\u0160\u010D"},
      {1251, "\xC6\xE6", u"\u0416\u0436"},
      {1253, "\xC1\xE1", u"\u0391\u03B1"},
      {936, "\xD6\xD0", u"\u4E2D"},
      {949, "\xB0\xA1", u"\uAC00"},
      {950, "\xA4\xA4", u"\u4E2D"},
      {874, "\xA1", u"\u0E01"},
  };
  for (const auto& c : cases) {
    WCHAR wide[8];
    int n = MultiByteToWideChar(c.cp, 0, c.bytes, -1, wide, 8);
    ASSERT_GT(n, 0) << c.cp;
    EXPECT_EQ(std::u16string(wide), c.text) << c.cp;
    char back[8];
    ASSERT_EQ(WideCharToMultiByte(c.cp, 0, wide, -1, back, 8, nullptr, nullptr), static_cast<int>(std::strlen(c.bytes) + 1))
        << c.cp;
    EXPECT_STREQ(back, c.bytes) << c.cp;
  }
}

TEST(TextCodePage, SizesAndTooSmallBuffers) {
  WCHAR wide[8];
  // -1 counts the terminator; an output size of 0 asks for the size.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 8), 3);
  EXPECT_EQ(wide[3], u'#');  // no terminator unless it was counted

  // Too small: 0 and ERROR_INSUFFICIENT_BUFFER, no cut text.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[4];
  SetLastError(0);
  // Two characters of two bytes each and a terminator need 5 bytes, one more than the buffer has.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5\u672C", -1, narrow, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5\u672C", -1, nullptr, 0, nullptr, nullptr), 5);

  // Each row breaks one rule. Unsupported flags report ERROR_INVALID_FLAGS; bad pointers, lengths
  // and pages, and a default character with UTF-8, report ERROR_INVALID_PARAMETER.
  struct Bad {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } bad[] = {
      {"null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"empty source", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"length -2", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"null output", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 8); }, ERROR_INVALID_PARAMETER},
      {"unknown page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"unknown flag", [&] { return MultiByteToWideChar(CP_ACP, 0x100, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
      {"utf-8 flag", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"utf-8 default", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"ansi strict", [&] { return WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, u"a", 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"wide too long", [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", -2, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& b : bad) {
    // Cleared for each row, or the previous row's error could satisfy the check.
    SetLastError(0);
    EXPECT_EQ(b.call(), 0) << b.what;
    EXPECT_EQ(GetLastError(), b.error) << b.what;
  }
}

TEST(TextCodePage, DefaultCharacterForWhatThePageLacks) {
  char out[8];
  BOOL used = FALSE;
  // "a", the substitute, "b" and the terminator make 4.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"a\u3042b", -1, out, 8, nullptr, &used), 4);
  EXPECT_STREQ(out, "a?b");
  EXPECT_TRUE(used);
  used = FALSE;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\U0001F600", -1, out, 8, "*", &used), 3);
  EXPECT_STREQ(out, "**");  // one default for each unit of the pair
  // The pair gives two substitutes and the last character two bytes; with the terminator that is
  // 5.
  ASSERT_EQ(WideCharToMultiByte(932, 0, u"\U0001F600\u65E5", -1, out, 8, nullptr, nullptr), 5);
  EXPECT_STREQ(out, "??\x93\xFA");
  // This is still the answer from the "*" conversion, since the page 932 call was given no flag
  // pointer.
  EXPECT_TRUE(used);
}

// In lenient mode the overlong form and the encoded surrogate give one U+FFFD per byte, while a
// sequence cut short gives a single one for both of its bytes.
TEST(TextCodePage, Utf8IsStrict) {
  WCHAR wide[8];
  struct Case {
    const char* bytes;
    const char16_t* lenient;
  } cases[] = {
      {"\xC0\x80", u"\uFFFD\uFFFD"},  // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\xE6\x97", u"a\uFFFD"},  // cut sequence
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes, -1, wide, 8);
    ASSERT_GT(n, 0) << c.bytes;
    EXPECT_EQ(U8(wide), U8(c.lenient));
    // Validity is read from the expected text, so one table drives both modes: a row that needs
    // U+FFFD must fail under the strict flag.
    bool valid = std::u16string(c.lenient).find(u'\uFFFD') == std::u16string::npos;
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes, -1, wide, 8) > 0, valid);
    if (!valid) {
      EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
  }
  char out[8];
  // Spelled out as an array because a universal character name in a literal cannot denote a
  // surrogate. The final 0 is needed for the length of -1.
  const WCHAR lone[] = {u'a', 0xD800, 0};
  // The lone surrogate becomes U+FFFD, three bytes in UTF-8: 1 + 3 + 1 = 5.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 8, nullptr, nullptr), 5);
  EXPECT_STREQ(out, "a\xEF\xBF\xBD");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

// Uses the host fixture because its test changes a host fact that CP_ACP conversions and %hs
// depend on.
class TextAcpTest : public HostTest {};

TEST_F(TextAcpTest, AnsiCodePageComesFromTheHost) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_FALSE(IsDBCSLeadByte(0x93));
  // The new page must take effect at once: 0x93 is an ordinary byte under 1252 and a lead byte
  // under 932.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
  WCHAR wide[4];
  // The two bytes form one character, so the count is 2 with the terminator.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x93\xFA", -1, wide, 4), 2);
  EXPECT_EQ(wide[0], u'\u65E5');
  // %hs goes through the host's page too.
  EXPECT_EQ(Fmt(u"%hs", "\x93\xFA"), u"\u65E5");
  // An unknown page falls back to 1252.
  ASSERT_TRUE(HostSetFact("acp", "4242"));
  EXPECT_EQ(GetACP(), 1252u);
}

// Each row is looked up by code page, then by charset, then by font signature, and each way must
// lead to the same page.
TEST(TextCharset, TranslatesCodePagesToCharsets) {
  struct Case {
    UINT cp;
    UINT charset;
  } cases[] = {
      {932, 128}, {1252, 0}, {1250, 238}, {1253, 161}, {1251, 204}, {1254, 162}, {1257, 186},
      {936, 134}, {950, 136}, {1255, 177}, {1256, 178}, {874, 222}, {1361, 130}, {949, 129},
  };
  for (const auto& c : cases) {
    CHARSETINFO cs{};
    // For a code page or charset source the number itself travels in the pointer argument; it is
    // not an address.
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(c.cp)), &cs, TCI_SRCCODEPAGE))
        << c.cp;
    EXPECT_EQ(cs.ciCharset, c.charset) << c.cp;
    EXPECT_EQ(cs.ciACP, c.cp);
    CHARSETINFO back{};
    ASSERT_TRUE(
        TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(c.charset)), &back, TCI_SRCCHARSET));
    EXPECT_EQ(back.ciACP, c.cp);
    // For a font signature the argument is a real pointer. The bits come from the first lookup, so
    // they must identify one page for the way back to work.
    DWORD csb[2] = {cs.fs.fsCsb[0], 0};
    CHARSETINFO bySig{};
    ASSERT_TRUE(TranslateCharsetInfo(csb, &bySig, TCI_SRCFONTSIG));
    EXPECT_EQ(bySig.ciACP, c.cp);
  }
  // These pages have no entry. Zero is refused too, so CP_ACP is not resolved to the host's page
  // here.
  for (UINT cp : {0u, 437u, 1258u, 65001u}) {
    CHARSETINFO cs{};
    EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(cp)), &cs, TCI_SRCCODEPAGE))
        << cp;
  }
}

/*
 * Checks path splitting and extension replacement on literal strings, without touching files. The
 * extension lookup is checked by text as well as length, because a name without a dot and a name
 * ending in one both give length 0 and differ only in where the pointer lands. The replacement
 * tests write into local buffers and cover the in-place call and the exact size limit.
 */
#include "settings/storage/path_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The base name has no terminator where it ends, so the length has to cut it out.
std::u16string Text(const WCHAR* p, int n) { return std::u16string(p, static_cast<size_t>(n)); }

TEST(PathTextTest, FileNameIsTextAfterLastBackslash) {
  EXPECT_EQ(std::u16string(PathGetFileName(u"C:\\a\\b.ini")), u"b.ini");
  EXPECT_EQ(std::u16string(PathGetFileName(u"b.ini")), u"b.ini");
  EXPECT_EQ(std::u16string(PathGetFileName(u"C:\\a\\")), u"");
}

TEST(PathTextTest, ExtensionIsSearchedInFileNameOnly) {
  struct Case {
    const char16_t* path;
    const char16_t* found;
    int length;
  };
  const Case cases[] = {
      {u"C:\\old.dir\\file", u"file", 0},  // the folder's dot does not count
      {u"C:\\x\\a.b.ysr", u"ysr", 3},
      {u"x.", u"", 0},
      {u".ysd", u"ysd", 3},
      {u"C:\\dir\\", u"C:\\dir\\", 0},     // empty file name: the path itself
  };
  for (const Case& c : cases) {
    // Starts at a value the lookup does not return, so a length of 0 shows that it was written.
    int length = -1;
    const WCHAR* ext = PathGetExtension(c.path, &length);
    EXPECT_EQ(std::u16string(ext), c.found) << std::string(c.path, c.path + 4);
    EXPECT_EQ(length, c.length);
  }
}

TEST(PathTextTest, BaseNameEndsAtFirstDot) {
  int length = -1;
  const WCHAR* base = PathGetBaseName(u"C:\\d.x\\a.b.c", &length);
  EXPECT_EQ(Text(base, length), u"a");
  base = PathGetBaseName(u"noext", &length);
  EXPECT_EQ(length, 5);
  PathGetBaseName(u"C:\\d\\", &length);
  EXPECT_EQ(length, 0);
}

TEST(PathTextTest, ShortExtension) {
  struct Case {
    const char16_t* path;
    int expected;
  };
  // The base name stops at the first dot and the extension starts after the last: a.b.c gives
  // lengths 1 and 1 and passes, while .ysd fails for its empty base name.
  const Case cases[] = {{u".ysd", 0}, {u"file", 0}, {u"file.abcd", 0}, {u"a.b.c", 1},
                        {u"C:\\x\\a.ysd", 1}, {u"C:\\x.y\\file", 0}, {u"a.", 0}};
  for (const Case& c : cases) EXPECT_EQ(PathHasShortExtension(c.path), c.expected);
}

TEST(PathTextTest, ReplaceExtension) {
  WCHAR out[MAX_PATH];
  ASSERT_EQ(PathReplaceExt(out, u"a.b.ysr", u"ysq"), 1);
  EXPECT_EQ(std::u16string(out), u"a.b.ysq");
  ASSERT_EQ(PathReplaceExt(out, u"C:\\d\\name", u"ysr"), 1);
  EXPECT_EQ(std::u16string(out), u"C:\\d\\ysr");  // no dot: the name is replaced whole
  ASSERT_EQ(PathSetDataFileExt(out, u"p.yst"), 1);
  EXPECT_EQ(std::u16string(out), u"p.ysd");
  ASSERT_EQ(PathSetQualityExt(out, u"p.yst"), 1);
  EXPECT_EQ(std::u16string(out), u"p.ysq");
  // Makes the buffer nonempty, so the check after the call shows that the refusal cleared it.
  out[0] = u'x';
  EXPECT_EQ(PathReplaceExt(out, u"", u"ysq"), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(PathReplaceExt(out, nullptr, u"ysq"), 0);
}

TEST(PathTextTest, ReplaceExtensionInPlaceAndBounded) {
  WCHAR buf[MAX_PATH] = u"C:\\s\\preset.yst";
  ASSERT_EQ(PathReplaceExt(buf, buf, u"ysr"), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\s\\preset.ysr");
  WCHAR small[8];
  EXPECT_EQ(PathReplaceExt(small, u"abcd.yst", u"ysr", 8), 0);  // needs 9 with the terminator
  EXPECT_EQ(small[0], 0);
  // Four kept characters and three new ones put the terminator in the last slot, index 7.
  EXPECT_EQ(PathReplaceExt(small, u"abc.yst", u"ysr", 8), 1);
}

TEST(PathTextTest, AbsoluteNeedsDriveAndBackslashOrUnc) {
  EXPECT_EQ(PathIsAbsolute(u"C:\\x"), 1);
  EXPECT_EQ(PathIsAbsolute(u"\\\\srv\\share"), 1);
  EXPECT_EQ(PathIsAbsolute(u"C:x"), 0);
  EXPECT_EQ(PathIsAbsolute(u"\\x"), 0);
  EXPECT_EQ(PathIsAbsolute(u""), 0);
  EXPECT_EQ(PathIsAbsolute(nullptr), 0);
  // A path relative to the drive's current folder has a drive but is not absolute.
  EXPECT_EQ(PathHasDrive(u"C:x"), 1);
  EXPECT_EQ(PathHasDrive(u"\\\\s\\x"), 0);
}

}  // namespace

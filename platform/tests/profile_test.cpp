#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/text.h"
#include "testsupport/host_fixture.h"

namespace {

constexpr const char16_t* kIni = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZELT.INI";

class ProfileTest : public HostTest {
 protected:
  std::string HostFile(const char16_t* win = kIni) const { return root_.Host(win); }

  void WriteBytes(const std::string& bytes, const char16_t* win = kIni) const {
    std::ofstream out(HostFile(win), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string ReadBytes(const char16_t* win = kIni) const {
    std::ifstream in(HostFile(win), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"<none>",
                     const char16_t* file = kIni) const {
    WCHAR buf[256];
    GetPrivateProfileStringW(section, key, def, buf, 256, file);
    return buf;
  }
};

// A double-zero-terminated list of n characters (the final zero not counted).
std::vector<std::u16string> SplitList(const WCHAR* p, DWORD n) {
  std::vector<std::u16string> items;
  std::u16string cur;
  for (DWORD k = 0; k < n; ++k) {
    if (p[k]) {
      cur.push_back(p[k]);
    } else {
      items.push_back(cur);
      cur.clear();
    }
  }
  return items;
}

std::string U8(const std::u16string& s) { return HostToUtf8(s); }

}  // namespace

TEST_F(ProfileTest, WrittenValuesReadBackAndTheFileIsPlainCrLfText) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Zelt", u"Model", u"ZX-100", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Zelt", u"Copies", u"2", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Paper", u"Size", u"A4", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Zelt", u"Model", u"ZX-200", kIni));
  EXPECT_EQ(Get(u"Zelt", u"Model"), u"ZX-200");
  EXPECT_EQ(GetPrivateProfileIntW(u"Zelt", u"Copies", 0, kIni), 2u);
  // Key at the start of the line, '=' straight after, CR LF; a new key goes
  // to the end of its section.
  EXPECT_EQ(ReadBytes(), "[Zelt]\r\nModel=ZX-200\r\nCopies=2\r\n[Paper]\r\nSize=A4\r\n");
}

TEST_F(ProfileTest, BareFileNamesLiveInTheWindowsFolder) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"zelttest.ini"));
  EXPECT_EQ(ReadBytes(u"C:\\Windows\\zelttest.ini"), "[S]\r\nk=v\r\n");
  EXPECT_EQ(Get(u"S", u"k", u"", u"ZELTTEST.INI"), u"v");
}

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutCase) {
  WriteBytes("[Zelt Options]\r\nDuplexUnit=Installed\r\n");
  EXPECT_EQ(Get(u"ZELT OPTIONS", u"duplexunit"), u"Installed");
  EXPECT_EQ(Get(u"  zelt options ", u" DUPLEXUNIT "), u"Installed");
  ASSERT_TRUE(WritePrivateProfileStringW(u"zelt options", u"DUPLEXUNIT", u"None", kIni));
  // The existing line is replaced, keeping the file's spelling of the key.
  EXPECT_EQ(ReadBytes(), "[Zelt Options]\r\nDuplexUnit=None\r\n");
}

TEST_F(ProfileTest, ValuesLoseBlanksAndOnePairOfQuotes) {
  WriteBytes(
      "[V]\r\n"
      "plain =  x y  \r\n"
      "dq=\"quoted\"\r\n"
      "sq='single'\r\n"
      "twice=\"\"inner\"\"\r\n"
      "open=\"unbalanced\r\n"
      "mixed=\"a'\r\n"
      "spaced= \" in \" \r\n"
      "empty=\r\n"
      "\tindented\t=\tv\t\r\n");
  struct Case {
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"plain", u"x y"},     {u"dq", u"quoted"},       {u"sq", u"single"},   {u"twice", u"\"inner\""},
      {u"open", u"\"unbalanced"}, {u"mixed", u"\"a'"}, {u"spaced", u" in "}, {u"empty", u""},
      {u"indented", u"v"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(Get(u"V", c.key)), U8(c.value)) << U8(c.key);
  // The section text keeps the quotes.
  WCHAR buf[256];
  DWORD n = GetPrivateProfileSectionW(u"v", buf, 256, kIni);
  auto entries = SplitList(buf, n);
  ASSERT_EQ(entries.size(), std::size(cases));
  EXPECT_EQ(U8(entries[1]), "dq=\"quoted\"");
  EXPECT_EQ(U8(entries[0]), "plain=x y");
}

TEST_F(ProfileTest, FirstDuplicateWins) {
  WriteBytes("[S]\r\nk=1\r\nK=2\r\n[s]\r\nk=3\r\n");
  EXPECT_EQ(Get(u"S", u"k"), u"1");
  WCHAR buf[64];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 64, kIni);
  EXPECT_EQ(SplitList(buf, n), std::vector<std::u16string>{u"S"});
  n = GetPrivateProfileStringW(u"S", nullptr, u"", buf, 64, kIni);
  EXPECT_EQ(SplitList(buf, n), std::vector<std::u16string>{u"k"});
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"9", kIni));
  EXPECT_EQ(ReadBytes(), "[S]\r\nk=9\r\nK=2\r\n[s]\r\nk=3\r\n");
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
  WCHAR buf[32];
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt  ", buf, 32, kIni), 4u);
  EXPECT_EQ(std::u16string(buf), u"dflt");  // trailing blanks of the default go
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", nullptr, buf, 32, kIni), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 77, kIni), 77u);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 32, kIni), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);

  WriteBytes("[S]\r\nk=v\r\n");
  SetLastError(0);
  EXPECT_EQ(Get(u"S", u"other"), u"<none>");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Get(u"T", u"k"), u"<none>");
  EXPECT_EQ(Get(u"S", u"k"), u"v");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST_F(ProfileTest, LongValuesAreCutWithTheWindowsReturnValue) {
  WriteBytes("[S]\r\nk=abcdefghij\r\nalpha=1\r\nbeta=2\r\n[T]\r\n");
  WCHAR buf[16];
  struct Case {
    DWORD size;
    DWORD result;
    const char16_t* text;
  } cases[] = {{16, 10, u"abcdefghij"}, {11, 10, u"abcdefghij"}, {10, 9, u"abcdefghi"}, {5, 4, u"abcd"},
               {1, 0, u""}};
  for (const auto& c : cases) {
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buf, c.size, kIni), c.result) << c.size;
    EXPECT_EQ(std::u16string(buf), c.text) << c.size;
    if (c.size < 16) {
      EXPECT_EQ(buf[c.size], u'#') << c.size;
    }
  }
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buf, 0, kIni), 0u);

  // Lists: "k\0alpha\0beta\0\0" is 14 characters; cut lists end in two
  // zeros and return size - 2.
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(GetPrivateProfileStringW(u"S", nullptr, u"", buf, 15, kIni), 13u);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", nullptr, u"", buf, 14, kIni), 13u);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", nullptr, u"", buf, 13, kIni), 11u);
  EXPECT_EQ(std::u16string(buf, 13), std::u16string(u"k\0alpha\0bet\0\0", 13));
  EXPECT_EQ(GetPrivateProfileSectionW(u"S", buf, 16, kIni), 14u);  // the section text needs 29
  EXPECT_EQ(std::u16string(buf, 16), std::u16string(u"k=abcdefghij\0a\0\0", 16));
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 4, kIni), 2u);
  EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"S\0\0\0", 4));
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 5, kIni), 4u);
  EXPECT_EQ(std::u16string(buf, 5), std::u16string(u"S\0T\0\0", 5));
  // An empty section is an empty list.
  EXPECT_EQ(GetPrivateProfileSectionW(u"T", buf, 16, kIni), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);
}

TEST_F(ProfileTest, NullValueDeletesKeyAndNullKeyDeletesSection) {
  WriteBytes("[A]\r\na=1\r\nb=2\r\n\r\n[B]\r\nc=3\r\n[a]\r\nd=4\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"b", nullptr, kIni));
  EXPECT_EQ(ReadBytes(), "[A]\r\na=1\r\n\r\n[B]\r\nc=3\r\n[a]\r\nd=4\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", nullptr, nullptr, kIni));
  EXPECT_EQ(ReadBytes(), "[B]\r\nc=3\r\n");
  EXPECT_EQ(Get(u"A", u"a"), u"<none>");
  // Deleting what is not there succeeds and makes no file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"X", nullptr, nullptr, u"C:\\Windows\\absent.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"X", u"y", nullptr, u"C:\\Windows\\absent.ini"));
  EXPECT_FALSE(std::filesystem::exists(HostFile(u"C:\\Windows\\absent.ini")));
}

TEST_F(ProfileTest, SectionWrittenWholeReplacesTheOldOne) {
  WriteBytes("[Head]\r\nx=1\r\n\r\n[Body]\r\n; note\r\nold1=a\r\nold2=b\r\n\r\n[Tail]\r\nz=9\r\n[body]\r\nold3=c\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"BODY", u"new1=A\0 new2 = B\0\0", kIni));
  EXPECT_EQ(ReadBytes(), "[Head]\r\nx=1\r\n\r\n[Body]\r\nnew1=A\r\nnew2= B\r\n\r\n[Tail]\r\nz=9\r\n");
  EXPECT_EQ(Get(u"Body", u"old1"), u"<none>");
  EXPECT_EQ(Get(u"Body", u"new2"), u"B");
  // A missing section is added at the end.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"Extra", u"e=5\0\0", kIni));
  EXPECT_EQ(Get(u"Extra", u"e"), u"5");
  EXPECT_TRUE(ReadBytes().ends_with("z=9\r\n[Extra]\r\ne=5\r\n")) << ReadBytes();
  // A NULL list deletes it.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"Extra", nullptr, kIni));
  EXPECT_EQ(Get(u"Extra", u"e"), u"<none>");
}

// Writes one after another edit what the last write left, whatever the
// file's shape; the file then holds what a fresh read of it shows. A value
// that carries a line break of its own makes the next read see the lines it
// broke into, and a change from outside between two writes is kept.
TEST_F(ProfileTest, WritesInARowLeaveTheFileAFreshReadSees) {
  struct Step {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;  // null: the key is deleted
  };
  struct Case {
    const char* name;
    std::string before;
    std::vector<Step> steps;
    std::string after;
    std::vector<std::pair<const char16_t*, const char16_t*>> reads;  // [S] key -> value
  } const cases[] = {
      {"plain lines",
       "[S]\r\na=1\r\n",
       {{u"S", u"a", u"2"}, {u"S", u"b", u"3"}, {u"T", u"c", u"4"}, {u"S", u"a", nullptr}},
       "[S]\r\nb=3\r\n[T]\r\nc=4\r\n",
       {{u"a", u"<none>"}, {u"b", u"3"}}},
      {"a last line without a break, and lone CRs",
       "[S]\ra=1",
       {{u"S", u"b", u"2"}, {u"S", u"a", u"5"}},
       "[S]\ra=5\r\nb=2\r\n",
       {{u"a", u"5"}, {u"b", u"2"}}},
      {"a value with a line break of its own",
       "[S]\r\n",
       {{u"S", u"a", u"x\r\nb=y"}, {u"S", u"c", u"z"}},
       "[S]\r\na=x\r\nb=y\r\nc=z\r\n",
       {{u"a", u"x"}, {u"b", u"y"}, {u"c", u"z"}}},
      {"a lone CR that a later empty line would join",
       "[S]\r\n",
       {{u"S", u"a", u"1\r"}, {u"S", u"b", u"2"}},
       "[S]\r\na=1\rb=2\r\n\r\n",
       {{u"a", u"1"}, {u"b", u"2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.before);
    for (const Step& step : c.steps) {
      ASSERT_TRUE(WritePrivateProfileStringW(step.section, step.key, step.value, kIni));
    }
    EXPECT_EQ(ReadBytes(), c.after);
    for (const auto& [key, value] : c.reads) EXPECT_EQ(U8(Get(u"S", key)), U8(value)) << U8(key);
  }
  // A change from outside between two writes of this process stays.
  WriteBytes("[S]\r\na=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", kIni));
  WriteBytes("[S]\r\na=9\r\nb=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"c", u"3", kIni));
  EXPECT_EQ(ReadBytes(), "[S]\r\na=9\r\nb=2\r\nc=3\r\n");
  // A wide file stays wide through writes in a row.
  WriteBytes(std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"2", kIni));
  EXPECT_EQ(ReadBytes(), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0a\0=\0002\0\r\0\n\0", 22));
  EXPECT_EQ(U8(Get(u"S", u"a")), "2");
}

TEST_F(ProfileTest, FlushCallSucceeds) {
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(HostFile()));
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProfileTest, NewFileNeedsAnExistingFolder) {
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\NoSuchFolder\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileSectionW(u"S", u"k=v\0\0", u"C:\\NoSuchFolder\\x.ini"));
  EXPECT_FALSE(std::filesystem::exists(root_.path() + "/drive_c/NoSuchFolder"));
}

TEST_F(ProfileTest, IntegersAsWindowsReadsThem) {
  WriteBytes(
      "[N]\r\ndec=42\r\nblank=  7  \r\nhex=0x1F\r\nneg=-3\r\ntrail=12abc\r\nword=abc\r\nempty=\r\nquoted=\"5\"\r\n");
  struct Case {
    const char16_t* key;
    UINT value;
  } cases[] = {{u"dec", 42},   {u"blank", 7}, {u"hex", 31},    {u"neg", static_cast<UINT>(-3)}, {u"trail", 12},
               {u"word", 0},   {u"empty", 99}, {u"missing", 99}, {u"quoted", 5}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 99, kIni), c.value) << U8(c.key);
  EXPECT_EQ(GetPrivateProfileIntA("n", "HEX", 99, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zelt.ini"), 31u);
}

TEST_F(ProfileTest, MalformedLinesAreSkippedAndKept) {
  const std::string text =
      std::string("stray=before any section\r\n"
      "[Broken\r\n"
      "[S]\r\n"
      "noequals\r\n"
      "=novalue\r\n"
      "; k=commented\r\n"
      "k=v\r\n"
      "[Unclosed=1\r\n"
      "\x01\x02\x00junk\r\n", 102);
  WriteBytes(text);
  EXPECT_EQ(Get(u"S", u"k"), u"v");
  EXPECT_EQ(Get(u"S", u"noequals"), u"<none>");
  EXPECT_EQ(Get(u"S", u"; k"), u"<none>");
  EXPECT_EQ(Get(u"Broken", u"k"), u"<none>");
  WCHAR buf[64];
  DWORD n = GetPrivateProfileStringW(u"S", nullptr, u"", buf, 64, kIni);
  EXPECT_EQ(SplitList(buf, n), std::vector<std::u16string>{u"k"});
  n = GetPrivateProfileSectionNamesW(buf, 64, kIni);
  EXPECT_EQ(SplitList(buf, n), std::vector<std::u16string>{u"S"});
  // A rewrite leaves every line it does not touch as it was.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"w", kIni));
  std::string expect = text;
  expect.replace(expect.find("k=v"), 3, "k=w");
  EXPECT_EQ(ReadBytes(), expect);
}

TEST_F(ProfileTest, ForeignLineEndsAreReadAndKept) {
  WriteBytes("[S]\na=1\n[T]\rb=2");
  EXPECT_EQ(Get(u"S", u"a"), u"1");
  EXPECT_EQ(Get(u"T", u"b"), u"2");
  ASSERT_TRUE(WritePrivateProfileStringW(u"T", u"c", u"3", kIni));
  EXPECT_EQ(ReadBytes(), "[S]\na=1\n[T]\rb=2\r\nc=3\r\n");
}

TEST_F(ProfileTest, UnicodeFilesStayUnicode) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : std::u16string(u"[S]\r\nname=\u65E5\u672C\r\n")) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  WriteBytes(bytes);
  EXPECT_EQ(Get(u"S", u"name"), u"\u65E5\u672C");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"more", u"\u00E9", kIni));
  std::string expect = bytes;
  for (char16_t c : std::u16string(u"more=\u00E9\r\n")) {
    expect.push_back(static_cast<char>(c & 0xFF));
    expect.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(ReadBytes(), expect);
}

// A Unicode file with an odd number of bytes: the odd last byte is no
// character and is dropped as the file is read, so the lines written after
// it stay in step and read back; so do later appends.
TEST_F(ProfileTest, OddLastByteOfAUnicodeFileIsDropped) {
  std::string withSection = "\xFF\xFE";
  for (char c : std::string("[S]\r\nk=v")) withSection += std::string{c, '\0'};
  withSection += 'A';
  const std::string files[] = {std::string("\x00\x00\xFF\xFE\x41", 5), std::string("\xFF\xFE\x41", 3),
                               std::string("\xFF\xFE\x00\x00\x41", 5), withSection};
  for (const std::string& bytes : files) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    WriteBytes(bytes);
    EXPECT_EQ(Get(u"New", u"Key"), u"<none>");
    ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"Key", u"Value", kIni));
    EXPECT_EQ(Get(u"New", u"Key"), u"Value");
    ASSERT_TRUE(WritePrivateProfileStringW(u"Later", u"Other", u"Text", kIni));
    EXPECT_EQ(Get(u"Later", u"Other"), u"Text");
    EXPECT_EQ(Get(u"New", u"Key"), u"Value");
    const std::string after = ReadBytes();
    if (after.compare(0, 2, "\xFF\xFE") == 0) {
      EXPECT_EQ(after.size() % 2, 0u);
    }
  }
  EXPECT_EQ(Get(u"S", u"k"), u"v");
}

TEST_F(ProfileTest, AnsiFilesUseTheHostCodePage) {
  // 1252: é is one byte in the file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"caf\u00E9", u"cr\u00E8me", kIni));
  EXPECT_EQ(ReadBytes(), "[S]\r\ncaf\xE9=cr\xE8me\r\n");
  char narrow[16];
  EXPECT_EQ(GetPrivateProfileStringA("S", "CAF\xC9", "", narrow, 16, "c:\\windows\\system32\\spool\\drivers\\x64\\3\\zelt.ini"),
            5u);
  EXPECT_STREQ(narrow, "cr\xE8me");

  // 932: the A and W forms meet in Shift-JIS bytes; a cut never splits a
  // double-byte character.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  ASSERT_TRUE(WritePrivateProfileStringA("J", "name", "\x93\xFA\x96\x7B\x8C\xEA", "jp.ini"));
  EXPECT_EQ(ReadBytes(u"C:\\Windows\\jp.ini"), "[J]\r\nname=\x93\xFA\x96\x7B\x8C\xEA\r\n");
  EXPECT_EQ(Get(u"J", u"name", u"", u"jp.ini"), u"\u65E5\u672C\u8A9E");
  std::fill(std::begin(narrow), std::end(narrow), '#');
  EXPECT_EQ(GetPrivateProfileStringA("J", "name", "", narrow, 4, "jp.ini"), 3u);
  EXPECT_EQ(std::string(narrow, 4), std::string("\x93\xFA\0\0", 4));
  ASSERT_TRUE(WritePrivateProfileStringW(u"J", u"more", u"\u8868", u"jp.ini"));
  EXPECT_EQ(ReadBytes(u"C:\\Windows\\jp.ini"), "[J]\r\nname=\x93\xFA\x96\x7B\x8C\xEA\r\nmore=\x95\x5C\r\n");
  // A trail byte 0x5C or 0x5D is no bracket or backslash.
  WriteBytes("[\x95\x5D]\r\nk=\x95\x5C\r\n");
  EXPECT_EQ(Get(u"\u8A55", u"k"), u"\u8868");
}

TEST_F(ProfileTest, NarrowFormsMatchTheWideOnes) {
  ASSERT_TRUE(WritePrivateProfileSectionA("S", "a=1\0b=2\0\0", "narrow.ini"));
  char buf[32];
  DWORD n = GetPrivateProfileSectionA("s", buf, 32, "narrow.ini");
  EXPECT_EQ(std::string(buf, n + 1), std::string("a=1\0b=2\0", 9));
  n = GetPrivateProfileSectionNamesA(buf, 32, "narrow.ini");
  EXPECT_EQ(std::string(buf, n + 1), std::string("S\0", 3));
  n = GetPrivateProfileStringA("S", nullptr, "", buf, 32, "narrow.ini");
  EXPECT_EQ(std::string(buf, n + 1), std::string("a\0b\0", 5));
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, 4, "narrow.ini"), 2u);
  ASSERT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, "narrow.ini"));
  EXPECT_EQ(ReadBytes(u"C:\\Windows\\narrow.ini"), "");
}

TEST_F(ProfileTest, InjectedFaultsFail) {
  HostFaultSet("WritePrivateProfileStringW", 1, ERROR_DISK_FULL);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", kIni));
  HostFaultSet("GetPrivateProfileStringW", 1, ERROR_ACCESS_DENIED);
  WCHAR buf[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"d", buf, 8, kIni), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(ProfileTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  constexpr int kProcesses = 4;
  constexpr int kKeys = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        WCHAR key[32];
        StrFormatW(key, 32, u"p%dk%d", p, k);
        ok = WritePrivateProfileStringW(u"Shared", key, u"x", kIni) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<WCHAR> buf(8192);
  DWORD n = GetPrivateProfileStringW(u"Shared", nullptr, u"", buf.data(), static_cast<DWORD>(buf.size()), kIni);
  EXPECT_EQ(SplitList(buf.data(), n).size(), static_cast<size_t>(kProcesses * kKeys));
}

TEST_F(ProfileTest, EveryReadSeesTheFileAsItIsNow) {
  // Each step changes one file (or the code page its bytes are read in)
  // right after the last read of it, and the next read must see the change:
  // a rewrite of the same length, a new code page for the same bytes, a
  // write through the functions, a removal.
  constexpr const char16_t* kOther = u"C:\\Windows\\other.ini";
  struct Step {
    const char* what;
    const char16_t* file;
    const char* bytes;  // written by hand; null: see below
    const char* acp;    // the host's ANSI code page from this step on; null: unchanged
    const char16_t* writeValue;  // written with WritePrivateProfileStringW when bytes is null
    bool remove;
    std::u16string expected;
  } steps[] = {
      {"first text", kIni, "[S]\r\nk=aaaa\r\n", nullptr, nullptr, false, u"aaaa"},
      {"another file between", kOther, "[S]\r\nk=other\r\n", nullptr, nullptr, false, u"other"},
      {"same length rewritten", kIni, "[S]\r\nk=bbbb\r\n", nullptr, nullptr, false, u"bbbb"},
      {"two bytes in 1252", kIni, "[S]\r\nk=\x93\xFA\r\n", "1252", nullptr, false, u"\u201C\u00FA"},
      {"the same bytes in 932", kIni, nullptr, "932", nullptr, false, u"\u65E5"},
      {"back to 1252", kIni, nullptr, "1252", nullptr, false, u"\u201C\u00FA"},
      {"written through the functions", kIni, nullptr, nullptr, u"cccc", false, u"cccc"},
      {"the other file unchanged", kOther, nullptr, nullptr, nullptr, false, u"other"},
      {"removed", kIni, nullptr, nullptr, nullptr, true, u"<none>"},
      {"made again", kIni, "[S]\r\nk=dddd\r\n", nullptr, nullptr, false, u"dddd"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.acp != nullptr) {
      ASSERT_TRUE(HostSetFact("acp", s.acp));
    }
    if (s.bytes != nullptr) WriteBytes(s.bytes, s.file);
    if (s.writeValue != nullptr) {
      ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", s.writeValue, s.file));
    }
    if (s.remove) {
      ASSERT_TRUE(std::filesystem::remove(HostFile(s.file)));
    }
    EXPECT_EQ(Get(u"S", u"k", u"<none>", s.file), s.expected);
    // A list of the section's keys comes from the same reading.
    WCHAR keys[64];
    const DWORD n = GetPrivateProfileStringW(u"S", nullptr, u"", keys, 64, s.file);
    EXPECT_EQ(SplitList(keys, n), s.remove ? std::vector<std::u16string>{} : std::vector<std::u16string>{u"k"});
  }
}

// A file changed so that its size and last-write time stay as they were
// (the time put back by hand, as a copy tool does), read under the name as
// written and in another case: the next read still sees the new bytes.
TEST_F(ProfileTest, AFileSpelledOtherwiseOnDiskIsSeenAsItComesAndGoes) {
  // The file is asked for as ZELT.INI while the disk spells it in another
  // case, or holds no such file: the read then goes by the folder's listing,
  // and a name the listing lacks is missing without a look of its own. Each
  // step changes the folder right after the last read (within one clock
  // tick, mostly), and the next read must see the folder as it is now.
  const std::string folder = root_.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
  struct Step {
    const char* what;
    const char* make;    // a file made in the folder with the bytes; null: none
    const char* bytes;
    const char* remove;  // a file removed from the folder; null: none
    std::u16string expected;
  } steps[] = {
      {"no such file", nullptr, nullptr, nullptr, u"<none>"},
      {"still none", nullptr, nullptr, nullptr, u"<none>"},
      {"made in lower case", "zelt.ini", "[S]\r\nk=lower\r\n", nullptr, u"lower"},
      {"removed", nullptr, nullptr, "zelt.ini", u"<none>"},
      {"another file beside it", "other.ini", "[S]\r\nk=other\r\n", nullptr, u"<none>"},
      {"made in mixed case", "Zelt.Ini", "[S]\r\nk=mixed\r\n", nullptr, u"mixed"},
      {"rewritten", "Zelt.Ini", "[S]\r\nk=again\r\n", nullptr, u"again"},
      {"removed again", nullptr, nullptr, "Zelt.Ini", u"<none>"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.make != nullptr) {
      std::ofstream out(folder + "/" + step.make, std::ios::binary | std::ios::trunc);
      out << step.bytes;
    }
    if (step.remove != nullptr) {
      ASSERT_TRUE(std::filesystem::remove(folder + "/" + step.remove));
    }
    SetLastError(0);
    EXPECT_EQ(Get(u"S", u"k"), step.expected);
    EXPECT_EQ(GetLastError(), step.expected == u"<none>" ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 5, kIni), step.expected == u"<none>" ? 5u : 0u);
  }
}

TEST_F(ProfileTest, ChangesThatKeepSizeAndWriteTimeAreSeen) {
  struct Case {
    const char* what;
    const char16_t* readAs;
    bool replace;  // a new file renamed over the old one, else rewritten in place
  } cases[] = {
      {"rewritten in place", kIni, false},
      {"replaced by rename", kIni, true},
      {"rewritten, read in another case", u"c:\\windows\\SYSTEM32\\spool\\drivers\\x64\\3\\zelt.ini", false},
      {"replaced, read in another case", u"C:\\WINDOWS\\system32\\SPOOL\\drivers\\x64\\3\\Zelt.Ini", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("[S]\r\nk=aaaa\r\n");
    EXPECT_EQ(Get(u"S", u"k", u"<none>", c.readAs), u"aaaa");
    struct stat before {};
    ASSERT_EQ(::stat(HostFile().c_str(), &before), 0);
    const std::string target = HostFile();
    const std::string written = c.replace ? target + ".new" : target;
    {
      std::ofstream out(written, std::ios::binary | std::ios::trunc);
      out << "[S]\r\nk=bbbb\r\n";
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, written.c_str(), times, 0), 0);
    if (c.replace) {
      ASSERT_EQ(::rename(written.c_str(), target.c_str()), 0);
    }
    EXPECT_EQ(Get(u"S", u"k", u"<none>", c.readAs), u"bbbb");
    EXPECT_EQ(Get(u"S", u"k", u"<none>", c.readAs), u"bbbb");
  }
}

/*
 * Exercises the in-memory INI reader and the line appender on files written byte for byte to a
 * test drive. A typical test writes a file, loads it into an owned buffer, finds a section body in
 * it and looks keys up there with a position carried from call to call. That position is the state
 * under test: it decides where the next search starts, when it wraps and when it goes back to 0.
 * Two further tests exchange data with the profile functions, one in each direction, so both sides
 * must agree on the narrow encoding.
 */
#include "settings/storage/ini_text.h"

#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "testsupport/host_fixture.h"

namespace {

constexpr char16_t kIni[] = u"C:\\Windows\\Temp\\zelt_text.ini";

class IniTextTest : public HostTest {
 protected:
  // Binary mode keeps CR and LF as given; the byte offsets expected below count both. The stream
  // closes on return, so a load that follows sees the whole text.
  void WriteFile(const std::string& bytes) {
    std::ofstream out(root_.Host(kIni), std::ios::binary);
    out << bytes;
  }
  std::string ReadFile() {
    std::ifstream in(root_.Host(kIni), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// Owns a buffer from IniTextLoad until the end of the scope. Section pointers point into that
// buffer, so they must not outlive this object.
struct Text {
  char* p;
  explicit Text(char* t) : p(t) {}
  ~Text() { IniTextFree(p); }
};

// Each look-up made through here also checks that the returned count equals the length of the text
// in the buffer, for found values and the default alike. The size must not exceed the 64
// characters of buf.
std::u16string Read(const char16_t* key, const char* section, uint32_t* pos, int size = 64) {
  WCHAR buf[64];
  int n = IniTextReadValue(key, u"dflt", buf, size, section, pos);
  EXPECT_EQ(n, static_cast<int>(std::char_traits<char16_t>::length(buf)));
  return buf;
}

TEST(IniNormalizeSectionTest, BracketsBecomeCommas) {
  WCHAR name[] = u"Printer [2]";
  EXPECT_EQ(std::u16string(IniNormalizeSection(name)), u"Printer ,2,");
  // Each bracket is replaced on its own, so the length stays the same: four characters in, four
  // out.
  WCHAR other[] = u"A]][";
  EXPECT_EQ(std::u16string(IniNormalizeSection(other)), u"A,,,");
  EXPECT_EQ(IniNormalizeSection(nullptr), nullptr);
}

TEST_F(IniTextTest, MissingFileIsCreatedEmpty) {
  Text t(IniTextLoad(kIni, 0));
  ASSERT_NE(t.p, nullptr);
  EXPECT_EQ(t.p[0], 0);
  EXPECT_TRUE(std::ifstream(root_.Host(kIni)).good());
}

TEST_F(IniTextTest, PathWithoutDriveIsRefused) {
  EXPECT_EQ(IniTextLoad(u"zelt_text.ini", 0), nullptr);
  // A share path is refused by the same rule as a relative one: its second character is a
  // backslash, not ':'.
  EXPECT_EQ(IniTextLoad(u"\\\\srv\\share\\x.ini", 0), nullptr);
  EXPECT_EQ(IniTextLoad(nullptr, 0), nullptr);
}

TEST_F(IniTextTest, FindsSectionIgnoringCaseAndNeedsClosingBracket) {
  WriteFile("[Alpha]\r\na=1\r\n[Printer ,2,]\r\nb=2\r\n[Beta]x\r\nc=3\r\n [Gamma]\r\nd=4\r\n[Delta\r\n");
  Text t(IniTextLoad(kIni, 0));
  ASSERT_NE(t.p, nullptr);
  const char* s = IniTextFindSection(u"printer ,2,", t.p);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::strncmp(s, "b=2", 3), 0);
  // Text after the closing bracket does not spoil a header: "[Beta]x" still opens the section.
  EXPECT_NE(IniTextFindSection(u"BETA", t.p), nullptr);
  EXPECT_EQ(IniTextFindSection(u"Gamma", t.p), nullptr);  // leading blank: not a header
  EXPECT_EQ(IniTextFindSection(u"Delta", t.p), nullptr);  // no ']'
  // The ']' must follow the name directly, so a mere prefix of "Alpha" does not match.
  EXPECT_EQ(IniTextFindSection(u"Alph", t.p), nullptr);
}

TEST_F(IniTextTest, KeysInFileOrderAdvanceThePosition) {
  WriteFile("[S]\r\nOne=1\r\nTwo=22\r\nThree=333\r\n[T]\r\nFour=4\r\n");
  Text t(IniTextLoad(kIni, 0));
  const char* s = IniTextFindSection(u"S", t.p);
  ASSERT_NE(s, nullptr);
  uint32_t pos = 0;
  EXPECT_EQ(Read(u"one", s, &pos), u"1");
  // "One=1" and its CR LF take bytes 0 to 6 of the body.
  EXPECT_EQ(pos, 7u);  // start of "Two="
  EXPECT_EQ(Read(u"TWO", s, &pos), u"22");
  EXPECT_EQ(Read(u"Three", s, &pos), u"333");
  // The lines take 7, 8 and 11 bytes, so the position is now 26, where the header of the next
  // section starts.
  EXPECT_EQ(s[pos], '[');
  // Keys of the next section are not part of this one.
  EXPECT_EQ(Read(u"Four", s, &pos), u"dflt");
}

TEST_F(IniTextTest, KeyBeforeThePositionIsFoundAfterOneWrap) {
  WriteFile("[S]\r\nA=a\r\nB=b\r\nC=c\r\n");
  Text t(IniTextLoad(kIni, 0));
  const char* s = IniTextFindSection(u"S", t.p);
  uint32_t pos = 0;
  // This leaves the position at 15, the end of the text, so A can only be found by starting again
  // at the first line.
  EXPECT_EQ(Read(u"C", s, &pos), u"c");
  EXPECT_EQ(Read(u"A", s, &pos), u"a");
  EXPECT_EQ(pos, 5u);  // after the line of A
  // Missing key from the middle: the scan stops where it began, position kept.
  EXPECT_EQ(Read(u"Z", s, &pos), u"dflt");
  EXPECT_EQ(pos, 5u);
}

TEST_F(IniTextTest, MissingKeyResetsPositionOnlyAtSectionEnd) {
  WriteFile("[S]\r\nA=a\r\nB=b\r\n[T]\r\nZ=z\r\n");
  Text t(IniTextLoad(kIni, 0));
  const char* s = IniTextFindSection(u"S", t.p);
  uint32_t pos = 0;
  EXPECT_EQ(Read(u"B", s, &pos), u"b");
  ASSERT_EQ(s[pos], '[');  // the remembered position lies past the last key
  // The search starts at offset 10, already the section's end, wraps to the first line and reaches
  // the end again. That second arrival resets the position, and Z of the next section stays out of
  // reach.
  EXPECT_EQ(Read(u"Z", s, &pos), u"dflt");
  EXPECT_EQ(pos, 0u);
  // Found again after the reset.
  EXPECT_EQ(Read(u"A", s, &pos), u"a");
}

TEST_F(IniTextTest, KeyMatchNeedsEqualsRightAfterKey) {
  WriteFile("[S]\r\nKeyX=1\r\nKey =2\r\n Key=3\r\nKey=4\r\n");
  Text t(IniTextLoad(kIni, 0));
  const char* s = IniTextFindSection(u"S", t.p);
  uint32_t pos = 0;
  // The first three lines fail on the X, on the blank before '=' and on the leading blank, so only
  // the fourth matches.
  EXPECT_EQ(Read(u"Key", s, &pos), u"4");
}

TEST_F(IniTextTest, ValuesAreUntrimmedCutAndLfAccepted) {
  // Lines end in a bare LF here, and the last one has no line end at all.
  WriteFile("[S]\nA= spaced \nB=0123456789abcdef\nC=\nD=last");
  Text t(IniTextLoad(kIni, 0));
  const char* s = IniTextFindSection(u"S", t.p);
  ASSERT_NE(s, nullptr);
  uint32_t pos = 0;
  EXPECT_EQ(Read(u"A", s, &pos), u" spaced ");
  EXPECT_EQ(Read(u"B", s, &pos, 5), u"0123");  // cut to size - 1
  EXPECT_EQ(std::strncmp(s + pos, "C=", 2), 0);  // the line after the cut value
  // An empty value counts as found and gives empty text, not the default; IniTextReadInt differs
  // and falls back to its default.
  EXPECT_EQ(Read(u"C", s, &pos), u"");
  EXPECT_EQ(Read(u"D", s, &pos), u"last");
}

TEST_F(IniTextTest, NoTextOrNoPositionGivesDefault) {
  uint32_t pos = 7;
  EXPECT_EQ(Read(u"A", nullptr, &pos), u"dflt");
  // A missing section also clears the old position of 7.
  EXPECT_EQ(pos, 0u);
  // The key is there, but without a position no search is made.
  EXPECT_EQ(Read(u"A", "A=1\r\n", nullptr), u"dflt");
}

TEST_F(IniTextTest, ReadInt) {
  WriteFile("[S]\r\nN=42\r\nE=\r\nM=-7x\r\nBig=99999999999\r\n");
  Text t(IniTextLoad(kIni, 0));
  const char* s = IniTextFindSection(u"S", t.p);
  uint32_t pos = 0;
  EXPECT_EQ(IniTextReadInt(u"N", 5, s, &pos), 42);
  EXPECT_EQ(IniTextReadInt(u"E", 5, s, &pos), 5);
  // Conversion stops at the first character that is not a digit, so the trailing x is ignored.
  EXPECT_EQ(IniTextReadInt(u"M", 5, s, &pos), -7);
  // Eleven characters hold ten digits and the zero, so 9999999999 is what gets converted.
  EXPECT_EQ(IniTextReadInt(u"Big", 5, s, &pos), 2147483647);  // 10 digits read, clamped
  EXPECT_EQ(IniTextReadInt(u"None", 5, s, &pos), 5);
}

TEST_F(IniTextTest, ReadsWhatTheProfileWriterWrote) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Zelt Printer ,1,", u"zdmCopies", u"3", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Zelt Printer ,1,", u"Name", u"Caf\u00e9 Bleu", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"zdmCopies", u"9", kIni));
  Text t(IniTextLoad(kIni, 0));
  const char* s = IniTextFindSection(u"Zelt Printer ,1,", t.p);
  ASSERT_NE(s, nullptr);
  uint32_t pos = 0;
  // Both sections hold this key; 3 rather than 9 shows that the look-up keeps to the section it
  // was given.
  EXPECT_EQ(IniTextReadInt(u"zdmcopies", 0, s, &pos), 3);
  EXPECT_EQ(Read(u"Name", s, &pos), u"Caf\u00e9 Bleu");
}

TEST_F(IniTextTest, AppendedLinesReadBackThroughTheProfileReader) {
  char text[64] = {};
  uint32_t pos = 0;
  const char header[] = "[S]\r\n";
  // The appender writes only key lines, so the header is placed by hand. Its 5 bytes are copied
  // without the zero, and the position starts right behind them.
  std::memcpy(text, header, sizeof(header) - 1);
  pos = sizeof(header) - 1;
  ASSERT_EQ(IniTextAppendLine(&pos, u"A", u"1", text, sizeof(text)), 1);
  ASSERT_EQ(IniTextAppendLine(&pos, u"", u"ignored", text, sizeof(text)), 1);
  ASSERT_EQ(IniTextAppendLine(&pos, u"Empty", u"", text, sizeof(text)), 1);
  ASSERT_EQ(IniTextAppendLine(&pos, u"T", u"\u00e9t\u00e9", text, sizeof(text)), 1);
  // The accented letter is one byte, 0xE9, in the narrow text, and the empty key has left no
  // trace.
  EXPECT_EQ(std::string(text), "[S]\r\nA=1\r\nEmpty=\r\nT=\xe9t\xe9\r\n");
  EXPECT_EQ(pos, std::strlen(text));
  WriteFile(text);
  WCHAR buf[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"T", u"", buf, 16, kIni), 3u);
  EXPECT_EQ(std::u16string(buf), u"\u00e9t\u00e9");
}

TEST_F(IniTextTest, AppendRefusesToPassTheBufferEnd) {
  char text[12];
  std::memset(text, 'x', sizeof(text));
  uint32_t pos = 0;
  // "Key=1234" with CR LF is 10 bytes; the terminator makes 11, which just fits.
  ASSERT_EQ(IniTextAppendLine(&pos, u"Key", u"1234", text, 11), 1);  // 11 bytes with the terminator
  EXPECT_EQ(pos, 10u);
  // Even the shortest line needs 4 bytes and a terminator, and only one byte is left at position
  // 10.
  EXPECT_EQ(IniTextAppendLine(&pos, u"K", u"", text, 11), 0);
  EXPECT_EQ(pos, 10u);
  EXPECT_EQ(text[10], 0);
  EXPECT_EQ(text[11], 'x');  // never touched
  // A position already beyond the buffer must be refused as well, not only a line that would cross
  // its end.
  uint32_t far = 100;
  EXPECT_EQ(IniTextAppendLine(&far, u"K", u"v", text, 11), 0);
  EXPECT_EQ(IniTextAppendLine(nullptr, u"K", u"v", text, 11), 0);
  EXPECT_EQ(IniTextAppendLine(&pos, nullptr, u"v", text, 11), 0);
}

}  // namespace

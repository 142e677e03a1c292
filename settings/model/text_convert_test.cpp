#include "settings/model/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

class TextConvert : public HostTest {};

TEST_F(TextConvert, AnsiToWideCutsAndTerminates) {
  struct Case {
    const char* in;
    int len;
    std::u16string out;
  };
  const Case cases[] = {{"7.70", 16, u"7.70"}, {"abcdef", 4, u"abc"}, {"abc", 1, u""}, {"", 5, u""}};
  for (const Case& c : cases) {
    char16_t out[16];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(StrAnsiToWide(out, c.in, c.len), out);
    EXPECT_EQ(std::u16string(out), c.out) << c.in;
  }
  char16_t untouched[2] = {u'#', u'#'};
  StrAnsiToWide(untouched, "x", 0);
  EXPECT_EQ(untouched[0], u'#');
}

TEST_F(TextConvert, WideToAnsiNeverSplitsADoubleByteCharacter) {
  ASSERT_TRUE(HostSetFact("acp", "932"));
  // U+3042 is two bytes (0x82 0xA0) in code page 932.
  const char16_t text[] = {u'a', 0x3042, u'b', 0};
  char out[8];
  StrWideToAnsi(out, text, 3);  // room for 2 bytes: "a" and not half of the character
  EXPECT_STREQ(out, "a");
  StrWideToAnsi(out, text, 4);
  EXPECT_STREQ(out, "a\x82\xa0");
  StrWideToAnsi(out, text, 8);
  EXPECT_STREQ(out, "a\x82\xa0" "b");
  EXPECT_TRUE(TextAnsiLeadBytes().lead[0x82]);
}

// The lead bytes follow the host's code page as it changes between
// conversions, and so do the cuts made with them.
TEST_F(TextConvert, LeadBytesFollowTheCodePage) {
  // Byte 0x82 is a whole character in 1252 (U+201A) and a lead byte in 932
  // (U+3042 is 0x82 0xA0): cut to one byte, the first stays and the second
  // goes.
  struct Case {
    const char* acp;
    char16_t character;
    bool lead82;
    const char* cut;
  } cases[] = {
      {"1252", 0x201A, false, "\x82"}, {"932", 0x3042, true, ""},
      {"1252", 0x201A, false, "\x82"}, {"932", 0x3042, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acp);
    ASSERT_TRUE(HostSetFact("acp", c.acp));
    EXPECT_EQ(TextAnsiLeadBytes().lead[0x82], c.lead82);
    const char16_t text[] = {c.character, u'b', 0};
    char out[4];
    StrWideToAnsi(out, text, 2);
    EXPECT_STREQ(out, c.cut);
  }
}

TEST_F(TextConvert, WholeCharacterCuts) {
  ModelLeadBytes lead;
  lead.lead[0x82] = true;
  EXPECT_EQ(TextAnsiCut("a\x82\xa0" "b", 4, 2, lead), 1u);
  EXPECT_EQ(TextAnsiCut("a\x82\xa0" "b", 4, 3, lead), 3u);
  const char16_t pair[] = {u'x', 0xD83D, 0xDE00, 0};
  EXPECT_EQ(TextWideCut(pair, 3, 2), 1u);
  EXPECT_EQ(TextWideCut(pair, 3, 3), 3u);
}

}  // namespace

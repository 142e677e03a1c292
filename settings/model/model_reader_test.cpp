/*
 * Runs short texts through the statement reader and compares the statuses and the four parts of
 * the statements with expected lists. The statement tests share one path: ReadAll opens a reader
 * over the string, reads into a single reused Statement and copies its parts out before the next
 * read overwrites them, going on after a syntax error and stopping at any other failure. The
 * character classes, the growth of a token buffer and the fault texts are checked by direct calls.
 */
#include "settings/model/model_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parts stay empty for a failed read, so an expected failure is written as just {1} or {3}.
struct ReadResult {
  int32_t status;
  std::string keyword, option, option2, value;
};

// Every statement (and status) the reader gives for text, up to the end.
std::vector<ReadResult> ReadAll(const std::string& text, const ModelLeadBytes& lead = {}) {
  std::vector<ReadResult> out;
  ModelReader* reader = ModelOpenMemoryReader(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, lead);
  Statement* st = ModelNewStatement();
  // The bound ends the loop even if the reader should stop advancing; the texts here give far
  // fewer than 100 results.
  for (int guard = 0; guard < 100; ++guard) {
    const int32_t status = ModelReadStatement(st, reader);
    if (status == kReadOk) {
      out.push_back({status, st->keyword.text, st->option.text, st->option2.text, st->value.text});
    } else {
      out.push_back({status, "", "", "", ""});
      // After kReadSyntax the reader can go on behind the bad byte; the end of the text or a lack
      // of memory closes the list.
      if (status != kReadSyntax) break;
    }
  }
  ModelFreeStatement(st);
  ModelCloseReader(reader);
  return out;
}

TEST(ModelCharClass, MembersOfEachClass) {
  EXPECT_EQ(ModelCharClass('5'), kCharName | kCharOption | kCharDigit);
  EXPECT_EQ(ModelCharClass('a'), kCharName | kCharOption | kCharHexLetter);
  EXPECT_EQ(ModelCharClass('g'), kCharName | kCharOption);
  EXPECT_EQ(ModelCharClass(' '), kCharDelimiter | kCharBlank);
  EXPECT_EQ(ModelCharClass('\t'), kCharDelimiter | kCharBlank);
  EXPECT_EQ(ModelCharClass('\n'), kCharDelimiter | kCharLineEnd);
  EXPECT_EQ(ModelCharClass(':'), kCharDelimiter);
  EXPECT_EQ(ModelCharClass('/'), kCharDelimiter | kCharName);
  EXPECT_EQ(ModelCharClass('*'), kCharDelimiter | kCharOption);
  EXPECT_EQ(ModelCharClass('-'), kCharOption);
  EXPECT_EQ(ModelCharClass('_'), kCharName | kCharOption);
  // Control characters, DEL and bytes from 0x80 up carry no class, so they cannot begin a keyword
  // or an option word.
  for (int c : {0, 1, 0x1F, 0x7F, 0x80, 0xA0, 0xFF}) EXPECT_EQ(ModelCharClass(static_cast<unsigned char>(c)), 0) << c;
}

// Each expected list closes with status 1, the end of the text. "**K: v" gives a single 3: the
// second asterisk cannot begin a keyword, and the remaining "K: v" is passed over as a line
// without a statement.
TEST(ModelReadStatement, StatementCases) {
  struct Case {
    const char* text;
    std::vector<ReadResult> expected;
  };
  const std::vector<Case> cases = {
      {"*K\n", {{0, "K", "", "", ""}, {1}}},
      {"*K", {{1}}},                                   // end of text inside the keyword
      {"*K: v", {{1}}},                                // last statement without a line end is lost
      {"*K a b: v w \n", {{0, "K", "a", "b", "v w "}, {1}}},
      {"*K: \n", {{0, "K", "", "", ""}, {1}}},
      {"*K a b c: v\n", {{3}, {1}}},
      {"*K a/b: v\n", {{3}, {1}}},
      {"*K a\n", {{3}, {1}}},                          // option words without a colon
      {"*K \n", {{3}, {1}}},                           // trailing blank after a lone keyword
      {"*K: \"(\"\n", {{3}, {1}}},
      {"*K: )\n", {{3}, {1}}},
      {"*K: \"{\"\n", {{3}, {1}}},
      {"*K: (a{b})\n", {{3}, {1}}},                    // brace inside parentheses
      {"*K: }\n", {{3}, {1}}},
      {"*K: \"%(\"\n", {{0, "K", "", "", "\"%(\""}, {1}}},
      {"*K: a%)\n", {{3}, {1}}},                       // percent outside quotes is ordinary
      {"*K: \"%\n\"\n", {{3}, {1}}},                   // escaped line end
      {"*% comment\n*K: v\n", {{0, "K", "", "", "v"}, {1}}},
      {" *K: v\n*L: w\n", {{0, "L", "", "", "w"}, {1}}},
      {"x *K: v\n\n\r\n*L: w\r\n", {{0, "L", "", "", "w"}, {1}}},
      {"**K: v\n*L: w\n", {{3}, {0, "L", "", "", "w"}, {1}}},
      {"*K: {x\r\ny}\n", {{0, "K", "", "", "{x\r\ny}"}, {1}}},
      {"*K: (a\nb) c\n", {{0, "K", "", "", "(a\nb) c"}, {1}}},
      {"*K: \"a\nb\"\n", {{0, "K", "", "", "\"a\nb\""}, {1}}},
      {"*K: {a\n", {{1}}},                             // unbalanced brace runs to the end
      {"*K: )*L: w\n", {{3}, {0, "L", "", "", "w"}, {1}}},  // resume right after the bad byte
      {"*K: )x *L: w\n*M: z\n", {{3}, {0, "M", "", "", "z"}, {1}}},
      {"*K *Opt: PickOne\n", {{0, "K", "*Opt", "", "PickOne"}, {1}}},
      {"", {{1}}},
  };
  for (const Case& c : cases) {
    const std::vector<ReadResult> got = ReadAll(c.text);
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), c.expected.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].status, c.expected[i].status) << c.text << " #" << i;
      EXPECT_EQ(got[i].keyword, c.expected[i].keyword) << c.text << " #" << i;
      EXPECT_EQ(got[i].option, c.expected[i].option) << c.text << " #" << i;
      EXPECT_EQ(got[i].option2, c.expected[i].option2) << c.text << " #" << i;
      EXPECT_EQ(got[i].value, c.expected[i].value) << c.text << " #" << i;
    }
  }
}

TEST(ModelReadStatement, LeadBytesHideTheFollowingByte) {
  ModelLeadBytes sjis;
  // Shift-JIS lead bytes come in two ranges; the bytes between them are single characters.
  for (int b = 0x81; b <= 0x9F; ++b) sjis.lead[b] = true;
  for (int b = 0xE0; b <= 0xFC; ++b) sjis.lead[b] = true;
  // 0x83 0x22 and 0x95 0x7D are double-byte characters whose second byte is '"' and '}'.
  const std::string text = "*K: \"a\x83\"b\"\n*L: {\x95}}\n";
  auto got = ReadAll(text, sjis);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].status, 0);
  EXPECT_EQ(got[0].value, "\"a\x83\"b\"");
  EXPECT_EQ(got[1].status, 0);
  EXPECT_EQ(got[1].value, "{\x95}}");
  // Without the code page's lead bytes the same text is unbalanced.
  got = ReadAll(text);
  // The 0x22 now closes the string, so the next quote opens one that runs over the line end, and
  // the '{' of the second line is refused.
  EXPECT_NE(got[0].status, 0);
}

// 5000 characters take four growth steps, from 1024 to 5120. The shorter second value then goes
// into the same enlarged block and must show no leftover of the first.
TEST(ModelReadStatement, LongValueGrowsTheBuffer) {
  const std::string longValue(5000, 'x');
  const auto got = ReadAll("*K: " + longValue + "\n*L: " + std::string(3000, 'y') + "\n");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].value, longValue);
  EXPECT_EQ(got[1].value, std::string(3000, 'y'));
}

TEST(TokenBuffer, GrowsInSteps) {
  Statement* st = ModelNewStatement();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->value.capacity, 1024u);
  for (int i = 0; i < 1025; ++i) ASSERT_EQ(TokenAppend(&st->value, 'z'), 1);
  EXPECT_EQ(st->value.capacity, 2048u);
  EXPECT_EQ(st->value.length, 1025u);
  EXPECT_EQ(st->value.text[1025], '\0');
  ModelFreeStatement(st);
}

}  // namespace

// Every fault the reader gives has a text of its own; a code it never
// gives reads as a plain syntax error.
TEST(ModelReadFaultTextTest, EachFaultHasItsOwnText) {
  std::vector<std::string> texts;
  // Counts through the codes, so the enum has to stay without gaps and kReadFaultEndOfStatement
  // has to stay last.
  for (int32_t fault = kReadFaultNoKeyword; fault <= kReadFaultEndOfStatement; ++fault) {
    SCOPED_TRACE(fault);
    const std::string text = ModelReadFaultText(fault);
    EXPECT_NE(text, "a syntax error");
    for (const std::string& other : texts) EXPECT_NE(text, other);
    texts.push_back(text);
  }
  for (int32_t fault : {static_cast<int32_t>(kReadFaultNone), kReadFaultEndOfStatement + 1, -1}) {
    EXPECT_STREQ(ModelReadFaultText(fault), "a syntax error");
  }
}

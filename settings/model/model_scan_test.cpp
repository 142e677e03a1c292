/*
 * Checks the scanner that takes model-description text apart, from single characters and numbers
 * up to typed tokens. ModelReadQuoted and ModelReadNumber get a plain character pointer and report
 * how far they read. The other readers work on a TokenBuffer, which Value builds over its own copy
 * of a text. In that buffer length is the cursor and capacity the end, so successive calls on one
 * Value continue where the last one stopped, and the expectations within a test depend on their
 * order.
 */
#include "settings/model/model_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A value buffer holding text, cursor at 0.
class Value {
 public:
  // The terminator is appended before data() is taken, since push_back may move the storage. It is
  // not counted in capacity. buffer_.text points into bytes_, so a Value must not be copied: the
  // copy's cursor would still refer to the first object's text.
  explicit Value(const std::string& text) : bytes_(text) {
    bytes_.push_back('\0');
    buffer_.capacity = static_cast<uint32_t>(text.size());
    buffer_.length = 0;
    buffer_.text = bytes_.data();
  }
  TokenBuffer* get() { return &buffer_; }

 private:
  std::string bytes_;
  TokenBuffer buffer_{};
};

TEST(ModelReadQuoted, DecodesEscapesAndHex) {
  // The text before the opening quote counts as consumed: "x " is 2 characters and the quoted part
  // 14, which gives 16. The decoded text a"bABc has 6 characters, and the byte count adds the
  // terminator, hence 7.
  char text[] = "x \"a%\"b<41 42>c\" tail";
  int32_t bytes = -1, consumed = -1;
  char after = 'z';
  EXPECT_EQ(ModelReadQuoted(text, &bytes, &consumed, &after), 1);
  EXPECT_EQ(bytes, 7);
  EXPECT_EQ(std::memcmp(text, "a\"bABc\0", 7), 0);
  EXPECT_EQ(consumed, 16);
  EXPECT_EQ(after, ' ');
}

TEST(ModelReadQuoted, EdgeCases) {
  struct Case {
    const char* in;
    int32_t bytes;
    const char* decoded;
    int32_t consumed;
    char after;
  };
  // A non-empty result counts its terminator, while an empty one reports 0 bytes. Without an
  // opening quote the whole text is consumed, 8 characters for "no quote".
  const Case cases[] = {
      {"\"\"", 0, "", 2, '\0'},
      {"no quote", 0, "", 8, '\0'},
      {"\"ab", 3, "ab", 3, '\0'},                 // no closing quote: to the end
      {"\"a\r\nb\"", 3, "ab", 6, '\0'},          // line ends dropped
      {"\"<4>x\"", 2, "x", 6, '\0'},             // single hex digit dropped
      {"\"<4G1>\"", 0, "", 7, '\0'},              // no pair at all
      {"\"a%\"", 3, "a\"", 4, '\0'},             // escaped quote does not end
      {"\"a%", 2, "a", 3, '\0'},                  // percent at the end ends it
      {"\"%<41\"x", 4, "<41", 6, 'x'},            // escaped bracket is no hex mode
      {"\"<6162>\"}", 3, "ab", 8, '}'},
  };
  for (const Case& c : cases) {
    // Each case gets its own writable copy because decoding overwrites the text in place.
    std::string text = c.in;
    // The start values differ from every expected result, so an output that is left unwritten
    // fails the case.
    int32_t bytes = -1, consumed = -1;
    char after = 'z';
    ModelReadQuoted(text.data(), &bytes, &consumed, &after);
    EXPECT_EQ(bytes, c.bytes) << c.in;
    if (c.bytes > 0) EXPECT_STREQ(text.c_str(), c.decoded) << c.in;
    EXPECT_EQ(consumed, c.consumed) << c.in;
    EXPECT_EQ(after, c.after) << c.in;
  }
}

TEST(ModelReadWord, WordsAndDelimiters) {
  // Leading blanks and the asterisk are skipped, and the delimiter is consumed with its word:
  // after "def" the next read starts behind the brace.
  Value v("  *abc def{ghi");
  char d = 'x';
  EXPECT_STREQ(ModelReadWord(v.get(), &d), "abc");
  EXPECT_EQ(d, ' ');
  EXPECT_STREQ(ModelReadWord(v.get(), &d), "def");
  EXPECT_EQ(d, '{');
  EXPECT_STREQ(ModelReadWord(v.get(), &d), "ghi");
  EXPECT_EQ(d, '\0');
  // Null means that the text is used up. A delimiter with no word before it gives an empty string
  // instead, as the brace case below shows.
  EXPECT_EQ(ModelReadWord(v.get(), &d), nullptr);
  EXPECT_EQ(d, '\0');

  Value braces("{x");
  EXPECT_STREQ(ModelReadWord(braces.get(), &d), "");
  EXPECT_EQ(d, '{');
}

TEST(ModelReadNumber, SignsAndOverflow) {
  struct Case {
    const char* text;
    int32_t value;
    int32_t consumed;
  };
  // A lone minus sign is consumed although it gives 0, whereas "x" consumes nothing. The last row
  // is 10^20 - 1 reduced modulo 2^32.
  const Case cases[] = {{"123x", 123, 3},  {"-45", -45, 3},       {"-", 0, 1},
                        {"x", 0, 0},       {"2147483647", 2147483647, 10},
                        {"4294967296", 0, 10},  // wraps in unsigned arithmetic, no undefined overflow
                        {"99999999999999999999", static_cast<int32_t>(1661992959u), 20}};
  for (const Case& c : cases) {
    int32_t consumed = -1;
    EXPECT_EQ(ModelReadNumber(c.text, &consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

TEST(ModelReadInt, ReportsTheNextCharacter) {
  Value v(" 12\n-3\"");
  char next = 'x';
  EXPECT_EQ(ModelReadInt(v.get(), &next), 12);
  EXPECT_EQ(next, '\n');
  EXPECT_EQ(ModelReadInt(v.get(), &next), -3);
  EXPECT_EQ(next, '"');
  // Blanks alone give 0, the same value as a written zero.
  Value empty("  ");
  EXPECT_EQ(ModelReadInt(empty.get(), &next), 0);
  EXPECT_EQ(next, '\0');
}

TEST(ModelScanToken, Kinds) {
  // A run that starts with a digit is a number only if digits fill it: "2" is one, "2Tray" is a
  // name. At the end the scanner keeps answering kTokenOther with an empty text, so a caller tells
  // the end from "," by the text.
  Value v("dmDuplex==2 2Tray && (x) { } , 12");
  char t[kModelTokenMax + 1];
  const struct {
    int32_t kind;
    const char* text;
  } expected[] = {{kTokenName, "dmDuplex"}, {kTokenOperator, "=="}, {kTokenNumber, "2"}, {kTokenName, "2Tray"},
                  {kTokenOperator, "&&"},   {kTokenBracket, "("},   {kTokenName, "x"},   {kTokenBracket, ")"},
                  {kTokenBracket, "{"},     {kTokenBracket, "}"},   {kTokenOther, ","},  {kTokenNumber, "12"},
                  {kTokenOther, ""},        {kTokenOther, ""}};
  for (const auto& e : expected) {
    EXPECT_EQ(ModelScanToken(v.get(), t, sizeof t), e.kind) << e.text;
    EXPECT_STREQ(t, e.text);
  }
}

TEST(ModelScanToken, LongRunIsConsumedWholeAndCut) {
  // The buffer of 16 keeps 15 characters and the terminator. If the scan stopped where the buffer
  // is full, the second call would return more of the n run and not "next".
  Value v(std::string(1000, 'n') + " next");
  char t[16];
  EXPECT_EQ(ModelScanToken(v.get(), t, sizeof t), kTokenName);
  EXPECT_EQ(std::strlen(t), 15u);
  EXPECT_EQ(ModelScanToken(v.get(), t, sizeof t), kTokenName);
  EXPECT_STREQ(t, "next");
}

TEST(ModelSkipPast, FindsOrStopsAtEnd) {
  // The brace is at index 2 and the cursor lands behind it, at 3. A failed search also moves the
  // cursor, to the end at 5, so the rest of the text is gone for later reads.
  Value v("ab{cd");
  EXPECT_NE(ModelSkipPast(v.get(), '{'), nullptr);
  EXPECT_EQ(v.get()->length, 3u);
  EXPECT_EQ(ModelSkipPast(v.get(), '{'), nullptr);
  EXPECT_EQ(v.get()->length, 5u);
}

TEST(ModelBlockHelpers, NumbersNamesDigitsHex) {
  EXPECT_EQ(ModelParseBlockNumber("Judge12"), 12);
  EXPECT_EQ(ModelParseBlockNumber("7=Name9"), 7);
  EXPECT_EQ(ModelParseBlockNumber("-5"), -5);
  EXPECT_EQ(ModelParseBlockNumber("3 4"), 3);
  EXPECT_STREQ(ModelBlockName("7=Name"), "Name");
  EXPECT_EQ(ModelBlockName("7"), nullptr);
  // An empty text passes as all digits; a caller that needs a digit must test for emptiness
  // itself.
  EXPECT_EQ(TextIsAllDigits(""), 1);
  EXPECT_EQ(TextIsAllDigits("0123"), 1);
  EXPECT_EQ(TextIsAllDigits("12a"), 0);
  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_EQ(HexDigitValue('c'), 12);
  EXPECT_EQ(HexDigitValue('F'), 15);
}

TEST(ModelLookupVocabulary, ExactMatchOrClosingValue) {
  // The row with the null name ends the table, and its value is the answer for whatever does not
  // match.
  const ModelVocabularyRow table[] = {{"One", 1}, {"Two", 2}, {nullptr, 99}};
  EXPECT_EQ(ModelLookupVocabulary(table, "Two"), 2);
  EXPECT_EQ(ModelLookupVocabulary(table, "two"), 99);
  EXPECT_EQ(ModelLookupVocabulary(table, nullptr), 99);
}

}  // namespace

namespace {

TEST(ModelReadQuoted, LeadBytesKeepTheirSecondByte) {
  ModelLeadBytes sjis;
  for (int b = 0x81; b <= 0x9F; ++b) sjis.lead[b] = true;
  // 0x83 lies in the lead range set above, so the quote after it is taken as data and only the
  // third quote closes the text. The result is 3 bytes and the terminator.
  char text[] = "\"\x83\"b\"c";  // a double-byte character whose second byte is '"'
  int32_t bytes = 0, consumed = 0;
  char after = 'z';
  ModelReadQuoted(text, &bytes, &consumed, &after, &sjis);
  EXPECT_EQ(bytes, 4);
  EXPECT_EQ(std::memcmp(text, "\x83\"b", 4), 0);
  EXPECT_EQ(consumed, 5);
  EXPECT_EQ(after, 'c');
}

}  // namespace

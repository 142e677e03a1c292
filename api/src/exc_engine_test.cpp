// The PJL engine's line grammar, texts and change lists, without a printer.
#include "api/src/exc_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "api/src/exc_text.h"
#include "settings/model/settings_instance.h"

namespace {

// Checks the line grammar, the lookup of a value by name, the change list, the rewritten base text
// and the growing text buffer, using literal strings and no session handle. The change list and
// rebuild tests go through two helpers that run an engine function into a fresh ExcText and return
// its bytes as a string, so each expectation compares the whole output. The buffer test also
// forces an allocation failure.
TEST(ExcParseSetLine, GrammarOfOneLine) {
  struct Case {
    std::string text;
    // Counts the bytes through the LF: "@PJL SET " is 9, TRAY 4, " = " 3, TRAY1 5 and CR LF 2,
    // which makes 23. In the tab row the count stops at 24, before "next".
    int result;
    const char* name;
    const char* value;
  } cases[] = {
      {"@PJL SET TRAY = TRAY1\r\n", 23, "TRAY", "TRAY1"},
      {"  @PJL SET TRAY = TRAY1\r\n", 25, "TRAY", "TRAY1"},
      {"@PJLSET TRAY = TRAY1\r\n", 22, "TRAY", "TRAY1"},
      {"@PJL SET   TRAY   =TRAY1\r\n", 26, "TRAY", "TRAY1"},
      {"@PJL\tSET\tTRAY\t=\tTRAY1\t\r\nnext", 24, "TRAY", "TRAY1"},
      {"@PJL SET TRAY = \r\n", 18, "TRAY", ""},
      {"@pjl SET TRAY = TRAY1\r\n", -1, "", ""},
      {"@PJL set TRAY = TRAY1\r\n", -1, "", ""},
      {"@PJL SET TRAY=TRAY1\r\n", -1, nullptr, nullptr},
      {"@PJL SET TRAY = TRAY1\n", -1, nullptr, nullptr},
      {"@PJL SET TRAY = TRAY1", -1, nullptr, nullptr},
      {"@PJL SET TRAY = A B\r\n", -1, nullptr, nullptr},
      {"   \r\n", -1, nullptr, nullptr},
      {"", 0, "", ""},
      {" \t ", 0, "", ""},
      {"@PJL SET " + std::string(271, 'N') + " = V\r\n", 286, nullptr, "V"},
      {"@PJL SET " + std::string(272, 'N') + " = V\r\n", -1, nullptr, nullptr},
      {"@PJL SET N = " + std::string(271, 'V') + "\r\n", 286, "N", nullptr},
      {"@PJL SET N = " + std::string(272, 'V') + "\r\n", -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    char name[kExcTokenBytes];
    char value[kExcTokenBytes];
    EXPECT_EQ(ExcParseSetLine(c.text.c_str(), name, value), c.result) << c.text;
    // A null expectation leaves that buffer unchecked; an empty string demands that it comes back
    // empty.
    if (c.name != nullptr) {
      EXPECT_STREQ(name, c.name) << c.text;
    }
    if (c.value != nullptr) {
      EXPECT_STREQ(value, c.value) << c.text;
    }
  }
}

TEST(ExcFindLineValue, FirstLineOfTheNameUntilALineFails) {
  // The line "bad" ends the search, so C behind it is not found; A occurs twice and the first
  // value counts.
  const char* text = "@PJL SET A = 1 \r\n@PJL SET B = 2 \r\n@PJL SET A = 3 \r\nbad\r\n@PJL SET C = 4 \r\n";
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"A", "1"}, {"B", "2"}, {"C", ""}, {"a", ""}, {"D", ""}};
  for (const Case& c : cases) {
    // Starts as "x", so an empty result proves that the function wrote it.
    char value[kExcTokenBytes] = "x";
    ExcFindLineValue(text, c.name, value);
    EXPECT_STREQ(value, c.value) << c.name;
  }
}

std::string Changes(const char* base, const char* current, const char* line) {
  ExcText out;
  EXPECT_EQ(ExcTextInit(&out), 1);
  ExcBuildChangeList(base, current, line, &out);
  std::string s(out.bytes, out.length);
  ExcTextFree(&out);
  return s;
}

std::string Rebuilt(const char* base, const char* current, const char* line) {
  ExcText out;
  EXPECT_EQ(ExcTextInit(&out), 1);
  ExcRebuildBaseText(base, current, line, &out);
  std::string s(out.bytes, out.length);
  ExcTextFree(&out);
  return s;
}

TEST(ExcChangeList, SideEffectsAndRefusedUpdates) {
  const char* base = "@PJL SET NUP = 2IN1P1 \r\n@PJL SET TRAY = TRAY1 \r\n";
  struct Case {
    const char* current;
    // The update line takes the place of the base value of its command. TRAY2 asked and held gives
    // nothing although the base says TRAY1; TRAY2 asked but TRAY1 held is reported although base
    // and current agree.
    const char* line;
    std::string expected;
  } cases[] = {
      // The rules changed a base value.
      {"@PJL SET TRAY = TRAY1 \r\n@PJL SET NUP = OFF \r\n", nullptr, "@PJL SET NUP = OFF \r\n"},
      // Everything survived.
      {"@PJL SET TRAY = TRAY1 \r\n@PJL SET NUP = 2IN1P1 \r\n", nullptr, ""},
      // The update came out as asked.
      {"@PJL SET TRAY = TRAY2 \r\n", "@PJL SET TRAY = TRAY2\r\n", ""},
      // The update was refused: the value that holds is reported.
      {"@PJL SET TRAY = TRAY1 \r\n", "@PJL SET TRAY = TRAY2\r\n", "@PJL SET TRAY = TRAY1 \r\n"},
      // A command the base does not name is not reported.
      {"@PJL SET COPIES = 2 \r\n", nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Changes(base, c.current, c.line), c.expected) << c.current;
  }
  EXPECT_EQ(Changes(nullptr, "@PJL SET TRAY = TRAY1 \r\n", nullptr), "");
}

TEST(ExcRebuildBaseText, KeepsTheBaseOrderAndDropsWhatIsGone) {
  const char* base = "@PJL SET TRAY = TRAY1\r\n@PJL SET RENDER = COLOR\r\n@PJL SET COPIES = 1\r\n";
  // TRAY stays ahead of COPIES although the current text has them the other way round, and RENDER
  // goes because the current text lacks it.
  EXPECT_EQ(Rebuilt(base, "@PJL SET COPIES = 2 \r\n@PJL SET TRAY = TRAY2 \r\n", nullptr),
            "@PJL SET TRAY = TRAY2 \r\n@PJL SET COPIES = 2 \r\n");
  // A job command missing from the current text keeps the update's value,
  // or its base value.
  EXPECT_EQ(Rebuilt(base, "", "@PJL SET COPIES = 5\r\n"), "@PJL SET TRAY = TRAY1 \r\n@PJL SET COPIES = 5 \r\n");
  // With no update line the same empty text yields nothing, so nothing is carried over from the
  // base.
  EXPECT_EQ(Rebuilt(base, "", nullptr), "");
}

TEST(ExcText, GrowsInStepsAndKeepsItsBytes) {
  ExcText text;
  ASSERT_EQ(ExcTextInit(&text), 1);
  EXPECT_EQ(text.capacity, 4096u);
  const std::string block(4095, 'a');
  EXPECT_EQ(ExcTextAppend(&text, block.data(), block.size()), 1);
  EXPECT_EQ(text.capacity, 4096u);
  // A NUL added this way counts in the length: 4096 bytes plus the closing NUL need 4097, which
  // forces the next step.
  EXPECT_EQ(ExcTextAppendNul(&text), 1);
  EXPECT_EQ(text.capacity, 8192u);
  EXPECT_EQ(text.length, 4096u);
  EXPECT_EQ(ExcTextAppend(&text, block.data(), block.size()), 1);
  EXPECT_EQ(text.capacity, 8192u);  // 4096 + 4095 bytes and the NUL just fit
  EXPECT_EQ(text.bytes[4095], '\0');
  EXPECT_EQ(text.bytes[4096], 'a');
  EXPECT_EQ(text.bytes[text.length], '\0');
  MemFailAllocation(1);
  EXPECT_EQ(ExcTextAppend(&text, block.data(), block.size()), 0);
  MemFailAllocation(0);
  EXPECT_TRUE(text.failed);
  EXPECT_EQ(text.length, 8191u);
  ExcTextFree(&text);
}

}  // namespace

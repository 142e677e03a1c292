// Exclusive sessions on the fixture printer: base texts, updates, change
// lists, value lists, printer options and values, watermark lists and the
// settings INI path.
#include "api/src/exc_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/tests/api_fixture_test.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "settings/storage/stamps_free_sizes.h"
#include "platform/text.h"

namespace {

// Three parent steps lead from api/src/exc_session_test.cpp to the root, and testdata/pjl hangs
// off that. Binary mode keeps each CR LF as it is, which matters because the engine's grammar and
// the byte-for-byte comparisons depend on line ends. A file that can't be opened fails the test
// but still returns an empty text.
std::string ReadPjl(const char* name) {
  const std::filesystem::path path =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "pjl" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Spells a line the way the engine writes it, with one space before CR LF. Expected sizes follow
// from this: Line("NUP", "OFF") is 9 + 3 + 3 + 3 + 3 = 21 bytes, or 22 with the closing NUL.
std::string Line(const char* name, const char* value) {
  return std::string("@PJL SET ") + name + " = " + value + " \r\n";
}

class ExcSessionTest : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "exc_session.zmd"));
    // Clears the model cache after the driver files are in place, so that a model cached by an
    // earlier test does not stand in for the one installed here.
    ModelCacheFreeAll();
  }
  void TearDown() override {
    // The session goes before the printer fixture it was opened on. Tests that open none, or reset
    // h_ themselves, pass null here, which must be accepted.
    ExcFreeExclusive(h_);
    ApiPrinterTest::TearDown();
  }
  // Keeps the handle in h_, where the helpers below use it and TearDown releases it. A second Open
  // in the same test would lose the first handle unless that one is freed beforehand.
  ExcHandle* Open() {
    h_ = ExcGetExclusive(kPrinter);
    EXPECT_NE(h_, nullptr);
    return h_;
  }
  SettingsInstance* Inst() { return h_->instance; }
  void Set(uint32_t id, uint64_t v) { ItemSetValue(Inst(), id, v); }
  int64_t Get(uint32_t id) { return static_cast<int64_t>(ItemGetValue(Inst(), id)); }
  // Copies the whole settings buffer, so a comparison before and after a call also catches changes
  // to items the test does not name.
  std::vector<uint8_t> Settings() { return std::vector<uint8_t>(Inst()->buffer, Inst()->buffer + kSettingsBufferSize); }

  int SetBase(const std::string& text, int32_t* change = nullptr) {
    // Starts at -1, a value no expectation accepts, so a call that fails to write the size shows
    // up.
    int32_t size = -1;
    const int r = ExcSetCommandBase(h_, text.c_str(), &size);
    if (change != nullptr) *change = size;
    return r;
  }
  // Asks twice: first with no buffer, which gives 1 and the size if there is a base and 0 if there
  // is none, then with a buffer of exactly that size. The size counts the closing NUL, so the
  // returned text is one byte shorter.
  std::string Base() {
    int32_t size = 0;
    const int r = ExcGetCommandBase(h_, 0, nullptr, &size);
    EXPECT_EQ(r, size > 0 ? 1 : 0);
    if (size == 0) return "";
    std::vector<char> buf(static_cast<size_t>(size));
    EXPECT_EQ(ExcGetCommandBase(h_, size, buf.data(), &size), 0);
    return std::string(buf.data(), buf.size() - 1);
  }
  // Fetching the change list with a large enough buffer also empties it, so a second call in a row
  // returns "". The size query alone leaves the list in place.
  std::string Change() {
    int32_t size = 0;
    ExcGetCommandChange(h_, 0, nullptr, &size);
    if (size == 0) return "";
    std::vector<char> buf(static_cast<size_t>(size));
    EXPECT_EQ(ExcGetCommandChange(h_, size, buf.data(), &size), 0);
    return std::string(buf.data(), buf.size() - 1);
  }
  // A value list as its texts; "-1" on failure.
  static std::vector<std::string> Split(const std::vector<char>& list) {
    std::vector<std::string> out;
    // The list is a run of NUL-ended texts closed by one more NUL, and the bound stops before that
    // last byte. For "INNER" the list has 7 bytes: the first text moves i to 6, and 6 + 1 < 7 ends
    // the loop.
    for (size_t i = 0; i + 1 < list.size();) {
      const std::string text(list.data() + i);
      out.push_back(text);
      i += text.size() + 1;
    }
    return out;
  }
  // Keeps failure apart from an empty list: -1 becomes the single text "-1", while a command with
  // nothing to offer gives no texts at all.
  std::vector<std::string> Values(const char* command, int32_t onlyIfEnabled) {
    int32_t size = 0;
    const int r = ExcGetCommandValue(h_, command, onlyIfEnabled, 0, nullptr, &size);
    if (r == -1) return {"-1"};
    if (size == 0) return {};
    EXPECT_EQ(r, 1);
    std::vector<char> buf(static_cast<size_t>(size));
    EXPECT_EQ(ExcGetCommandValue(h_, command, onlyIfEnabled, size, buf.data(), &size), 0);
    EXPECT_EQ(buf.back(), '\0');
    return Split(buf);
  }

  ExcHandle* h_ = nullptr;
};

TEST_F(ExcSessionTest, BaseNeedsTextAndTheRequiredCommands) {
  Open();
  struct Case {
    // Two kinds of refusal are told apart: -2 when the text is empty or lacks a required command,
    // -1 for a syntax error. Either way no base remains and the change size is 0.
    const char* file;
    int result;
  } cases[] = {{"empty.pjl", -2}, {"no_tray.pjl", -2}, {"last_line_lf.pjl", -1}, {"valid.pjl", 0}};
  for (const Case& c : cases) {
    int32_t change = -1;
    EXPECT_EQ(SetBase(ReadPjl(c.file), &change), c.result) << c.file;
    EXPECT_EQ(change, 0) << c.file;
    int32_t size = -1;
    EXPECT_EQ(ExcGetCommandBase(h_, 0, nullptr, &size), c.result == 0 ? 1 : 0) << c.file;
    EXPECT_EQ(size == 0, c.result != 0) << c.file;
  }
  int32_t change = -1;
  // The loop ended with valid.pjl as the base, so this also shows that a refused null text drops
  // the base that was there.
  EXPECT_EQ(ExcSetCommandBase(h_, nullptr, &change), -2);
  EXPECT_EQ(Base(), "");
  // The lines before a syntax error stay applied.
  SetBase(ReadPjl("last_line_lf.pjl"));
  EXPECT_EQ(Get(Item::dmDefaultSource), 1);
}

TEST_F(ExcSessionTest, ABaseThatSurvivesComesBackUnchanged) {
  Open();
  int32_t change = -1;
  ASSERT_EQ(SetBase(ReadPjl("valid.pjl"), &change), 0);
  EXPECT_EQ(change, 0);
  // The comparison is byte for byte, spaces and line ends included. It goes with result 0 and an
  // empty change list: nothing asked for was altered by the rules.
  EXPECT_EQ(Base(), ReadPjl("valid.pjl"));
  EXPECT_EQ(Get(Item::dmCopies), 2);
  EXPECT_EQ(Get(Item::zdmNUPType), 2);
  EXPECT_EQ(Get(Item::zdmFuncSelectNup), 1);
  EXPECT_EQ(Change(), "");
}

TEST_F(ExcSessionTest, RulesSwitchingNupOffMakeAChangeList) {
  Open();
  int32_t change = -1;
  ASSERT_EQ(SetBase(ReadPjl("nup_2in1p1.pjl"), &change), 1);
  EXPECT_EQ(change, 22);
  // The rule clears only the switch. The other two items stay at 1, yet the line in the base reads
  // OFF.
  EXPECT_EQ(Get(Item::zdmNUPType), 1);
  EXPECT_EQ(Get(Item::zdmNUPPOSTKind), 1);
  EXPECT_EQ(Get(Item::zdmFuncSelectNup), 0);  // the rule's work
  char buf[32];
  int32_t size = -1;
  // Ten bytes cannot hold the 22 of the list, so the call answers 1, reports the full size and
  // keeps the list for another try.
  EXPECT_EQ(ExcGetCommandChange(h_, 10, buf, &size), 1);
  EXPECT_EQ(size, 22);
  EXPECT_EQ(ExcGetCommandChange(h_, 10, nullptr, &size), 1);  // kept
  // Filling the buffer with 'x' proves that the NUL in the last of the 22 bytes was written by the
  // call and was not there by chance.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(ExcGetCommandChange(h_, 22, buf, &size), 0);
  EXPECT_EQ(std::string(buf, 22), Line("NUP", "OFF") + std::string(1, '\0'));
  // The successful read above consumed the list, so the same call now succeeds with size 0.
  EXPECT_EQ(ExcGetCommandChange(h_, 22, buf, &size), 0);
  EXPECT_EQ(size, 0);
  // The base now says what holds.
  EXPECT_NE(Base().find(Line("NUP", "OFF")), std::string::npos);
}

TEST_F(ExcSessionTest, BookletAndBindingCombineInEitherOrder) {
  for (const char* file : {"booklet_binding.pjl", "binding_booklet.pjl"}) {
    Open();
    SetBase(ReadPjl(file));
    // One item carries both commands: 19 stands for LEFT together with BOOKLETC, whichever line
    // comes first. The second line must therefore combine with what the first one left instead of
    // replacing it.
    EXPECT_EQ(Get(Item::zdmDuplexType), 19) << file;
    const std::string base = Base();
    EXPECT_NE(base.find(Line("BINDING", "LEFT")), std::string::npos) << file << base;
    EXPECT_NE(base.find(Line("BOOKLET", "BOOKLETC")), std::string::npos) << file << base;
    ExcFreeExclusive(h_);
    // Without this TearDown would free the same handle again, and each file needs a fresh session
    // so that the first order cannot influence the second.
    h_ = nullptr;
  }
}

TEST_F(ExcSessionTest, BookletUpdatesRecombineTheBinding) {
  Open();
  SetBase(ReadPjl("booklet_binding.pjl"));
  // The cases build on each other, so their order matters. From LEFT with BOOKLETC (19), BOOKLETF
  // keeps LEFT and gives 22, RIGHT keeps BOOKLETF and gives 21, OFF leaves plain RIGHT as 2, TOP
  // gives 1, and BOOKLETC on top of that gives 17.
  struct Case {
    const char* line;
    int64_t duplexType;
    const char* binding;
    const char* booklet;
  } cases[] = {
      {"@PJL SET BOOKLET = BOOKLETF\r\n", 22, "LEFT", "BOOKLETF"},
      {"@PJL SET BINDING = RIGHT\r\n", 21, "RIGHT", "BOOKLETF"},
      {"@PJL SET BOOKLET = OFF\r\n", 2, "RIGHT", "OFF"},
      {"@PJL SET BINDING = TOP\r\n", 1, "TOP", "OFF"},
      {"@PJL SET BOOKLET = BOOKLETC\r\n", 17, "TOP", "BOOKLETC"},
  };
  for (const Case& c : cases) {
    int32_t size = -1;
    EXPECT_EQ(ExcUpdateCommand(h_, c.line, &size), 0) << c.line << Change();
    EXPECT_EQ(Get(Item::zdmDuplexType), c.duplexType) << c.line;
    const std::string base = Base();
    EXPECT_NE(base.find(Line("BINDING", c.binding)), std::string::npos) << c.line << base;
    EXPECT_NE(base.find(Line("BOOKLET", c.booklet)), std::string::npos) << c.line << base;
  }
}

TEST_F(ExcSessionTest, UnknownCommandsLeaveTheBase) {
  Open();
  // An unknown command is no error: the result is 0 and its line is simply left out, while the
  // known commands around it still apply.
  ASSERT_EQ(SetBase(ReadPjl("unknown_command.pjl")), 0);
  const std::string base = Base();
  EXPECT_EQ(base.find("RENDERMODE"), std::string::npos);
  EXPECT_NE(base.find(Line("COPIES", "3")), std::string::npos);
}

TEST_F(ExcSessionTest, UpdatesReportWhatDidNotHold) {
  Open();
  ASSERT_EQ(SetBase(ReadPjl("valid.pjl")), 0);
  // Each case starts from the state the previous one left. The last line gets 4IN1P1 back only
  // because the third case set it, and the refused COPIES=4 in between, which lacks the spaces
  // around the equals sign, must not disturb that.
  struct Case {
    const char* line;
    int result;
    std::string change;
  } cases[] = {
      {"@PJL SET COPIES = 4\r\n", 0, ""},
      {"@PJL SET NUP = 2IN1P1\r\n", 1, Line("NUP", "OFF")},
      {"@PJL SET NUP = 4IN1P1\r\n", 0, ""},
      {"@PJL SET COPIES=4\r\n", -1, ""},
      // An unknown value changes nothing; the value that holds comes back.
      {"@PJL SET NUP = NOSUCH\r\n", 1, Line("NUP", "4IN1P1")},
  };
  for (const Case& c : cases) {
    int32_t size = -1;
    EXPECT_EQ(ExcUpdateCommand(h_, c.line, &size), c.result) << c.line;
    // The size counts the closing NUL, except that an empty list is reported as 0 and not 1.
    // Line("NUP", "OFF") therefore gives 22 and Line("NUP", "4IN1P1") gives 25.
    EXPECT_EQ(size, c.change.empty() ? 0 : static_cast<int32_t>(c.change.size() + 1)) << c.line;
    EXPECT_EQ(Change(), c.change) << c.line;
  }
  EXPECT_NE(Base().find(Line("COPIES", "4")), std::string::npos);
  EXPECT_NE(Base().find(Line("NUP", "4IN1P1")), std::string::npos);
  EXPECT_EQ(Get(Item::zdmNUPPOSTKind), 2);
}

TEST_F(ExcSessionTest, AnUpdateOfACommandOutsideTheBaseChangesNothing) {
  Open();
  ASSERT_EQ(SetBase(ReadPjl("nup_2in1p1.pjl")), 1);
  const std::string base = Base();
  const std::vector<uint8_t> before = Settings();
  int32_t size = -1;
  // This base has no COPIES line, so the update is passed over with result 0 instead of being
  // added. The caller gets no sign of it, which is why base and settings are both compared below.
  EXPECT_EQ(ExcUpdateCommand(h_, "@PJL SET COPIES = 5\r\n", &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ExcUpdateCommand(h_, "@PJL SET TRAYPAPER1 = A4\r\n", &size), 0);  // not a job command
  // A null line is passed over here with 0, unlike a null base text, which gives -2.
  EXPECT_EQ(ExcUpdateCommand(h_, nullptr, &size), 0);
  EXPECT_EQ(Base(), base);
  EXPECT_EQ(Settings(), before);
}

TEST_F(ExcSessionTest, MarginsScaleWithTheResolution) {
  Open();
  const std::string base = ReadPjl("valid.pjl") + Line("MARGINODD", "10");
  ASSERT_EQ(SetBase(base), 0);
  const int64_t r = Get(Item::zdmDstResolutionW);
  ASSERT_GT(r, 0);
  // Multiplies before dividing so that the whole-number division loses as little as possible. At a
  // resolution of 600 the value 10 becomes 72000 / 1800 = 40, and the base must still turn that
  // back into 10.
  EXPECT_EQ(Get(Item::zdmMarginOdd), 10 * 6 * 1200 / (3 * r));
  EXPECT_NE(Base().find(Line("MARGINODD", "10")), std::string::npos);
  // Texts that are no number of 1 to 10 digits, or too large, change nothing.
  for (const char* line : {"@PJL SET MARGINODD = -5\r\n", "@PJL SET MARGINODD = 12345678901\r\n",
                           "@PJL SET MARGINODD = 4294967296\r\n", "@PJL SET MARGINODD = 1x\r\n"}) {
    // Each text misses the rule in its own way: a sign, eleven digits, ten digits that are one
    // more than 32 bits can hold, and a letter after the digit.
    int32_t size = -1;
    EXPECT_EQ(ExcUpdateCommand(h_, line, &size), 1) << line;  // the value that holds comes back
    EXPECT_EQ(Change(), Line("MARGINODD", "10")) << line;
    EXPECT_EQ(Get(Item::zdmMarginOdd), 10 * 6 * 1200 / (3 * r)) << line;
  }
  // A feature whose command texts do not frame a line of the grammar under
  // the command's name takes no part: its line leaves the base.
  ASSERT_EQ(SetBase(ReadPjl("valid.pjl") + Line("MARGINEVEN", "10")), 0);
  // The value still reaches the item, scaled just like the odd margin. Only the line is missing
  // from the base.
  EXPECT_EQ(Get(Item::zdmMarginEven), 10 * 6 * 1200 / (3 * r));
  EXPECT_EQ(Base().find("MARGINEVEN"), std::string::npos);
  // Brings MARGINODD back into the base. Otherwise the update below would return 0 merely because
  // its command is not there, and would show nothing about empty values.
  ASSERT_EQ(SetBase(base), 0);
  // An empty value asks for nothing: nothing to report.
  int32_t size = -1;
  EXPECT_EQ(ExcUpdateCommand(h_, "@PJL SET MARGINODD = \r\n", &size), 0);
  EXPECT_EQ(Get(Item::zdmMarginOdd), 10 * 6 * 1200 / (3 * r));
}

TEST_F(ExcSessionTest, ValueListsOfJobCommands) {
  Open();
  ASSERT_EQ(SetBase(ReadPjl("valid.pjl")), 0);
  // A printer option's values follow the installed options (no large tray).
  EXPECT_EQ(Values("TRAY", 0), (std::vector<std::string>{"ALL", "TRAY1", "TRAY2", "MULTI"}));
  EXPECT_EQ(Values("NUP", 0).size(), 19u);  // the alias row is not offered
  EXPECT_EQ(Values("NOSUCH", 0), std::vector<std::string>{});
  EXPECT_EQ(Values("TRAYPAPER1", 0), std::vector<std::string>{});  // a printer value
  EXPECT_EQ(Values("BINDING", 1), std::vector<std::string>{});    // not in the base
  // A numeric command answers with three texts, not with one text for every possible number.
  EXPECT_EQ(Values("COPIES", 0), (std::vector<std::string>{"1", "999", "0"}));
  // Only values that disturb nothing: "2IN1P1" would switch N-up off.
  const std::vector<uint8_t> before = Settings();
  const std::vector<std::string> enabled = Values("NUP", 1);
  // Working out which values are enabled must leave no trace in the session, so the whole buffer
  // is compared.
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "2IN1P1"), 0);
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "2IN1P2"), 1);
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "OFF"), 1);  // it changes no other command
  char buf[8];
  int32_t size = -1;
  EXPECT_EQ(ExcGetCommandValue(h_, "TRAY", 0, 8, buf, &size), 1);
  // The four texts take 4 + 6 + 6 + 6 bytes with their NULs, and the closing NUL makes 23. The
  // 8-byte buffer is too small, hence the result 1.
  EXPECT_EQ(size, 23);
  // Without a base no command is enabled.
  EXPECT_EQ(SetBase(ReadPjl("no_tray.pjl")), -2);
  // The failed base above removed the old one. Asking for enabled values then succeeds with an
  // empty list instead of failing.
  EXPECT_EQ(ExcGetCommandValue(h_, "TRAY", 1, 8, buf, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ExcSessionTest, ScaleValuesAreListedWhileScalingByPaper) {
  Open();
  // The scale value is only meaningful along with its type, so both lines join the base together.
  // The later checks switch the type and watch what happens to the value list of the other
  // command.
  ASSERT_EQ(SetBase(ReadPjl("valid.pjl") + Line("SCALETYPE", "PAPERSCALE") + Line("PAPERSCALEH", "150")), 0);
  EXPECT_EQ(Get(Item::zdmScaleV), 150);
  EXPECT_EQ(Get(Item::zdmFuncSelectScale), 1);  // the option's link
  const std::vector<std::string> all = {"25", "400", "0"};
  EXPECT_EQ(Values("PAPERSCALEH", 0), all);
  const std::vector<uint8_t> before = Settings();
  EXPECT_EQ(Values("PAPERSCALEH", 1), (std::vector<std::string>{"25", "400", "0"}));
  EXPECT_EQ(Settings(), before);
  // "OFF" is the fallback row: it turns the scale function off through its
  // link and leaves the scale type as it is, and the line reads "OFF".
  int32_t size = -1;
  ASSERT_EQ(ExcUpdateCommand(h_, "@PJL SET SCALETYPE = OFF\r\n", &size), 0) << Change();
  EXPECT_EQ(Get(Item::zdmFuncSelectScale), 0);
  // Stays at 1 although scaling is off, so code that reads the scale type alone cannot tell
  // whether scaling is in effect.
  EXPECT_EQ(Get(Item::zdmScaleType), 1);
  EXPECT_NE(Base().find(Line("SCALETYPE", "OFF")), std::string::npos);
  // Another scale type: the scale values are not listed while it holds.
  ASSERT_EQ(ExcUpdateCommand(h_, "@PJL SET SCALETYPE = PAPERDEFSCALE\r\n", &size), 0) << Change();
  EXPECT_EQ(Get(Item::zdmScaleType), 2);
  // Only the enabled list reacts to the scale type. The full list, asked for next, is the same as
  // before.
  EXPECT_EQ(Values("PAPERSCALEH", 1), std::vector<std::string>{});
  EXPECT_EQ(Values("PAPERSCALEH", 0), all);
}

TEST_F(ExcSessionTest, PrinterOptionsFollowTheInstalledOptions) {
  Open();
  // Sizes follow from the texts: "INNER" takes 6 bytes with its NUL plus 1 to close the list, so
  // 7. Each OPTIONALOUTPUTBIN text takes 19, so two give 39 and six give 115. OPTIONALOUTPUTBIN2
  // appears twice in the last case because repeated texts are not merged.
  struct Case {
    int twoStep, mailbox;
    std::vector<std::string> bins;
    int32_t size;
  } cases[] = {
      {0, 0, {"INNER"}, 7},
      {1, 0, {"OPTIONALOUTPUTBIN1", "OPTIONALOUTPUTBIN2"}, 39},
      {1, 1,
       {"OPTIONALOUTPUTBIN2", "OPTIONALOUTPUTBIN3", "OPTIONALOUTPUTBIN4", "OPTIONALOUTPUTBIN5", "OPTIONALOUTPUTBIN1",
        "OPTIONALOUTPUTBIN2"},
       115},
  };
  for (const Case& c : cases) {
    // The options are set straight on the session's instance, and the next call must already see
    // them. Nothing is reopened between the cases.
    Set(Item::zdmOutputOption2Type2Step, c.twoStep);
    Set(Item::zdmOutputOptionTypeMailbox2, c.mailbox);
    int32_t size = -1;
    EXPECT_EQ(ExcGetPrinterOption(h_, "OUTBIN", 0, nullptr, &size), 1);
    ASSERT_EQ(size, c.size);
    std::vector<char> buf(static_cast<size_t>(size));
    EXPECT_EQ(ExcGetPrinterOption(h_, "OUTBIN", size, buf.data(), &size), 0);
    EXPECT_EQ(Split(buf), c.bins);
  }
  int32_t size = -1;
  EXPECT_EQ(ExcGetPrinterOption(h_, "COPIES", 0, nullptr, &size), 0);  // not a printer option
  EXPECT_EQ(size, 0);
}

TEST_F(ExcSessionTest, PrinterValues) {
  Open();
  Set(Item::zdmTray1Paper, 9);
  char buf[32];
  int32_t size = -1;
  // "A4" needs 3 bytes with its NUL. Two are refused with the needed size, and exactly three are
  // enough.
  EXPECT_EQ(ExcGetPrinterValue(h_, "TRAYPAPER1", 2, buf, &size), 1);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(ExcGetPrinterValue(h_, "TRAYPAPER1", 3, buf, &size), 0);
  EXPECT_STREQ(buf, "A4");
  EXPECT_EQ(ExcGetPrinterValue(h_, "TRAYPAPER1", 64, nullptr, &size), 1);  // null counts as 0 bytes
  EXPECT_EQ(ExcGetPrinterValue(h_, "TRAY", 32, buf, &size), 0);            // a job command
  EXPECT_EQ(size, 0);
  // No code from the job-control plug-in: no text.
  EXPECT_EQ(ExcGetPrinterValue(h_, "USERCODE", 32, buf, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ExcSessionTest, TheUserCodeComesFromTheJobControlPlugIn) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  // The plug-in and its stored code are in place before the session opens, so the new session can
  // pick the code up.
  vrkjc::MakeFolder();
  vrkjc::Store store;
  store[1] = vrkjc::TextValue(u"12345678");
  vrkjc::WriteStore(store);
  Open();
  char buf[32];
  int32_t size = -1;
  EXPECT_EQ(ExcGetPrinterValue(h_, "USERCODE", 32, buf, &size), 0);
  // Eight digits, the two quotes around them and the closing NUL make 11. The quotes are part of
  // the value, so a caller can put it into a line as it stands.
  EXPECT_EQ(size, 11);
  EXPECT_STREQ(buf, "\"12345678\"");
  // A code with a quote would break the caller's line: no text.
  ItemSetString(Inst(), ItemFind(Inst(), Item::zdmUserCode), u"12\"4");
  EXPECT_EQ(ExcGetPrinterValue(h_, "USERCODE", 32, buf, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ExcSessionTest, WatermarkListRestoresTheSettings) {
  Open();
  int32_t size = -1;
  char buf[512];
  EXPECT_EQ(ExcGetWaterMarkList(h_, 0, sizeof buf, buf, &size), 0);
  EXPECT_EQ(size, 0);
  // Two text watermarks: one on every page, one with a page range.
  ItemSetValue(Inst(), Item::zdmWmKind, 1);
  ItemSetString(Inst(), ItemFind(Inst(), Item::wdmWmChar), u"DRAFT");
  ItemSetValue(Inst(), Item::wdmWmPage, 0);
  // Saving takes the watermark items as they stand into the given slot, so the items have to be
  // set before each save. The count is set once both slots are filled.
  ListSaveStamp(Inst(), 0);
  ItemSetString(Inst(), ItemFind(Inst(), Item::wdmWmChar), u"COPY");
  ItemSetValue(Inst(), Item::wdmWmPage, 1);
  ItemSetValue(Inst(), Item::wdmWmStartPage, 2);
  ItemSetValue(Inst(), Item::wdmWmEndPage, 5);
  ListSaveStamp(Inst(), 1);
  ListSetStampCount(Inst(), 2);
  // Leaves a text in the working items that belongs to no slot. If listing loaded the stored
  // watermarks without putting the settings back, this text would be lost and the comparison below
  // would fail.
  ItemSetString(Inst(), ItemFind(Inst(), Item::wdmWmChar), u"CURRENT");
  const std::vector<uint8_t> before = Settings();
  EXPECT_EQ(ExcGetWaterMarkList(h_, 0, 0, nullptr, &size), 1);
  ASSERT_GT(size, 0);
  ASSERT_LT(size, static_cast<int32_t>(sizeof buf));
  EXPECT_EQ(ExcGetWaterMarkList(h_, 0, sizeof buf, buf, &size), 0);
  EXPECT_EQ(Settings(), before);
  // Built with an explicit size, as the list has NULs inside and a plain C string would end after
  // the first watermark.
  const std::string list(buf, static_cast<size_t>(size));
  const std::string first(list.c_str());
  const std::string second(list.c_str() + first.size() + 1);
  // The 3 extra bytes are one NUL after each of the two blocks and one that closes the list.
  EXPECT_EQ(list.size(), first.size() + second.size() + 3);
  // With WMPAGE at OFF the start and end page lines are left out. The second block has ON and
  // therefore carries both.
  EXPECT_EQ(first, "@PJL SET WMCHAR = \"DRAFT\" \r\n@PJL SET WMPAGE = OFF \r\n@PJL SET WMKORDER = PAPER \r\n"
                   "@PJL SET WMPOSITION = CENTER \r\n");
  EXPECT_EQ(second, "@PJL SET WMCHAR = \"COPY\" \r\n@PJL SET WMPAGE = ON \r\n@PJL SET WMSTARTPAGE = 2 \r\n"
                    "@PJL SET WMENDPAGE = 5 \r\n@PJL SET WMKORDER = PAPER \r\n@PJL SET WMPOSITION = CENTER \r\n");
  // Image watermarks: none stored.
  EXPECT_EQ(ExcGetWaterMarkList(h_, 1, sizeof buf, buf, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ExcSessionTest, IniFileNameWithoutASession) {
  int32_t size = -1;
  EXPECT_EQ(ExcGetIniFileName(kPrinter, 0, nullptr, &size), 1);
  ASSERT_GT(size, 1);
  std::vector<char> buf(static_cast<size_t>(size));
  // One byte short gives 1 and writes the full size again, so the next line can pass size
  // unchanged as the exact buffer length.
  EXPECT_EQ(ExcGetIniFileName(kPrinter, size - 1, buf.data(), &size), 1);
  EXPECT_EQ(ExcGetIniFileName(kPrinter, size, buf.data(), &size), 0);
  const std::string path(buf.data());
  EXPECT_EQ(static_cast<int32_t>(path.size() + 1), size);
  EXPECT_EQ(path.substr(0, 3), "C:\\");
  // Looks past the root's own backslash, so the path must contain at least one folder and not just
  // a file on the drive.
  EXPECT_NE(path.find('\\', 3), std::string::npos);
  EXPECT_EQ(ExcGetIniFileName(nullptr, size, buf.data(), &size), -1);
  EXPECT_EQ(ExcGetIniFileName("No Such Printer", size, buf.data(), &size), -1);
}

// Under a terminal server the settings INI is the per-user one.
TEST_F(ExcSessionTest, IniFileNameFollowsTheTerminalServer) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll"));
  HostSetFact("os.major", "6");
  HostSetFact("os.minor", "1");
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr));
  // Holds the path for each answer of the terminal module, 0 and 1, converted to ANSI because the
  // exported call returns that form.
  std::string expected[2];
  for (int which = 0; which < 2; ++which) {
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(PathGetExcIniFile(path, which, printer));
    char ansi[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, MAX_PATH, nullptr, nullptr);
    expected[which] = ansi;
  }
  ClosePrinter(printer);
  // If both paths were equal, the loop below would pass whatever the answer was.
  ASSERT_NE(expected[0], expected[1]);
  for (int terminal = 0; terminal < 2; ++terminal) {
    HostSetFact("zeltts.answer", std::to_string(terminal));
    // The answers are remembered for the process. Without this reset the second round would still
    // work with the first round's answer.
    EnvResetProcessAnswersForTest();
    char buf[MAX_PATH] = {};
    int32_t size = -1;
    EXPECT_EQ(ExcGetIniFileName(kPrinter, MAX_PATH, buf, &size), 0);
    EXPECT_EQ(std::string(buf), expected[terminal]) << terminal;
  }
  EnvResetProcessAnswersForTest();
}

// Only the session's first instance may ask the device; the instances of
// later resets take what is stored, or nothing.
TEST_F(ExcSessionTest, OnlyTheFirstInstanceQueriesTheDevice) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
  HostSetFact("os.major", "6");
  HostSetFact("os.minor", "1");
  EnvResetProcessAnswersForTest();
  // The installed module records the name of the printer it is asked about in this fact. Clearing
  // it first makes a name found afterwards proof of a new query.
  HostSetFact("zeltlink.printer", "");
  Open();
  EXPECT_EQ(HostGetFact("zeltlink.printer"), kPrinter);
  for (int i = 0; i < 2; ++i) {
    // Nothing stored from the query: a reset that could ask would ask again.
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"BidiFlag");
    HostSetFact("zeltlink.printer", "");
    // Setting a base resets the session, which is the step under test here. The result of the call
    // is left unchecked because only the recorded fact matters.
    SetBase(ReadPjl("valid.pjl"));
    EXPECT_EQ(HostGetFact("zeltlink.printer"), "") << i;
  }
  EnvResetProcessAnswersForTest();
}

TEST_F(ExcSessionTest, NullAndStaleHandlesAreRefused) {
  EXPECT_EQ(ExcGetExclusive(nullptr), nullptr);
  EXPECT_EQ(ExcGetExclusive("No Such Printer"), nullptr);
  // Kept out of h_ on purpose: the handle is freed within the test, and TearDown must not receive
  // it again.
  ExcHandle* stale = ExcGetExclusive(kPrinter);
  ASSERT_NE(stale, nullptr);
  ExcFreeExclusive(stale);
  int32_t size = 0;
  char buf[8];
  // Null and an already freed handle must behave alike: every call that returns a result gives -1,
  // and freeing does nothing, even a second time.
  for (ExcHandle* h : {static_cast<ExcHandle*>(nullptr), stale}) {
    EXPECT_EQ(ExcSetCommandBase(h, ReadPjl("valid.pjl").c_str(), &size), -1);
    EXPECT_EQ(ExcGetCommandBase(h, 8, buf, &size), -1);
    EXPECT_EQ(ExcUpdateCommand(h, "@PJL SET TRAY = TRAY1\r\n", &size), -1);
    EXPECT_EQ(ExcGetCommandChange(h, 8, buf, &size), -1);
    EXPECT_EQ(ExcGetCommandValue(h, "TRAY", 0, 8, buf, &size), -1);
    EXPECT_EQ(ExcGetPrinterOption(h, "OUTBIN", 8, buf, &size), -1);
    EXPECT_EQ(ExcGetPrinterValue(h, "TRAYPAPER1", 8, buf, &size), -1);
    EXPECT_EQ(ExcGetWaterMarkList(h, 0, 8, buf, &size), -1);
    ExcFreeExclusive(h);  // nothing happens
  }
}

}  // namespace

namespace {

TEST_F(ExcSessionTest, DefaultDevmodeInAnsiForm) {
  int32_t needed = -1;
  std::vector<uint8_t> out(2000, 0xCC);
  struct Case {
    const char* printer;
    int32_t flags, cbBuf;
    bool buffer;
    int result;
  } cases[] = {
      {kPrinter, 1, 2000, false, 1}, {kPrinter, 1, 1171, true, 1}, {kPrinter, 2, 2000, true, -1},
      {nullptr, 1, 2000, true, -1},  {"No Such Printer", 1, 2000, true, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExcGetDriverDevmode(c.printer, c.flags, c.cbBuf, c.buffer ? out.data() : nullptr, &needed), c.result)
        << c.flags << " " << c.cbBuf;
    EXPECT_EQ(needed, 1172);
  }
  EXPECT_EQ(out[0], 0xCC);  // nothing written by the failures
  ASSERT_EQ(ExcGetDriverDevmode(kPrinter, 1, 2000, out.data(), &needed), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())), kPrinter);
  for (size_t i = std::strlen(kPrinter); i < 32; ++i) EXPECT_EQ(out[i], 0) << i;
  // The ANSI form is 220 - 32 - 32 = 156 bytes, as the device and form names shrink from two bytes
  // a character to one. With the 1016 private bytes that makes 1172.
  EXPECT_EQ(out[36] | out[37] << 8, 156);
  EXPECT_EQ(out[38] | out[39] << 8, 1016);
  EXPECT_EQ(out[1172], 0xCC);  // not a byte beyond the form
  // Offset 102 is where the form name ends in the ANSI form, as 166 is in the wide one. Adding the
  // 54 public bytes that follow gives 156, the start of the private part.
  EXPECT_EQ(std::memcmp(out.data() + 102 + (220 - 166), "ZELT", 4), 0);  // the private part's signature
}

TEST_F(ExcSessionTest, DevmodeNamesAreCutInsideTheirFields) {
  std::vector<uint8_t> wide(1236, 0);
  DEVMODEW dm{};
  dm.dmSize = 220;
  dm.dmDriverExtra = 1016;
  // Fills all 32 characters and leaves no terminator, so the conversion has to stop at the field's
  // end by itself and cut the name to 31 characters and a NUL.
  for (int i = 0; i < 32; ++i) dm.dmFormName[i] = static_cast<WCHAR>(u'A' + i % 26);
  std::memcpy(wide.data(), &dm, sizeof dm);
  // Marks the last private byte. It must land at 1235 - 64 = 1171, since the two names together
  // lose 64 bytes.
  wide[1235] = 0x5A;
  std::vector<uint8_t> out(1172, 0xCC);
  const std::string longName(40, 'P');
  // This function answers 1 for success and 0 for refusal, the reverse of the exported calls,
  // where 0 means success.
  ASSERT_EQ(ExcDevmodeToAnsi(longName.c_str(), wide.data(), out.data()), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())), std::string(31, 'P'));
  EXPECT_EQ(out[31], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 70)).size(), 31u);
  EXPECT_EQ(out[101], 0);
  EXPECT_EQ(out[1171], 0x5A);
  // Sizes that would read or write past the forms are refused.
  for (WORD extra : {WORD{1017}, WORD{0xFFFF}}) {
    dm.dmDriverExtra = extra;
    std::memcpy(wide.data(), &dm, sizeof dm);
    EXPECT_EQ(ExcDevmodeToAnsi("P", wide.data(), out.data()), 0) << extra;
  }
  // Puts the valid extra size back so that the short dmSize is the only reason left for a refusal.
  dm.dmDriverExtra = 1016;
  dm.dmSize = 100;
  std::memcpy(wide.data(), &dm, sizeof dm);
  EXPECT_EQ(ExcDevmodeToAnsi("P", wide.data(), out.data()), 0);
}

}  // namespace

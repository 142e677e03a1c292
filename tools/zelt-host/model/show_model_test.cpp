// The host program's model check over the model descriptions of testdata.
#include "tools/zelt-host/model/show_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "testsupport/sample_printer.h"

namespace {

// Four parent_path() steps climb from this source file through model, zelt-host and tools to the
// root of the source tree. The path is the one the compiler saw, so the tests need the tree to be
// there when they run.
std::filesystem::path Models() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "models";
}

// One run of the check: rc is HostCheckModel's answer, which the tests expect to be 0 for a
// description without errors and 1 for one with errors, and output is the whole report, searched
// as plain text.
struct CheckResult {
  int rc;
  std::string output;
};

class ModelCheckTest : public SamplePrinterTest {
 protected:
  // HostCheckModel reports to a stdio stream, so the report goes to an unnamed temporary file and
  // is read back from there. Nothing of it reaches the test's own output unless an expectation
  // prints it.
  CheckResult Check(const std::filesystem::path& file) {
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    const int rc = HostCheckModel(file.string(), out);
    // The stream was just written, and stdio requires a reposition before it may be read. The
    // rewind also puts the reading at the first byte of the report.
    std::rewind(out);
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    std::fclose(out);
    return {rc, text};
  }
  // Scratch files lie under the fixture's root folder, beside the files that other tests here
  // write through root_.path() directly.
  std::filesystem::path Scratch(const std::string& name) { return std::filesystem::path(root_.path()) / name; }
};

TEST_F(ModelCheckTest, CleanDescriptionsPass) {
  for (const char* name : {"sample.zmd", "full_sample.zmd"}) {
    SCOPED_TRACE(name);
    const CheckResult r = Check(Models() / name);
    EXPECT_EQ(r.rc, 0) << r.output;
    // The heading and the word below it are searched as one text, so the word "none" under some
    // other heading cannot satisfy this.
    EXPECT_NE(r.output.find("errors:\n  none\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("image check: passed"), std::string::npos);
    EXPECT_NE(r.output.find("compiled cache: would be written"), std::string::npos);
  }
  // The coverage description numbers its numeric record 1 to 8 to show the
  // order the compiler stores them in: its default 2 lies outside the range
  // 3 to 4, its one error.
  const CheckResult r = Check(Models() / "coverage.zmd");
  // A default outside its range is enough for a failing answer, even though the rest of the
  // description is taken.
  EXPECT_EQ(r.rc, 1) << r.output;
  // The text runs from the errors heading to the notes heading, so it matches only when this is
  // the sole error. In the quoted numbers the second is the default, the third the minimum and the
  // fourth the maximum: here 2, 3 and 4.
  EXPECT_NE(r.output.find("errors:\n  line 47: the default 2 of KVD_IDC_PRESET_EDIT_COPIES lies outside its range 3 to "
                          "4: *NumericValue: 5 \"1 2 3 4 5 6 7 8\"\nnotes:\n"),
            std::string::npos)
      << r.output;
  // The newline in front keeps a larger count that ends in 1, such as 11, from matching, and the
  // wording checks the singular forms too.
  EXPECT_NE(r.output.find("\n1 error, 1 note\n"), std::string::npos) << r.output;
}

// A one-word typo in an OpenUI comes first, at its line; what it brings
// about (the block's statements refused, the template's feature missing)
// follows it, each at its own line and marked with the line it follows
// from.
TEST_F(ModelCheckTest, AKeywordTypoComesFirstAndItsConsequencesFollowIt) {
  // Binary mode keeps the line ends as they are in the file, so the copy differs from the sample
  // in the typo alone.
  std::ifstream in(Models() / "full_sample.zmd", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("*OpenUI *KVD_IDC_PRESET_CHOICE_PAPERSIZE:");
  ASSERT_NE(at, std::string::npos);
  const uint32_t typoLine = static_cast<uint32_t>(std::count(text.begin(), text.begin() + at, '\n') + 1);
  // Both spellings have seven characters, so the rest of the text keeps its offsets and its lines.
  // The feature's CloseUI stays as it was and now closes a block that was not opened.
  text.replace(at, 7, "*OpenIU");
  const std::string file = root_.path() + "/typo.zmd";
  std::ofstream(file, std::ios::binary) << text;
  const CheckResult r = Check(file);
  EXPECT_EQ(r.rc, 1);
  const std::string typo = "  line " + std::to_string(typoLine) + ": refused by the compiler: *OpenIU is not a keyword";
  EXPECT_EQ(r.output.find("errors:\n" + typo), r.output.find("errors:\n")) << r.output;
  const std::string follows = ", follows from line " + std::to_string(typoLine) + ": ";
  // The first statement inside the block stands right below the typo. Its four-space indentation
  // sets it apart from an error of its own, which has two.
  EXPECT_NE(r.output.find("    line " + std::to_string(typoLine + 1) + follows +
                          "refused by the compiler: an option or default statement outside its feature's block"),
            std::string::npos)
      << r.output;
  // The search starts at the mark and leaves out the line number before it, since that is the
  // template's line and depends on the sample.
  const size_t missing = r.output.find(follows + "the feature KVD_IDC_PRESET_CHOICE_PAPERSIZE, named by the PageStart "
                                       "template, is not in the model");
  EXPECT_NE(missing, std::string::npos) << r.output;
  // Every error after the first follows from it, in line order.
  std::istringstream lines(r.output.substr(r.output.find("errors:\n") + 8));
  // Lines are numbered from 1, so a start of 0 lets the first consequence pass the comparison
  // below.
  uint32_t last = 0;
  int consequences = 0;
  // The walk ends at the image check line. Each line before it has to be either an error with two
  // spaces or a consequence with four, or the assertion in the loop stops the test.
  for (std::string line; std::getline(lines, line) && line.rfind("image check", 0) != 0;) {
    // An error that stands on its own. A consequence is not skipped here, because its third
    // character is a space and not the l of "line".
    if (line.rfind("  line ", 0) == 0) continue;
    ASSERT_EQ(line.rfind("    line ", 0), 0u) << line;
    const uint32_t number = static_cast<uint32_t>(std::stoul(line.substr(9)));
    // The comparison is strict, so two consequences on one line would fail as well as a wrong
    // order.
    EXPECT_GT(number, last) << line;
    EXPECT_NE(line.find(follows), std::string::npos) << line;
    last = number;
    ++consequences;
  }
  // A floor and not an exact count: it shows that the whole block and the template were followed
  // up, while the sample may still change.
  EXPECT_GT(consequences, 20);
  // The summary must give the same number of consequences as the loop counted in the listing.
  EXPECT_NE(r.output.find(" errors (" + std::to_string(consequences) + " of them following from the others)"),
            std::string::npos)
      << r.output;
}

// A numeric feature's default must lie in its range, and its minimum must
// not pass its maximum: an error at the NumericValue line.
TEST_F(ModelCheckTest, ANumericRangeThatContradictsItselfIsAnError) {
  const std::string head =
      "*FileVersion: 7.70\n*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: Numeric\n";
  // The second to fourth quoted numbers are the default, the minimum and the maximum. Defaults 1
  // and 999 both pass in the range 1 to 999, so the bounds belong to it, while 0 and 5000 fail on
  // either side. With minimum 999 and maximum 1 the backwards range is the error reported first,
  // not the default 5 that no such range could hold.
  struct Case {
    const char* value;
    const char* error;  // "" for none
  } const cases[] = {
      {"0 \"0 1 1 999 0 0 1 1\"", ""},
      {"0 \"0 999 1 999 0 0 1 1\"", ""},
      {"0 \"0 5000 1 999 0 0 1 1\"", "line 3: the default 5000 of KVD_IDC_PRESET_EDIT_COPIES lies outside its range 1 to 999"},
      {"0 \"0 0 1 999 0 0 1 1\"", "line 3: the default 0 of KVD_IDC_PRESET_EDIT_COPIES lies outside its range 1 to 999"},
      {"0 \"0 5 999 1 0 0 1 1\"", "line 3: the range of KVD_IDC_PRESET_EDIT_COPIES runs backwards: minimum 999 is above maximum 1"},
  };
  const std::string file = root_.path() + "/numeric.zmd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Check opens the file. Truncation clears the previous case's text from the shared
    // path.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << head << "*NumericValue: " << c.value << "\n*CloseUI: *KVD_IDC_PRESET_EDIT_COPIES\n";
    const CheckResult r = Check(file);
    if (*c.error == 0) {
      EXPECT_EQ(r.rc, 0) << r.output;
      EXPECT_NE(r.output.find("errors:\n  none\n"), std::string::npos) << r.output;
    } else {
      EXPECT_EQ(r.rc, 1) << r.output;
      // The heading in front makes the expected message the first error and not just one of
      // several.
      EXPECT_NE(r.output.find(std::string("errors:\n  ") + c.error), std::string::npos) << r.output;
    }
  }
}

// A repeated option is what the description's rules pass over: a note.
TEST_F(ModelCheckTest, ARepeatedOptionIsANote) {
  // The same description also has an error, so this shows that notes are still listed for a
  // description that fails. The heading in the searched text makes the repeated option the first
  // note.
  const CheckResult r = Check(Models() / "coverage.zmd");
  EXPECT_NE(r.output.find("notes:\n  line 9: a second option IDS_PAPERSIZE_A4 of KVD_IDC_PRESET_CHOICE_PAPERSIZE"),
            std::string::npos)
      << r.output;
}

TEST_F(ModelCheckTest, EachErrorIsReportedWithItsLine) {
  struct Case {
    const char* name;
    // Fragments of the report and not whole lines, so what the report adds behind them, such as
    // the statement's text, is not checked here.
    std::vector<std::string> lines;  // expected, in order
  } cases[] = {
      {"syntax_errors.zmd",
       {"line 2: refused by the reader: no colon after the second option word (a third word)",
        "line 3: refused by the reader: a character that cannot stand in an option word",
        "line 4: refused by the reader: an opening parenthesis inside double quotes",
        "line 5: refused by the reader: a closing parenthesis without its opening one",
        "line 6: refused by the reader: a closing brace without its opening one",
        "line 7: refused by the reader: an opening brace inside double quotes or parentheses",
        "line 8: refused by the reader: the character after the asterisk cannot begin a keyword",
        "line 9: refused by the reader: the character after the asterisk cannot begin a keyword",
        "line 10: refused by the reader: a percent sign inside double quotes right before the line end",
        "line 12: refused by the reader: a character that cannot stand in an option word"}},
      {"unbalanced_brace.zmd", {"line 3: lost: the text ends inside braces that this statement opened"}},
      {"unbalanced_paren.zmd", {"line 3: lost: the text ends inside parentheses that this statement opened"}},
      {"two_fileversions.zmd",
       {"line 2: FileVersion given again (first on line 1): the image takes 7.71, the cache check reads 7.70",
        "line 2: FileVersion 7.71 is not the version this driver expects"}},
      {"other_fileversion.zmd", {"line 1: FileVersion 6.10 is not the version this driver expects"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult r = Check(Models() / c.name);
    EXPECT_EQ(r.rc, 1) << r.output;
    // Nothing of a description with errors is cached.
    EXPECT_NE(r.output.find("compiled cache: would not be written: the description has errors\n"), std::string::npos)
        << r.output;
    // The search for each entry begins where the one before was found, which turns a series of
    // plain searches into a check of their order.
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = r.output.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << r.output;
      // After a miss the position stays put, so the remaining entries are still looked for and one
      // missing message does not hide the others.
      if (found != std::string::npos) at = found;
    }
  }
}

// A brace fault is told at the line of the brace: the block left open (not
// the block around it, when a closing brace at the outer block's indentation
// shows which one lacks its own), the closing brace without its opening one,
// a brace inside quotes; the line comes whole.
TEST_F(ModelCheckTest, ABraceFaultIsToldAtTheLineOfItsBrace) {
  const std::string head = "*FileVersion: 7.70\n*CommandString 1: \"before\"\n";
  // Long enough to show that the report does not shorten the statement it quotes: the expected
  // text has all 150 letters and the closing quote.
  const std::string longText(150, 'w');
  struct Case {
    const char* what;
    std::string body;  // after the two head lines
    // Follows the errors heading directly. Where it ends in a newline, the quoted statement must
    // also end there.
    std::string finding;
  } const cases[] = {
      {"a one-line block never closed", "\n*% a comment\n*CommandString 2: { \"never closed\"\n*CommandString 3: \"x\"\n",
       "  line 5: lost: the text ends inside braces that this statement opened, so it and every line after it are not "
       "read: *CommandString 2: { \"never closed\"\n"},
      {"an inner block without its closing brace",
       "*CommandGroup: JobStart {\n  Type : StringType 1\n  Command : Judge9 {\n    Type : StringType 1\n\n}\n"
       "*CommandString 3: \"x\"\n",
       "  line 5: lost: the brace opened on this line is never closed, so the statement of line 3 and every line after "
       "it are not read:   Command : Judge9 {\n"},
      {"an outer block without its closing brace",
       "*CommandGroup: JobStart {\n  Type : StringType 1\n  Command : Judge9 {\n    Type : StringType 1\n  }\n"
       "*CommandString 3: \"x\"\n",
       "  line 3: lost: the text ends inside braces that this statement opened"},
      {"a list whose closing line is gone",
       "*CommandGroup: JobEnd {\n  Type : StringType 1\n}\n*DeviceFonts: IDList {\n   { \"Courier\" 1 }\n"
       "   { \"Helvetica\" 2 }\n*CommandString 3: { \"x\" }\n",
       "  line 6: lost: the text ends inside braces that this statement opened"},
      {"a closing brace without its opening one", "*CommandString 2: \"x\" }\n*CommandString 3: \"y\"\n",
       "  line 3: refused by the reader: a closing brace without its opening one, or inside double quotes or "
       "parentheses: *CommandString 2: \"x\" }\n"},
      {"an opening brace inside quotes on a later line", "*CommandString 2: { \"a\"\n   \"b{\" }\n*CommandString 3: \"y\"\n",
       "  line 4: refused by the reader: an opening brace inside double quotes or parentheses, in the statement of line "
       "3:    \"b{\" }\n"},
      {"a long line comes whole", "*CommandString 2: { \"" + longText + "\"\n",
       "  line 3: lost: the text ends inside braces that this statement opened, so it and every line after it are not "
       "read: *CommandString 2: { \"" + longText + "\"\n"},
  };
  const std::string file = root_.path() + "/brace.zmd";
  for (const Case& c : cases) {
    {
      // The inner scope closes the stream, so the text is flushed before the check reads it.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << head << c.body;
    }
    const CheckResult r = Check(file);
    EXPECT_EQ(r.rc, 1) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find("errors:\n" + c.finding), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find("compiled cache: would not be written: the description has errors\n"), std::string::npos)
        << c.what;
  }
}

TEST_F(ModelCheckTest, MissingVersionUnknownKeywordsAndDanglingReferences) {
  const auto file = Scratch("zelt-model-check.zmd");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "*% no FileVersion\r\n"
           "*Colour: \"blue\"\r\n"
           "*CloseUI: *KVD_IDC_EDIT_CHOICE_DUPLEX\r\n"
           "*OpenUI *KVD_IDC_EDIT_CHOICE_DUPLEX: Boolean\r\n"
           "*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: Numeric\r\n"
           "*CloseUI: *KVD_IDC_EDIT_CHOICE_DUPLEX\r\n"
           "*CommandGroup: JobStart {\r\n"
           "  Type : StringType 7\r\n"
           "  Command : Judge9 {\r\n"
           "    Type : StringType 1\r\n"
           "  }\r\n"
           "}\r\n"
           "*CommandString 1: \"ok\"\r\n";
  }
  const CheckResult r = Check(file);
  EXPECT_EQ(r.rc, 1);
  // Each fragment is searched from the start of the report, so their order does not matter here.
  for (const char* want : {"no FileVersion statement", "line 2: refused by the compiler: *Colour is not a keyword",
                           "line 5: refused by the compiler: the block of KVD_IDC_EDIT_CHOICE_DUPLEX is still open",
                           "CommandString 7, named by the JobStart template, is not defined",
                           "Judge 9, named by the JobStart template, is not defined"}) {
    EXPECT_NE(r.output.find(want), std::string::npos) << want << "\n" << r.output;
  }
  std::filesystem::remove(file);
}

// Input that is no description at all must still come back with a report and the answer 1.
TEST_F(ModelCheckTest, EmptyFilesAndRandomBytesFail) {
  const auto empty = Scratch("zelt-model-empty.zmd");
  { std::ofstream out(empty, std::ios::binary | std::ios::trunc); }
  CheckResult r = Check(empty);
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.output.find("the file is empty"), std::string::npos) << r.output;
  std::filesystem::remove(empty);

  // The seed is fixed and the standard defines this generator's sequence, so a failure can be
  // repeated. One generator serves the four rounds, which gives each round different bytes.
  std::mt19937 random(20261215);
  for (int round = 0; round < 4; ++round) {
    const auto noise = Scratch("zelt-model-noise.zmd");
    {
      std::ofstream out(noise, std::ios::binary | std::ios::trunc);
      // The low eight bits of each number cover the full range of byte values, including zero
      // bytes, quotes and braces.
      for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(random() & 0xFF));
    }
    r = Check(noise);
    EXPECT_EQ(r.rc, 1) << r.output;
    EXPECT_NE(r.output.find("no FileVersion statement"), std::string::npos) << r.output;
    std::filesystem::remove(noise);
  }
}

// A feature whose kind does not fit the value its item holds is refused at
// the statement that would hand the item a value of the wrong kind: the
// OpenUI of a kind that can never fit, or the options and default of a list
// feature on a text item (which stays a bare reference).
TEST_F(ModelCheckTest, AFeatureWhoseKindDoesNotFitItsItemIsRefusedAtItsLine) {
  // This description has a default and two options for an item that holds text. Each is refused at
  // its own line, and the report also says that no image is made.
  CheckResult r = Check(Models() / "options_on_a_text_item.zmd");
  EXPECT_EQ(r.rc, 1) << r.output;
  for (const char* line :
       {"  line 4: refused by the compiler: a default of KVD_IDC_PRINTTYPE_EDIT_NAME_SAVE, whose item holds text: no "
        "option code fits it",
        "  line 5: refused by the compiler: an option of KVD_IDC_PRINTTYPE_EDIT_NAME_SAVE, whose item holds text",
        "  line 6: refused by the compiler: an option of KVD_IDC_PRINTTYPE_EDIT_NAME_SAVE, whose item holds text",
        "  the driver makes no image of this description, since it hands an item a value of a kind the item cannot "
        "hold: no printer on it is set up",
        "4 errors, 0 notes"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  }
  struct Case {
    const char* feature;
    // A text that starts empty marks a feature whose kind fits, for which the check must pass.
    const char* message;  // empty: taken
  } const cases[] = {
      {"*OpenUI *KVD_IDC_PRINTTYPE_EDIT_NAME_SAVE: Numeric",
       "a Numeric feature does not fit KVD_IDC_PRINTTYPE_EDIT_NAME_SAVE, whose item holds text"},
      {"*OpenUI *KVD_IDC_PRINTTYPE_EDIT_OWNER: Boolean",
       "a Boolean feature does not fit KVD_IDC_PRINTTYPE_EDIT_OWNER, whose item holds text"},
      {"*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: String",
       "a String feature does not fit KVD_IDC_PRESET_EDIT_COPIES, whose item holds a number"},
      {"*OpenUI *KVD_IDC_PRINTTYPE_EDIT_NAME_SAVE: String", ""},
      {"*OpenUI *KVD_DeviceName: PickOne", ""},
      {"*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: Numeric", ""},
  };
  const auto file = Scratch("zelt-model-kinds.zmd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << "*FileVersion: 7.70\n" << c.feature << "\n*CloseUI: *X\n";
    }
    r = Check(file);
    if (c.message[0] == 0) {
      EXPECT_EQ(r.rc, 0) << r.output;
    } else {
      EXPECT_EQ(r.rc, 1) << r.output;
      EXPECT_NE(r.output.find(std::string("  line 2: refused by the compiler: ") + c.message), std::string::npos)
          << r.output;
    }
    // Both sides are booleans: the line about the missing image must be there for a refused
    // feature and must be absent for one that fits.
    EXPECT_EQ(r.output.find("the driver makes no image of this description") != std::string::npos, c.message[0] != 0)
        << r.output;
  }
  std::filesystem::remove(file);
}

}  // namespace

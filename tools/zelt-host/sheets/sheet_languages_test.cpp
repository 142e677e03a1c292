// A newcomer's German and Japanese sheets: on a fresh host root whose
// printer's help file names the language, the printer is set up, then both
// sheets open in that language, run as the built program is run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/host_fixture.h"
#include "tools/zelt-host/sheets/language_root_test.h"

namespace {

// The pages of a sheet's report whose shown texts are cut off: each page's
// "cut off:" line that names a control, with its page line.
std::string CutOffPages(const std::string& report, int* pages) {
  std::string cut;
  *pages = 0;
  std::istringstream lines(report);
  std::string page;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  page ", 0) == 0) page = line;
    if (line.rfind("    cut off:", 0) != 0) continue;
    ++*pages;
    if (line != "    cut off: none") cut += page + "\n" + line + "\n";
  }
  return cut;
}

// The pages of a sheet's report with a shown list that offers nothing or
// has a blank row. The toner-save level list of the quality page (20647)
// is left out: its keyword (647) has no setting item in the Part's keyword
// table, so the list has nothing to hold a choice in.
std::string EmptyListPages(const std::string& report) {
  std::string empty;
  std::istringstream lines(report);
  std::string page;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  page ", 0) == 0) page = line;
    if (line.rfind("    empty or blank lists:", 0) != 0) continue;
    if (line == "    empty or blank lists: none") continue;
    if (page.rfind("  page 1006:", 0) == 0 && line == "    empty or blank lists: 20647") continue;
    empty += page + "\n" + line + "\n";
  }
  return empty;
}

TEST(HostSheetLanguages, SetUpThenBothSheetsInGermanAndJapanese) {
  struct Case {
    const char* language;
    const char* source;  // the preset summary's paper-source line
  } const cases[] = {{"gm", "Papierzufuhr: Automatisch\n"}, {"jp", "給紙方法: 自動\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    FreshLanguageRoot root(c.language);
    std::string out;
    ASSERT_EQ(root.Run("setup 1", &out), 0) << out;
    ASSERT_EQ(root.Run("sheet document --png '" + root.path() + "/document'", &out), 0) << out;
    // The package's presets were made for this printer in this language: no
    // box says otherwise, and its five fixed stamps are listed.
    EXPECT_NE(out.find("message boxes: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("watermarks: 5\n  0 kind 1 "), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(root.path() + "/document/page-1.png"));
    // No label, caption or shown choice of any page is cut off.
    int pages = 0;
    EXPECT_EQ(CutOffPages(out, &pages), "");
    EXPECT_EQ(pages, 8);
    EXPECT_EQ(EmptyListPages(out), "");
    ASSERT_EQ(root.Run("sheet device --png '" + root.path() + "/device'", &out), 0) << out;
    EXPECT_NE(out.find("message boxes: 0\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(root.path() + "/device/page-0.png"));
    EXPECT_EQ(CutOffPages(out, &pages), "");
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(EmptyListPages(out), "");
    // The texts are the language's own, every value named.
    ASSERT_EQ(root.Run("summary 2148", &out), 0) << out;
    EXPECT_NE(out.find(c.source), std::string::npos) << out;
    EXPECT_EQ(out.find("is not string-ID"), std::string::npos) << out;
  }
}

// The English sheets of a fresh root: nothing cut off or empty either.
TEST(HostSheetLanguages, NothingOfTheEnglishSheetsIsCutOff) {
  FreshLanguageRoot root("us");
  std::string out;
  int pages = 0;
  ASSERT_EQ(root.Run("sheet document", &out), 0) << out;
  EXPECT_EQ(CutOffPages(out, &pages), "");
  EXPECT_EQ(pages, 8);
  EXPECT_EQ(EmptyListPages(out), "");
  ASSERT_EQ(root.Run("sheet device", &out), 0) << out;
  EXPECT_EQ(CutOffPages(out, &pages), "");
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(EmptyListPages(out), "");
}

}  // namespace

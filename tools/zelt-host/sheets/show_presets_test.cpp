// The host program's presets job: the list printed after each action.
#include "tools/zelt-host/sheets/show_presets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/common/sample_instance.h"

namespace {

// Drives the presets job on a sample instance and compares its answer and printed text with a
// table of cases. The first fixture writes a preset list straight into the settings file before
// each action, so its cases stand alone. The derived fixture sets up the default package instead
// and lets the list carry over, so its cases form one sequence and their order matters. Expected
// lines are searched from the end of the previous match, which checks their order as well as their
// presence. The last test prints the watermark list without running an action.
class HostPresets : public HostSampleModelTest {
 protected:
  // The job's answer and what it printed; list holds the entries' names
  // written before the action.
  int Run(const std::vector<std::u16string>& names, const std::string& action, const std::string& argument,
          std::string* text) {
    // The lambda's return value comes back as Run's own, which is how the job's answer reaches the
    // test.
    return HostWithSampleInstance([&](SettingsInstance* inst) {
      const std::u16string ini = PathGetSettingsIni(inst);
      const std::u16string section = IniGetPrinterSectionCached(inst);
      for (size_t n = 0; n < names.size(); ++n) {
        // For n = 1 and the name A this leads to PresetList1 = C:\p1.yst and PresetList1Name = A.
        const std::u16string key = u"PresetList" + HostToUtf16(std::to_string(n));
        const std::u16string path = u"C:\\p" + HostToUtf16(std::to_string(n)) + u".yst";
        WritePrivateProfileStringW(section.c_str(), key.c_str(), path.c_str(), ini.c_str());
        WritePrivateProfileStringW(section.c_str(), (key + u"Name").c_str(), names[n].c_str(), ini.c_str());
      }
      // Written on every run, so the count a case leaves behind, such as 4 after saving New, is
      // back at 3 for the next one.
      WritePrivateProfileStringW(section.c_str(), u"Count", HostToUtf16(std::to_string(names.size())).c_str(),
                                 ini.c_str());
      // The job answers 0, 1 or 2, so a -1 that survives shows that no answer was stored.
      int answer = -1;
      text->append(HostJobOutput([&](FILE* out) { return HostRunPresetAction(inst, action, argument, out); }, &answer));
      return answer;
    });
  }
};

TEST_F(HostPresets, EachActionPrintsTheListAfterIt) {
  struct Case {
    std::string action, argument;
    int rc;
    std::vector<std::string> shown;  // lines the output holds, in order
  } const cases[] = {
      {"", "", 0, {"presets: 3\n", "0 PresetList0 \"D\"", "1 PresetList1 \"A\"", "2 PresetList2 \"B\""}},
      {"up", "2", 0, {"1 PresetList1 \"B\"", "2 PresetList2 \"A\""}},
      {"up", "1", 1, {"refused: up 1", "1 PresetList1 \"A\""}},
      {"down", "2", 1, {"refused: down 2"}},
      {"delete", "1", 0, {"presets: 2\n", "1 PresetList1 \"B\""}},
      {"delete", "0", 1, {"refused: delete 0", "presets: 3\n"}},
      {"save", "New", 0, {"saved as entry 3", "presets: 4\n", "3 PresetList3 \"New\""}},
      // An entry's name: the overwrite question is answered Yes.
      {"save", "A", 0, {"message: ", "saved as entry 1", "presets: 3\n", "1 PresetList1 \"A\""}},
      {"save", "", 2, {}},
      {"delete", "x", 2, {}},
      {"rename", "1", 2, {}},
  };
  // Moves are refused by their target: up 2 swaps entries 2 and 1, but up 1 would need entry 0,
  // the defaults, and down 2 would need an entry 3 that a list of three lacks. Saving New appends,
  // so its number is the new count less one, 4 - 1 = 3. The rows with no lines check the answer
  // alone, since the usage text goes to stderr and not to out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action + " " + c.argument);
    std::string text;
    EXPECT_EQ(Run({u"D", u"A", u"B"}, c.action, c.argument, &text), c.rc);
    size_t at = 0;
    for (const std::string& line : c.shown) {
      const size_t found = text.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << text;
      // Moving past the match makes the next line count only if it comes later in the output.
      at = found + line.size();
    }
  }
}

// The job as the host program runs it: the sample printer's default package
// set up first, then one action. Each run starts from what the runs before
// it left.
class HostPresetsWithPackage : public HostPresets {
 protected:
  static std::string Packages() { return (HostTestDataDir() / "packages").string(); }
  // Adds 100 to the answer when no package is named after the set-up, so one number reports both
  // results: 1 is a refusal with the package in place, 101 the same refusal without it.
  int RunJob(const std::string& packages, const std::string& action, const std::string& argument,
             std::string* text) {
    return HostWithSampleInstanceForChange([&](SettingsInstance* inst) {
      // Must come before the action: saving is refused while the list has no entry 0, and the
      // package supplies it.
      const int placed = HostEnsureDefaultPackage(inst, packages);
      int answer = -1;
      text->append(HostJobOutput([&](FILE* out) { return HostRunPresetAction(inst, action, argument, out); }, &answer));
      return placed != 0 ? answer : 100 + answer;
    });
  }
};

TEST_F(HostPresetsWithPackage, TheFourActionsWorkOnThePackagesList) {
  // Holds the whole line with its path and line end, so a case listing it also proves that entry 0
  // still points to the package's own file.
  const std::string standard = "0 PresetList0 \"Standard\" \"Everyday printing\" C:\\_zelt\\ZELTPRE1.ysr\n";
  const std::string two = "\"Two copies\" \"Two of each page\" C:\\_zelt\\ZELTPRE2.ysr\n";
  struct Case {
    std::string action, argument;
    int rc;
    std::vector<std::string> shown;  // lines the output holds, in order
  } const cases[] = {
      {"", "", 0, {"presets: 2\n", standard, "1 PresetList1 " + two, "watermarks: "}},
      {"save", "Mine", 0, {"saved as entry 2", "presets: 3\n", standard, "2 PresetList2 \"Mine\""}},
      // A later run keeps the saved entry: the package is not set up again.
      {"", "", 0, {"presets: 3\n", standard, "1 PresetList1 " + two, "2 PresetList2 \"Mine\""}},
      {"up", "2", 0, {"presets: 3\n", standard, "1 PresetList1 \"Mine\"", "2 PresetList2 " + two}},
      {"up", "1", 1, {"refused: up 1", standard, "1 PresetList1 \"Mine\""}},
      {"down", "1", 0, {standard, "1 PresetList1 " + two, "2 PresetList2 \"Mine\""}},
      {"down", "2", 1, {"refused: down 2", "2 PresetList2 \"Mine\""}},
      {"delete", "0", 1, {"refused: delete 0", "presets: 3\n", standard}},
      {"delete", "2", 0, {"presets: 2\n", standard, "1 PresetList1 " + two}},
      {"save", "Two copies", 0, {"saved as entry 1", "presets: 2\n", standard, "1 PresetList1 \"Two copies\""}},
      // The defaults entry's name: refused, and the entry keeps its file.
      {"save", "Standard", 1, {"presets: 2\n", standard, "1 PresetList1 \"Two copies\""}},
  };
  // Do not reorder the cases or run one alone. Mine is saved as entry 2, moved to 1, moved back to
  // 2 and deleted there, which leaves the two package entries for the overwrite that follows. That
  // save assigns the entry a user file, so the last rows match its name and not the package's
  // path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action + " " + c.argument);
    std::string text;
    EXPECT_EQ(RunJob(Packages(), c.action, c.argument, &text), c.rc);
    size_t at = 0;
    for (const std::string& line : c.shown) {
      const size_t found = text.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << text;
      at = found + line.size();
    }
  }
}

TEST_F(HostPresetsWithPackage, WithoutThePackageTheListStaysEmptyAndSaveIsRefused) {
  std::string text;
  // No package can be placed, so the list is empty, the save answers 1 and RunJob makes it 101.
  EXPECT_EQ(RunJob("/nonexistent/packages", "save", "Mine", &text), 101);
  EXPECT_NE(text.find("refused: the list has no defaults entry\npresets: 0\n"), std::string::npos) << text;
}

TEST_F(HostPresets, TheWatermarkListFollows) {
  std::string text;
  const int rc = HostWithSampleInstance([&](SettingsInstance* inst) {
    const struct {
      uint64_t kind;
      const char16_t* text;
      // Each stamp leaves one of the two names empty, so a name left over from another stamp would
      // show up in the printed line.
      const char16_t* image;
    } stamps[] = {{1, u"Draft", u""}, {2, u"", u"logo.bmp"}};
    for (int n = 0; n < 2; ++n) {
      ItemSetValue(inst, Item::zdmWmKind, stamps[n].kind);
      ItemSetString(inst, ItemFind(inst, Item::wdmWmCharName), stamps[n].text);
      ItemSetString(inst, ItemFind(inst, Item::wdmWmImageName), stamps[n].image);
      // Stores the items just set as stamp n; the next pass then overwrites the same items.
      ListSaveStamp(inst, n);
    }
    // The printing loop stops at this count, so it has to be set before the list is printed.
    ListSetStampCount(inst, 2);
    text.append(HostJobOutput([&](FILE* out) {
      HostPrintWatermarks(inst, out);
      return 0;
    }));
    return 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(text, "watermarks: 2\n0 kind 1 text \"Draft\" image \"\"\n1 kind 2 text \"\" image \"logo.bmp\"\n");
}

}  // namespace

// The user's colour-matching profiles as a user works them: from the user
// quality set's colour settings to the colour profiles (4010), where Add
// and Change open the profile dialogs (4011, 4012), Browse the profile file
// dialog, and Delete takes the chosen entry away. Each step runs on the
// root the step before left.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

// The way to the colour profiles, with "Whole page" tying the profile list
// to the whole page's choice (item 133).
const std::string kOpen = "page 5\nclick 2133\nclick 20867\nclick 2633\n";
// Item 133 of a sheet that chooses no entry: the sample's own mode.
constexpr int64_t kNoChoice = 1;
// Enter in the profile list closes the profiles with OK, and OK the set's
// pages.
const std::string kClose = "key 2256 enter\npress ok\n";

struct Step {
  const char* what;
  std::string script;
  const char* box;  // the one message box shown, or nullptr for none
  std::vector<std::string> entries;
  int64_t choice;  // item 133 in the output devmode
};

class HostColourProfilePages : public HostFeaturePagesTest {
 protected:
  void SetUp() override {
    HostFeaturePagesTest::SetUp();
    // A file with the header of a colour-matching profile of this printer,
    // and one of about the same size without it.
    std::string header(128, '\0');
    for (const auto& [offset, bytes] : {std::pair<size_t, const char*>{4, "VCMS"}, {12, "prtr"}, {20, "RGB "},
                                        {36, "acsp"}, {48, "VARK"}}) {
      header.replace(offset, 4, bytes);
    }
    std::ofstream(root_.Host(u"C:\\good.ycm"), std::ios::binary) << header;
    std::ofstream(root_.Host(u"C:\\plain.ycm"), std::ios::binary) << std::string(128, 'x');
  }

  template <size_t N>
  void RunSteps(const Step (&steps)[N]) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      // docs/sample-printer.md walks the same steps.
      EXPECT_TRUE(HostSampleDocHasScript(step.script));
      const std::string before = SettingsIniBytes();
      int rc = -1;
      std::vector<uint8_t> devmode;
      const std::string text = Sheet(step.script, &rc, &devmode);
      EXPECT_EQ(rc, 0) << text;
      EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
      if (step.box == nullptr) {
        EXPECT_EQ(MessageBoxCount(text), 0) << text;
      } else {
        EXPECT_NE(text.find("message boxes: 1\n  " + std::string(step.box) + "\n"), std::string::npos) << text;
      }
      EXPECT_EQ(Entries(), step.entries);
      EXPECT_EQ(DevmodeValue(devmode, Item::zdmColorMatchingMode), step.choice);
      // A step that keeps the entries as they were changes nothing at all.
      if (step.choice == kNoChoice) EXPECT_EQ(SettingsIniBytes(), before);
    }
  }

  // The entries of the list: "name|file" each, as many as "CmmCount" says.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    const int count = std::atoi(Ini(u"CmmCount", true).c_str());
    for (int i = 0; i < count; ++i) {
      const std::u16string section = u"ColorMatching" + HostToUtf16(std::to_string(i)) + u"us";
      out.push_back(IniIn(section.c_str(), u"zdmColorMatchingMode") + "|" +
                    IniIn(section.c_str(), u"wdmColorProfilePath"));
    }
    return out;
  }
};


TEST_F(HostColourProfilePages, AProfileIsAddedWithItsNameAndAFileThatPassesTheCheck) {
  const Step steps[] = {
      {"a profile added with its name and file typed",
       kOpen + "click 21582\ntype 2823 Mine\ntype 2825 C:\\p.ycm\nclick 1\n" + kClose,
       nullptr,
       {"Mine|C:\\p.ycm"},
       200},
      {"a file that is no profile refused by the file dialog, which is then cancelled with the add",
       kOpen + "click 21582\nclick 2825\ntype 2823 Bad\nclick 21596\nfile C:\\plain.ycm ok\nanswer ok\nclick 2\n"
               "click 2\n" +
           kClose,
       "The chosen file is not a colour profile of this printer.",
       {"Mine|C:\\p.ycm"},
       kNoChoice},
      // Add opens its dialog empty, whatever entry the list named last.
      {"a second profile added, its file chosen in the file dialog after a refused one",
       kOpen + "click 21582\ntype 2823 Second\nclick 21596\nfile C:\\plain.ycm ok\nanswer ok\n"
               "file C:\\good.ycm ok\nclick 1\n" +
           kClose,
       "The chosen file is not a colour profile of this printer.",
       {"Mine|C:\\p.ycm", "Second|C:\\good.ycm"},
       201},
  };
  RunSteps(steps);
}

TEST_F(HostColourProfilePages, AProfileIsChosenByItsNameChangedAndDeleted) {
  // Two entries as the profile dialogs store them (as the steps above
  // leave them).
  HostWithSampleInstance([&](SettingsInstance* inst) {
    const WCHAR* ini = PathGetSettingsIni(inst);
    WritePrivateProfileStringW(LangCodeOfSetting(inst), u"CmmCount", u"2", ini);
    WritePrivateProfileStringW(u"ColorMatching0us", u"zdmColorMatchingMode", u"Mine", ini);
    WritePrivateProfileStringW(u"ColorMatching0us", u"wdmColorProfilePath", u"C:\\p.ycm", ini);
    WritePrivateProfileStringW(u"ColorMatching1us", u"zdmColorMatchingMode", u"Second", ini);
    WritePrivateProfileStringW(u"ColorMatching1us", u"wdmColorProfilePath", u"C:\\good.ycm", ini);
    return 0;
  });
  const Step steps[] = {
      {"the second chosen by its name in the list",
       kOpen + "select 2256 \"Second\"\n" + kClose,
       nullptr,
       {"Mine|C:\\p.ycm", "Second|C:\\good.ycm"},
       201},
      {"the first chosen and renamed: the change dialog shows it, OK overwrites it",
       kOpen + "select 2256 \"Mine\"\nclick 21584\nclick 2825\ntype 2823 Renamed\nclick 1\n" + kClose,
       nullptr,
       {"Renamed|C:\\p.ycm", "Second|C:\\good.ycm"},
       200},
      {"the renamed one chosen and deleted: the second moves up",
       kOpen + "select 2256 \"Renamed\"\nclick 21583\nselect 2256 \"Second\"\n" + kClose,
       nullptr,
       {"Second|C:\\good.ycm"},
       200},
  };
  RunSteps(steps);
}

}  // namespace

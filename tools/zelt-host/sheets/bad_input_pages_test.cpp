// Input the feature pages refuse, as a user meets it: each refusal shows
// its message once and leaves the user's lists as they were, and a name
// longer than its edit is cut to the edit's length. (The empty preset name
// and the defaults' name are in preset_pages_test.cpp, the image that is
// no bitmap in watermark_pages_test.cpp and the file that is no colour
// profile in colour_profile_pages_test.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

struct Case {
  const char* what;
  std::function<void()> seed;
  std::string script;
  const char* box;    // the one message box, or nullptr for none
  bool iniUnchanged;  // the settings INI byte for byte as before
  std::vector<std::pair<const char16_t*, std::string>> keys;  // printer section, afterwards
};

class HostBadInputPages : public HostFeaturePagesTest {
 protected:
  void WriteIni(const char16_t* section, const char16_t* key, const std::u16string& value) {
    HostWithSampleInstance([&](SettingsInstance* inst) {
      const WCHAR* name = section != nullptr ? section : IniGetPrinterSection(inst);
      WritePrivateProfileStringW(name, key, value.c_str(), PathGetSettingsIni(inst));
      return 0;
    });
  }
  void Run(const Case& c) {
    SCOPED_TRACE(c.what);
    c.seed();
    const std::string before = SettingsIniBytes();
    int rc = -1;
    const std::string text = Sheet(c.script, &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
    if (c.box == nullptr) {
      EXPECT_EQ(MessageBoxCount(text), 0) << text;
    } else {
      EXPECT_NE(text.find("message boxes: 1\n  " + std::string(c.box) + "\n"), std::string::npos) << text;
    }
    if (c.iniUnchanged) EXPECT_EQ(SettingsIniBytes(), before);
    for (const auto& [key, value] : c.keys) EXPECT_EQ(Ini(key), value) << HostToUtf8(key);
    EXPECT_EQ(Ini(u"PresetList0"), "C:\\_zelt\\ZELTPRE1.ysr");
  }
  void WriteLanguageIni(const char16_t* key, const std::u16string& value) {
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WritePrivateProfileStringW(LangCodeOfSetting(inst), key, value.c_str(), PathGetSettingsIni(inst));
      return 0;
    });
  }
};

TEST_F(HostBadInputPages, APresetNameOrEntryTheListCannotTakeIsRefusedOnce) {
  const Case cases[] = {
      // Sixteen entries fill the list: the save dialog takes no new name.
      {"a seventeenth preset",
       [&] {
         for (int n = 2; n < 16; ++n) {
           const std::u16string key = u"PresetList" + HostToUtf16(std::to_string(n));
           WriteIni(nullptr, key.c_str(), u"C:\\_zelt\\ZELTPRE2.ysr");
           WriteIni(nullptr, (key + u"Name").c_str(), u"Set " + HostToUtf16(std::to_string(n)));
         }
         WriteIni(nullptr, u"Count", u"16");
       },
       "page 1\nclick 2038\nkey 2452 tab\ntype 2452 Mine\nclick 1\nanswer ok\nclick 2\n",
       "No more presets can be added: at most 16 are kept.",
       true,
       {{u"Count", "16"}, {u"PresetList15Name", "Set 15"}}},
      // The manager refuses to close on a name that another entry has; the
      // next name typed is taken.
      {"a preset renamed to another entry's name",
       [] {},
       "page 0\nclick 2002\nselect 2139 1\ntype 2145 Standard\nclick 8\nanswer ok\ntype 2145 Both\nclick 8\n",
       "This name is already used by another preset.",
       false,
       {{u"PresetList0Name", "Standard"}, {u"PresetList1Name", "Both"}}},
      // A name longer than the edit takes is cut to its 36 characters; no
      // message names this case.
      {"a preset name longer than its edit",
       [&] { WriteIni(nullptr, u"Count", u"2"); },
       "page 1\nclick 2038\nkey 2452 tab\ntype 2452 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh\nclick 1\n",
       nullptr,
       false,
       {{u"Count", "3"}, {u"PresetList2Name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}}},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(HostBadInputPages, AColourMatchingEntryPastTheListsEndIsRefusedOnce) {
  // The list of colour-matching entries is full at the package's four.
  Run({"a fifth colour-matching entry",
       [&] {
         WriteLanguageIni(u"CmmCount", u"4");
         for (int i = 0; i < 4; ++i) {
           const std::u16string section = u"ColorMatching" + HostToUtf16(std::to_string(i)) + u"us";
           WriteIni(section.c_str(), u"zdmColorMatchingMode", u"Entry " + HostToUtf16(std::to_string(i)));
         }
       },
       "page 5\nclick 2133\nclick 20867\nclick 2633\nclick 21582\nclick 2825\ntype 2823 Fifth\nclick 1\n"
       "answer ok\nkey 2256 enter\npress ok\n",
       "No more colour-matching entries can be added.",
       true,
       {}});
}

}  // namespace

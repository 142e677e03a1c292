/*
 * Runs the install-defaults functions against a real "zeltdefs.ini" in the sample printer's
 * settings folder. Each test prepares the INI keys, the items or the host's locale facts, calls
 * one of the functions, and compares what arrived in the file, the items and the instance state.
 * The language is compared with the help file's answer rather than a fixed number, since that
 * answer decides last.
 */
#include "ui/services/install_defaults.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/engine/languages.h"
#include "ui/services/services_fixture_test.h"

namespace {

// The sample printer's section of "zeltdefs.ini" in its settings folder.
class InstallDefaultsTest : public ServicesTest {
 protected:
  void SetUp() override {
    // The base class sets up the instance first; the model must be loaded before the path and the
    // section name are asked for.
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    PathBuildSettingsFile(defs_, MAX_PATH, u"zeltdefs.ini", &inst_);
    ASSERT_NE(defs_[0], 0);
    section_ = IniGetPrinterSection(&inst_);
    // An English (US) user locale is not in the language table: the help
    // file's language stands in for it.
    ASSERT_EQ(ResLanguageIdFromUserLocale(), kLanguageNoMatch);
  }
  void Put(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key, value, defs_));
  }
  // A key that does not exist reads as "<absent>", which keeps it apart from a key with an empty
  // value.
  std::u16string Get(const char16_t* key, const char16_t* section = nullptr) {
    return IniValue(defs_, section != nullptr ? section : section_.c_str(), key);
  }
  std::u16string Text(uint32_t id) {
    // ItemGetString gets no size, so the buffer is as large as the one SaveUserCode uses.
    std::vector<WCHAR> out(1025);
    ItemGetString(&inst_, ItemFind(&inst_, id), out.data());
    return out.data();
  }
  uint64_t Value(uint32_t id) { return ItemGetValue(&inst_, id); }

  WCHAR defs_[MAX_PATH] = {};
  std::u16string section_;
};

TEST_F(InstallDefaultsTest, TheLocalesCountryCodeDecidesPaperUnitAndRegion) {
  struct Case {
    const char* country;
    const char16_t* paper;
    const char16_t* unit;
    uint64_t region;
  } const cases[] = {
      {"33", u"9", u"0", 0}, {"1", u"1", u"1", 1}, {"55", u"1", u"1", 5}, {"2", u"1", u"1", 2}, {"49", u"9", u"0", 0},
  };
  for (const Case& c : cases) {
    // Without the file there is no pending flag, so each country takes the locale branch and sees
    // nothing of the one before.
    DeleteFileW(defs_);
    ASSERT_TRUE(HostSetFact("user.country", c.country));
    InstallDefaultsIni(u"ignored", &inst_);
    EXPECT_EQ(Get(u"DefPaper"), c.paper) << c.country;
    EXPECT_EQ(Get(u"DefUnit"), c.unit) << c.country;
    // Builds the expected text from a single digit, which holds for language numbers 0 to 9.
    EXPECT_EQ(Get(u"DispLang"), std::u16string(1, static_cast<char16_t>(u'0' + ResLanguageIdFromHelpFile(&inst_))))
        << c.country;
    EXPECT_EQ(Get(u"ZeltInstDone"), u"<absent>") << c.country;
    EXPECT_EQ(Value(Item::zdmLocaleID), c.region) << c.country;
    EXPECT_EQ(Value(Item::dmPaperSize), c.paper[0] == u'1' ? 1u : 9u) << c.country;
    EXPECT_EQ(Value(Item::zdmDspUnit), c.unit[0] == u'1' ? 1u : 0u) << c.country;
    EXPECT_EQ(Value(Item::zdmDspLanguageID), Value(Item::zdmLanguageID)) << c.country;
  }
}

TEST_F(InstallDefaultsTest, PendingValuesAreTakenOverOnceAndOnlyWithALanguage) {
  ASSERT_TRUE(HostSetFact("user.country", "33"));
  // Pending without "DispLang": nothing is taken over, the locale decides.
  Put(u"ZeltInstDone", u"0");
  Put(u"DefPaper", u"1");
  EXPECT_FALSE(ReadInstallDefaults(nullptr, &inst_));
  InstallDefaultsIni(nullptr, &inst_);
  // The locale branch replaced the paper but left the flag at 0. It also wrote "DispLang", so the
  // set now counts as pending, and the values put below are taken on the next call.
  EXPECT_EQ(Get(u"ZeltInstDone"), u"0");
  EXPECT_EQ(Get(u"DefPaper"), u"9");

  // Pending with a language: the installer's values win and are marked taken.
  const std::u16string language(1, static_cast<char16_t>(u'0' + ResLanguageIdFromHelpFile(&inst_)));
  // The help file's own language, so the final override has nothing to change; a different one
  // could reset the paper and unit that are checked below.
  Put(u"DispLang", language.c_str());
  Put(u"DefPaper", u"1");
  Put(u"DefUnit", u"1");
  Put(u"UserCode", u"1");
  Put(u"UserCodeFIX", u"1");
  Put(u"UserCodeString", u"4711");
  InstallDefaultsIni(nullptr, &inst_);
  EXPECT_EQ(Get(u"ZeltInstDone"), u"1");
  EXPECT_EQ(Value(Item::dmPaperSize), 1u);
  EXPECT_EQ(Value(Item::zdmDspUnit), 1u);
  EXPECT_EQ(Value(Item::zdmLogCodeUse), 1u);
  EXPECT_EQ(Text(Item::zdmLogCode), u"4711");
  EXPECT_EQ(Value(Item::zdmUserCodeFIX), 1u);
  // The region still follows the locale.
  EXPECT_EQ(Value(Item::zdmLocaleID), 0u);
  // The flag is 1 by now, so the same set is not offered a second time.
  EXPECT_FALSE(ReadInstallDefaults(nullptr, &inst_));
}

TEST_F(InstallDefaultsTest, TheHelpFilesLanguageDecidesInTheEnd) {
  ASSERT_TRUE(HostSetFact("user.lang", "7"));  // German: in the table
  ASSERT_NE(ResLanguageIdFromUserLocale(), kLanguageNoMatch);
  // The two languages have to differ, or the test could not tell which of them won.
  ASSERT_NE(ResLanguageIdFromUserLocale(), ResLanguageIdFromHelpFile(&inst_));
  InstallDefaultsIni(nullptr, &inst_);
  EXPECT_EQ(Value(Item::zdmLanguageID), ResLanguageIdFromHelpFile(&inst_));
  EXPECT_EQ(Value(Item::zdmDspLanguageID), ResLanguageIdFromHelpFile(&inst_));
  EXPECT_EQ(Get(u"DispLang"), std::u16string(1, static_cast<char16_t>(u'0' + ResLanguageIdFromHelpFile(&inst_))));
}

TEST_F(InstallDefaultsTest, WrittenDefaultsAreTakenBackAtOnce) {
  // Region 5 alone has to produce "DefPaper" 1; the paper item is not set here.
  ItemSetValue(&inst_, Item::zdmLocaleID, 5);
  ItemSetValue(&inst_, Item::zdmDspUnit, 1);
  ItemSetValue(&inst_, Item::zdmLogCodeUse, 1);
  ItemSetString(&inst_, ItemFind(&inst_, Item::zdmLogCode), u"123");
  EXPECT_TRUE(WriteInstallDefaults(u"ignored", &inst_));
  // The call writes 0 and its own read turns that into 1, so no pending set is left behind.
  EXPECT_EQ(Get(u"ZeltInstDone"), u"1");
  EXPECT_EQ(Get(u"DefPaper"), u"1");
  EXPECT_EQ(Get(u"DefUnit"), u"1");
  EXPECT_EQ(Get(u"UserCodeString"), u"123");
  EXPECT_EQ(state_->defaultsPaper, 1);
  EXPECT_EQ(std::u16string(state_->defaultsUserCode), u"123");
}

TEST_F(InstallDefaultsTest, SaveUserCodeModes) {
  struct Case {
    int16_t mode;
    uint64_t use;
    const char16_t* code;
    BOOL answer;
    const char16_t *useKey, *fixed, *text, *recent;
  } const cases[] = {
      {kSaveUserCodeReplace, 0, u"", FALSE, u"0", u"0", u"", u"<absent>"},
      {kSaveUserCodeReplace, 1, u"77", TRUE, u"1", u"1", u"77", u"<absent>"},
      {kSaveUserCodeRemember, 1, u"88", TRUE, u"1", u"1", u"88", u"88"},
      {kSaveUserCodeRemember, 1, u"", FALSE, u"<absent>", u"<absent>", u"old", u"<absent>"},
      {kSaveUserCodeClear, 1, u"99", TRUE, u"0", u"0", u"old", u"<absent>"},
  };
  for (const Case& c : cases) {
    DeleteFileW(defs_);
    // The earlier code shows which modes touch the string: Replace without a code empties it,
    // while Clear, and Remember without a code, leave "old" in place.
    Put(u"UserCodeString", u"old");
    ItemSetValue(&inst_, Item::zdmLogCodeUse, c.use);
    ItemSetString(&inst_, ItemFind(&inst_, Item::zdmLogCode), c.code);
    // The section name passed differs from the printer's on purpose; the last check of the loop
    // proves that nothing was written there.
    EXPECT_EQ(SaveUserCode(u"other section", c.mode, &inst_), c.answer) << c.mode;
    EXPECT_EQ(Get(u"UserCode"), c.useKey) << c.mode;
    EXPECT_EQ(Get(u"UserCodeFIX"), c.fixed) << c.mode;
    EXPECT_EQ(Get(u"UserCodeString"), c.text) << c.mode;
    EXPECT_EQ(Get(u"MRUUserCode", u"VARKO UserCode"), c.recent) << c.mode;
    EXPECT_EQ(IniValue(defs_, u"other section", u"UserCode"), u"<absent>") << c.mode;
  }
}

}  // namespace

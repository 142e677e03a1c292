/*
 * Checks the language lookups from the pure table search up to the routes that read the system.
 * The first tests need no printer and call the lookups with plain numbers. The fixture tests
 * install a driver, write printer data or set the host's locale, then compare the result with the
 * two-letter code expected. Expected ids come from LangIdOfCode, so the tests do not depend on the
 * numbering of the table.
 */
#include "ui/engine/languages.h"

#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/storage/language_codes.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

TEST(LanguagesTest, LanguageOfAPrimaryAndSubLanguage) {
  struct Case {
    uint16_t primary;
    uint16_t sub;
    const char16_t* code;  // null: no match
  } cases[] = {
      {0x09, 0, u"us"}, {0x09, 1, nullptr}, {0x04, 2, u"cs"}, {0x04, 1, u"ct"},
      {0x04, 0, u"cs"},  // the first Chinese row
      {0x04, 3, nullptr}, {0x11, 0, u"jp"}, {0x19, 0, u"ru"}, {0x7F, 0, nullptr}, {0x3FF, 63, nullptr},
  };
  // 0x3FF and 63 are the largest values the two LCID fields can hold, so that case covers the end
  // of the range.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.primary << "/" << c.sub);
    const uint16_t id = LanguageIndexFromLangId(c.primary, c.sub);
    if (c.code == nullptr) {
      EXPECT_EQ(id, kLanguageNoMatch);
    } else {
      EXPECT_EQ(id, LangIdOfCode(c.code));
    }
  }
}

// 0x0C04 gives primary 0x04 and sub 3, a pair that no row has.
TEST(LanguagesTest, AnLcidSplitsIntoTenAndSixBits) {
  struct Case {
    LCID lcid;
    uint16_t id;
  } cases[] = {
      {0x0804, LangIdOfCode(u"cs")}, {0x0404, LangIdOfCode(u"ct")}, {0x0009, LangIdOfCode(u"us")},
      {0x0409, kLanguageNoMatch},    // English (United States) has a sub-language
      {0x00070007, LangIdOfCode(u"gm")},  // the sort id above the low 16 bits is not read
      {0x0C04, kLanguageNoMatch},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageIdFromLcid(c.lcid), c.id) << std::hex << c.lcid;
}

TEST(LanguagesTest, PrimaryLanguageOfALanguageId) {
  EXPECT_EQ(ResPrimaryLangOfLanguage(LangIdOfCode(u"jp")), 0x11);
  EXPECT_EQ(ResPrimaryLangOfLanguage(LangIdOfCode(u"cs")), 0x04);
  EXPECT_EQ(ResPrimaryLangOfLanguage(200), 0);
}

class HelpFileLanguageTest : public EngineTest {
 protected:
  // Registers the sample driver again under the same name. The test below calls this once per case
  // and relies on the new help file taking the place of the last one.
  void SetDriverHelpFile(const std::u16string& help) {
    HostDriverSpec driver;
    driver.name = kHostSampleDriverName;
    driver.driverPath = u"ZELTGR.DLL";
    driver.configFile = u"ZELTUI.DLL";
    driver.dataFile = u"ZELTC770.ZDF";
    driver.helpFile = help;
    ASSERT_TRUE(HostAddPrinterDriver(driver));
  }
};

// The cases cover upper and lower case names, a code the table lacks and a name without an
// extension. The id and the code are checked side by side because two separate functions produce
// them.
TEST_F(HelpFileLanguageTest, TheDriversHelpFileNamesTheLanguage) {
  struct Case {
    const char16_t* help;
    const char16_t* code;
  } cases[] = {
      {u"ZELTHPGM.CHM", u"gm"}, {u"ZELTHPEN.CHM", u"us"},  // "en" is no language of the table
      {u"zelthpjp.chm", u"jp"}, {u"ZELTHP", u"us"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.help));
    SetDriverHelpFile(c.help);
    EXPECT_EQ(ResLanguageIdFromHelpFile(&inst_), LangIdOfCode(c.code));
    EXPECT_EQ(std::u16string(ResLanguageCodeFromHelpFile(&inst_)), c.code);
  }
  // Without driver information: "us".
  inst_.printer = nullptr;
  EXPECT_EQ(ResLanguageIdFromHelpFile(&inst_), kLangDefaultId);
  EXPECT_EQ(std::u16string(ResLanguageCodeFromHelpFile(&inst_)), u"us");
  EXPECT_EQ(ResLanguageIdFromHelpFile(nullptr), kLangDefaultId);
}

// The value is rewritten between the calls, so the second result shows that the name is read
// afresh each time. A null printer takes the fallback.
TEST_F(HelpFileLanguageTest, ThePrinterDataHelpFileNamesTheLanguage) {
  SetData(u"HelpFileName", Text(u"ZELTHPFR.CHM"), REG_SZ);
  EXPECT_EQ(std::u16string(ResLanguageCodeFromPrinterData(printer_)), u"fr");
  SetData(u"HelpFileName", Text(u"ZELTHPKR.CHM"), REG_SZ);
  EXPECT_EQ(std::u16string(ResLanguageCodeFromPrinterData(printer_)), u"kr");
  EXPECT_EQ(std::u16string(ResLanguageCodeFromPrinterData(nullptr)), u"us");
}

TEST_F(HelpFileLanguageTest, TheUsersLocaleNamesTheLanguage) {
  struct Case {
    // Decimal text: 2052 is 0x0804 and 1033 is 0x0409.
    const char* lcid;
    uint16_t id;
  } cases[] = {{"2052", LangIdOfCode(u"cs")}, {"7", LangIdOfCode(u"gm")}, {"1033", kLanguageNoMatch}};
  for (const Case& c : cases) {
    ASSERT_TRUE(HostSetFact("user.lang", c.lcid));
    EXPECT_EQ(ResLanguageIdFromUserLocale(), c.id) << c.lcid;
  }
}

}  // namespace

/*
 * Checks the language look-ups in three settings: directly on the table, through the language item
 * of a store instance, and through the help file name in a sample printer's data. Each also covers
 * the fallback to "us" and id 1 for input that matches no language.
 */
#include "settings/storage/language_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/model/item_names.h"
#include "settings/model/store_fixture_test.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"

namespace {

// Makes EXPECT_EQ compare the text rather than the pointers; the argument must not be null.
std::u16string S(const WCHAR* s) { return s; }

TEST(LanguageCodes, IdsAndCodes) {
  EXPECT_EQ(S(LangCodeOfId(15)), u"ru");
  EXPECT_EQ(S(LangCodeOfId(17)), u"ct");
  EXPECT_EQ(S(LangCodeOfId(19)), u"us");
  EXPECT_EQ(LangIdOfCode(u"xx"), 1);
  EXPECT_EQ(LangIdOfCode(nullptr), 1);
  EXPECT_EQ(LangIdOfCode(u"RU"), 15);
  // Id 0 is a genuine result here, distinct from the fallback 1 given for "xx".
  EXPECT_EQ(LangIdOfCode(u"jp"), 0);
  EXPECT_EQ(S(LangCodeCanonical(u"Gm")), u"gm");
  EXPECT_EQ(S(LangCodeCanonical(u"zz")), u"us");
  EXPECT_EQ(LangIdIsKnown(15), 1);
  EXPECT_EQ(LangIdIsKnown(19), 0);
  uint16_t sub = 99;
  EXPECT_EQ(LangToWindowsLangId(16, &sub), 0x04);
  EXPECT_EQ(sub, 2);
  EXPECT_EQ(LangToWindowsLangId(4, &sub), 0x07);
  // The variable still held 2 from the call before, so 0 proves that it is written even for a
  // language without a sub-language.
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(LangToWindowsLangId(99, nullptr), 0);
}

TEST(LanguageCodes, FromFileName) {
  // The "us" rows fail for different reasons: no dot, unknown code, dot only in the folder, and a
  // single character before the dot.
  const struct { const WCHAR* name; const WCHAR* code; uint16_t id; } cases[] = {
      {u"ZELTHLPfr.CHM", u"fr", 6},   {u"helpKR.chm", u"kr", 18},     {u"nohelpext", u"us", 1},
      {u"helpxx.chm", u"us", 1},      {u"C:\\a.b\\file", u"us", 1},   {u"x.chm", u"us", 1},
      {u"C:\\dir\\zeltru.hlp", u"ru", 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(LangCodeFromFileName(c.name)), S(c.code)) << std::string(c.name, c.name + 3);
    EXPECT_EQ(LangIdFromFileName(c.name), c.id);
  }
  EXPECT_EQ(S(LangCodeFromFileName(nullptr)), u"us");
  EXPECT_EQ(LangIdFromFileName(nullptr), 1);
}

class LanguageSettingTest : public StoreTest {};

TEST_F(LanguageSettingTest, CodeOfItem169) {
  ItemSetValue(&inst_, Item::zdmLanguageID, 15);
  EXPECT_EQ(S(LangCodeOfSetting(&inst_)), u"ru");
  ItemSetValue(&inst_, Item::zdmLanguageID, 200);
  EXPECT_EQ(S(LangCodeOfSetting(&inst_)), u"us");
}

class HelpFileLanguageTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    WCHAR name[64];
    // OpenPrinterW takes a non-const name, hence the writable copy, made with its terminator.
    std::char_traits<char16_t>::copy(name, kHostSamplePrinterName,
                                     std::char_traits<char16_t>::length(kHostSamplePrinterName) + 1);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name, &printer_, &defaults));
    inst_.printer = printer_;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer_ = nullptr;
  SettingsInstance inst_;
};

TEST_F(HelpFileLanguageTest, ReadsThePrinterHelpFileName) {
  // Without the printer data value both functions fall back.
  EXPECT_EQ(S(LangCodeFromHelpFile(&inst_)), u"us");  // no value
  EXPECT_EQ(LangIdFromHelpFile(&inst_), 1);
  const char16_t text[] = u"ZELTHPgm.CHM";
  // sizeof counts the terminating zero, so the value is stored with it.
  ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"HelpFileName", REG_SZ,
                                 {reinterpret_cast<const BYTE*>(text), sizeof text}));
  EXPECT_EQ(S(LangCodeFromHelpFile(&inst_)), u"gm");
  EXPECT_EQ(LangIdFromHelpFile(&inst_), 4);
}

}  // namespace

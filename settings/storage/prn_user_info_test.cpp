// Items 1169 to 1184 from the user-information file the model-info INI names.
#include <string>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/prn_store_fixture_test.h"

namespace {

// Gathers what the loader works from: the path of the model-info INI and the three section names
// (printer, driver, user) that a test can write its keys under. The assertions stop a test early
// when one of the paths or names it needs is missing.
class UserInfoTest : public PrnStoreTest {
 protected:
  void SetUp() override {
    PrnStoreTest::SetUp();
    const WCHAR* p = PathGetModelInfoIni(&inst_);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p[0], 0);
    modelIni_ = p;
    printerSection_ = IniGetPrinterSection(&inst_);
    const WCHAR* driver = IniGetDriverSection(&inst_);
    ASSERT_NE(driver, nullptr);
    driverSection_ = driver;
    WCHAR user[257] = {};
    // GetUserNameW counts in characters, terminator included, and overwrites size with the length
    // it used, so the full capacity has to be set before the call.
    DWORD size = 257;
    ASSERT_TRUE(GetUserNameW(user, &size));
    userSection_ = user;
  }
  // A null value deletes the key instead of writing an empty one. The tests rely on this to
  // express "not named" and to clear earlier entries.
  void Write(const std::u16string& file, const std::u16string& section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, file.c_str()));
  }
  // Gives all sixteen items a known value before a load, so that a 0 found later proves the load
  // wrote it, and an unchanged value proves it did not.
  void Preset(uint64_t v) {
    for (uint32_t id = 1169; id <= 1184; ++id) ItemSetValue(&inst_, id, v);
  }
  std::u16string modelIni_, printerSection_, driverSection_, userSection_;
};

TEST_F(UserInfoTest, OnlyTheSwitchedOnFunctionComesFromTheFile) {
  struct Case {
    const char* what;
    const char16_t* fileName;     // "UserInfomationFile" in the model-info INI, or none
    const char16_t* sectionName;  // [Common] "SectionName", or none
    int section;                  // where Function12 is written: 0 printer, 1 driver, 2 user
    uint64_t item1180;
  };
  const Case cases[] = {
      {"printer section", u"C:\\_zelt\\userinfo.ini", u"Printer", 0, 7},
      {"driver section", u"C:\\_zelt\\userinfo.ini", u"driver", 1, 7},
      {"user section", u"C:\\_zelt\\userinfo.ini", u"USER", 2, 7},
      {"system root reference", u"%SYSTEMROOT%\\userinfo.ini", u"Printer", 0, 7},
      {"key in another section", u"C:\\_zelt\\userinfo.ini", u"Printer", 1, 0},
      {"no file named", nullptr, u"Printer", 0, 0},
      {"relative name", u"userinfo.ini", u"Printer", 0, 0},
      {"no section name", u"C:\\_zelt\\userinfo.ini", nullptr, 0, 0},
      {"unknown section name", u"C:\\_zelt\\userinfo.ini", u"Machine", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(modelIni_, printerSection_, u"UserInfomationFile", c.fileName);
    WCHAR file[MAX_PATH] = {};
    if (c.fileName != nullptr) {
      StrCopyW(file, MAX_PATH, c.fileName);
      // A name that cannot be expanded falls back to the fixed path. Such a row still has a filled
      // INI on disk, so its zeros do not come from missing keys there.
      if (!PathExpandSystemRef(file, MAX_PATH, &inst_)) StrCopyW(file, MAX_PATH, u"C:\\_zelt\\userinfo.ini");
    } else {
      StrCopyW(file, MAX_PATH, u"C:\\_zelt\\userinfo.ini");
    }
    Write(file, u"Common", u"SectionName", c.sectionName);
    const std::u16string sections[] = {printerSection_, driverSection_, userSection_};
    // Removes Function12 from all three sections first, so that the section written next is the
    // only one that can supply the 7. In the row "key in another section" that is the driver
    // section while SectionName says Printer, hence 0.
    for (const std::u16string& s : sections) Write(file, s, u"Function12", nullptr);
    Write(file, sections[c.section], u"Function12", u"7");
    Write(file, sections[c.section], u"Function1", u"5");  // switch 0 is off

    Preset(9);
    PrnLoadUserInfoFunctions(&inst_);
    for (uint32_t id = 1169; id <= 1184; ++id) {
      // Function12 lands in item 1180, which is 1169 + 11. The other fifteen ids must be 0 rather
      // than the preset 9, even though Function1 holds 5 in the same section.
      EXPECT_EQ(ItemGetValue(&inst_, id), id == 1180 ? c.item1180 : 0u) << id;
    }
    DeleteFileW(file);
  }
}

TEST_F(UserInfoTest, WorkingClassLoadReadsTheFunctions) {
  const std::u16string file = u"C:\\_zelt\\userinfo.ini";
  Write(modelIni_, printerSection_, u"UserInfomationFile", file.c_str());
  Write(file, u"Common", u"SectionName", u"Printer");
  Write(file, printerSection_, u"Function12", u"3");
  struct Case {
    int itemClass;
    uint64_t item1180;
  };
  // The working class and the all class run the function load and take the 3 from the file; the
  // printer and devmode classes must leave the preset 9 alone.
  const Case cases[] = {{kPrnClassWorking, 3}, {kPrnClassAll, 3}, {kPrnClassPrinter, 9}, {kPrnClassDevmode, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemClass);
    Preset(9);
    ASSERT_EQ(PrnLoadItems(printer_, &inst_, c.itemClass, 0, nullptr), 1);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmSpecial12), c.item1180);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmSpecial1), c.item1180 == 3 ? 0u : 9u);
  }
}

}  // namespace

#include "ui/services/setting_checks.h"

#include "platform/host.h"
#include "platform/profile.h"
#include "ui/services/services_fixture_test.h"

namespace {

class SettingChecksTest : public ServicesTest {};

TEST_F(SettingChecksTest, AuthenticationFieldsPresent) {
  struct Case {
    uint32_t mode;
    uint32_t secure;
    const char16_t* user;
    const char16_t* password;
    const char16_t* key;
    uint32_t mask;
    uint16_t expected;
  };
  const Case cases[] = {
      {1, 0, u"alice", u"", u"", 7, 1},         // secure mode off: the key is not asked
      {1, 0, u"alice", u"secret", u"k", 7, 3},  //
      {1, 1, u"alice", u"secret", u"k", 7, 7},  //
      {1, 1, u"", u"", u"k", 7, 4},             //
      {1, 1, u"alice", u"secret", u"", 7, 3},   // an empty key
      {1, 1, u"alice", u"secret", u"k", 2, 2},  // only what the mask asks
      {1, 1, u"alice", u"secret", u"k", 0, 0},  //
      {0, 1, u"alice", u"secret", u"k", 7, 0},  // authentication off
  };
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, c.mode);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode, c.secure);
    ItemSetString(&inst_, Item(Item::wdmAuthenticationUserName), c.user);
    ItemSetString(&inst_, Item(Item::wdmAuthenticationPassword), c.password);
    ItemSetString(&inst_, Item(Item::wdmAuthenticationNetworkKey), c.key);
    EXPECT_EQ(ItemAuthFieldsPresent(&inst_, c.mask), c.expected)
        << HostToUtf8(c.user) << "/" << HostToUtf8(c.password) << "/" << HostToUtf8(c.key);
  }
  // A text that cannot be read counts as empty.
  MemFailAllocation(1);
  EXPECT_EQ(ItemAuthFieldsPresent(&inst_, 1), 0);
  MemFailAllocation(0);
}

TEST_F(SettingChecksTest, LockInfo) {
  EXPECT_EQ(PrnGetLockInfo(&inst_), 0u);
  ItemSetValue(&inst_, Item::zdmLockInfoLockInfo, 1);
  EXPECT_EQ(PrnGetLockInfo(&inst_), 1u);
}

TEST_F(SettingChecksTest, ExplorerHost) {
  struct Case {
    const char* image;
    BOOL expected;
  };
  const Case cases[] = {{"C:\\Windows\\explorer.exe", TRUE},
                        {"c:\\WINDOWS\\Explorer.EXE", TRUE},
                        {"C:\\Windows\\System32\\spoolsv.exe", FALSE},
                        {"C:\\Windows\\System32\\explorer.exe", FALSE},
                        {"D:\\Windows\\explorer.exe", FALSE}};
  for (const Case& c : cases) {
    ASSERT_TRUE(HostSetFact("process.image", c.image));
    EXPECT_EQ(EnvIsExplorerHost(), c.expected) << c.image;
  }
}

TEST(SettingChecks, FixedAnswers) {
  EXPECT_EQ(DlgNotifiesParent(1020), FALSE);
  EXPECT_EQ(DlgNotifiesParent(1025), FALSE);
  EXPECT_EQ(DlgNotifiesParent(1021), TRUE);
  EXPECT_EQ(DlgNotifiesParent(0), TRUE);
  for (uint16_t n = 0; n <= 9; ++n) EXPECT_EQ(SetupSwitchIsOn(n), n == 1 ? TRUE : FALSE) << n;
  EXPECT_EQ(SetupSwitchIsOn(0x101), FALSE);
  EXPECT_EQ(EnvGlobalFlag(), FALSE);
  EXPECT_EQ(SetupSyncWithManager(0, nullptr, nullptr), FALSE);
  EXPECT_EQ(SetupSyncWithManager(7, nullptr, nullptr), FALSE);
}

TEST_F(SettingChecksTest, IniKeyIsSet) {
  const std::u16string file = u"C:\\_zelt\\checks.ini";
  const struct {
    const char16_t* value;
    BOOL expected;
  } cases[] = {{u"32767", FALSE}, {u"0", FALSE}, {u"5", TRUE}, {u"-1", TRUE}, {u"", FALSE}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Key", c.value, file.c_str()));
    EXPECT_EQ(IniKeyIsSet(file.c_str(), u"Printer", u"Key"), c.expected) << HostToUtf8(c.value);
  }
  EXPECT_EQ(IniKeyIsSet(file.c_str(), u"Printer", u"Missing"), FALSE);
  EXPECT_EQ(IniKeyIsSet(file.c_str(), nullptr, u"Key"), FALSE);
  // Section names are normalised as every INI access of the driver does.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office ,2,", u"Key", u"3", file.c_str()));
  EXPECT_EQ(IniKeyIsSet(file.c_str(), u"Office [2]", u"Key"), TRUE);
}

TEST_F(SettingChecksTest, CopyPrinterInformation) {
  const std::u16string source = u"C:\\_zelt\\source.ini";
  const std::u16string target = u"C:\\_zelt\\target.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"PrinterInformation", u"VARKOINFO", u"Floor 3, room 12", source.c_str()));
  EXPECT_EQ(IniCopyPrinterInformation(nullptr, target.c_str(), source.c_str()), 1);
  EXPECT_EQ(IniValue(target, u"PrinterInformation", u"VARKOINFO"), u"Floor 3, room 12");
  // A source without the value copies an empty one.
  EXPECT_EQ(IniCopyPrinterInformation(nullptr, target.c_str(), u"C:\\_zelt\\none.ini"), 1);
  EXPECT_EQ(IniValue(target, u"PrinterInformation", u"VARKOINFO"), u"");
  // Without the work buffer nothing is copied.
  MemFailAllocation(1);
  EXPECT_EQ(IniCopyPrinterInformation(nullptr, target.c_str(), source.c_str()), 0);
  MemFailAllocation(0);
  EXPECT_EQ(IniValue(target, u"PrinterInformation", u"VARKOINFO"), u"");
}

}  // namespace

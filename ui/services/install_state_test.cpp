#include "ui/services/install_state.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "platform/profile.h"
#include "settings/storage/printer_names.h"
#include "ui/services/driver_paths.h"
#include "ui/services/services_fixture_test.h"
#include "ui/services/setup_watch_test.h"

namespace {

class InstallStateTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(user_, MAX_PATH, 1, printer_, nullptr));
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(common_, MAX_PATH, 0, printer_, nullptr));
    ASSERT_NE(std::u16string(user_), std::u16string(common_));
    IniGetPrinterSectionByHandle(printer_, section_, MAX_PATH);
    // The per-user folder, level by level.
    const std::u16string path(user_);
    for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  void Put(const WCHAR* file, const char16_t* key, const char16_t* value) {
    if (value != nullptr) ASSERT_TRUE(WritePrivateProfileStringW(section_, key, value, file));
  }
  WCHAR user_[MAX_PATH] = {};
  WCHAR common_[MAX_PATH] = {};
  WCHAR section_[MAX_PATH] = {};
};

TEST_F(InstallStateTest, TheUserCopyIsComparedWithTheCommonInstallTimes) {
  struct Case {
    const char* what;
    bool userFile;
    const char16_t* userTime;
    const char16_t* firstTime;
    const char16_t* commonTime;
    uint32_t adminChange;
    uint16_t result;
  } const cases[] = {
      {"no per-user INI", false, nullptr, u"20240101000000", u"20240101000000", 0, kUserCopyMissing},
      {"equal times", true, u"20240305140709", u"20240101000000", u"20240305140709", 0, kUserCopyCurrent},
      {"per-user older than the first install", true, u"20231231235959", u"20240101000000", u"20240101000000", 0,
       kUserCopyMissing},
      {"empty per-user time", true, u"", u"20240101000000", u"20240101000000", 0, kUserCopyMissing},
      {"common newer", true, u"20240305140709", u"20240101000000", u"20240305140710", 0, kUserCopyOlder},
      {"common newer, changed by an administrator", true, u"20240305140709", u"20240101000000", u"20240306000000", 1,
       kUserCopyAdminChange},
      {"empty common time", true, u"20240305140709", u"20240101000000", u"", 1, kUserCopyCurrent},
      {"per-user newer than common", true, u"20240305140709", u"20240101000000", u"20240301000000", 1,
       kUserCopyCurrent},
  };
  for (const Case& c : cases) {
    DeleteFileW(user_);
    DeleteFileW(common_);
    if (c.userFile) Put(user_, u"DrvInstTime", c.userTime);
    if (c.userFile && c.userTime == nullptr) Put(user_, u"Other", u"1");
    Put(common_, u"DrvFirstInstTime", c.firstTime);
    Put(common_, u"DrvInstTime", c.commonTime);
    SetData(u"AdminChange", Le32(c.adminChange));
    uint16_t result = 0xFFFF;
    EXPECT_TRUE(InstallCheckUserCopy(printer_, &result, nullptr)) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

TEST_F(InstallStateTest, TheClientCopyIsUpgradedByItsSettingsVersion) {
  constexpr char16_t kCopy[] = u"C:\\Client\\copy.ini";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Client", nullptr));
  struct Case {
    const char* what;
    const char16_t* yst;  // null: missing
    const char16_t* installed;
    bool noModel;  // no settings instance can be made
    BOOL answer;
    long setups;
    const char16_t* ystAfter;
    const char16_t* installedAfter;
  } const cases[] = {
      {"current", u"322", u"7.70", false, TRUE, 0, u"322", u"7.70"},
      {"same version, other driver", u"322", u"7.60", false, TRUE, 0, u"322", u"7.70"},
      {"older minor", u"321", u"7.60", false, TRUE, 0, u"322", u"7.70"},
      {"older major", u"222", u"7.00", false, TRUE, 1, u"322", u"7.70"},
      {"missing version", nullptr, u"7.00", false, TRUE, 1, u"322", u"7.70"},
      {"set-up fails", nullptr, u"7.00", true, FALSE, 0, u"<absent>", u"7.00"},
  };
  for (const Case& c : cases) {
    DeleteFileW(kCopy);
    if (c.yst != nullptr) ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"YstVersion", c.yst, kCopy));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"DrvInstVersion", c.installed, kCopy));
    FILETIME before{};
    HANDLE h = CreateFileW(kCopy, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
    if (c.noModel) RemoveModel();
    SetupWatch watch;
    EXPECT_EQ(InstallUpgradeClientCopy(printer_, kCopy, u"Copy", nullptr, nullptr), c.answer) << c.what;
    const std::vector<std::string> setups = watch.TakeDescribed();
    EXPECT_EQ(static_cast<long>(setups.size()), c.setups) << c.what;
    if (!setups.empty()) EXPECT_EQ(setups[0].substr(0, 6), "kind 2") << c.what;
    EXPECT_EQ(IniValue(kCopy, u"Copy", u"YstVersion"), c.ystAfter) << c.what;
    EXPECT_EQ(IniValue(kCopy, u"Copy", u"DrvInstVersion"), c.installedAfter) << c.what;
  }
}

TEST_F(InstallStateTest, OnlyAConnectionWithAClientFolderIsUpgraded) {
  // A local printer, and a connection without a client folder: nothing to do.
  SetupWatch watch;
  EXPECT_TRUE(InstallConnectionClientUpgrade(printer_, nullptr, nullptr));
  PRINTER_INFO_2W info{};
  info.pServerName = const_cast<LPWSTR>(u"\\\\SERVER");
  info.pPrinterName = const_cast<LPWSTR>(kHostSamplePrinterName);
  EXPECT_TRUE(InstallConnectionClientUpgrade(printer_, &info, nullptr));
  EXPECT_TRUE(watch.TakeDescribed().empty());
}

}  // namespace

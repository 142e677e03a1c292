/*
 * Starts real programs through InstallRunExpandFiles and judges by the log they write. The fixture
 * copies one test program under several names; a copy that runs adds a line with its name, a bar
 * and its working folder, so the log shows what ran, where and in which order. The tests fill the
 * INI section with Expand, run set-up once and compare the whole log.
 */
#include "ui/services/setup_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/text.h"
#include "settings/settings_flavour.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_file_fixture_test.h"

namespace {

class SetupProgramsTest : public SettingFileTest {
 protected:
  void SetUp() override {
    SettingFileTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    info_ = PathGetModelInfoIni(&inst_);
    for (const char16_t* name : {u"SETUP1.EXE", u"SETUP2.EXE", u"DRV1.EXE"})
      std::filesystem::copy_file(TestBuildDir() + "/modules/setupprog", root_.Host(HostDriverFolder() + name));
    // A program outside the driver directory that a name could climb to.
    std::filesystem::copy_file(TestBuildDir() + "/modules/setupprog", root_.Host(u"C:\\Windows\\System32\\x.exe"));
  }
  void TearDown() override {
    // The bound is global, so a test that shortened it must not pass it on.
    InstallSetProgramWaitForTest(kSetupProgramWaitMs);
    SettingFileTest::TearDown();
  }
  void Expand(const char16_t* key, const std::u16string& value) { Put(info_, u"Expand File", key, value); }
  // A log that was never made reads as an empty string, which is what the tests that expect no
  // line compare with.
  std::string Log() {
    std::ifstream in(root_.path() + "/host/setupprog.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string DriverDir() {
    std::string dir = Narrow(HostDriverFolder());
    // The log names folders without a closing backslash.
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
  }
  std::u16string info_;
};

TEST_F(SetupProgramsTest, SystemDirectoryProgramsRunFirstFromTheDriverDirectory) {
  Expand(u"SystemDirfiles", u"2");
  // The empty first name shows that a gap does not end the list.
  Expand(u"SystemDir1", u"");
  Expand(u"SystemDir2", u"SETUP2.EXE");
  Expand(u"DriverDirfiles", u"1");
  Expand(u"DriverDir1", u"DRV1.EXE");
  InstallRunExpandFiles(&inst_);
  // The folder as the host holds it ("System32" on disk).
  EXPECT_EQ(Log(), "SETUP2.EXE|C:\\Windows\\System32\nDRV1.EXE|" + DriverDir() + "\n");
}

TEST_F(SetupProgramsTest, OnlyPlainNamesOfTheDriverDirectoryStart) {
  // The one good name stands last, so its line proves that the four before it did not stop the
  // run.
  const char16_t* names[] = {u"..\\x.exe", u"C:\\Windows\\System32\\x.exe", u"sub/x.exe", u"MISSING.EXE",
                             u"SETUP1.EXE"};
  Expand(u"DriverDirfiles", u"5");
  int i = 0;
  for (const char16_t* name : names) {
    WCHAR key[32];
    StrFormatW(key, 32, u"DriverDir%d", ++i);
    Expand(key, name);
  }
  InstallRunExpandFiles(&inst_);
  EXPECT_EQ(Log(), "SETUP1.EXE|" + DriverDir() + "\n");
  EXPECT_FALSE(InstallIsPlainProgramName(u"a..b.exe"));
  EXPECT_TRUE(InstallIsPlainProgramName(u"a.b.exe"));
}

TEST_F(SetupProgramsTest, NoCountsStartNothing) {
  Expand(u"SystemDir1", u"SETUP1.EXE");
  Expand(u"SystemDirfiles", u"0");
  Expand(u"DriverDirfiles", u"-1");
  Expand(u"DriverDir1", u"SETUP1.EXE");
  InstallRunExpandFiles(&inst_);
  EXPECT_EQ(Log(), "");
}

TEST_F(SetupProgramsTest, AProgramThatOutlivesTheBoundLetsSetUpGoOn) {
  // The program sleeps 3000 ms against a bound of 50 ms.
  ASSERT_TRUE(HostSetFact("setupprog.sleepMs", "3000"));
  InstallSetProgramWaitForTest(50);
  Expand(u"DriverDirfiles", u"1");
  Expand(u"DriverDir1", u"SETUP1.EXE");
  InstallRunExpandFiles(&inst_);
  // Set-up went on before the program wrote its line.
  EXPECT_EQ(Log(), "");
}

}  // namespace

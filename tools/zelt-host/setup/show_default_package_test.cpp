// The host program's default-package job on the sample printer.
#include "tools/zelt-host/setup/show_default_package.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

class HostDefaultPackage : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  std::string Run(const std::string& dir, int* rc) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    *rc = HostShowDefaultPackage(inst_, dir, out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  }
  static std::string Packages() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "packages")
        .string();
  }
};

TEST_F(HostDefaultPackage, InstallsTheSampleModelsPackageAndShowsWhatItLeft) {
  int rc = -1;
  const std::string out = Run(Packages(), &rc);
  EXPECT_EQ(rc, 0);
  for (const char* line : {"package: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZELTDEF.ysb\n", "presets: 2\n",
                           "  PresetList0 \"Standard\" \"C:\\_zelt\\ZELTPRE1.ysr\"\n", "quality sets: 2\n",
                           "  QualityList1 \"Photo\" \"C:\\_zelt\\ZELTQ2.ysr\"\n", "free sizes: 10\n",
                           "  FreeSize0us \"Package card\" \"4200\" x \"6000\"\n", "stamps: 2\n",
                           "  DrvDefJobMergePath \"%USERPROFILE%\\Zelt\\YMP\"\n",
                           "  settings INI BatchInstallDone \"1\"\n", "  printer data BatchInstallDone 1\n",
                           "  model-info INI BatchInstallDone \"1\"\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

TEST_F(HostDefaultPackage, AFolderThatCannotBeReadIsReportedAndNothingRuns) {
  int rc = -1;
  const std::string out = Run("/nonexistent/packages", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out, "default package: the files cannot be placed\n");
}

}  // namespace

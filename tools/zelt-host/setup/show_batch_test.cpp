// The host program's batch job on the sample printer.
#include "tools/zelt-host/setup/show_batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/instance/instance_create.h"

namespace {

class HostBatch : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  std::string Run(const std::string& file, int* rc) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    *rc = HostBatchCommand(inst_, file, out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  }
  static std::string Fixture() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "batch" /
            "ZELT.ini")
        .string();
  }
};

TEST_F(HostBatch, PrintsWhatTheSectionChangedAndNoSecret) {
  int rc = -1;
  const std::string text = Run(Fixture(), &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"section: [Zelt Sample Printer]", "  SetUserCode\n", "  SetAuthenticationNetworkKey\n",
                           "  SetAuthenticationSecureMode\n", "  ZELTDirectory\n", "  SpoolDirectoryAll\n",
                           "  zdmUserCode = set", "  wdmAuthenticationNetworkKey = set", "  zdmUserID = Admin01",
                           "  zdmOwnerName = Accounts", "  zdmPrnFuncAuthenticationSecureMode = 1",
                           "  BatchInstallDone = 1", "  DrvInstSet = 1", "  SpoolDirectory = \"\"",
                           "  BatchInstallDone = 1 (4 bytes)"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("1234"), std::string::npos) << text;
  EXPECT_EQ(text.find("NetKey42"), std::string::npos) << text;
  EXPECT_EQ(text.find("_ZELTDirectory ="), std::string::npos) << text;
}

TEST_F(HostBatch, AFileThatCannotBeReadIsRefused) {
  int rc = -1;
  const std::string text = Run("/no/such/batch.ini", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(text.find("cannot put"), std::string::npos);
}

}  // namespace

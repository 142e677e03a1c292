// zelt-host save FILE then zelt-host load FILE on the sample printer.
#include "tools/zelt-host/show_setfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

class HostSettingFiles : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    // The host program runs as the printer-interface DLL does.
    SettingsSetFlavour(SettingsFlavour::Interface);
  }
  static std::pair<int, std::string> Run(bool save, const std::string& file) {
    testing::internal::CaptureStdout();
    const int rc = HostSettingFileCommand(save, file);
    return {rc, testing::internal::GetCapturedStdout()};
  }
};

// A file the host program saved loads back whole: the load reports status
// 0 and no item left unread.
TEST_F(HostSettingFiles, SaveThenLoadIsAFullLoad) {
  const std::string file = (std::filesystem::temp_directory_path() / "zelt-host-roundtrip.yst").string();
  const auto saved = Run(true, file);
  ASSERT_EQ(saved.first, 0) << saved.second;
  EXPECT_NE(saved.second.find(": yes"), std::string::npos) << saved.second;
  const auto loaded = Run(false, file);
  EXPECT_EQ(loaded.first, 0) << loaded.second;
  EXPECT_NE(loaded.second.find("status 0 (loaded)\n"), std::string::npos) << loaded.second;
  EXPECT_EQ(loaded.second.find("without a key"), std::string::npos) << loaded.second;
  std::filesystem::remove(file);
}

}  // namespace

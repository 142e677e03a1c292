// zelt-host save FILE then zelt-host load FILE on the sample printer.
#include "tools/zelt-host/settings/show_setfiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/devmode/sample_instance_fixture_test.h"
#include "platform/modules.h"
#include "testsupport/host_fixture.h"
#include "ui/services/library_hooks.h"

namespace {

class HostSettingFiles : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    // The host program runs as the printer-interface DLL does.
    SettingsSetFlavour(SettingsFlavour::Interface);
  }
  // The command prints to standard output rather than to a stream it is given, so the text has to
  // be captured. The capture must be fetched after each run, before the next one starts.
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
  // The line break belongs to the match: a load that left items unread prints a remark between
  // "(loaded)" and the end of the line.
  EXPECT_NE(loaded.second.find("status 0 (loaded)\n"), std::string::npos) << loaded.second;
  EXPECT_EQ(loaded.second.find("without a key"), std::string::npos) << loaded.second;
  std::filesystem::remove(file);
}

}  // namespace

// zelt-host setfile: the printer-interface DLL's road, with its messages.
class HostSetFileUi : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    UiInstallLibraryHooks();
    // The messages come from the English resource module.
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  // googletest calls this even after a fatal failure in SetUp, hence the null test. The instance
  // goes first, while the library hooks it was created under are still installed. Removing a file
  // that was never written is no error.
  void TearDown() override {
    if (inst_ != nullptr) InstDestroy(inst_, kInstReleaseDestroy);
    UiRemoveLibraryHooks();
    std::filesystem::remove(file_);
    SampleInstanceTest::TearDown();
  }
  std::pair<int, std::string> Run(bool save, uint32_t flags) {
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    const int rc = HostSetFileUiCommand(inst_, save, file_, flags, out);
    // open_memstream brings text and length up to date only on a flush or close, so the stream is
    // closed before they are read. The buffer then belongs to the caller and is freed after the
    // copy.
    std::fclose(out);
    std::string result(text, length);
    std::free(text);
    return {rc, result};
  }
  // Changes the first match only. Binary mode on both sides keeps the CR LF line ends, which some
  // of the search strings contain. ASSERT_NE requires the function to return void.
  void Replace(const std::string& from, const std::string& to) {
    std::ifstream in(file_, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = all.find(from);
    ASSERT_NE(at, std::string::npos);
    all.replace(at, from.size(), to);
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << all;
  }
  SettingsInstance* inst_ = nullptr;
  std::string file_ = (std::filesystem::temp_directory_path() / "zelt-host-setfile.yst").string();
};

TEST_F(HostSetFileUi, LoadsReportStatusMessagesAndChangedItems) {
  const auto saved = Run(true, 0);
  ASSERT_EQ(saved.first, 0) << saved.second;
  // The run passes flags 0, but the command adds kSetFileWrite before saving and prints the sum,
  // hence 0x2.
  EXPECT_NE(saved.second.find("flags 0x2: yes"), std::string::npos) << saved.second;
  struct Case {
    const char* what;
    std::string from, to;
    uint32_t flags;
    int rc;
    std::string expected;
  };
  // The line ends around dmCopies=1 make it match a whole line, not the start of a value such as
  // 10. The first case loads with status 0 and lists the item going from 1 to 3; the second spoils
  // the header, so status 1 gives exit code 1 and a message.
  const Case cases[] = {
      {"copies changed", "\r\ndmCopies=1\r\n", "\r\ndmCopies=3\r\n", 0, 0, "  dmCopies                         1 -> 3\n"},
      {"preset of another model", "YstVersion=322", "YstVersion=222", 4, 1,
       "file-load status 1 (the header does not match this printer, nothing loaded)\nmessage 10023: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Saving again replaces the file edited by the previous case, so each case starts from one
    // with an intact header. The instance itself is shared and keeps what an earlier case loaded.
    Run(true, 0);
    Replace(c.from, c.to);
    const auto loaded = Run(false, c.flags);
    EXPECT_EQ(loaded.first, c.rc);
    EXPECT_NE(loaded.second.find(c.expected), std::string::npos) << loaded.second;
  }
}

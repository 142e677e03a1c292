// The host program's view of the spooler's devmode conversion.
#include "tools/zelt-host/settings/show_convert.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/model/devmode_layout.h"
#include "ui/services/library_hooks.h"

namespace {

// Runs the conversion on an interface-kind instance of the sample printer, with the library hooks
// installed for as long as the test lasts.
class HostConvert : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    // The flavour and the hooks are set before InstCreateEx, so that the instance is created under
    // them.
    SettingsSetFlavour(SettingsFlavour::Interface);
    UiInstallLibraryHooks();
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  void TearDown() override {
    for (const std::string& f : files_) std::filesystem::remove(f);
    UiRemoveLibraryHooks();
    SampleInstanceTest::TearDown();
  }
  // Only makes the name and notes it for removal in TearDown; the file need not exist. The process
  // id keeps test processes running side by side apart.
  std::string Path(const char* what) {
    files_.push_back((std::filesystem::temp_directory_path() / (std::string("convert-") + what + "-" +
                                                               std::to_string(::getpid()) + ".dm"))
                         .string());
    return files_.back();
  }
  std::string Run(DWORD mode, DWORD size, const char* input, const char* output, int* rc) {
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    *rc = HostShowConvert(inst_, mode, size, input, output, out);
    // The memory stream settles text and length when it is closed, so they are read only
    // afterwards; the buffer is then the caller's to free.
    std::fclose(out);
    std::string result(text, length);
    std::free(text);
    return result;
  }
  std::vector<std::string> files_;
};

TEST_F(HostConvert, ModesPrintTheirResultsAndTheConvertedHeader) {
  // None of these conversions gives result 1, so the whole output is the one result line and rc is
  // still 0. In the first row 1203 bytes are one short of the 1204 reported as needed.
  struct Case {
    DWORD mode, size;
    std::string expected;
  } const cases[] = {
      {2, 1203, "mode 2, buffer 1203 bytes: result 0, last error 122 ERROR_INSUFFICIENT_BUFFER, size 1204\n"},
      {4, 1236, "mode 4, buffer 1236 bytes: result 2, last error 0 ERROR_SUCCESS, size 1236\n"},
      {1, 1235, "mode 1, buffer 1235 bytes: result 0, last error 87 ERROR_INVALID_PARAMETER, size 1235\n"},
      {3, 10, "mode 3, buffer 10 bytes: result 2, last error 0 ERROR_SUCCESS, size 10\n"},
  };
  for (const Case& c : cases) {
    int rc = -1;
    EXPECT_EQ(Run(c.mode, c.size, nullptr, nullptr, &rc), c.expected);
    EXPECT_EQ(rc, 0);
  }
  int rc = -1;
  // The exact size passes: 188 public and 1016 private bytes make 1204.
  const std::string out = Run(2, 1204, nullptr, nullptr, &rc);
  EXPECT_NE(out.find("result 1, last error 0 ERROR_SUCCESS, size 1204\n"
                     "dmSpecVersion 0x0320 dmSize 188 dmDriverVersion 0x0350 dmDriverExtra 1016\n"
                     "common block: mark \"VCOMMON\" version 5\n"),
            std::string::npos)
      << out;
}

TEST_F(HostConvert, DevmodeFilesInAndOut) {
  const std::string in = Path("in");
  const std::string converted = Path("out");
  // The temporary stream closes with the statement, so the file is complete before Run reads it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(inst_->buffer), kDriverDevmodeSize);
  int rc = -1;
  Run(1, 1236, in.c_str(), converted.c_str(), &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(std::filesystem::file_size(converted), kDriverDevmodeSize);
  // A file cut short of its own sizes is refused before any conversion.
  const std::string cut = Path("cut");
  // The 300 bytes keep the header's size fields but not all the bytes they count.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(inst_->buffer), 300);
  // The messages for unreadable and unfitting files go to stderr, so the captured output is empty.
  EXPECT_EQ(Run(1, 1236, cut.c_str(), nullptr, &rc), "");
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(Run(1, 1236, "/nonexistent/devmode", nullptr, &rc), "");
  EXPECT_EQ(rc, 1);
}

}  // namespace

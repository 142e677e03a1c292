#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/registry_helpers.h"
#include "testsupport/sample_printer.h"

namespace {

class DriverCopyTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    inst_.printer = printer_;
    inst_.state = &state_;
    source_ = HostDriverFolder() + u"ZELTPLUG.ini";
    Make(source_, "source");
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  void Make(const std::u16string& path, const std::string& bytes) {
    std::ofstream out(root_.Host(path), std::ios::binary);
    out << bytes;
  }
  std::string Contents(const std::u16string& path) {
    std::ifstream in(root_.Host(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void SetTime(const std::u16string& path, uint64_t t) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
  }
  HANDLE printer_ = nullptr;
  InstanceState state_;
  SettingsInstance inst_;
  std::u16string source_;
  const std::u16string target_ = u"C:\\_zelt\\ZELTPLUG.ini";
  static constexpr uint64_t kTime = 0x01D9000000000000ull;
};

TEST_F(DriverCopyTest, NewerTargetIsReplacedByTheOlderSource) {
  Make(target_, "newer target");
  SetTime(source_, kTime);
  SetTime(target_, kTime + 10000000);
  EXPECT_EQ(PathCopyDriverFile(target_.c_str(), nullptr, 2, &inst_), 1);
  EXPECT_EQ(Contents(target_), "source");
}

TEST_F(DriverCopyTest, EqualTimesCopyNothing) {
  Make(target_, "same age");
  SetTime(source_, kTime);
  SetTime(target_, kTime);
  EXPECT_EQ(PathCopyDriverFileEx(target_.c_str(), nullptr, 2, &inst_, 0), 0);
  EXPECT_EQ(Contents(target_), "same age");
  SetTime(target_, kTime + 10000000);  // time mode 1: a newer target stays
  EXPECT_EQ(PathCopyDriverFileEx(target_.c_str(), nullptr, 2, &inst_, 1), 0);
}

TEST_F(DriverCopyTest, ModeOneCopiesOnlyWhenMissing) {
  EXPECT_EQ(PathCopyDriverFile(target_.c_str(), nullptr, 1, &inst_), 1);
  EXPECT_EQ(Contents(target_), "source");
  Make(target_, "kept");
  EXPECT_EQ(PathCopyDriverFile(target_.c_str(), nullptr, 1, &inst_), 1);
  EXPECT_EQ(Contents(target_), "kept");
  EXPECT_EQ(PathCopyDriverFile(u"C:\\_zelt\\none.ini", nullptr, 1, &inst_), 0);  // no source
  EXPECT_EQ(PathCopyDriverFile(source_.c_str(), nullptr, 2, &inst_), 1);         // the same file
}

TEST_F(DriverCopyTest, TargetWithoutDriveGoesToTheSystemFolder) {
  EXPECT_EQ(PathCopyDriverFile(u"ZELTPLUG.ini", nullptr, 2, &inst_), 1);
  EXPECT_EQ(Contents(u"C:\\Windows\\system32\\ZELTPLUG.ini"), "source");
}

class StoredDevmodeTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    inst_.printer = printer_;
    inst_.state = &state_;
    inst_.buffer = buffer_.data();
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  std::vector<BYTE> Devmode(WORD driverExtra) {
    std::vector<BYTE> dm(220 + driverExtra, 0x5A);
    DEVMODEW pub = {};
    pub.dmSpecVersion = 0x401;
    pub.dmSize = 220;
    pub.dmDriverExtra = driverExtra;
    std::memcpy(dm.data(), &pub, sizeof(pub));
    return dm;
  }
  HANDLE printer_ = nullptr;
  InstanceState state_;
  SettingsInstance inst_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(10076, 0);
};

TEST_F(StoredDevmodeTest, CopiesTheDriversDevmodeAndRepairsItsRegionBases) {
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, Devmode(1016)));
  ASSERT_EQ(PrnCopyStoredDevmode(&inst_), 1);
  const uint8_t bases[6] = {0, 0, 0xD4, 0x04, 0x64, 0x19};  // 0, 1236, 6500
  EXPECT_EQ(std::memcmp(buffer_.data() + 361, bases, 6), 0);
  EXPECT_EQ(buffer_[360], 0x5A);
  EXPECT_EQ(buffer_[1235], 0x5A);
  EXPECT_EQ(buffer_[1236], 0);  // exactly the devmode's size
}

TEST_F(StoredDevmodeTest, OtherDevmodesAreNotCopied) {
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, Devmode(100)));
  EXPECT_EQ(PrnCopyStoredDevmode(&inst_), 0);
  EXPECT_EQ(buffer_[300], 0);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, {}));
  EXPECT_EQ(PrnCopyStoredDevmode(&inst_), 0);
  inst_.buffer = nullptr;
  EXPECT_EQ(PrnCopyStoredDevmode(&inst_), 0);
}

}  // namespace

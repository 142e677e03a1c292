/*
 * Tests the copying of a driver file and the taking over of a printer's stored devmode, against a
 * sample printer and a test file root. The first fixture creates a source file in the host driver
 * folder, and its tests check both the answer of the copy calls and the bytes found at the target.
 * The second fixture stores a built devmode for the printer, calls the copy or load function, and
 * compares the instance's buffer byte by byte. Both open the printer after the base class has set
 * up, since the instance needs its handle.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/spooler.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/model_tables.h"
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
    // The copy calls under test get only a target path, so the source must already lie in the
    // driver folder under the same file name.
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
  // Sets only the last-write time; the null arguments leave creation and access time alone.
  // FILETIME takes the 64-bit value as two halves, low half first.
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
  // File times count in 100-nanosecond ticks, so 10000000 makes the target exactly one second
  // newer.
  SetTime(target_, kTime + 10000000);
  EXPECT_EQ(PathCopyDriverFile(target_.c_str(), nullptr, 2, &inst_), 1);
  EXPECT_EQ(Contents(target_), "source");
}

TEST_F(DriverCopyTest, EqualTimesCopyNothing) {
  Make(target_, "same age");
  SetTime(source_, kTime);
  SetTime(target_, kTime);
  // The last argument is the time mode. With mode 0 equal times mean no copy and the answer 0, so
  // 0 here is not a sign of failure.
  EXPECT_EQ(PathCopyDriverFileEx(target_.c_str(), nullptr, 2, &inst_, 0), 0);
  EXPECT_EQ(Contents(target_), "same age");
  SetTime(target_, kTime + 10000000);  // time mode 1: a newer target stays
  EXPECT_EQ(PathCopyDriverFileEx(target_.c_str(), nullptr, 2, &inst_, 1), 0);
}

TEST_F(DriverCopyTest, ModeOneCopiesOnlyWhenMissing) {
  EXPECT_EQ(PathCopyDriverFile(target_.c_str(), nullptr, 1, &inst_), 1);
  EXPECT_EQ(Contents(target_), "source");
  Make(target_, "kept");
  // The answer is 1 again although nothing is copied: in this mode it tells that the target
  // exists, and the contents show that it was left alone.
  EXPECT_EQ(PathCopyDriverFile(target_.c_str(), nullptr, 1, &inst_), 1);
  EXPECT_EQ(Contents(target_), "kept");
  EXPECT_EQ(PathCopyDriverFile(u"C:\\_zelt\\none.ini", nullptr, 1, &inst_), 0);  // no source
  EXPECT_EQ(PathCopyDriverFile(source_.c_str(), nullptr, 2, &inst_), 1);         // the same file
}

// A bare file name is resolved against the system folder, not the current directory.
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
  // Builds a devmode of 220 public bytes plus the given private bytes. The public part is zero
  // except for version and sizes, while the private part keeps the 0x5A fill, so copied private
  // bytes can be told from untouched buffer bytes.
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
  // Much larger than the 1236-byte devmode, so a test can look at the bytes behind the copy. The
  // fixture passes its data pointer to the instance, so it must not be resized afterwards.
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(10076, 0);
};

TEST_F(StoredDevmodeTest, CopiesTheDriversDevmodeAndRepairsItsRegionBases) {
  // 220 public and 1016 private bytes give 1236, the size that the copy accepts.
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, Devmode(1016)));
  ASSERT_EQ(PrnCopyStoredDevmode(&inst_), 1);
  // Three 16-bit values, low byte first: D4 04 is 0x04D4 = 1236 and 64 19 is 0x1964 = 6500. They
  // replace the 0x5A fill at offsets 361 to 366.
  const uint8_t bases[6] = {0, 0, 0xD4, 0x04, 0x64, 0x19};  // 0, 1236, 6500
  EXPECT_EQ(std::memcmp(buffer_.data() + 361, bases, 6), 0);
  EXPECT_EQ(buffer_[360], 0x5A);
  EXPECT_EQ(buffer_[1235], 0x5A);
  EXPECT_EQ(buffer_[1236], 0);  // exactly the devmode's size
}

TEST_F(StoredDevmodeTest, OtherDevmodesAreNotCopied) {
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, Devmode(100)));
  EXPECT_EQ(PrnCopyStoredDevmode(&inst_), 0);
  // Offset 300 lies inside the 320-byte devmode, in its 0x5A part, so a zero proves that not even
  // a partial copy took place.
  EXPECT_EQ(buffer_[300], 0);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, {}));
  EXPECT_EQ(PrnCopyStoredDevmode(&inst_), 0);
  inst_.buffer = nullptr;
  EXPECT_EQ(PrnCopyStoredDevmode(&inst_), 0);
}

// A stored devmode of the driver's sizes whose private part belongs to this
// model family (model id, size, data version, machine id, driver type).
std::vector<BYTE> FamilyDevmode(std::vector<BYTE> dm) {
  const ModelRecord* model = ModelGetRecord();
  // Writes into the private part, so the vector must already have its full size when it comes in.
  DevmodeWritePrivateHeaderValues(dm.data(), static_cast<int32_t>(model->privateTag),
                                  static_cast<int32_t>(model->dataVersion));
  dm[kDevmodePublicSize + kPrivItems] = static_cast<BYTE>(model->modelClass);         // item 35
  dm[kDevmodePublicSize + 591] = static_cast<BYTE>(model->driverType == 1 ? 1 : 0);  // item 242
  return dm;
}

TEST_F(StoredDevmodeTest, AnotherFamilysDevmodeLeavesTheSettingsAlone) {
  // 0x11 differs from both the zero and the 0x5A of the built devmode, so any stray write shows up
  // in the comparison.
  std::fill(buffer_.begin(), buffer_.end(), 0x11);
  const std::vector<uint8_t> before = buffer_;
  // The driver's sizes, but the private header is not this family's.
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, Devmode(1016)));
  EXPECT_EQ(PrnLoadStoredDevmode(&inst_), 0);
  EXPECT_EQ(buffer_, before);
  // The family's header with a private size that is not the driver's.
  std::vector<BYTE> dm = FamilyDevmode(Devmode(1016));
  // Only the size inside the private header changes; dmDriverExtra still says 1016. The load
  // therefore has to check both.
  const int32_t wrongSize = 1000;
  std::memcpy(dm.data() + kDevmodePublicSize + kPrivSize, &wrongSize, 4);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, dm));
  EXPECT_EQ(PrnLoadStoredDevmode(&inst_), 0);
  EXPECT_EQ(buffer_, before);
}

TEST_F(StoredDevmodeTest, NothingToLoadAnswersZero) {
  std::fill(buffer_.begin(), buffer_.end(), 0x11);
  const std::vector<uint8_t> before = buffer_;
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, {}));
  EXPECT_EQ(PrnLoadStoredDevmode(&inst_), 0);
  // This family's header behind a private part of another size.
  std::vector<BYTE> other = FamilyDevmode(Devmode(1016));
  // The cut comes after the header was written, because item 242 at offset 220 + 591 = 811 would
  // lie outside a 320-byte vector. dmDriverExtra is then lowered to match, so the block is
  // consistent in itself and only its size is foreign.
  other.resize(220 + 100);
  reinterpret_cast<DEVMODEW*>(other.data())->dmDriverExtra = 100;
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, other));
  EXPECT_EQ(PrnLoadStoredDevmode(&inst_), 0);
  EXPECT_EQ(buffer_, before);
  inst_.buffer = nullptr;
  EXPECT_EQ(PrnLoadStoredDevmode(&inst_), 0);
  EXPECT_EQ(PrnLoadStoredDevmode(nullptr), 0);
}

TEST_F(StoredDevmodeTest, ThisFamilysDevmodeReplacesTheSettings) {
  std::fill(buffer_.begin(), buffer_.end(), 0x11);
  std::vector<BYTE> dm = FamilyDevmode(Devmode(1016));
  const uint16_t oddBases[3] = {7, 9000, 60000};  // repaired, never followed
  std::memcpy(dm.data() + kDevmodePublicSize + kPrivRegionBases, oddBases, sizeof(oddBases));
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, dm));
  ASSERT_EQ(PrnLoadStoredDevmode(&inst_), 1);
  const uint8_t bases[6] = {0, 0, 0xD4, 0x04, 0x64, 0x19};  // 0, 1236, 6500
  EXPECT_EQ(std::memcmp(buffer_.data() + 361, bases, 6), 0);
  // Everything but the six base bytes must arrive unchanged: offsets 0 to 360 here, and from 361 +
  // 6 = 367 to the end in the next check.
  EXPECT_EQ(std::memcmp(buffer_.data(), dm.data(), 361), 0);
  EXPECT_EQ(std::memcmp(buffer_.data() + 367, dm.data() + 367, kDriverDevmodeSize - 367), 0);
  EXPECT_EQ(buffer_[kDriverDevmodeSize], 0x11);  // the work area stays
}

}  // namespace

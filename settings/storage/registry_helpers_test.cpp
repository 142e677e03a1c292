/*
 * Checks the printer-data and machine-registry wrappers against the test host's own store. Printer
 * data is written through one side and read through the other, so a mistake shared by the
 * wrapper's read and write would still show. The cases concentrate on the edges: values longer
 * than the buffer, text without a terminator, missing arguments and missing keys. Folder lookup
 * and stored devmode are not exercised here.
 */
#include "settings/storage/registry_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/model/settings_instance.h"
#include "testsupport/sample_printer.h"

namespace {

// Opens the sample printer and puts the same handle into the instance, so functions taking a
// handle and functions taking an instance work on the same data.
class PrinterDataTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    WCHAR name[64];
    // OpenPrinterW takes a writable name, so the constant is copied; the + 1 brings its terminator
    // along.
    std::char_traits<char16_t>::copy(name, kHostSamplePrinterName,
                                     std::char_traits<char16_t>::length(kHostSamplePrinterName) + 1);
    // Writing printer data needs administrative access to the printer, which a handle opened with
    // default rights may lack.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name, &printer_, &defaults));
    inst_.printer = printer_;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer_ = nullptr;
  SettingsInstance inst_;
};

TEST_F(PrinterDataTest, WriteBinaryAndReadBackWithLength) {
  const BYTE data[3] = {1, 2, 3};
  ASSERT_EQ(PrnWriteData(printer_, data, 3, u"zdmTest"), 1);
  DWORD type = 0;
  std::vector<BYTE> stored;
  // Reads the store directly because PrnReadData does not report the type.
  ASSERT_TRUE(HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"zdmTest", &type, stored));
  EXPECT_EQ(type, REG_BINARY);
  BYTE out[8] = {};
  DWORD got = 0;
  EXPECT_EQ(PrnReadData(printer_, out, sizeof(out), u"zdmTest", &got), 1);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::memcmp(out, data, 3), 0);
  EXPECT_EQ(PrnReadData(printer_, out, 2, u"zdmTest", &got), 0);  // longer than the buffer
  // got still held 3 from the successful read, so the 0 shows that a failed read resets the count.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(PrnReadData(printer_, out, sizeof(out), u"Missing"), 0);
  EXPECT_EQ(PrnReadData(printer_, nullptr, 8, u"zdmTest"), 0);
  EXPECT_EQ(PrnReadData(printer_, out, 0, u"zdmTest"), 0);
  EXPECT_EQ(PrnReadData(printer_, out, 8, nullptr), 0);
}

TEST_F(PrinterDataTest, TypedWriteKeepsTheType) {
  DWORD one = 1;
  ASSERT_EQ(PrnWriteDataTyped(printer_, &one, 4, REG_DWORD, u"Logging"), 1);
  DWORD type = 0;
  std::vector<BYTE> stored;
  ASSERT_TRUE(HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"Logging", &type, stored));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(PrnWriteData(printer_, nullptr, 4, u"x"), 0);
  EXPECT_EQ(PrnWriteData(printer_, &one, 4, nullptr), 0);
}

TEST_F(PrinterDataTest, HelpFileNameIsAlwaysTerminated) {
  const char16_t text[] = u"ZELTHPDE.CHM";  // stored without its terminator
  // The 24 bytes are the 12 characters of the name, without the terminator that the array itself
  // has.
  ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"HelpFileName", REG_SZ,
                                 {reinterpret_cast<const BYTE*>(text), 24}));
  WCHAR buf[32];
  // With every place set to 'x', a terminator that was missing or misplaced would show up as extra
  // letters in the comparison.
  std::fill(std::begin(buf), std::end(buf), u'x');
  ASSERT_EQ(PrnReadHelpFileName(buf, sizeof(buf), &inst_), 1);
  EXPECT_EQ(std::u16string(buf), u"ZELTHPDE.CHM");
  // Twelve characters are exactly the 24 stored bytes, so the read succeeds, but the terminator
  // needs the last place and the final "M" is lost.
  WCHAR exact[12];
  ASSERT_EQ(PrnReadHelpFileName(exact, sizeof(exact), &inst_), 1);  // fills the buffer: cut by one
  EXPECT_EQ(std::u16string(exact), u"ZELTHPDE.CH");
  EXPECT_EQ(PrnReadHelpFileName(buf, 0, &inst_), 0);
  EXPECT_EQ(PrnReadHelpFileName(nullptr, 8, &inst_), 0);
}

class MachineKeyTest : public HostTest {
 protected:
  // Creates the key when it does not exist and replaces the value when it does, which lets a test
  // change the same value from one step to the next.
  void Set(const char16_t* subkey, const char16_t* value, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(MachineKeyTest, DriverKeyValue) {
  const char16_t dir[] = u"D:\\x";
  // sizeof counts the terminator: four characters and the terminator make 10 bytes, so the later
  // read into 4 bytes must fail.
  Set(u"SOFTWARE\\VARKO\\ZeltDrv", u"_ZELTDirectory", REG_SZ, dir, sizeof(dir));
  WCHAR buf[MAX_PATH] = {};
  EXPECT_EQ(PrnReadDriverKey(u"_ZELTDirectory", buf, sizeof(buf)), 1);
  EXPECT_EQ(std::u16string(buf), u"D:\\x");
  EXPECT_EQ(PrnReadDriverKey(u"_ZELTDirectory", buf, 4), 0);  // does not fit
  EXPECT_EQ(PrnReadDriverKey(u"Other", buf, sizeof(buf)), 0);
  EXPECT_EQ(PrnReadMachineValue(u"SOFTWARE\\VARKO\\None", u"_ZELTDirectory", buf, sizeof(buf)), 0);
}

TEST_F(MachineKeyTest, CompanionApplications) {
  DWORD count = 3;
  DWORD zero = 0;
  // Not zero on purpose: when the 8-byte value is refused, the reason can only be its size and not
  // the rule that zero does not count.
  uint64_t big = 1;
  Set(u"Software\\VARKO\\Quorlane\\Plyfold", u"INSTALL_COUNT", REG_DWORD, &count, 4);
  EXPECT_EQ(PrnIsCompanionInstalled(2, nullptr), 1);
  EXPECT_EQ(PrnIsCompanionInstalled(8, nullptr), 0);  // not registered
  EXPECT_EQ(PrnIsCompanionInstalled(4, nullptr), 0);  // no such companion
  Set(u"Software\\VARKO\\Quorlane\\Preview", u"VERSION", REG_DWORD, &zero, 4);
  EXPECT_EQ(PrnIsCompanionInstalled(8, nullptr), 0);  // zero does not count
  Set(u"Software\\VARKO\\Quorlane\\Preview", u"VERSION", REG_QWORD, &big, 8);
  EXPECT_EQ(PrnIsCompanionInstalled(8, nullptr), 0);  // does not fit 4 bytes
}

}  // namespace

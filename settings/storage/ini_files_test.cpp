/*
 * Checks the INI wrappers and the file helpers on the paths of the HostTest environment. The INI
 * tests plant or read back values with the raw profile calls, so the wrappers are not judged by
 * their own answers. HostFaultSet makes a chosen call of a named function fail, which shows how
 * many calls a wrapper makes and whose result it returns. The file tests build small files with
 * Make and set exact write times before comparing.
 */
#include "settings/storage/ini_files.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "testsupport/host_fixture.h"

namespace {

constexpr char16_t kIni[] = u"C:\\Windows\\Temp\\zelt_files.ini";

class IniFilesTest : public HostTest {
 protected:
  // Clears a fault that is still armed when a test stops early, so it cannot hit a later call.
  void TearDown() override { HostFaultClear(); }
  std::u16string Get(const char16_t* section, const char16_t* key) {
    WCHAR buf[64];
    GetPrivateProfileStringW(section, key, u"<none>", buf, 64, kIni);
    return buf;
  }
};

TEST_F(IniFilesTest, SectionNamesAreNormalisedOnEveryAccess) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"A,1,", u"n", u"17", kIni));
  EXPECT_EQ(IniReadInt(u"A[1]", u"n", 0xFFFF, kIni), 17u);
  EXPECT_EQ(IniReadInt(u"A[1]", u"missing", 0xFFFF, kIni), 0xFFFFu);
  WCHAR buf[16];
  EXPECT_EQ(IniReadString(u"A[1]", u"n", u"", buf, 16, kIni), 2u);
  EXPECT_EQ(std::u16string(buf), u"17");
  EXPECT_EQ(IniWriteString(u"Printer [2]", u"k", u"v", kIni), 1);
  EXPECT_EQ(Get(u"Printer ,2,", u"k"), u"v");
  EXPECT_EQ(IniWriteInt(kIni, u"Printer [2]", -42, u"i"), 1);
  EXPECT_EQ(Get(u"Printer ,2,", u"i"), u"-42");
}

TEST_F(IniFilesTest, NullKeyDeletesSectionAndTheFileIsFlushed) {
  ASSERT_EQ(IniWriteString(u"S", u"a", u"1", kIni), 1);
  ASSERT_EQ(IniWriteString(u"T", u"b", u"2", kIni), 1);
  // The second profile call of the write (the flush) takes the injected fault.
  HostFaultSet("WritePrivateProfileStringW", 2, ERROR_WRITE_FAULT);
  // The delete is call 1 and succeeds; the flush is call 2 and takes the fault, yet the result
  // stays 1.
  EXPECT_EQ(IniWriteString(u"S", nullptr, nullptr, kIni), 1);
  // Without a flush this would be call 2 and would fail on the armed fault.
  EXPECT_TRUE(WritePrivateProfileStringW(u"U", u"c", u"3", kIni)) << "flush call was not made";
  EXPECT_EQ(Get(u"S", u"a"), u"<none>");
  EXPECT_EQ(Get(u"T", u"b"), u"2");
  EXPECT_EQ(IniWriteString(u"T", u"b", nullptr, kIni), 1);  // null value deletes the key
  EXPECT_EQ(Get(u"T", u"b"), u"<none>");
}

TEST_F(IniFilesTest, WriteReportsTheRealResult) {
  // Fails the write itself, call 1; the flush after it must not turn the result into 1.
  HostFaultSet("WritePrivateProfileStringW", 1, ERROR_WRITE_FAULT);
  EXPECT_EQ(IniWriteString(u"S", u"a", u"1", kIni), 0);
  // A file whose folder does not exist cannot be written.
  EXPECT_EQ(IniWriteInt(u"C:\\NoSuchFolder\\x.ini", u"S", 1, u"a"), 0);
}

TEST_F(IniFilesTest, SectionTooLongForTheBufferAddressesNothing) {
  std::u16string longName(261, u'n');
  std::u16string cut(260, u'n');
  // The value is planted under the first 260 characters of the long name. If the wrappers cut the
  // name instead of refusing it, they would read 5 here or overwrite it with 6.
  ASSERT_TRUE(WritePrivateProfileStringW(cut.c_str(), u"k", u"5", kIni));
  EXPECT_EQ(IniReadInt(longName.c_str(), u"k", 0xFFFF, kIni), 0xFFFFu);
  WCHAR buf[8];
  EXPECT_EQ(IniReadString(longName.c_str(), u"k", u"dflt-long", buf, 8, kIni), 7u);
  EXPECT_EQ(std::u16string(buf), u"dflt-lo");
  EXPECT_EQ(IniWriteString(longName.c_str(), u"k", u"6", kIni), 0);
  EXPECT_EQ(Get(cut.c_str(), u"k"), u"5");
  EXPECT_EQ(IniReadInt(cut.c_str(), u"k", 0xFFFF, kIni), 5u);  // 260 characters still fit
}

class FileHelpersTest : public HostTest {
 protected:
  // Writes through the host path behind the Windows path. The stream closes on return, before the
  // test opens the file.
  void Make(const std::u16string& path, const std::string& bytes) {
    std::ofstream out(root_.Host(path), std::ios::binary);
    out << bytes;
  }
  void SetWriteTime(const char16_t* path, uint64_t t) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FILETIME takes the low half first. A failed ASSERT in this helper leaves only the helper,
    // not the test that called it.
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
  }
};

constexpr char16_t kA[] = u"C:\\Windows\\Temp\\a.dat";
constexpr char16_t kB[] = u"C:\\Windows\\Temp\\b.dat";

TEST_F(FileHelpersTest, ExistsOnlyForReadableFiles) {
  Make(kA, "x");
  EXPECT_EQ(PathFileExists(kA), 1);
  EXPECT_EQ(PathFileExists(kB), 0);
  EXPECT_EQ(PathFileExists(u"C:\\Windows\\Temp"), 0);
  EXPECT_EQ(PathFileExists(nullptr), 0);
}

TEST_F(FileHelpersTest, DeleteClearsReadOnlyAndReportsTheResult) {
  Make(kA, "x");
  ASSERT_TRUE(SetFileAttributesW(kA, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(PathDeleteFile(kA), 1);
  EXPECT_EQ(PathFileExists(kA), 0);
  // The file is gone, so clearing its attributes already fails.
  EXPECT_EQ(PathDeleteFile(kA), 0);
}

TEST_F(FileHelpersTest, CopyOfReadOnlyFileIsWritable) {
  Make(kA, "data");
  ASSERT_TRUE(SetFileAttributesW(kA, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(PathCopyFile(kA, kB, FALSE), 1);
  // CopyFileW carries the read-only attribute over to the copy; only the reset in PathCopyFile
  // removes it.
  DWORD attrs = GetFileAttributesW(kB);
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attrs & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(PathCopyFile(kA, kB, TRUE), 0);  // target exists
  EXPECT_EQ(PathCopyFile(u"C:\\Windows\\Temp\\none", kB, FALSE), 0);
}

TEST_F(FileHelpersTest, CompareLastWriteTimes) {
  Make(kA, "a");
  Make(kB, "b");
  // The low 32 bits are zero, so subtracting one second (10000000 units of 100 ns) borrows from
  // the high half. A compare of the low halves alone would take the older file for the newer one.
  constexpr uint64_t t = 0x01D9000000000000ull;
  SetWriteTime(kA, t);
  SetWriteTime(kB, t);
  EXPECT_EQ(PathCompareFileTimes(kA, kB, 0), 1);
  EXPECT_EQ(PathCompareFileTimes(kA, kB, 1), 1);
  SetWriteTime(kB, t - 10000000);  // fileB older
  EXPECT_EQ(PathCompareFileTimes(kA, kB, 0), 0);
  EXPECT_EQ(PathCompareFileTimes(kA, kB, 1), 0);
  SetWriteTime(kB, t + 10000000);  // fileB newer
  EXPECT_EQ(PathCompareFileTimes(kA, kB, 1), 1);
  // fileB is newer here, so the 0 comes from the unknown mode and not from the times.
  EXPECT_EQ(PathCompareFileTimes(kA, kB, 2), 0);
  EXPECT_EQ(PathCompareFileTimes(kA, u"C:\\Windows\\Temp\\none", 1), 0);
}

TEST_F(FileHelpersTest, ShortReadIsAFailure) {
  Make(kA, "12345");
  HANDLE h = CreateFileW(kA, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[8];
  EXPECT_EQ(FileRead(h, buf, 3), 3);
  // The first read moved the file position to 3 of 5 bytes.
  EXPECT_EQ(FileRead(h, buf, 3), -1);  // only two bytes left
  CloseHandle(h);
  EXPECT_EQ(FileRead(INVALID_HANDLE_VALUE, buf, 1), -1);
}

}  // namespace

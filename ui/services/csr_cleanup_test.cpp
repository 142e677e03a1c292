/*
 * Checks the clean-up operations against real files, registry values and printer data below the
 * setting-file fixture. A test writes its input with the fixture's raw helpers, calls an operation
 * and compares what is left byte by byte or name by name, so a change in line ends or in a
 * neighbouring section shows as well. Host facts, faults and the lock outlive a single call, so
 * the tests that change them must put them back before the next step relies on them. Tables of
 * cases share one folder and one set of keys, and their loops rebuild the input at the start of a
 * pass.
 */
#include "ui/services/csr_cleanup.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/install_mark.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/shared_root.h"

namespace {

// Adds to the setting-file fixture what the INI helpers cannot give: exact bytes, file times, the
// value names of job-code keys and a switch for the system version.
class CsrCleanupTest : public SettingFileTest {
 protected:
  // Runs after a failed test too, so neither a version set by Os nor a fault still pending reaches
  // the next test. The base class comes last because its own clean-up may need the host without
  // faults.
  void TearDown() override {
    for (const char* fact : {"os.major", "os.minor"}) HostSetFact(fact, "");
    EnvResetProcessAnswersForTest();
    HostFaultClear();
    SettingFileTest::TearDown();
  }
  // The facts are set before the process answers are reset, so that an answer asked for afterwards
  // is worked out from the new version.
  void Os(const char* major) {
    HostSetFact("os.major", major);
    HostSetFact("os.minor", "0");
    EnvResetProcessAnswersForTest();
  }
  void WriteBytes(const std::u16string& file, const std::string& bytes) {
    // Binary mode keeps CR LF and lone LF as given, and truncation drops what an earlier case
    // left. The stream closes on return, so the operation under test finds the whole text on disk.
    std::ofstream out(root_.Host(file), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // A file that cannot be opened reads as an empty string, just like an empty file; where the
  // difference matters a test asks PathFileExists.
  std::string Bytes(const std::u16string& file) {
    std::ifstream in(root_.Host(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  FILETIME WriteTime(const std::u16string& file) {
    // The time stays zero when the file cannot be opened, so a lost file does not compare equal to
    // a time that was set.
    FILETIME t{};
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      GetFileTime(h, nullptr, nullptr, &t);
      CloseHandle(h);
    }
    return t;
  }
  void SetWriteTime(const std::u16string& file, FILETIME t) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed assertion leaves this helper but not the test that called it; the test goes on and
    // is reported as failed.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }
  // A job-code key with values (created when missing).
  void JobCodeValues(HKEY hive, const std::u16string& name, const std::vector<std::u16string>& values) {
    HKEY key = nullptr;
    const std::u16string path = u"SOFTWARE\\VARKO\\JOBCODE\\" + name;
    // An existing key is opened and not emptied, so the names are added to those already there. A
    // loop can therefore call this again to bring back the values its last pass removed.
    ASSERT_EQ(RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The data is the same for all values because the tests look at names alone.
    const DWORD one = 1;
    for (const std::u16string& v : values)
      RegSetValueExW(key, v.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
  }
  // A missing key and a key without values both give an empty list.
  std::vector<std::u16string> ValueNames(HKEY hive, const std::u16string& name) {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    const std::u16string path = u"SOFTWARE\\VARKO\\JOBCODE\\" + name;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
      WCHAR buffer[256];
      // The count goes in as the buffer size and comes back as the name's length without its
      // terminator, so it is set again on each turn. Nothing is deleted during the walk, which
      // keeps the index valid until the call fails at the end.
      DWORD chars = 256;
      if (RegEnumValueW(key, i, buffer, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(buffer, chars);
    }
    RegCloseKey(key);
    return names;
  }
};

TEST_F(CsrCleanupTest, OnlyClientSideSectionsThatStartALineAreDropped) {
  // In the Shift-JIS row the byte 0x81 and the following '[' form one character. That '[' does not
  // start a line, so it neither opens a section in the kept text nor ends the dropped one, which
  // runs on to "[B]".
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"two adjacent sections", "[A]\r\nx=1\r\n[\\\\CSR|P]\r\ny=2\r\n[\\\\CSR|Q]\r\nz=3\r\n[B]\r\nw=4\r\n",
       "[A]\r\nx=1\r\n[B]\r\nw=4\r\n"},
      {"a '[' inside a dropped value", "[\\\\CSR|P]\r\nv=a[b\r\nw=2\r\n[B]\r\n", "[B]\r\n"},
      {"lower-case letters are another name", "[\\\\csr|P]\r\nv=1\r\n", "[\\\\csr|P]\r\nv=1\r\n"},
      {"a prefix inside a kept value", "[A]\r\nk=x\r\n[A2]\r\nk=[\\\\CSR|Q]\r\n", "[A]\r\nk=x\r\n[A2]\r\nk=[\\\\CSR|Q]\r\n"},
      {"Shift-JIS trail bytes", "[A]\r\nv=\x81[x\r\n[\\\\CSR|P]\r\ny=\x81[\\\\CSR|\r\n[B]\r\n", "[A]\r\nv=\x81[x\r\n[B]\r\n"},
      {"lines ending in LF", "[\\\\CSR|P]\nx=1\n[B]\ny=2\n", "[B]\ny=2\n"},
      {"text before the first header", "; note\r\n[\\\\CSR|P]\r\n", "; note\r\n"},
      {"the last section", "[A]\r\n[\\\\CSR|P]", "[A]\r\n"},
      {"nothing else", "[\\\\CSR|P]\r\nx=1\r\n", ""},
      {"a short header", "[\\\\CSR\r\n", "[\\\\CSR\r\n"},
  };
  const std::u16string file = folder_ + u"\\strip.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The section list is optional, and null is passed here. The same row then goes through a
    // file, so the text function and the file function are held to one result.
    EXPECT_EQ(CsrStripText(c.before, nullptr), c.after);
    WriteBytes(file, c.before);
    // Success is also expected for the rows that lose nothing, such as the short header, and for
    // the row whose file ends up empty.
    EXPECT_EQ(InstallStripCsrSections(file.c_str()), TRUE);
    EXPECT_EQ(Bytes(file), c.after);
  }
}

TEST_F(CsrCleanupTest, SectionsAreReportedWithTheirBytes) {
  std::vector<CsrSection> sections;
  // Lengths include line ends: "; x" with CR LF is 5 bytes, and "[A]" with CR LF plus "k=1" with
  // CR LF is 5 + 5 = 10.
  CsrStripText("; x\r\n[A]\r\nk=1\r\n[\\\\CSR|P]\r\ny=2\r\n", &sections);
  // Dropped sections are listed too, hence three entries. The check stops the test before the
  // indexing below could run past a shorter list.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].name, "");
  EXPECT_EQ(sections[0].bytes, 5u);
  EXPECT_EQ(sections[1].name, "A");
  EXPECT_EQ(sections[1].bytes, 10u);
  EXPECT_FALSE(sections[1].dropped);
  EXPECT_EQ(sections[2].name, "\\\\CSR|P");
  EXPECT_TRUE(sections[2].dropped);
}

TEST_F(CsrCleanupTest, AFileWithoutSuchSectionsIsNotRewritten) {
  const std::u16string file = folder_ + u"\\plain.ini";
  WriteBytes(file, "[A]\r\nx=1\r\n");
  FILETIME old{};
  // A rewrite would replace this chosen time with the current one, so finding it unchanged
  // afterwards shows that the file was not written.
  old.dwHighDateTime = 0x01D00000;
  SetWriteTime(file, old);
  EXPECT_EQ(InstallStripCsrSections(file.c_str()), TRUE);
  EXPECT_EQ(WriteTime(file).dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(WriteTime(file).dwLowDateTime, old.dwLowDateTime);
  EXPECT_EQ(InstallStripCsrSections((folder_ + u"\\missing.ini").c_str()), FALSE);
  EXPECT_FALSE(PathFileExists((folder_ + u"\\missing.ini").c_str())) << "a read makes no file";
}

TEST_F(CsrCleanupTest, AFailedRewriteLeavesTheFileAsItWas) {
  const std::u16string file = folder_ + u"\\keep.ini";
  const std::string text = "[A]\r\nx=1\r\n[\\\\CSR|P]\r\ny=2\r\n";
  // The two faults hit different stages: writing the new text, and moving it over the old file. In
  // both the original must survive.
  for (const char* fault : {"WriteFile", "MoveFileExW"}) {
    SCOPED_TRACE(fault);
    WriteBytes(file, text);
    // The fault is set once the file is prepared and cleared before the file is read back, so it
    // is in force for the call under test alone.
    HostFaultSet(fault, 1, ERROR_DISK_FULL);
    EXPECT_EQ(InstallStripCsrSections(file.c_str()), FALSE);
    HostFaultClear();
    EXPECT_EQ(Bytes(file), text);
    EXPECT_FALSE(PathFileExists((file + u".csr~").c_str())) << "no temporary file stays";
  }
}

TEST_F(CsrCleanupTest, ARewrittenFileKeepsItsOwnerAndAccessList) {
  const std::u16string file = folder_ + u"\\secured.ini";
  WriteBytes(file, "[A]\r\n[\\\\CSR|P]\r\nx=1\r\n");
  // Owner and access list are set explicitly, since a replacement file with merely inherited
  // security could otherwise look the same as the original.
  ASSERT_EQ(ApplyAdministratorsOwner(file.c_str(), kSecurePathAlone), 1);
  ASSERT_EQ(ApplySharedAccess(file.c_str(), kSecurePathAlone), 1);
  const auto descriptor = [&] {
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    // The first call has no buffer and serves to learn the size; the second fetches the
    // descriptor. If either gives nothing, the result is an empty vector.
    GetFileSecurityW(file.c_str(), parts, nullptr, 0, &needed);
    std::vector<BYTE> sd(needed);
    if (needed == 0 || !GetFileSecurityW(file.c_str(), parts, sd.data(), needed, &needed)) sd.clear();
    return sd;
  };
  const std::vector<BYTE> before = descriptor();
  // Two failed reads would give two empty vectors that compare equal, so a real descriptor is
  // required before the comparison means anything.
  ASSERT_GT(before.size(), 20u);
  EXPECT_EQ(InstallStripCsrSections(file.c_str()), TRUE);
  EXPECT_EQ(Bytes(file), "[A]\r\n");
  EXPECT_EQ(descriptor(), before);
}

TEST_F(CsrCleanupTest, TheFixUpStripsTheSettingFilesAndWritesItsMarker) {
  const std::u16string ini = SettingsIni();
  const std::string csr = "[\\\\CSR|P]\r\nx=1\r\n";
  // The rows cross the presence of setting files with markDone. Without setting files the marker
  // stays as it was, absent or "1", although the settings INI itself is still stripped.
  struct Case {
    const char* what;
    bool files;        // ZELT*.ysr files in the folder
    const char* markBefore;
    int markDone;
    const char16_t* markAfter;
  } cases[] = {
      {"every file stripped, marked", true, nullptr, 1, u"1"},
      {"every file stripped, mark deleted", true, "1", 0, u"<absent>"},
      {"no setting files: marker unchanged", false, nullptr, 1, u"<absent>"},
      {"no setting files: marker kept", false, "1", 0, u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The section to be dropped stands last, behind the marker's section and the printer's, so
    // stripping must leave both in place for the marker to be read back.
    WriteBytes(ini, "[COMMON]\r\n" + std::string(c.markBefore != nullptr ? "CSRIniCorrectDone=1\r\n" : "") +
                        "[" + Narrow(printerSection_) + "]\r\nCount=0\r\n" + csr);
    // Files from the pass before are removed first; otherwise the rows without setting files would
    // still find some.
    for (const char16_t* name : {u"\\ZELT0001.ysr", u"\\zeltuser.ysr", u"\\other.ysr"}) {
      DeleteFileW((folder_ + name).c_str());
    }
    if (c.files) {
      WriteBytes(folder_ + u"\\ZELT0001.ysr", "[S]\r\na=1\r\n" + csr);
      // The lower-case name shows that the pattern matches in any case, and the leading section
      // shows that a file may start with the part to be dropped.
      WriteBytes(folder_ + u"\\zeltuser.ysr", csr + "[S]\r\n");
    }
    WriteBytes(folder_ + u"\\other.ysr", csr);
    EXPECT_EQ(InstallCorrectCsrFiles(printer_, nullptr, 0, c.markDone), 0);
    EXPECT_EQ(Bytes(ini).find("CSR|"), std::string::npos) << "the settings INI is stripped";
    if (c.files) {
      EXPECT_EQ(Bytes(folder_ + u"\\ZELT0001.ysr"), "[S]\r\na=1\r\n");
      EXPECT_EQ(Bytes(folder_ + u"\\zeltuser.ysr"), "[S]\r\n");
    }
    EXPECT_EQ(Bytes(folder_ + u"\\other.ysr"), csr) << "a file of another name stays";
    EXPECT_EQ(IniValue(ini, u"COMMON", u"CSRIniCorrectDone"), c.markAfter);
  }
  // Without the settings INI nothing is touched.
  DeleteFileW(ini.c_str());
  // The answer is still 0 here, so it does not tell whether anything was stripped; the unchanged
  // bytes do.
  WriteBytes(folder_ + u"\\ZELT0001.ysr", csr);
  EXPECT_EQ(InstallCorrectCsrFiles(printer_, nullptr, 0, 1), 0);
  EXPECT_EQ(Bytes(folder_ + u"\\ZELT0001.ysr"), csr);
}

TEST_F(CsrCleanupTest, FixStateFollowsTheMarker) {
  const std::u16string ini = SettingsIni();
  DeleteFileW(ini.c_str());
  EXPECT_EQ(InstallCsrFixState(printer_, nullptr, 0), 0) << "no settings INI";
  // Another key in the marker's section makes the INI and the section exist, so the answer 2
  // depends on the marker key itself.
  Put(ini, u"COMMON", u"Other", u"1");
  EXPECT_EQ(InstallCsrFixState(printer_, nullptr, 0), 2);
  Put(ini, u"COMMON", u"CSRIniCorrectDone", u"1");
  EXPECT_EQ(InstallCsrFixState(printer_, nullptr, 0), 0);
}

TEST_F(CsrCleanupTest, DefaultsInisAreStrippedToo) {
  WCHAR batch[MAX_PATH] = {};
  ASSERT_NE(PathBuildBatchInstallIni(batch, MAX_PATH), nullptr);
  const std::u16string defs = folder_ + u"\\zeltdefs.ini";
  // Both files get a section to lose, so the first call also shows that it leaves the other file
  // alone. The plain "[P]" stays although the dropped name ends in the same letter.
  WriteBytes(batch, "[P]\r\n[\\\\CSR|P]\r\nx=1\r\n");
  WriteBytes(defs, "[\\\\CSR|P]\r\nx=1\r\n[D]\r\n");
  EXPECT_EQ(InstallCorrectCsrDefaults(printer_, nullptr, 1), 0);
  EXPECT_EQ(Bytes(batch), "[P]\r\n");
  EXPECT_EQ(Bytes(defs), "[\\\\CSR|P]\r\nx=1\r\n[D]\r\n");
  EXPECT_EQ(InstallCorrectCsrDefaults(printer_, nullptr, 0), 0);
  EXPECT_EQ(Bytes(defs), "[D]\r\n");
}

TEST_F(CsrCleanupTest, RegistryStepsByKind) {
  const std::vector<std::u16string> machine = {u"JCDriverLanguage", u"JCDriverPDL", u"JCDriverVersion"};
  const std::vector<std::u16string> user = {u"JCDocBoxPassword", u"JCInfo1",  u"JCJobID",   u"JCOwnerID",
                                            u"JCPrintPassword",  u"JCUserID", u"JCUserName"};
  const std::u16string printer = kHostSamplePrinterName;
  // Two prefixed names stand around "Office", so a walk that skips a value after deleting its
  // neighbour would leave one behind.
  for (const auto& k : machine) JobCodeValues(HKEY_LOCAL_MACHINE, k, {u"\\\\CSR|P", u"Office", u"\\\\CSR|Q", printer});
  // "JCBillingCode" is missing: the prefixed walk of the user keys stops there.
  for (const auto& k : user) JobCodeValues(HKEY_CURRENT_USER, k, {u"\\\\CSR|P", printer, printer + u" 2"});

  EXPECT_EQ(InstallCleanupConnection(printer_, nullptr, 0, kCsrCleanupInitialize), 0);
  for (const auto& k : machine) EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, k), (std::vector<std::u16string>{u"Office", printer})) << Narrow(k);
  // The user keys keep all three names, because the walk ends at the missing first key before it
  // reaches them.
  EXPECT_EQ(InstallCleanupConnection(printer_, nullptr, 0, kCsrCleanupConnection), 0);
  for (const auto& k : user) EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, k).size(), 3u) << Narrow(k);

  // This kind removes the printer's own name by exact match: the name followed by " 2" stays, and
  // so does the prefixed "\\CSR|P" in the user keys.
  EXPECT_EQ(InstallCleanupConnection(printer_, nullptr, 0, kCsrCleanupCsrCopy), 0);
  for (const auto& k : machine) EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, k), (std::vector<std::u16string>{u"Office"}));
  for (const auto& k : user) {
    EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, k), (std::vector<std::u16string>{u"\\\\CSR|P", printer + u" 2"}))
        << Narrow(k);
  }
  // With the first user key there, step F cleans them all.
  JobCodeValues(HKEY_CURRENT_USER, u"JCBillingCode", {u"\\\\CSR|X"});
  EXPECT_EQ(InstallCleanupConnection(printer_, nullptr, 0, kCsrCleanupConnection), 0);
  EXPECT_TRUE(ValueNames(HKEY_CURRENT_USER, u"JCBillingCode").empty());
  // The printer's own name went in the step before and the prefixed one goes now, which leaves one
  // of the three names.
  for (const auto& k : user) EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, k), (std::vector<std::u16string>{printer + u" 2"}));
  EXPECT_EQ(InstallCleanupConnection(nullptr, nullptr, 0, kCsrCleanupConnection), 1);
}

// The exit clean-ups: kind 4 only inside the settings mutex (left released),
// kind 5 without it.
TEST_F(CsrCleanupTest, TheExitCleanUpsByTheirKindAndMutex) {
  const std::u16string printer = kHostSamplePrinterName;
  const std::vector<std::u16string> all = {u"\\\\CSR|P", printer, u"Office"};
  // The two functions remove different values from the same list: the one under the mutex takes
  // the prefixed name, the other the printer's own name. The last row repeats the second function
  // with the mutex failing and expects no difference.
  struct Case {
    const char* what;
    bool mutex;  // the settings mutex, else the clean-up under it
    bool mutexFails;
    int answer;
    std::vector<std::u16string> left;
  } const cases[] = {
      {"under the mutex", true, false, 0, {printer, u"Office"}},
      {"the mutex cannot be had", true, true, 1, all},
      {"the copy's clean-up", false, false, 0, {u"\\\\CSR|P", u"Office"}},
      {"the copy's clean-up needs no mutex", false, true, 0, {u"\\\\CSR|P", u"Office"}},
  };
  for (const Case& c : cases) {
    JobCodeValues(HKEY_LOCAL_MACHINE, u"JCDriverLanguage", all);
    // The lock is shut down and started again before the faults are set, so a case does not begin
    // with a lock state left by the one before.
    LockTerminate();
    LockInitialize();
    if (c.mutexFails) {
      // Both ways to get a mutex are made to fail, so that opening an existing one cannot stand in
      // for creating it.
      HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
      HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED, true);
    }
    EXPECT_EQ(c.mutex ? InstallCleanupUnderMutex(printer_, nullptr) : InstallCleanupCsrPrinter(printer_, nullptr),
              c.answer)
        << c.what;
    HostFaultClear();
    EXPECT_EQ(LockHeldByThisThread(), 0) << c.what;
    std::vector<std::u16string> left = ValueNames(HKEY_LOCAL_MACHINE, u"JCDriverLanguage");
    std::vector<std::u16string> expected = c.left;
    // The registry promises no order of enumeration, so both lists are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.what;
  }
  EXPECT_EQ(InstallCleanupUnderMutex(nullptr, nullptr), 1);
  EXPECT_EQ(InstallCleanupCsrPrinter(nullptr, nullptr), 1);
}

TEST_F(CsrCleanupTest, DirectoryNameAndCopyTestsHoldOnlyFromVersionSix) {
  // With its terminator the name takes 201 * 2 = 402 bytes, which is below the 520 that are read.
  const std::u16string name(200, u'n');
  std::vector<BYTE> bytes((name.size() + 1) * 2);
  std::memcpy(bytes.data(), name.c_str(), bytes.size());
  HostDeletePrinterData(kHostSamplePrinterName, u"DsSpooler", u"printerName");
  EXPECT_EQ(PrnDsNameMissing(printer_), 1) << "no directory-service name";
  ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"DsSpooler", u"printerName", REG_SZ, bytes));
  EXPECT_EQ(PrnDsNameMissing(printer_), 0) << "200 characters fit";
  PRINTER_INFO_2W info{};
  // Lower case is accepted in a printer name, whereas the section names of a stripped file must
  // match in case. The string has to outlive info, which merely points into it.
  std::u16string copy = u"\\\\csr|server\\Zelt";
  info.pPrinterName = copy.data();
  EXPECT_EQ(InstallIsCsrPrinter(printer_, &info), 1);
  EXPECT_EQ(InstallIsCsrPrinter(printer_, nullptr), 0) << "the sample printer's own name";
  EXPECT_EQ(InstallIsCsrPrinter(nullptr, &info), 0);
  // On version 6 a deleted name would make the first answer 1 again, and info still holds a copy's
  // name; both answers turning 0 below is therefore due to the version alone.
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"DsSpooler", u"printerName"));
  Os("5");
  EXPECT_EQ(PrnDsNameMissing(printer_), 0);
  EXPECT_EQ(InstallIsCsrPrinter(printer_, &info), 0);
}

}  // namespace

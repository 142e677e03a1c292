/*
 * Drives the declared helpers against the fixture's printer and checks the stored bytes as well as
 * the return codes. A test usually calls a writer and then reads the raw value back, from printer
 * data through Data or DataText and from HKLM through Machine or MachineText, so type, length and
 * terminating NUL can all be compared. Expected texts are built with an explicit length that
 * counts the NUL, such as 11 for the ten characters of ZELTGR.DLL. Steps inside a test build on
 * the values, faults and system facts set before them, so their order matters.
 */
#include "ui/services/environment_values.h"

#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "ui/services/services_fixture_test.h"

namespace {

// Adds raw HKLM access and one printer record to the services fixture. info_ remembers a single
// record, so a test calls Info() at most once and leaves the freeing to TearDown.
class EnvironmentValuesTest : public ServicesTest {
 protected:
  // A registry value under HKLM: its type and bytes, false when missing.
  static bool Machine(const char16_t* key, const char16_t* value, DWORD* type, std::vector<BYTE>& bytes) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    // Asked without a buffer first, which yields the type and the byte count. A missing value
    // fails here and leaves bytes as the caller passed it.
    bool ok = RegQueryValueExW(handle, value, nullptr, type, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
      bytes.assign(size, 0);
      ok = RegQueryValueExW(handle, value, nullptr, type, bytes.data(), &size) == ERROR_SUCCESS;
    }
    // Reached whether or not the value was found, so the key is closed on both paths.
    RegCloseKey(handle);
    return ok;
  }
  static void SetMachine(const char16_t* key, const char16_t* value, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY handle = nullptr;
    // An existing key is opened rather than replaced, so a test can overwrite one value and keep
    // its neighbours. A failed ASSERT returns from this helper only; the calling test is marked
    // failed but runs on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(handle, value, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(handle);
  }
  static std::u16string MachineText(const char16_t* key, const char16_t* value) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    // The marker keeps a missing value apart from a stored empty text, which comes back as a
    // single NUL.
    if (!Machine(key, value, &type, bytes)) return u"<absent>";
    // The terminator stays in the result on purpose: a value written without its NUL, or with one
    // too many, then fails the comparison.
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
  }
  // The printer's record, freed with the test.
  PRINTER_INFO_2W* Info() {
    info_ = PrnGetPrinterInfo(printer_, 2);
    return info_;
  }
  void TearDown() override {
    // Frees the block itself, so a test may point pServerName at a literal without disturbing
    // this. The record goes before the base fixture is torn down.
    if (info_ != nullptr) GlobalFree(info_);
    ServicesTest::TearDown();
  }
  PRINTER_INFO_2W* info_ = nullptr;
};

constexpr char16_t kPrintLog[] = u"Software\\VARKO\\PrintLog";

TEST_F(EnvironmentValuesTest, DriverNamesAreWrittenWithTheirTerminators) {
  WCHAR ini[MAX_PATH] = {};
  StrCopyW(ini, MAX_PATH, PathGetModelInfoIni(&inst_));
  // The INI text is longer than the 26 characters the reader takes, so the value checked at the
  // end stops after "long": 26 characters and the NUL make 27.
  ASSERT_TRUE(WritePrivateProfileStringW(u"DriversFileName", u"DriverEDFileName",
                                         u"ZELTED.DLL and a name longer than the value", ini));
  EXPECT_EQ(PrnWriteDriverNames(printer_, &inst_), 1);
  std::vector<BYTE> bytes;
  DWORD type = 0;
  ASSERT_TRUE(Data(u"SPLUserModePrinterDriver", bytes, &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Compared as bytes, which also proves that the NUL was written along with the name.
  EXPECT_EQ(bytes, Text(u"ZELTFLT6.DLL"));
  EXPECT_EQ(DataText(u"DriverIniFileName"), std::u16string(u"ZELTSETS.ini", 13));
  EXPECT_EQ(DataText(u"DriverGRFileName"), std::u16string(u"ZELTGR.DLL", 11));
  EXPECT_EQ(DataText(u"DriverEDFileName"), std::u16string(u"ZELTED.DLL and a name long", 27));
}

TEST_F(EnvironmentValuesTest, DriverNamesAnswerByTheirFirstTwoWrites) {
  // A missing name is skipped, not failed.
  model_.filterDllName = nullptr;
  EXPECT_EQ(PrnWriteDriverNames(printer_, &inst_), 1);
  EXPECT_FALSE(HasData(u"SPLUserModePrinterDriver"));
  EXPECT_TRUE(HasData(u"DriverIniFileName"));
  // This test puts no DriverEDFileName into the INI, so the value is written as an empty text,
  // which is one NUL.
  EXPECT_EQ(DataText(u"DriverEDFileName"), std::u16string(1, u'\0'));

  // Brings the filter name back, because a skipped write would shift the numbering of the calls.
  // The order is then filter, INI, GR and ED, and a fault on call 2 hits DriverIniFileName, which
  // counts towards the result.
  model_ = *ModelGetRecord();
  HostFaultSet("SetPrinterDataW", 2, ERROR_ACCESS_DENIED);
  EXPECT_EQ(PrnWriteDriverNames(printer_, &inst_), 0);
  // The third and fourth writes are not counted.
  HostFaultSet("SetPrinterDataW", 3, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(PrnWriteDriverNames(printer_, &inst_), 1);
  HostFaultClear();
}

TEST_F(EnvironmentValuesTest, HelpAndLogFileNames) {
  EXPECT_EQ(PrnWriteHelpFileName(&inst_), 1);
  EXPECT_EQ(DataText(u"HelpFileName"), std::u16string(u"ZELTHPEN.CHM", 13));
  // Without withValue only the print-log defaults are ensured, so the call succeeds and yet leaves
  // no LogFileName behind.
  EXPECT_EQ(PrnWriteLogFileName(0, &inst_), 1);
  EXPECT_FALSE(HasData(u"LogFileName"));
  EXPECT_EQ(PrnWriteLogFileName(1, &inst_), 1);
  EXPECT_EQ(DataText(u"LogFileName"), std::u16string(u"ZELTGR.log", 11));

  WCHAR out[MAX_PATH] = {};
  // This reader takes its size in bytes, while the two base-name getters below take characters,
  // hence sizeof(out) here and MAX_PATH there.
  EXPECT_EQ(PrnReadHelpFileNameForPrinter(out, sizeof(out), printer_), 1);
  EXPECT_EQ(std::u16string(out), u"ZELTHPEN.CHM");
  // Ten bytes hold five characters, but the stored name needs 26 bytes with its NUL.
  EXPECT_EQ(PrnReadHelpFileNameForPrinter(out, 10, printer_), 0);  // does not fit
  EXPECT_EQ(PrnReadHelpFileNameForPrinter(out, 0, printer_), 0);
  EXPECT_EQ(PrnReadHelpFileNameForPrinter(nullptr, sizeof(out), printer_), 0);

  EXPECT_EQ(PrnGetDriverFileBaseName(out, MAX_PATH, &inst_), 1);
  EXPECT_EQ(std::u16string(out), u"ZELTGR.DLL");
  EXPECT_EQ(PrnGetHelpFileBaseName(out, MAX_PATH, &inst_), 1);
  EXPECT_EQ(std::u16string(out), u"ZELTHPEN.CHM");
  EXPECT_EQ(PrnGetHelpFileBaseName(out, 5, &inst_), 0);
  // The getter empties the buffer when the name does not fit, so the name left by the call before
  // it is not mistaken for a result.
  EXPECT_EQ(out[0], 0);
}

// The names written from the driver's record are the same whether the
// instance was made with the spooler's record, with a record that lacks the
// help file (the spooler is asked then), or without one.
TEST_F(EnvironmentValuesTest, TheInstancesDriverRecordGivesTheSpoolersNames) {
  DRIVER_INFO_3W* spooler = PrnGetDriverInfo(printer_, 3);
  ASSERT_NE(spooler, nullptr);
  // A shallow copy: its other strings still lie in the spooler's block, so that block has to
  // outlive the loop.
  DRIVER_INFO_3W noHelp = *spooler;
  noHelp.pHelpFile = nullptr;
  struct Case {
    const char* what;
    const DRIVER_INFO_3W* record;
  } const cases[] = {{"no record", nullptr}, {"the spooler's record", spooler}, {"a record without the help file", &noHelp}};
  for (const Case& c : cases) {
    state_->driverInfo = const_cast<DRIVER_INFO_3W*>(c.record);
    // Removes what the previous pass wrote; otherwise a pass that wrote nothing would still find
    // the right names.
    for (const char16_t* name : {u"HelpFileName", u"LogFileName", u"DriverGRFileName"})
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
    EXPECT_EQ(PrnWriteHelpFileName(&inst_), 1) << c.what;
    EXPECT_EQ(PrnWriteLogFileName(1, &inst_), 1) << c.what;
    EXPECT_EQ(PrnWriteDriverFileName(&inst_), 1) << c.what;
    EXPECT_EQ(DataText(u"HelpFileName"), std::u16string(u"ZELTHPEN.CHM", 13)) << c.what;
    EXPECT_EQ(DataText(u"LogFileName"), std::u16string(u"ZELTGR.log", 11)) << c.what;
    EXPECT_EQ(DataText(u"DriverGRFileName"), std::u16string(u"ZELTGR.DLL", 11)) << c.what;
    WCHAR out[MAX_PATH] = {};
    EXPECT_EQ(PrnGetHelpFileBaseName(out, MAX_PATH, &inst_), 1) << c.what;
    EXPECT_EQ(std::u16string(out), u"ZELTHPEN.CHM") << c.what;
    EXPECT_EQ(std::u16string(PathGetModelInfoIni(&inst_)), HostDriverFolder() + u"ZELTINFO.ini") << c.what;
  }
  // The instance still points at noHelp, a local of this test, so the pointer is cleared before
  // the test ends and the spooler's block is freed.
  state_->driverInfo = nullptr;
  GlobalFree(spooler);
}

TEST_F(EnvironmentValuesTest, PrintLogDefaults) {
  // Missing values get their defaults.
  EXPECT_EQ(EnsurePrintLogSettings(&inst_), 1);
  EXPECT_EQ(MachineText(kPrintLog, u"LogFileDirectory"), std::u16string(u"C:\\Windows\\temp\\PrintLog", 25));
  DWORD type = 0;
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Machine(kPrintLog, u"MaxLogFileSize", &type, bytes));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(bytes, Le32(64));

  // An empty directory is replaced; a size of any kind stays.
  SetMachine(kPrintLog, u"LogFileDirectory", REG_SZ, Text(u""));
  // Stored with the wrong type deliberately: only a missing size gets the default of 64, so
  // neither the type nor the text may be touched.
  SetMachine(kPrintLog, u"MaxLogFileSize", REG_SZ, Text(u"large"));
  EXPECT_EQ(EnsurePrintLogSettings(&inst_), 1);
  EXPECT_EQ(MachineText(kPrintLog, u"LogFileDirectory"), std::u16string(u"C:\\Windows\\temp\\PrintLog", 25));
  EXPECT_EQ(MachineText(kPrintLog, u"MaxLogFileSize"), std::u16string(u"large", 6));

  // A directory that is set, even one longer than a path, stays.
  SetMachine(kPrintLog, u"LogFileDirectory", REG_SZ, Text(u"D:\\logs"));
  EXPECT_EQ(EnsurePrintLogSettings(&inst_), 1);
  EXPECT_EQ(MachineText(kPrintLog, u"LogFileDirectory"), std::u16string(u"D:\\logs", 8));
  // 403 characters, well over the 260 of MAX_PATH. Such a value must count as set and not as
  // unreadable, or the default would overwrite it.
  const std::u16string longPath = u"D:\\" + std::u16string(400, u'x');
  SetMachine(kPrintLog, u"LogFileDirectory", REG_SZ, Text(longPath));
  EXPECT_EQ(EnsurePrintLogSettings(&inst_), 1);
  EXPECT_EQ(MachineText(kPrintLog, u"LogFileDirectory"), longPath + std::u16string(1, u'\0'));

  // Without memory nothing is done.
  SetMachine(kPrintLog, u"LogFileDirectory", REG_SZ, Text(u""));
  MemFailAllocation(1);
  EXPECT_EQ(EnsurePrintLogSettings(&inst_), 0);
  MemFailAllocation(0);
  EXPECT_EQ(MachineText(kPrintLog, u"LogFileDirectory"), std::u16string(1, u'\0'));
}

// Each step changes one stored value and asks again, so later answers rest on what earlier steps
// left in the printer data.
TEST_F(EnvironmentValuesTest, RenamedPrinter) {
  PRINTER_INFO_2W* info = Info();
  ASSERT_NE(info, nullptr);
  // Never set up: no stored name.
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 1);
  SetData(u"ZELTPrinterName", Text(u"Old Printer Name"), REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 1);
  // Without a record the writer fetches the printer's own, and the stored name then equals the
  // current one.
  EXPECT_EQ(PrnWritePrinterName(printer_, nullptr), 1);
  EXPECT_EQ(DataText(u"ZELTPrinterName"), std::u16string(kHostSamplePrinterName) + u'\0');
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 0);
  // The names are compared ignoring case, and raw: no section normalising.
  SetData(u"ZELTPrinterName", Text(u"ZELT SAMPLE PRINTER"), REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 0);
  // The trailing blank is the only difference, so the comparison must not trim.
  SetData(u"ZELTPrinterName", Text(u"Zelt Sample Printer "), REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 1);
  // A stored name without its terminator.
  const std::u16string name(kHostSamplePrinterName);
  // The bytes end with the last letter, so the reader has to supply the terminator itself before
  // comparing.
  SetData(u"ZELTPrinterName",
          std::vector<BYTE>(reinterpret_cast<const BYTE*>(name.data()),
                            reinterpret_cast<const BYTE*>(name.data()) + name.size() * 2),
          REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 0);
  // A stored name too long for its buffer differs.
  SetData(u"ZELTPrinterName", Text(std::u16string(300, u'z')), REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 1);

  // A printer shared to clients is never renamed, however long the name.
  SetData(u"ClientName", Text(u"CLIENT-PC"), REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 0);
  SetData(u"ClientName", Text(std::u16string(400, u'c')), REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 0);
  SetData(u"ClientName", Text(u""), REG_SZ);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 1);

  // A connection, or no record.
  info->pServerName = const_cast<LPWSTR>(u"\\\\SERVER");
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, info), 0);
  EXPECT_EQ(InstallIsRenamedPrinter(printer_, nullptr), 0);
}

TEST_F(EnvironmentValuesTest, StoredPrinterNameReads) {
  // The brackets come back unchanged: reading does not apply the section-name normaliser.
  SetData(u"ZELTPrinterName", Text(u"Office [2]"), REG_SZ);
  WCHAR out[261] = {};
  EXPECT_EQ(PrnReadPrinterName(printer_, out, &inst_), 1);
  EXPECT_EQ(std::u16string(out), u"Office [2]");
  // With no buffer the name lands in the instance's text buffer. PrnReadStoredPrinterName has no
  // instance to fall back on and refuses instead.
  EXPECT_EQ(PrnReadPrinterName(printer_, nullptr, &inst_), 1);
  EXPECT_EQ(std::u16string(state_->text), u"Office [2]");
  EXPECT_EQ(PrnReadStoredPrinterName(printer_, out), 1);
  EXPECT_EQ(PrnReadStoredPrinterName(printer_, nullptr), 0);
  // 261 characters with no terminator: the buffer keeps its terminator.
  const std::u16string full(261, u'n');
  SetData(u"ZELTPrinterName",
          std::vector<BYTE>(reinterpret_cast<const BYTE*>(full.data()),
                            reinterpret_cast<const BYTE*>(full.data()) + full.size() * 2),
          REG_SZ);
  EXPECT_EQ(PrnReadStoredPrinterName(printer_, out), 1);
  EXPECT_EQ(std::u16string(out), std::u16string(260, u'n'));
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"ZELTPrinterName"));
  EXPECT_EQ(PrnReadStoredPrinterName(printer_, out), 0);
}

TEST_F(EnvironmentValuesTest, PrinterValues) {
  EXPECT_EQ(PrnWriteDriverName(printer_, nullptr), 1);
  EXPECT_EQ(DataText(u"DriverName"), std::u16string(kHostSampleDriverName) + u'\0');

  const uint32_t permission = 3;
  EXPECT_EQ(PrnWritePermission(printer_, &permission, sizeof(permission)), 1);
  std::vector<BYTE> bytes;
  DWORD type = 0;
  ASSERT_TRUE(Data(u"Permission", bytes, &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(bytes, Le32(3));
  // Missing data is refused even though the size is valid.
  EXPECT_EQ(PrnWritePermission(printer_, nullptr, 4), 0);

  const uint32_t capability = 0x12345678;
  EXPECT_EQ(PrnWriteVCapability(printer_, &capability, &inst_), 1);
  ASSERT_TRUE(Data(u"VCapability", bytes, &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(bytes, Le32(0x12345678));

  // 7 is a marker: a failed read must leave the caller's variable alone. The result joins two
  // conditions, so a stored 0 is read successfully and still answers 0.
  uint32_t change = 7;
  EXPECT_EQ(PrnReadAdminChange(printer_, &change), 0);
  EXPECT_EQ(change, 7u);
  SetData(u"AdminChange", Le32(0));
  EXPECT_EQ(PrnReadAdminChange(printer_, &change), 0);
  SetData(u"AdminChange", Le32(2));
  EXPECT_EQ(PrnReadAdminChange(printer_, &change), 1);
  EXPECT_EQ(change, 2u);

  // Sizes are in bytes and include the NUL: (3 + 1) * 2 = 8.
  EXPECT_EQ(PrnWriteText(printer_, u"abc", 8, u"Note"), 1);
  EXPECT_EQ(DataText(u"Note"), std::u16string(u"abc", 4));
  EXPECT_EQ(PrnWriteText(printer_, nullptr, 8, u"Note"), 0);
  EXPECT_EQ(PrnWriteText(printer_, u"abc", 0, u"Note"), 0);
  EXPECT_EQ(PrnWriteText(printer_, u"abc", 8, nullptr), 0);
}

TEST_F(EnvironmentValuesTest, DriverKeyAndDeviceSetupSwitch) {
  // Eight characters and the NUL take 18 bytes.
  EXPECT_EQ(EnvWriteDriverKey(u"SpoolDirectory", u"C:\\spool", 18), 1);
  EXPECT_EQ(MachineText(u"SOFTWARE\\VARKO\\ZeltDrv", u"SpoolDirectory"), std::u16string(u"C:\\spool", 9));
  EXPECT_EQ(EnvWriteDriverKey(u"SpoolDirectory", nullptr, 18), 0);

  const char16_t kSetup[] = u"Software\\VARKO\\ZeltDrvCustomSetup";
  EXPECT_EQ(EnvSaveDeviceSetupEnabled(&inst_), 0);
  struct Case {
    uint32_t value;
    int expected;
  };
  // Only the low 16 bits count, and they must equal 1: 0x00010001 gives 1 and passes, 0x10000
  // gives 0, and 2 fails although it is not zero.
  const Case cases[] = {{1, 1}, {0x00010001, 1}, {2, 0}, {0, 0}, {0x10000, 0}};
  for (const Case& c : cases) {
    SetMachine(kSetup, u"SaveDeviceSetup", REG_DWORD, Le32(c.value));
    EXPECT_EQ(EnvSaveDeviceSetupEnabled(&inst_), c.expected) << std::hex << c.value;
  }
}

TEST_F(EnvironmentValuesTest, LocalPrinters) {
  EXPECT_EQ(PrnIsLocalForPrinter(printer_), 1);
  PRINTER_INFO_2W* info = Info();
  EXPECT_EQ(PrnIsLocalWithInfo(info), 1);
  // No record counts as local here, whereas InstallIsRenamedPrinter answers 0 without one.
  EXPECT_EQ(PrnIsLocalWithInfo(nullptr), 1);
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\SERVER"));
  EXPECT_EQ(PrnIsLocalForPrinter(printer_), 0);
  // The record was fetched before the server was set and does not follow the change, so its field
  // is altered by hand. PrnIsLocalForPrinter takes only the handle and sees the new state.
  info->pServerName = const_cast<LPWSTR>(u"\\\\SERVER");
  EXPECT_EQ(PrnIsLocalWithInfo(info), 0);
}

TEST_F(EnvironmentValuesTest, Windows2000ServicePacks) {
  struct Case {
    const char* major;
    const char* minor;
    const char* servicePack;
    int preSp4;
    int sp4;
  };
  // The rows bracket service pack 4 on both sides: 3 is below it, 5 satisfies neither test.
  // Versions 5.1 and 6.0 must fail both, whatever their service pack.
  const Case cases[] = {{"5", "0", "3", 1, 0}, {"5", "0", "0", 1, 0}, {"5", "0", "4", 0, 1},
                        {"5", "0", "5", 0, 0}, {"5", "1", "3", 0, 0}, {"6", "0", "4", 0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(HostSetFact("os.major", c.major));
    ASSERT_TRUE(HostSetFact("os.minor", c.minor));
    ASSERT_TRUE(HostSetFact("os.sp_major", c.servicePack));
    EXPECT_EQ(EnvIsWin2000PreSp4(), c.preSp4) << c.major << "." << c.minor << " sp" << c.servicePack;
    EXPECT_EQ(EnvIsWin2000Sp4(), c.sp4) << c.major << "." << c.minor << " sp" << c.servicePack;
  }
}

// Needs no printer, hence no fixture. Each bracket is replaced one for one, so the length stays
// the same and the very pointer passed in is returned.
TEST(EnvironmentValues, SectionNames) {
  std::u16string name = u"Office [2]";
  EXPECT_EQ(IniNormalizeSectionUi(name.data()), name.data());
  EXPECT_EQ(name, u"Office ,2,");
  std::u16string plain = u"Zelt Sample Printer";
  IniNormalizeSectionUi(plain.data());
  EXPECT_EQ(plain, u"Zelt Sample Printer");
  EXPECT_EQ(IniNormalizeSectionUi(nullptr), nullptr);
}

}  // namespace

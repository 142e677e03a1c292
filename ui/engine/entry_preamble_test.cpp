// The entry preamble on real printers of the host: which catch-up runs with
// which flags, which one clean-up runs on the way out, and that the records
// are freed on every path (the sanitizer's leak check sees a lost record).
#include "ui/engine/entry_preamble.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"
#include "platform/profile.h"
#include "ui/services/install_probe_test.h"

namespace {

constexpr char16_t kCsrPrinter[] = u"\\\\CSR|Zelt Sample Printer";

using install_probe::Cleanup;

// How the printer's level-2 record is lost: not, for the preamble's read
// only (the clean-up on the way out reads its own), or for every read.
enum class RecordLoss { None, Once, Always };

struct PreambleCase {
  const char* what;
  EntryKind kind;
  bool csrPrinter;     // a client-side rendering copy
  bool dsNameMissing;  // "DsSpooler" "printerName" removed
  bool renamed;        // "ZELTPrinterName" left missing
  RecordLoss record;
  bool stops;  // the catch-up cannot build the settings paths
  // Expected.
  bool proceed;
  int catchUpAnswer;
  bool fixUpRan;  // the catch-up's fix-up of the common settings INI ran
  bool pending;
  Cleanup cleanup;
};

constexpr RecordLoss kKept = RecordLoss::None;
constexpr RecordLoss kLost = RecordLoss::Always;

const PreambleCase kCases[] = {
    {"plain entry", EntryKind::Plain, false, false, false, kKept, false, true, 1, true, false, Cleanup::None},
    {"plain entry, catch-up stops", EntryKind::Plain, false, false, false, kKept, true, false, 0, false, false,
     Cleanup::None},
    // Without a record the catch-up has no settings INI to fix, and answers 1.
    {"plain entry goes on without a record", EntryKind::Plain, false, false, false, kLost, false, true, 1, false,
     false, Cleanup::None},
    {"plain entry ignores the rename", EntryKind::Plain, false, false, true, kKept, false, true, 1, true, false,
     Cleanup::None},
    {"sheet", EntryKind::Sheet, false, false, false, kKept, false, true, 1, true, false, Cleanup::None},
    {"sheet without a record", EntryKind::Sheet, false, false, false, kLost, false, false, -1, false, false,
     Cleanup::None},
    {"renamed sheet defers", EntryKind::Sheet, false, false, true, kKept, false, true, -1, false, true, Cleanup::None},
    {"capability query", EntryKind::Capability, false, false, false, kKept, false, true, 1, true, false,
     Cleanup::None},
    {"capability query stopped", EntryKind::Capability, false, false, false, kKept, true, false, 0, false, false,
     Cleanup::None},
    {"renamed capability query skips", EntryKind::Capability, false, false, true, kKept, true, true, 1, false, false,
     Cleanup::None},
    {"capability query without a record", EntryKind::Capability, false, false, false, kLost, false, false, -1, false,
     false, Cleanup::None},
    {"ds name missing: mutex clean-up", EntryKind::Plain, false, true, false, kKept, false, true, 1, true, false,
     Cleanup::UnderMutex},
    {"ds name missing, no record", EntryKind::Sheet, false, true, false, RecordLoss::Once, false, false, -1, false,
     false, Cleanup::UnderMutex},
    {"csr copy: csr clean-up", EntryKind::Plain, true, false, false, kKept, false, true, 1, true, false,
     Cleanup::CsrCopy},
    {"csr copy stopped still cleans", EntryKind::Sheet, true, false, false, kKept, true, false, 0, false, false,
     Cleanup::CsrCopy},
    {"csr copy without ds name: only the mutex one", EntryKind::Capability, true, true, false, kKept, false, true, 1,
     true, false, Cleanup::UnderMutex},
    // Without a record the copy cannot be told, so no csr clean-up runs.
    {"csr copy without a record", EntryKind::Plain, true, false, false, kLost, false, true, 1, false, false,
     Cleanup::None},
};

std::vector<BYTE> Text(std::u16string_view text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

class EntryPreambleTest : public SamplePrinterTest, public ::testing::WithParamInterface<PreambleCase> {
 protected:
  void TearDown() override {
    HostFaultClear();
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  HANDLE printer_ = nullptr;
};

TEST_P(EntryPreambleTest, StepsAndExit) {
  const PreambleCase& c = GetParam();
  std::u16string name = kHostSamplePrinterName;
  if (c.csrPrinter) {
    HostPrinterSpec spec;
    spec.name = kCsrPrinter;
    spec.driverName = kHostSampleDriverName;
    ASSERT_TRUE(HostAddPrinter(spec));
    name = kCsrPrinter;
  }
  if (c.dsNameMissing) {
    ASSERT_TRUE(HostDeletePrinterData(name, u"DsSpooler", u"printerName"));
  }
  if (!c.renamed) {
    ASSERT_TRUE(HostSetPrinterData(name, u"PrinterDriverData", u"ZELTPrinterName", REG_SZ, Text(name)));
  }
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  ASSERT_TRUE(install_probe::Arm(printer_));
  install_probe::ArmCleanups(name);
  if (c.stops) ASSERT_TRUE(install_probe::MakeStop());
  if (c.record != kKept) HostFaultSet("GetPrinterW", 1, ERROR_ACCESS_DENIED, c.record == kLost);
  {
    EntryPreamble pre(printer_, c.kind);
    EXPECT_EQ(pre.Proceed(), c.proceed);
    EXPECT_EQ(pre.CatchUpAnswer(), c.catchUpAnswer);
    EXPECT_EQ(pre.CatchUpPending(), c.pending);
    EXPECT_EQ(pre.PrinterInfo() == nullptr, c.record != kKept);
    EXPECT_NE(pre.DriverInfo(), nullptr);
    if (!c.stops) EXPECT_EQ(install_probe::Ran(printer_), c.fixUpRan);
    EXPECT_EQ(install_probe::CleanupSeen(name), Cleanup::None) << "no clean-up before the exit";
  }
  EXPECT_EQ(install_probe::CleanupSeen(name), c.cleanup);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryPreambleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PreambleCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return n + "_" + std::to_string(info.index);
                         });

// A renamed printer's sheet runs the deferred catch-up once.
TEST_F(EntryPreambleTest, DeferredCatchUpRunsOnce) {
  std::u16string name = kHostSamplePrinterName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  ASSERT_TRUE(install_probe::Arm(printer_));
  EntryPreamble pre(printer_, EntryKind::Sheet);
  ASSERT_TRUE(pre.Renamed());
  ASSERT_TRUE(pre.CatchUpPending());
  EXPECT_FALSE(install_probe::Ran(printer_));
  ASSERT_TRUE(install_probe::MakeStop());
  EXPECT_EQ(pre.CatchUp(), 0);
  // A second call answers what the first found and runs nothing.
  install_probe::Unstop();
  ASSERT_TRUE(install_probe::Arm(printer_));
  EXPECT_EQ(pre.CatchUp(), 0);
  EXPECT_FALSE(install_probe::Ran(printer_));
  EXPECT_FALSE(pre.Proceed());
}

// The connection step runs for every entry but the capability query: a
// connection whose common settings were installed by an older driver is
// brought to this one ("DrvInstVersion").
TEST_F(EntryPreambleTest, OnlyTheCapabilityQueryLeavesTheConnectionStepOut) {
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\SERVER"));
  std::u16string name = kHostSamplePrinterName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  const std::u16string ini = install_probe::CommonIni(printer_);
  WCHAR section[MAX_PATH] = {};
  IniGetPrinterSectionByHandle(printer_, section, MAX_PATH);
  struct Case {
    EntryKind kind;
    const char16_t* version;
  } const cases[] = {{EntryKind::Plain, u"7.70"}, {EntryKind::Sheet, u"7.70"}, {EntryKind::Capability, u"7.00"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"BatchInstallDone", u"1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"DrvInstVersion", u"7.00", ini.c_str()));
    ASSERT_TRUE(HostSetPrinterData(name, u"PrinterDriverData", u"ZELTPrinterName", REG_SZ, Text(name)));
    {
      EntryPreamble pre(printer_, c.kind);
      EXPECT_TRUE(pre.Proceed());
    }
    WCHAR version[16] = {};
    GetPrivateProfileStringW(section, u"DrvInstVersion", u"", version, 16, ini.c_str());
    EXPECT_EQ(std::u16string(version), c.version) << static_cast<int>(c.kind);
  }
}

}  // namespace

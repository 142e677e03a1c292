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
#include "ui/services/entry_services_record_pending.h"

namespace {

constexpr char16_t kCsrPrinter[] = u"\\\\CSR|Zelt Sample Printer";

struct PreambleCase {
  const char* what;
  EntryKind kind;
  bool csrPrinter;     // a client-side rendering copy
  bool dsNameMissing;  // "DsSpooler" "printerName" removed
  bool renamed;        // "ZELTPrinterName" left missing
  bool printerInfoFails;
  int ensureAnswer;
  // Expected.
  bool proceed;
  int catchUpAnswer;
  int ensureCalls;
  DWORD ensureFlags;
  bool pending;
  int mutexCleanups;
  int csrCleanups;
};

const PreambleCase kCases[] = {
    {"plain entry", EntryKind::Plain, false, false, false, false, 1, true, 1, 1, 1, false, 0, 0},
    {"plain entry, catch-up stops", EntryKind::Plain, false, false, false, false, 0, false, 0, 1, 1, false, 0, 0},
    {"plain entry goes on without a record", EntryKind::Plain, false, false, false, true, 1, true, 1, 1, 1, false, 0,
     0},
    {"plain entry ignores the rename", EntryKind::Plain, false, false, true, false, 1, true, 1, 1, 1, false, 0, 0},
    {"sheet", EntryKind::Sheet, false, false, false, false, 1, true, 1, 1, 1, false, 0, 0},
    {"sheet without a record", EntryKind::Sheet, false, false, false, true, 1, false, -1, 0, 0, false, 0, 0},
    {"renamed sheet defers", EntryKind::Sheet, false, false, true, false, 1, true, -1, 0, 0, true, 0, 0},
    {"capability query flags 0", EntryKind::Capability, false, false, false, false, 1, true, 1, 1, 0, false, 0, 0},
    {"capability query stopped", EntryKind::Capability, false, false, false, false, 0, false, 0, 1, 0, false, 0, 0},
    {"renamed capability query skips", EntryKind::Capability, false, false, true, false, 0, true, 1, 0, 0, false, 0, 0},
    {"capability query without a record", EntryKind::Capability, false, false, false, true, 1, false, -1, 0, 0, false,
     0, 0},
    {"ds name missing: mutex clean-up", EntryKind::Plain, false, true, false, false, 1, true, 1, 1, 1, false, 1, 0},
    {"ds name missing, no record", EntryKind::Sheet, false, true, false, true, 1, false, -1, 0, 0, false, 1, 0},
    {"csr copy: csr clean-up", EntryKind::Plain, true, false, false, false, 1, true, 1, 1, 1, false, 0, 1},
    {"csr copy stopped still cleans", EntryKind::Sheet, true, false, false, false, 0, false, 0, 1, 1, false, 0, 1},
    {"csr copy without ds name: only the mutex one", EntryKind::Capability, true, true, false, false, 1, true, 1, 1, 0,
     false, 1, 0},
    // Without a record the copy cannot be told, so no csr clean-up runs.
    {"csr copy without a record", EntryKind::Plain, true, false, false, true, 1, true, 1, 1, 1, false, 0, 0},
};

std::vector<BYTE> Text(std::u16string_view text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

class EntryPreambleTest : public SamplePrinterTest, public ::testing::WithParamInterface<PreambleCase> {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ::setenv("ZELT_STANDIN_RECORD", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("ZELT_STANDIN_RECORD");
    HostFaultClear();
    EntryServicesSetEnsureAnswer(1);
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
  EntryServicesSetEnsureAnswer(c.ensureAnswer);
  EntryServicesRecordTake();
  // The record stays lost: the csr test would fetch it again itself.
  if (c.printerInfoFails) HostFaultSet("GetPrinterW", 1, ERROR_ACCESS_DENIED, true);
  {
    EntryPreamble pre(printer_, c.kind);
    EXPECT_EQ(pre.Proceed(), c.proceed);
    EXPECT_EQ(pre.CatchUpAnswer(), c.catchUpAnswer);
    EXPECT_EQ(pre.CatchUpPending(), c.pending);
    EXPECT_EQ(pre.PrinterInfo() == nullptr, c.printerInfoFails);
    EXPECT_NE(pre.DriverInfo(), nullptr);
    const EntryServicesRecord before = EntryServicesRecordTake();
    EXPECT_EQ(before.ensureCalls, c.ensureCalls);
    EXPECT_EQ(before.ensureFlags, c.ensureFlags);
    EXPECT_EQ(before.mutexCleanups + before.csrCleanups, 0) << "no clean-up before the exit";
  }
  const EntryServicesRecord after = EntryServicesRecordTake();
  EXPECT_EQ(after.mutexCleanups, c.mutexCleanups);
  EXPECT_EQ(after.csrCleanups, c.csrCleanups);
  EXPECT_EQ(after.ensureCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryPreambleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PreambleCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return n + "_" + std::to_string(info.index);
                         });

// A renamed printer's sheet runs the deferred catch-up once, with flags 1.
TEST_F(EntryPreambleTest, DeferredCatchUpRunsOnce) {
  std::u16string name = kHostSamplePrinterName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  EntryServicesRecordTake();
  EntryPreamble pre(printer_, EntryKind::Sheet);
  ASSERT_TRUE(pre.Renamed());
  ASSERT_TRUE(pre.CatchUpPending());
  EXPECT_EQ(EntryServicesRecordTake().ensureCalls, 0);
  EntryServicesSetEnsureAnswer(0);
  EXPECT_EQ(pre.CatchUp(), 0);
  EXPECT_EQ(pre.CatchUp(), 0);
  const EntryServicesRecord r = EntryServicesRecordTake();
  EXPECT_EQ(r.ensureCalls, 1);
  EXPECT_EQ(r.ensureFlags, 1u);
  EXPECT_FALSE(pre.Proceed());
}

}  // namespace

// The exports of ZELTUI.DLL as the spooler and applications call them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/commctrl.h"
#include "platform/spooler.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "ui/export_table.h"
#include "ui/services/install_probe_test.h"
#include "ui/tests/ui_dll_fixture_test.h"

namespace {

// The sample printer's settings INI in the shared settings folder.
constexpr char16_t kSettingsIni[] = u"C:\\_zelt\\ZELTSETS.ini";

// The once-per-printer preset refresh: due, or done before.
void PresetsDue(bool due) {
  WritePrivateProfileStringW(kHostSamplePrinterName, u"PresetRefresh", due ? nullptr : u"1", kSettingsIni);
  HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"PresetRefresh");
}
// The refresh ran: its printer-data mark is 1.
bool PresetsRefreshed() {
  DWORD type = 0;
  std::vector<BYTE> data;
  return HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"PresetRefresh", &type, data) &&
         data == std::vector<BYTE>{1, 0, 0, 0};
}

constexpr LONG kDriverDevmodeSize = 1236;

TEST_F(UiDllTest, EveryExportOfTheTableResolves) {
  EXPECT_EQ(kUiExportTable.size(), 12u);
  for (size_t i = 0; i < kUiExportTable.size(); ++i) {
    EXPECT_EQ(kUiExportTable[i].ordinal, i + 1);
    EXPECT_NE(GetProcAddress(module_, kUiExportTable[i].name), nullptr) << kUiExportTable[i].name;
  }
  EXPECT_EQ(GetProcAddress(module_, "SheetRunDocumentProperties"), nullptr);
}

// The size answers touch neither the printer nor the spooler: faults armed
// on every spooler call the preamble would make are still waiting.
TEST_F(UiDllTest, DocumentPropertiesSizeQueriesTouchNoSpooler) {
  std::vector<BYTE> out(kDriverDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  struct Case {
    PDEVMODEW out;
    DWORD mode;
  } const cases[] = {{dm, 0}, {nullptr, DM_COPY}, {nullptr, DM_COPY | DM_PROMPT}, {nullptr, 0}};
  ASSERT_TRUE(install_probe::Arm(printer_));
  for (const Case& c : cases) {
    for (const char* name : {"OpenPrinterW", "GetPrinterW", "GetPrinterDataW", "GetPrinterDriverW"})
      HostFaultSet(name, 1, ERROR_ACCESS_DENIED, true);
    SetLastError(1234);
    EXPECT_EQ(docProps_(nullptr, printer_, nullptr, c.out, nullptr, c.mode), kDriverDevmodeSize) << c.mode;
    EXPECT_EQ(GetLastError(), 1234u) << "no last error of its own";
    for (const char* name : {"OpenPrinterW", "GetPrinterW", "GetPrinterDataW", "GetPrinterDriverW"})
      EXPECT_TRUE(HostFaultPending(name)) << name;
    HostFaultClear();
  }
  EXPECT_EQ(advProps_(nullptr, printer_, nullptr, nullptr, nullptr), kDriverDevmodeSize);
  EXPECT_TRUE(HostComPropSheetJournal().empty()) << "no sheet";
  EXPECT_EQ(out, std::vector<BYTE>(kDriverDevmodeSize, 0)) << "no devmode written";
  EXPECT_FALSE(install_probe::Ran(printer_)) << "no catch-up";
}

// The sheet runs through the common property-sheet service and its answer
// is what the user did: OK, Cancel, or no sheet at all when its INIT
// refused (the catch-up said stop).
TEST_F(UiDllTest, DocumentPropertiesAnswerBySheetResult) {
  struct Case {
    const char* what;
    WPARAM button;
    int ensure;
    LONG document;
    LONG advanced;
    bool written;
  } const cases[] = {{"OK", PSBTN_OK, 1, IDOK, 1, true},
                     {"cancel", PSBTN_CANCEL, 1, IDCANCEL, 0, false},
                     {"no sheet", PSBTN_OK, 0, -1, 0, false}};
  std::vector<BYTE> out(kDriverDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  for (const Case& c : cases) {
    install_probe::Unstop();
    if (c.ensure == 0) ASSERT_TRUE(install_probe::MakeStop());
    std::fill(out.begin(), out.end(), BYTE{0});
    HostUiScriptReset();
    HostUiScriptSet({HostSheetPressButton(c.button)});
    EXPECT_EQ(docProps_(nullptr, printer_, nullptr, dm, nullptr, DM_COPY | DM_PROMPT), c.document) << c.what;
    EXPECT_EQ(dm->dmSize + dm->dmDriverExtra == kDriverDevmodeSize, c.written) << c.what;
    std::fill(out.begin(), out.end(), BYTE{0});
    HostUiScriptReset();
    HostUiScriptSet({HostSheetPressButton(c.button)});
    EXPECT_EQ(advProps_(nullptr, printer_, nullptr, dm, nullptr), c.advanced) << c.what;
    EXPECT_EQ(dm->dmSize + dm->dmDriverExtra == kDriverDevmodeSize, c.written) << c.what;
  }
  HostUiScriptReset();
}

// Without DM_PROMPT the document devmode merge answers: the settings, with
// an input devmode merged in, go to the output devmode; the entry passes 1
// for the rename, so the merge runs the catch-up itself and stops on its 0.
TEST_F(UiDllTest, DocumentPropertiesWithoutPromptMergeTheDevmode) {
  std::vector<BYTE> out(kDriverDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  std::vector<BYTE> in = PublicDevmode(DM_COPIES);
  reinterpret_cast<DEVMODEW*>(in.data())->dmCopies = 3;
  HostComPropSheetReset();
  struct Case {
    const char* what;
    DWORD mode;
    const char* ensure;
    LONG answer;
    short copies;  // 0: nothing written
  } const cases[] = {{"copy", DM_COPY, "", IDOK, 1},
                     {"merged input", DM_COPY | DM_IN_BUFFER, "", IDOK, 3},
                     {"catch-up says stop", DM_COPY | DM_IN_BUFFER, "0", -1, 0}};
  for (const Case& c : cases) {
    install_probe::Unstop();
    if (c.ensure[0] == '0') ASSERT_TRUE(install_probe::MakeStop());
    std::fill(out.begin(), out.end(), BYTE{0});
    EXPECT_EQ(docProps_(nullptr, printer_, nullptr, dm, reinterpret_cast<DEVMODEW*>(in.data()), c.mode), c.answer)
        << c.what;
    EXPECT_EQ(dm->dmCopies, c.copies) << c.what;
    EXPECT_EQ(dm->dmSize != 0, c.copies != 0) << c.what;
  }
  EXPECT_EQ(HostComPropSheetJournal().size(), 0u) << "no sheet";
}

// The sheet service missing: no sheet result to pass on.
TEST_F(UiDllTest, WithoutTheSheetServiceTheSheetsFail) {
  HostSetFact("system.absent", "compstui.dll");
  std::vector<BYTE> out(kDriverDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  EXPECT_EQ(docProps_(nullptr, printer_, nullptr, dm, nullptr, DM_COPY | DM_PROMPT), -1);
  EXPECT_EQ(advProps_(nullptr, printer_, nullptr, dm, nullptr), 0);
  EXPECT_EQ(printerProps_(nullptr, printer_), FALSE);
  EXPECT_TRUE(HostComPropSheetJournal().empty()) << "no sheet";
}

// The device sheet opens with DPS_NOPERMISSION when the handle may not
// write printer data; such a sheet installs no default presets at INIT.
TEST_F(UiDllTest, PrinterPropertiesProbesThePermission) {
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"Permission") || true);
  PresetsDue(true);
  HostResetSpoolerJournal();
  size_t boxes = HostMessageBoxJournal().size();
  // The first page of a device sheet tells the user about the preset
  // refresh (message 7004), which then runs.
  HostUiScriptSet({HostUiStep::Answer(IDOK), HostSheetPressButton(PSBTN_CANCEL)});
  EXPECT_EQ(printerProps_(nullptr, printer_), FALSE) << "cancelled";
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"Permission", &type, data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(data, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(HostMessageBoxJournal().size(), boxes + 1);
  EXPECT_TRUE(PresetsRefreshed());
  EXPECT_FALSE(HostPublishJournal().empty()) << "the device sheet ran";

  // A handle that may not write printer data: the sheet opens read-only.
  HANDLE user = nullptr;
  ASSERT_TRUE(Open(PRINTER_ACCESS_USE, &user));
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"Permission"));
  PresetsDue(true);
  boxes = HostMessageBoxJournal().size();
  HostUiScriptSet({HostSheetPressButton(PSBTN_CANCEL)});
  EXPECT_EQ(printerProps_(nullptr, user), FALSE);
  EXPECT_EQ(HostMessageBoxJournal().size(), boxes);
  EXPECT_FALSE(PresetsRefreshed());
  EXPECT_FALSE(HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"Permission", &type, data));
  ClosePrinter(user);
  HostUiScriptReset();
}

// OK is success; cancel and a sheet that could not be shown are not.
TEST_F(UiDllTest, PrinterPropertiesAnswersBySignedSheetResult) {
  struct Case {
    const char* what;
    WPARAM button;
    const char* ensure;
    BOOL answer;
  } const cases[] = {{"OK", PSBTN_OK, "", TRUE}, {"cancel", PSBTN_CANCEL, "", FALSE}, {"no sheet", PSBTN_OK, "0", FALSE}};
  PresetsDue(false);
  for (const Case& c : cases) {
    install_probe::Unstop();
    if (c.ensure[0] == '0') ASSERT_TRUE(install_probe::MakeStop());
    HostUiScriptReset();
    HostUiScriptSet({HostSheetPressButton(c.button)});
    EXPECT_EQ(printerProps_(nullptr, printer_), c.answer) << c.what;
  }
  HostUiScriptReset();
}

// Every entry on every path runs at most one clean-up: the mutex one for a
// printer without its directory-service name, the csr one for a csr copy.
TEST_F(UiDllTest, EveryEntryRunsOneCleanUpOnEveryPath) {
  constexpr char16_t kCsr[] = u"\\\\CSR|Zelt Sample Printer";
  HostPrinterSpec spec;
  spec.name = kCsr;
  spec.driverName = kHostSampleDriverName;
  ASSERT_TRUE(HostAddPrinter(spec));
  SetText(u"ZELTPrinterName", kCsr, kCsr);
  std::vector<BYTE> out(kDriverDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  std::vector<BYTE> job = PublicDevmode(0);
  std::vector<uint16_t> papers(64);
  using Entry = std::function<void(HANDLE)>;
  const std::pair<const char*, Entry> entries[] = {
      {"document properties", [&](HANDLE h) { docProps_(nullptr, h, nullptr, dm, nullptr, DM_COPY | DM_PROMPT); }},
      {"advanced properties", [&](HANDLE h) { advProps_(nullptr, h, nullptr, dm, nullptr); }},
      {"job check",
       [&](HANDLE h) {
         DEVQUERYPRINT_INFO info{
             sizeof(DEVQUERYPRINT_INFO), 1, h, reinterpret_cast<DEVMODEW*>(job.data()), nullptr, 0, 0};
         query_(&info);
       }},
      {"papers", [&](HANDLE h) { caps_(h, nullptr, DC_PAPERS, papers.data(), nullptr); }},
      {"true type", [&](HANDLE h) { caps_(h, nullptr, DC_TRUETYPE, nullptr, nullptr); }},
  };
  using install_probe::Cleanup;
  struct Printer {
    const char16_t* name;
    bool dsMissing;
    Cleanup cleanup;
  } const printers[] = {{kHostSamplePrinterName, false, Cleanup::None},
                        {kHostSamplePrinterName, true, Cleanup::UnderMutex},
                        {kCsr, false, Cleanup::CsrCopy},
                        {kCsr, true, Cleanup::UnderMutex}};
  const char* faults[] = {nullptr, "GetPrinterW", "GetPrinterDriverW", "EnumFormsW"};
  // The sheet entries stop after their own preamble: the sheet functions the
  // service would call are entries of their own, each with its preamble.
  HostSetFact("system.absent", "compstui.dll");
  for (const Printer& p : printers) {
    if (p.dsMissing) {
      ASSERT_TRUE(HostDeletePrinterData(p.name, u"DsSpooler", u"printerName"));
    }
    HANDLE h = nullptr;
    ASSERT_TRUE(Open(PRINTER_ALL_ACCESS, &h, p.name));
    for (const auto& [what, entry] : entries) {
      for (const char* fault : faults) {
        install_probe::ArmCleanups(p.name);
        // The printer record stays lost: the csr test fetches it again itself.
        if (fault != nullptr) HostFaultSet(fault, 1, ERROR_NOT_ENOUGH_MEMORY, std::string(fault) == "GetPrinterW");
        entry(h);
        HostFaultClear();
        install_probe::Unstop();
        const std::string where = std::string(what) + " on " + HostToUtf8(p.name) +
                                  (p.dsMissing ? " (no ds name)" : "") + ", fault " +
                                  (fault != nullptr ? fault : "none");
        // Without its record the csr copy cannot be told, and neither
        // clean-up has a printer name to go by.
        const bool recordLost = fault != nullptr && std::string(fault) == "GetPrinterW";
        EXPECT_EQ(install_probe::CleanupSeen(p.name), recordLost ? Cleanup::None : p.cleanup) << where;
      }
    }
    ClosePrinter(h);
    if (p.dsMissing) {
      const std::u16string n(p.name);
      std::vector<BYTE> bytes((n.size() + 1) * 2);
      std::memcpy(bytes.data(), n.data(), n.size() * 2);
      ASSERT_TRUE(HostSetPrinterData(p.name, u"DsSpooler", u"printerName", REG_SZ, bytes));
    }
  }
}

}  // namespace

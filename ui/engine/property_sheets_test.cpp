// The document and device sheet functions as the common property-sheet
// service calls them: the pages added, the header, the result protocol and
// what closing with OK or Cancel writes.
#include "ui/engine/property_sheets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/ui_script.h"
#include "settings/instance/instance_cache.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/tint_block_plugin.h"
#include "ui/engine/entry_bodies.h"
#include "ui/engine/entry_fixture_test.h"
#include "testsupport/host_fixture.h"

namespace {

// The document tests take the output as written when dmSize plus dmDriverExtra equals this size; a
// zero-filled buffer adds up to 0 and so counts as untouched.
constexpr uint32_t kDevmodeBytes = 1236;
// The page the stand-in tint-block plug-in hands out.
constexpr uintptr_t kTintBlockPageToken = 0x7B10C;

// The service's side of a sheet: the pages it took and every call it got.
struct FakeService {
  // What an add call answers; 0 plays a refusal, after which only the call itself is on record.
  LONG_PTR addAnswer = 1;
  std::vector<uint16_t> pages;
  // Pages made by a plug-in (the stand-in tint-block page is a token).
  std::vector<uintptr_t> pluginPages;
  // Copies of the accepted page records, so a test can compare fields without going back to the
  // page handles.
  std::vector<PROPSHEETPAGEW> records;
  // An accepted page belongs to the service, so the destructor destroys it. A refused page must
  // not get in here, because its maker still owns it.
  std::vector<HPROPSHEETPAGE> held;
  std::vector<std::pair<UINT, LPARAM>> calls;  // function, second argument
  ~FakeService() {
    for (HPROPSHEETPAGE page : held) DestroyPropertySheetPage(page);
  }
};

// The handle is the FakeService itself, put into hComPropSheet by Info. The call is logged before
// anything is decided, so refused pages still show up in the count of calls. Functions other than
// adding a page just answer 1.
LONG_PTR FakeComPropSheet(HANDLE handle, UINT function, LPARAM arg1, LPARAM arg2) {
  auto* service = static_cast<FakeService*>(handle);
  service->calls.emplace_back(function, arg2);
  if (function != CPSFUNC_ADD_HPROPSHEETPAGE) return 1;
  auto page = reinterpret_cast<HPROPSHEETPAGE>(arg1);
  if (service->addAnswer == 0) return 0;  // refused: the caller keeps it
  // The token is a plain number and not a page handle. It has to be caught before the record
  // lookup and kept out of held, or the lookup and the destructor would treat it as a real page.
  if (reinterpret_cast<uintptr_t>(page) == kTintBlockPageToken) {
    service->pluginPages.push_back(kTintBlockPageToken);
    return service->addAnswer;
  }
  const PROPSHEETPAGEW* record = HostPropSheetPageRecord(page);
  service->records.push_back(*record);
  // The template field carries a dialog number instead of a text pointer, so casting it back gives
  // the page's id, such as 1001.
  service->pages.push_back(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(record->pszTemplate)));
  service->held.push_back(page);
  return service->addAnswer;
}

// Drives the two sheet functions directly, one reason at a time. The request headers and the
// output buffer are members because a sheet gets only their addresses at INIT, and they have to
// stay valid until DESTROY.
class PropertySheetsTest : public EntryBodyTest {
 protected:
  void SetUp() override {
    EntryBodyTest::SetUp();
    out_.assign(kDevmodeBytes, 0);
    doc_.cbSize = sizeof doc_;
    doc_.hPrinter = printer_;
    doc_.pszPrinterName = const_cast<LPWSTR>(kHostSamplePrinterName);
    doc_.pdmOut = reinterpret_cast<DEVMODEW*>(out_.data());
    doc_.cbOut = kDevmodeBytes;
    doc_.fMode = DM_COPY;
    dev_.cbSize = sizeof dev_;
    dev_.hPrinter = printer_;
    dev_.pszPrinterName = const_cast<LPWSTR>(kHostSamplePrinterName);
    HostResetSpoolerJournal();
    // The presets were refreshed before: no sheet asks about them.
    PresetsDue(false);
  }
  // The once-per-printer preset refresh: done before, or due for a printer
  // whose package was installed at set-up (it then runs without asking).
  void PresetsDue(bool due) {
    // A null value makes the profile call delete the key, so "due" means no mark in the INI file
    // and "done" means a mark of 1. The printer-data mark is removed either way, so a later
    // PresetsRefreshed sees only a refresh that ran after this call.
    const std::u16string ini = SettingsIni(), section = IniGetPrinterSection(&inst_);
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"PresetRefresh", due ? nullptr : u"1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"PackInstallDone", u"1", ini.c_str()));
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"PresetRefresh");
  }
  // 1 when the refresh ran: its printer-data mark is there.
  long PresetsRefreshed() {
    std::vector<BYTE> data;
    // The mark is a 32-bit 1 stored low byte first; a value that is absent or different counts as
    // not refreshed.
    return Data(u"PresetRefresh", data) && data == std::vector<BYTE>{1, 0, 0, 0} ? 1 : 0;
  }
  void TearDown() override {
    // The system facts set by Os and the answers kept from them outlast one test, so both are
    // cleared here; otherwise the next test would run on the last one's Windows version.
    for (const char* fact : {"os.major", "os.minor", "os.sp_major"}) HostSetFact(fact, "");
    EnvResetProcessAnswersForTest();
    EntryBodyTest::TearDown();
  }
  // UserData starts at 0, which the sheet functions take as "no instance yet". The record keeps
  // the service's address, so the service has to outlive it.
  PROPSHEETUI_INFO Info(FakeService& service, LPARAM header) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.hComPropSheet = &service;
    info.pfnComPropSheet = FakeComPropSheet;
    info.lParamInit = header;
    return info;
  }
  // Callers pass the same info for every reason: INIT leaves the instance in its UserData and the
  // later reasons find it there.
  LONG Doc(PROPSHEETUI_INFO& info, WORD reason, LPARAM lParam = 0) {
    info.Reason = reason;
    return DocumentPropertySheetsImpl(&info, lParam);
  }
  LONG Dev(PROPSHEETUI_INFO& info, WORD reason, LPARAM lParam = 0) {
    info.Reason = reason;
    return DevicePropertySheetsImpl(&info, lParam);
  }
  // Meaningful only between a successful INIT and DESTROY; outside that time UserData is 0 and
  // this gives null.
  static SettingsInstance* Inst(const PROPSHEETUI_INFO& info) {
    return reinterpret_cast<SettingsInstance*>(info.UserData);
  }
  // The answers about the system are kept for the whole process, so they are dropped once the new
  // facts are in place and the next question reads those.
  void Os(const char* major, const char* minor, const char* servicePack) {
    HostSetFact("os.major", major);
    HostSetFact("os.minor", minor);
    HostSetFact("os.sp_major", servicePack);
    EnvResetProcessAnswersForTest();
  }
  // Only reports with the value 1 count; a report of any other value would leave this at 0.
  static int SetResultCalls(const FakeService& service) {
    int n = 0;
    for (const auto& [function, arg2] : service.calls)
      if (function == CPSFUNC_SET_RESULT && arg2 == 1) ++n;
    return n;
  }
  // Splits the number into bytes, lowest first: 1 is stored as 1, 0, 0, 0.
  void SetDword(const char16_t* value, DWORD v) {
    SetData(value, {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                    static_cast<BYTE>(v >> 24)},
            REG_DWORD);
  }

  std::vector<BYTE> out_;
  DOCUMENTPROPERTYHEADER doc_{};
  DEVICEPROPERTYHEADER dev_{};
};

// The expected lists fix both the choice of pages and their order. Hiding the basic page's feature
// takes 1002 out and leaves the other seven in place.
TEST_F(PropertySheetsTest, InitAddsThePagesOfItsSheetInTableOrder) {
  struct Case {
    const char* what;
    const char* model;
    bool device;
    std::vector<uint16_t> pages;
  } const cases[] = {
      {"document sheet", "sample.zmd", false, {1001, 1002, 1003, 4030, 1005, 1006, 1010, 4023}},
      {"basic page's feature hidden", "hidden_basic_page.zmd", false, {1001, 1003, 4030, 1005, 1006, 1010, 4023}},
      {"device sheet", "sample.zmd", true, {1011, 1008, 4019}},
  };
  for (const Case& c : cases) {
    // Parked instances and loaded models would carry the previous case's pages over, so both
    // caches are emptied before the next model is loaded.
    InstCachePurge(1);
    ModelCacheFreeAll();
    ASSERT_TRUE(LoadModel(c.model));
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, c.device ? reinterpret_cast<LPARAM>(&dev_) : reinterpret_cast<LPARAM>(&doc_));
    ASSERT_EQ(c.device ? Dev(info, PROPSHEETUI_REASON_INIT) : Doc(info, PROPSHEETUI_REASON_INIT), 1) << c.what;
    EXPECT_EQ(service.pages, c.pages) << c.what;
    SettingsInstance* inst = Inst(info);
    for (const PROPSHEETPAGEW& page : service.records) {
      EXPECT_EQ(page.dwSize, 96u);
      // The whole flag word is compared. No title flag is set, which goes with the null pszTitle
      // below, and PSP_USECALLBACK is absent, so the page callback is not enabled.
      EXPECT_EQ(page.dwFlags, PSP_HASHELP);
      EXPECT_EQ(page.hInstance, inst->resourceModule);
      EXPECT_NE(page.hInstance, nullptr);
      EXPECT_EQ(page.pfnDlgProc, &PageSheetDialogProc);
      // The instance travels in the page's lParam, which is how the shared dialog procedure can
      // tell whose page it is serving.
      EXPECT_EQ(page.lParam, reinterpret_cast<LPARAM>(inst));
      EXPECT_EQ(page.pszTitle, nullptr);
    }
    EXPECT_EQ(inst->state->sheetKind, c.device ? 2u : 1u) << c.what;
    EXPECT_EQ(c.device ? Dev(info, PROPSHEETUI_REASON_DESTROY) : Doc(info, PROPSHEETUI_REASON_DESTROY), 1);
  }
}

// A page the service refuses is not counted, and the sheet still opens.
TEST_F(PropertySheetsTest, RefusedPagesAreNotCounted) {
  FakeService service;
  service.addAnswer = 0;
  PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&doc_));
  ASSERT_EQ(Doc(info, PROPSHEETUI_REASON_INIT), 1);
  // The eight pages are offered once more, but the answer counts what the service took, so it is
  // 0.
  EXPECT_EQ(SheetAddPages(Inst(info), kSheetPagesDocument), 0);
  size_t adds = 0;
  for (const auto& call : service.calls) adds += call.first == CPSFUNC_ADD_HPROPSHEETPAGE ? 1 : 0;
  EXPECT_EQ(adds, 16u) << "eight offered at INIT and eight again";
  EXPECT_EQ(SheetAddPages(nullptr, kSheetPagesDocument), 0);
  EXPECT_EQ(Doc(info, PROPSHEETUI_REASON_DESTROY), 1);
}

// Walks both sheets through the same sequence of reasons, since their answers have to agree: -1
// without an instance, then 1 for the handled reasons and -1 for the icon request.
TEST_F(PropertySheetsTest, ReasonsAfterInit) {
  for (bool device : {false, true}) {
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, device ? reinterpret_cast<LPARAM>(&dev_) : reinterpret_cast<LPARAM>(&doc_));
    auto call = [&](WORD reason, LPARAM lParam = 0) {
      return device ? Dev(info, reason, lParam) : Doc(info, reason, lParam);
    };
    // Nothing made yet: every reason but INIT has no instance.
    EXPECT_EQ(call(PROPSHEETUI_REASON_GET_INFO_HEADER), -1) << device;
    EXPECT_EQ(call(PROPSHEETUI_REASON_DESTROY), -1) << device;
    ASSERT_EQ(call(PROPSHEETUI_REASON_INIT), 1) << device;

    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    EXPECT_EQ(call(PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), 1);
    // 6 is PSUIHDRF_NOAPPLYNOW (2) together with PSUIHDRF_PROPTITLE (4).
    EXPECT_EQ(header.Flags, 6);
    EXPECT_EQ(header.pTitle, kHostSamplePrinterName);
    EXPECT_EQ(header.IconID, 64082u);
    // The icon number is looked up in the module holding the sheet code, found here through the
    // address of one of its functions.
    EXPECT_EQ(header.hInst, HostModuleFromAddress(reinterpret_cast<const void*>(&SheetAddPages)));
    EXPECT_EQ(call(PROPSHEETUI_REASON_GET_ICON), -1);
    // A number that is none of the reasons used here still answers 1 as long as there is an
    // instance.
    EXPECT_EQ(call(7), 1);
    SETRESULT_INFO result{};
    result.cbSize = sizeof result;
    // 5 differs from the 0 and 1 that closing a sheet gives, so finding it in info.Result shows
    // that the value was copied from this record.
    result.Result = 5;
    EXPECT_EQ(call(PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(info.Result, 5u);
    EXPECT_EQ(call(PROPSHEETUI_REASON_DESTROY), 1);
    // DESTROY has to clear UserData, or a late callback would work on an instance the sheet has
    // already given up.
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(call(PROPSHEETUI_REASON_GET_ICON), -1);
  }
  EXPECT_EQ(DocumentPropertySheetsImpl(nullptr, 0), -1);
  EXPECT_EQ(DevicePropertySheetsImpl(nullptr, reinterpret_cast<LPARAM>(&dev_)), -1);
}

// The private flags the document sheet sets from the caller's mode and the
// system, and whether it installs the default presets.
TEST_F(PropertySheetsTest, DocumentFlagsFromTheModeAndTheSystem) {
  struct Case {
    const char* what;
    const char* major;
    const char* minor;
    const char* servicePack;
    DWORD mode;
    uint64_t callSrc, osKind, noPermission;
    // The refresh runs exactly in the rows where zdmCallSrc is 1 and zdmNoPermission is 0. The
    // third row shows that a missing permission stops it even for printing preferences.
    long presets;
  } const cases[] = {
      {"NT 6, printing preferences", "6", "1", "0", DM_COPY | DM_USER_DEFAULT, 1, 2, 0, 1},
      {"NT 6, an application's dialog", "6", "1", "0", DM_COPY, 0, 2, 0, 0},
      {"NT 6, no permission", "6", "1", "0", DM_COPY | DM_USER_DEFAULT | DM_NOPERMISSION, 1, 2, 1, 0},
      {"2000 SP4 outside the shell", "5", "0", "4", DM_COPY | DM_USER_DEFAULT, 0, 2, 0, 0},
      {"2000 SP3: the write probe decides", "5", "0", "3", DM_COPY, 1, 2, 0, 1},
      {"2000 SP3, no permission", "5", "0", "3", DM_COPY | DM_NOPERMISSION, 1, 2, 1, 0},
  };
  for (const Case& c : cases) {
    Os(c.major, c.minor, c.servicePack);
    // An earlier row may have run the refresh and left its mark, so it is made due again for each
    // row.
    PresetsDue(true);
    doc_.fMode = c.mode;
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&doc_));
    ASSERT_EQ(Doc(info, PROPSHEETUI_REASON_INIT), 1) << c.what;
    SettingsInstance* inst = Inst(info);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmCallSrc), c.callSrc) << c.what;
    EXPECT_EQ(ItemGetValue(inst, Item::zdmOSKind), c.osKind) << c.what;
    EXPECT_EQ(ItemGetValue(inst, Item::zdmNoPermission), c.noPermission) << c.what;
    EXPECT_EQ(ItemGetValue(inst, Item::zdmPropertyType), 0u) << c.what;
    // The sheet keeps the caller's mode unchanged, with all its bits, next to the items derived
    // from it.
    EXPECT_EQ(inst->state->sheetMode, c.mode) << c.what;
    EXPECT_EQ(PresetsRefreshed(), c.presets) << c.what;
    EXPECT_EQ(Doc(info, PROPSHEETUI_REASON_DESTROY), 1);
  }
}

// What closing the document sheet answers and writes.
TEST_F(PropertySheetsTest, ClosingTheDocumentSheet) {
  struct Case {
    const char* what;
    bool firstOpen;
    int okPressed;
    uint32_t applied;
    ULONG_PTR result;
    // Matches the result in every row: one report to the service when it is 1, none when it is 0.
    int setResultCalls;
    bool outWritten;
    bool restored;  // the settings taken at INIT are back
  } const cases[] = {
      {"OK", false, 1, 0, 1, 1, true, false},
      {"cancel", false, 0, 0, 0, 0, false, false},
      {"cancel after an apply", false, 0, 1, 1, 1, false, false},
      {"first opening: OK", true, 1, 0, 1, 1, true, false},
      {"first opening: cancel", true, 0, 0, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    // Without the purge the sheet could get the instance parked by the previous row.
    InstCachePurge(1);
    // The value need not exist, so a failed delete is accepted. With it gone, BidiFlag alone
    // decides whether the row is a first opening.
    ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"BidiExFlag") || true);
    SetDword(u"BidiFlag", c.firstOpen ? 1 : 0);
    std::fill(out_.begin(), out_.end(), BYTE{0});
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&doc_));
    ASSERT_EQ(Doc(info, PROPSHEETUI_REASON_INIT), 1) << c.what;
    SettingsInstance* inst = Inst(info);
    InstanceState* state = inst->state;
    // The copy of the settings is taken only at a first opening; it is what a cancel goes back to.
    ASSERT_EQ(state->savedSettings != nullptr, c.firstOpen) << c.what;
    const uint64_t copiesAtInit = ItemGetValue(inst, Item::dmCopies);
    // Moves the copies away from their value at INIT so the output tells which settings it holds.
    // Starting from 1, a kept change gives 5 and a restored copy gives 1.
    ItemSetValue(inst, Item::dmCopies, copiesAtInit + 4);
    // These two fields play the user's part: no page is shown, so the marks for OK and apply are
    // set by hand.
    state->okPressed = c.okPressed;
    state->sheetApplied = c.applied;
    // Drops the calls made during INIT, so that only what DESTROY reports is counted.
    service.calls.clear();
    EXPECT_EQ(Doc(info, PROPSHEETUI_REASON_DESTROY), 1) << c.what;
    EXPECT_EQ(info.Result, c.result) << c.what;
    EXPECT_EQ(SetResultCalls(service), c.setResultCalls) << c.what;
    // The state can still be read after DESTROY because the instance is parked for reuse and not
    // freed. The saved copy has to be gone, or the next sheet would inherit it.
    EXPECT_EQ(state->savedSettings, nullptr) << c.what;
    const auto* written = reinterpret_cast<const DEVMODEW*>(out_.data());
    EXPECT_EQ(written->dmSize + written->dmDriverExtra == kDevmodeBytes, c.outWritten) << c.what;
    if (c.outWritten)
      EXPECT_EQ(static_cast<uint64_t>(written->dmCopies), c.restored ? copiesAtInit : copiesAtInit + 4) << c.what;
    if (c.restored) EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), copiesAtInit) << c.what;
    // The first opening is marked done: the next sheet takes no copy.
    FakeService next;
    PROPSHEETUI_INFO again = Info(next, reinterpret_cast<LPARAM>(&doc_));
    ASSERT_EQ(Doc(again, PROPSHEETUI_REASON_INIT), 1) << c.what;
    EXPECT_EQ(Inst(again)->state->savedSettings, nullptr) << c.what;
    EXPECT_EQ(Doc(again, PROPSHEETUI_REASON_DESTROY), 1) << c.what;
  }
}

// With the first opening done, the next sheet takes no copy.
TEST_F(PropertySheetsTest, FirstOpeningIsMarkedDone) {
  SetDword(u"BidiFlag", 1);
  // Neither sheet is closed with OK and the cache is not purged in between, so the closing alone
  // is what marks the first opening as done.
  for (bool first : {true, false}) {
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&doc_));
    ASSERT_EQ(Doc(info, PROPSHEETUI_REASON_INIT), 1);
    EXPECT_EQ(Inst(info)->state->savedSettings != nullptr, first);
    EXPECT_EQ(Doc(info, PROPSHEETUI_REASON_DESTROY), 1);
  }
}

// A failing INIT frees its copy and answers -1.
TEST_F(PropertySheetsTest, InitFailures) {
  // Sets up a first opening, so that INIT has a copy of the settings to give back when it fails.
  SetDword(u"BidiFlag", 1);
  struct Case {
    const char* what;
    const char* fault;
    bool catchUpStops;
  } const cases[] = {{"no level-2 record", "GetPrinterW", false}, {"the catch-up says stop", nullptr, true}};
  for (const Case& c : cases) {
    if (c.catchUpStops) ASSERT_TRUE(install_probe::MakeStop());
    if (c.fault != nullptr) HostFaultSet(c.fault, 1, ERROR_NOT_ENOUGH_MEMORY);
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&doc_));
    EXPECT_EQ(Doc(info, PROPSHEETUI_REASON_INIT), -1) << c.what;
    EXPECT_EQ(info.UserData, 0u) << c.what;
    // INIT has to fail before it offers a page; pages already taken would point to an instance
    // that no longer backs the sheet.
    EXPECT_TRUE(service.pages.empty()) << c.what;
    // Both causes are undone after every row, whichever was used, so the second row fails only for
    // its own reason.
    HostFaultClear();
    install_probe::Unstop();
  }
}

// The journal gains one entry per callback, even for the icon request that answers -1. The
// permission flag turns devicePermitted and zdmNoPermission in opposite directions.
TEST_F(PropertySheetsTest, DeviceSheetRefreshesTheDirectoryCopyOnEveryCallback) {
  struct Case {
    WORD flags;
    int32_t permitted;
    uint64_t noPermission;
  } const cases[] = {{0, 1, 0}, {DPS_NOPERMISSION, 0, 1}};
  for (const Case& c : cases) {
    dev_.Flags = c.flags;
    HostResetSpoolerJournal();
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&dev_));
    ASSERT_EQ(Dev(info, PROPSHEETUI_REASON_INIT), 1);
    SettingsInstance* inst = Inst(info);
    EXPECT_EQ(inst->state->devicePermitted, c.permitted);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmNoPermission), c.noPermission);
    // Tells a device sheet (1) from a document sheet (0).
    EXPECT_EQ(ItemGetValue(inst, Item::zdmPropertyType), 1u);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmCallSrc), 1u);
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    EXPECT_EQ(Dev(info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), 1);
    EXPECT_EQ(Dev(info, PROPSHEETUI_REASON_GET_ICON), -1);
    EXPECT_EQ(Dev(info, PROPSHEETUI_REASON_DESTROY), 1);
    EXPECT_EQ(info.Result, 0u) << "closed without OK";
    const std::vector<HostPublishRecord> journal = HostPublishJournal();
    ASSERT_EQ(journal.size(), 4u) << "INIT, header, icon, DESTROY";
    for (const HostPublishRecord& r : journal) {
      EXPECT_EQ(r.action, DSPRINT_UPDATE);
      EXPECT_EQ(r.printer, kHostSamplePrinterName);
    }
  }
  // A callback with no instance publishes nothing.
  HostResetSpoolerJournal();
  FakeService service;
  PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&dev_));
  EXPECT_EQ(Dev(info, PROPSHEETUI_REASON_GET_ICON), -1);
  EXPECT_TRUE(HostPublishJournal().empty());
}

TEST_F(PropertySheetsTest, DeviceSheetOkSavesAndAnswersOne) {
  FakeService service;
  PROPSHEETUI_INFO info = Info(service, reinterpret_cast<LPARAM>(&dev_));
  ASSERT_EQ(Dev(info, PROPSHEETUI_REASON_INIT), 1);
  Inst(info)->state->okPressed = 1;
  // Made due only after INIT, so a refresh seen afterwards can come only from closing the sheet.
  PresetsDue(true);
  // The number of message boxes so far; comparing it afterwards proves that no question was asked.
  const size_t boxes = HostMessageBoxJournal().size();
  EXPECT_EQ(Dev(info, PROPSHEETUI_REASON_DESTROY), 1);
  EXPECT_EQ(info.Result, 1u);
  EXPECT_EQ(SetResultCalls(service), 1);
  // The refresh after the apply runs without asking.
  EXPECT_EQ(PresetsRefreshed(), 1);
  // The INI mark is back too, so the refresh is not due a second time.
  EXPECT_EQ(IniValue(SettingsIni(), IniGetPrinterSection(&inst_), u"PresetRefresh"), u"1");
  EXPECT_EQ(HostMessageBoxJournal().size(), boxes);
}

// The tint-block plug-in's page: added to the device sheet of a printer
// that lists the plug-in, after the sheet's own pages, and released once
// when the sheet ends; never offered to the document sheet.
TEST_F(PropertySheetsTest, TheDeviceSheetCarriesTheTintBlockPage) {
  constexpr char16_t kFolder[] = u"C:\\Program Files\\Zelt\\TintBlock";
  constexpr char kPath[] = "C:\\Program Files\\Zelt\\TintBlock\\TINTBLK.DLL";
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/tintblock.so", kFolder, u"TINTBLK.DLL"));
  HKEY key = nullptr;
  const std::string sub = std::string("Software\\VARKO\\ZeltPlugins\\") + kTintBlockCategory + "\\TintBlock";
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size of a registry string counts its terminating zero, hence the added 1.
  RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kPath),
                 static_cast<DWORD>(std::strlen(kPath) + 1));
  RegCloseKey(key);
  struct Case {
    const char* what;
    bool listed;
    bool device;
    size_t pluginPages;
    const char* callsOpen;   // the plug-in's calls while the sheet is up
    const char* callsAfter;  // and after it ended
  } const cases[] = {
      {"device sheet, plug-in listed", true, true, 1, "TBUIGetInterface 256;Create;CreatePage 81;",
       "TBUIGetInterface 256;Create;CreatePage 81;Destroy 81;TBUIDisposeInterface;"},
      {"device sheet, plug-in not listed", false, true, 0, "", ""},
      {"document sheet", true, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    InstCachePurge(1);
    HostSetFact("tintblock.calls", "");
    // The plug-in's name is written in every row; only the count, 1 or 0, decides whether it is
    // listed.
    SetData(u"PluginIDCount", Le32(c.listed ? 1 : 0));
    SetData(u"PluginID0", Text(u"TintBlock"), REG_SZ);
    FakeService service;
    PROPSHEETUI_INFO info = Info(service, c.device ? reinterpret_cast<LPARAM>(&dev_) : reinterpret_cast<LPARAM>(&doc_));
    ASSERT_EQ(c.device ? Dev(info, PROPSHEETUI_REASON_INIT) : Doc(info, PROPSHEETUI_REASON_INIT), 1) << c.what;
    EXPECT_EQ(service.pluginPages.size(), c.pluginPages) << c.what;
    if (c.pluginPages != 0) {
      // After the sheet's own pages.
      ASSERT_FALSE(service.calls.empty());
      EXPECT_EQ(service.calls.back().first, static_cast<UINT>(CPSFUNC_ADD_HPROPSHEETPAGE)) << c.what;
      EXPECT_FALSE(service.pages.empty()) << c.what;
    }
    EXPECT_EQ(HostGetFact("tintblock.calls"), c.callsOpen) << c.what;
    EXPECT_EQ(c.device ? Dev(info, PROPSHEETUI_REASON_DESTROY) : Doc(info, PROPSHEETUI_REASON_DESTROY), 1) << c.what;
    EXPECT_EQ(HostGetFact("tintblock.calls"), c.callsAfter) << c.what;
    // A null handle means that the module has been unloaded again; the message is what a failing
    // row prints.
    EXPECT_EQ(GetModuleHandleW(HostToUtf16(kPath).c_str()), nullptr) << c.what << ": the plug-in stays loaded";
  }
  HostSetFact("tintblock.calls", "");
}

// A sheet opened soon after the last one closed gets the parked instance,
// without the last sheet's pages, windows or OK mark.
TEST_F(PropertySheetsTest, ReusedInstanceStartsWithoutTheLastSheetsState) {
  FakeService first;
  PROPSHEETUI_INFO info = Info(first, reinterpret_cast<LPARAM>(&doc_));
  ASSERT_EQ(Doc(info, PROPSHEETUI_REASON_INIT), 1);
  SettingsInstance* inst = Inst(info);
  InstanceState* state = inst->state;
  // Leaves traces of a used sheet behind. The window handles below are made-up numbers that only
  // have to differ from null, so that clearing them can be seen.
  state->firstPageId = 1002;
  state->lastCommandId = 77;
  state->pageInitPending = 1;
  state->applyRunning = 1;
  state->tipTimer = 1;
  inst->dialogs[0].hwnd = reinterpret_cast<HWND>(0x1234);
  inst->dialogs[0].controls[0].hwnd = reinterpret_cast<HWND>(0x5678);
  ASSERT_EQ(Doc(info, PROPSHEETUI_REASON_DESTROY), 1);

  FakeService second;
  PROPSHEETUI_INFO again = Info(second, reinterpret_cast<LPARAM>(&doc_));
  ASSERT_EQ(Doc(again, PROPSHEETUI_REASON_INIT), 1);
  // The checks below mean something only if this is the same instance, as a new one would start
  // cleared anyway. It also keeps the state pointer valid.
  ASSERT_EQ(Inst(again), inst) << "the parked instance was reused";
  EXPECT_EQ(state->firstPageId, 0);
  EXPECT_EQ(state->lastCommandId, 0);
  EXPECT_EQ(state->pageInitPending, 0);
  EXPECT_EQ(state->applyRunning, 0);
  EXPECT_EQ(state->tipTimer, 0u);
  EXPECT_EQ(inst->dialogs[0].hwnd, nullptr);
  EXPECT_EQ(inst->dialogs[0].controls[0].hwnd, nullptr);
  // The reused instance has to talk to the new sheet's service and drop the handle of the first.
  EXPECT_EQ(state->hComPropSheet, &second);
  EXPECT_EQ(Doc(again, PROPSHEETUI_REASON_DESTROY), 1);
}

TEST_F(PropertySheetsTest, RunWithoutTheServiceAnswersMinusOne) {
  HostSetFact("system.absent", "compstui.dll");
  // An arbitrary number that must survive: when the service cannot be loaded, the caller's result
  // is left alone.
  ULONG_PTR result = 12345;
  EXPECT_EQ(SheetRunCommonPropertySheetUI(nullptr, DocumentPropertySheetsImpl, reinterpret_cast<LPARAM>(&doc_),
                                          &result),
            -1);
  EXPECT_EQ(result, 12345u);
  HostSetFact("system.absent", "");
}

// The whole road through the common property-sheet service: INIT, the
// header, the sheet shown and closed by the user, DESTROY.
TEST_F(PropertySheetsTest, RunThroughTheService) {
  struct Case {
    const char* what;
    bool device;
    WPARAM button;
    ULONG_PTR result;
    bool outWritten;
  } const cases[] = {
      {"document sheet, OK", false, PSBTN_OK, 1, true},
      {"document sheet, cancel", false, PSBTN_CANCEL, 0, false},
      {"device sheet, OK", true, PSBTN_OK, 1, false},
      {"device sheet, cancel", true, PSBTN_CANCEL, 0, false},
  };
  for (const Case& c : cases) {
    std::fill(out_.begin(), out_.end(), BYTE{0});
    HostUiScriptReset();
    // The button press is queued before the run, because the run returns only after the sheet has
    // been closed.
    HostUiScriptSet({HostSheetPressButton(c.button)});
    ULONG_PTR result = 12345;
    const LONG answer =
        c.device ? SheetRunCommonPropertySheetUI(nullptr, DevicePropertySheetsImpl, reinterpret_cast<LPARAM>(&dev_),
                                                 &result)
                 : SheetRunCommonPropertySheetUI(nullptr, DocumentPropertySheetsImpl, reinterpret_cast<LPARAM>(&doc_),
                                                 &result);
    // The answer tells that the sheet ran and is 1 for cancel as well; only the result separates
    // OK (1) from cancel (0).
    EXPECT_EQ(answer, 1) << c.what << " error " << GetLastError() << " calls " << HostComPropSheetJournal().size();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_TRUE(HostUiScriptErrors().empty()) << c.what;
    const auto* written = reinterpret_cast<const DEVMODEW*>(out_.data());
    EXPECT_EQ(written->dmSize + written->dmDriverExtra == kDevmodeBytes, c.outWritten) << c.what;
  }
  HostUiScriptReset();
}

// Calls the function directly, since pages without PSP_USECALLBACK would not bring a sheet to call
// it.
TEST(SheetPageCallback, AnswersThreeForMessageSix) {
  EXPECT_EQ(SheetPageCallback(nullptr, 6, nullptr), 3u);
  EXPECT_EQ(SheetPageCallback(nullptr, 0, nullptr), 0u);
  EXPECT_EQ(SheetPageCallback(nullptr, 1, nullptr), 0u);
}

}  // namespace

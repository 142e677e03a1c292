#include "ui/services/printer_setup.h"

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/module_codes.h"
#include "settings/model/item_store.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/batch_install.h"
#include "ui/services/driver_paths.h"
#include "ui/services/services_fixture_test.h"
#include "ui/services/setup_watch_test.h"

namespace {

constexpr char16_t kOffice[] = u"Office [2]";

// A second printer of the sample driver whose name holds brackets, with an
// instance made as the printer-interface DLL makes it.
class PrinterSetupTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    HostPrinterSpec spec;
    spec.name = kOffice;
    spec.driverName = kHostSampleDriverName;
    ASSERT_TRUE(HostAddPrinter(spec));
    std::u16string name(kOffice);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &office_, &defaults));
    office_inst_ = InstCreateEx(office_, office_, nullptr, 1, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(office_inst_, nullptr);
    PathBuildSettingsFile(bidi_, MAX_PATH, u"zeltbidi.ini", office_inst_);
    ASSERT_NE(bidi_[0], 0);
  }
  void TearDown() override {
    if (office_inst_ != nullptr) InstDestroy(office_inst_, kInstReleaseDestroy);
    InstCachePurge(1);
    if (office_ != nullptr) ClosePrinter(office_);
    ServicesTest::TearDown();
  }
  void SetOfficeText(const char16_t* value, const std::u16string& text) {
    ASSERT_TRUE(HostSetPrinterData(kOffice, u"PrinterDriverData", value, REG_SZ, Text(text)));
  }
  std::u16string OfficeText(const char16_t* value) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    if (!HostGetPrinterData(kOffice, u"PrinterDriverData", value, &type, bytes)) return u"<absent>";
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
  }
  std::u16string Bidi(const char16_t* section) {
    WCHAR out[64] = {};
    GetPrivateProfileStringW(section, u"BidiFlag", u"<absent>", out, 64, bidi_);
    return out;
  }

  HANDLE office_ = nullptr;
  SettingsInstance* office_inst_ = nullptr;
  WCHAR bidi_[MAX_PATH] = {};
};

TEST_F(PrinterSetupTest, ARenamedPrinterCarriesItsBidiSectionOverOnce) {
  SetOfficeText(u"ZELTPrinterName", u"Office");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"BidiFlag", u"7", bidi_));
  EXPECT_TRUE(InstallSyncRenamedPrinter(office_inst_));
  EXPECT_EQ(Bidi(u"Office ,2,"), u"7");
  EXPECT_EQ(OfficeText(u"ZELTPrinterName"), kOffice);
  EXPECT_EQ(office_inst_->state->callerKind & kInstKindInterfaceMark, 0u);
  // The stored name now matches: nothing more to do.
  EXPECT_FALSE(InstallSyncRenamedPrinter(office_inst_));
}

// The old name's bidi section goes over whole, or not at all when it does
// not fit the 30720-character copy buffer: a cut copy would end in a
// truncated value.
TEST_F(PrinterSetupTest, TheBidiSectionGoesOverWholeOrNotAtAll) {
  struct Case {
    const char* what;
    size_t valueChars;  // of the section's second key
    bool copied;
  } const cases[] = {
      {"a short section", 10, true},
      {"a section that fills most of the buffer", 30000, true},
      {"a section longer than the buffer", 31000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOfficeText(u"ZELTPrinterName", u"Office");
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office ,2,", nullptr, nullptr, bidi_));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"BidiFlag", u"7", bidi_));
    const std::u16string value(c.valueChars, u'v');
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"Trays", value.c_str(), bidi_));
    EXPECT_TRUE(InstallSyncRenamedPrinter(office_inst_));
    EXPECT_EQ(OfficeText(u"ZELTPrinterName"), kOffice);
    EXPECT_EQ(Bidi(u"Office ,2,"), c.copied ? u"7" : u"<absent>");
    std::vector<WCHAR> copy(c.valueChars + 2);
    GetPrivateProfileStringW(u"Office ,2,", u"Trays", u"", copy.data(), static_cast<DWORD>(copy.size()), bidi_);
    const std::u16string copied(copy.data());
    EXPECT_EQ(copied.size(), c.copied ? value.size() : 0u);
    EXPECT_TRUE(copied.empty() || copied == value) << "a cut copy";
  }
}

TEST_F(PrinterSetupTest, AMissingStoredNameCountsAsRenamedWithoutABidiSection) {
  ASSERT_EQ(OfficeText(u"ZELTPrinterName"), u"<absent>");
  ASSERT_TRUE(WritePrivateProfileStringW(u"", u"BidiFlag", u"9", bidi_));
  EXPECT_TRUE(InstallSyncRenamedPrinter(office_inst_));
  EXPECT_EQ(Bidi(u"Office ,2,"), u"<absent>");
  EXPECT_EQ(OfficeText(u"ZELTPrinterName"), kOffice);
  EXPECT_EQ(OfficeText(u"DriverName"), kHostSampleDriverName);
}

// "ClientName" is read into 520 bytes: a name that fills them, terminator
// included, is a client name; a longer one cannot be read.
TEST_F(PrinterSetupTest, TheClientNameIsReadIntoItsFullBuffer) {
  struct Case {
    const char* what;
    size_t chars;  // npos: no value
    BOOL has;
  } const cases[] = {
      {"no value", std::u16string::npos, FALSE}, {"empty", 0, FALSE},        {"a machine name", 4, TRUE},
      {"259 characters", 259, TRUE},             {"260 characters", 260, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostDeletePrinterData(kOffice, u"PrinterDriverData", u"ClientName");
    if (c.chars != std::u16string::npos) SetOfficeText(u"ClientName", std::u16string(c.chars, u'W'));
    EXPECT_EQ(PrnHasClientName(office_), c.has);
    EXPECT_EQ(InstHasClientName(office_inst_), c.has);
  }
}

TEST_F(PrinterSetupTest, ClientCopiesAndConnectionsAreNeverSynced) {
  SetOfficeText(u"ZELTPrinterName", u"Office");
  SetOfficeText(u"ClientName", u"WS01");
  EXPECT_TRUE(InstHasClientName(office_inst_));
  EXPECT_TRUE(PrnHasClientName(office_));
  EXPECT_FALSE(InstallSyncRenamedPrinter(office_inst_));
  SetOfficeText(u"ClientName", u"");
  EXPECT_FALSE(PrnHasClientName(office_));
  // A connection to a print server.
  ASSERT_TRUE(HostSetPrinterServer(kOffice, u"\\\\SERVER"));
  InstDestroy(office_inst_, kInstReleaseDestroy);
  office_inst_ = InstCreateEx(office_, office_, nullptr, 1, kInstKindInterface, 0, nullptr, nullptr);
  ASSERT_NE(office_inst_, nullptr);
  EXPECT_FALSE(InstallSyncRenamedPrinter(office_inst_));
  EXPECT_EQ(OfficeText(u"ZELTPrinterName"), u"Office");
  EXPECT_FALSE(SyncIsServerType17(office_, u"Office ,2,"));
}

}  // namespace

namespace {

// ---- The set-up sequence ---------------------------------------------------------

// The sample printer set up as the entries do it, with a watch on the
// events its set-up instance sends to the feature modules.
class SetupSequenceTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // A model with a default font-substitution table.
    ASSERT_TRUE(LoadModel("substitution_tables.zmd"));
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(ini_, MAX_PATH, 0, printer_, nullptr));
    IniGetPrinterSectionByHandle(printer_, section_, MAX_PATH);
    ASSERT_NE(section_[0], 0);
  }
  void TearDown() override {
    MemFailAllocation(0);
    InstCachePurge(1);
    ServicesTest::TearDown();
  }
  // Forgets what an earlier set-up left: the printer's values, its settings
  // INI and the print-log defaults.
  void Forget() {
    for (const char16_t* value : kWatchedValues) DeletePrinterDataW(printer_, const_cast<LPWSTR>(value));
    DeleteFileW(ini_);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\PrintLog", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"MaxLogFileSize");
      RegCloseKey(key);
    }
    InstCachePurge(1);
  }
  bool HasPrintLogDefaults() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\PrintLog", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    DWORD type = 0, value = 0, size = sizeof value;
    const bool found =
        RegQueryValueExW(key, u"MaxLogFileSize", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
        ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
  std::u16string Settings(const char16_t* key) { return IniValue(ini_, section_, key); }
  // A file in the shared root owned by the local system, and whether its
  // owner is the administrators' group: the root and its files are secured.
  std::u16string MarkerInRoot() {
    WCHAR root[MAX_PATH] = {};
    PathGetSettingsFolderForPrinterWithInfo(root, MAX_PATH, printer_, nullptr);
    CreateDirectoryW(root, nullptr);
    const std::u16string marker = std::u16string(root) + u"\\marker.txt";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    SECURITY_DESCRIPTOR sd{};
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    SetSecurityDescriptorOwner(&sd, system, FALSE);
    EXPECT_TRUE(SetFileSecurityW(marker.c_str(), OWNER_SECURITY_INFORMATION, &sd));
    FreeSid(system);
    EXPECT_FALSE(OwnedByAdministrators(marker));
    return marker;
  }
  static bool OwnedByAdministrators(const std::u16string& path) {
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<uint8_t> b(needed);
    if (needed < 20 || !GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION, b.data(), needed, &needed))
      return false;
    const uint32_t at = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24);
    // S-1-5-32-544: revision 1, two sub-authorities, authority 5, 32, 544.
    static const uint8_t kAdministrators[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    return at != 0 && at + sizeof kAdministrators <= b.size() &&
           std::memcmp(b.data() + at, kAdministrators, sizeof kAdministrators) == 0;
  }

  static constexpr const char16_t* kWatchedValues[] = {
      u"HelpFileName", u"ZELTPrinterName", u"DriverName", u"DefFontTableNum", u"BidiFlag", u"BidiExFlag",
      u"BidiFunc",     u"LogFileName",     u"LockDefaultData", u"SPLUserModePrinterDriver",
      u"zdmLock000InfoBit", u"zdmLock001InfoBit"};
  WCHAR ini_[MAX_PATH] = {};
  WCHAR section_[MAX_PATH] = {};
};

// Each kind opens its instance in its own way and runs the steps its kind
// asks for; kinds 6 and 7 run as connections.
TEST_F(SetupSequenceTest, EachKindRunsItsOwnSteps) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  struct Case {
    int kind;
    uint16_t mode;
    bool restoreBidi;  // creation flag 0x400
    bool connection;   // event 49 with the connection kind
    bool ownPrinter;   // names, font table and bidi values written
    const char16_t* installed;  // "DrvInstVersion", "<absent>" when not written
    bool logFile;      // "LogFileName"
    bool printLog;     // the print-log registry defaults
    bool resetItems;   // the job-control plug-in's items handed over empty
  } const cases[] = {
      {0, 1, false, false, true, u"<absent>", true, true, false},
      {1, 3, false, false, true, u"<absent>", true, true, false},
      {2, 1, false, true, false, u"7.70", false, true, true},
      {3, 3, false, false, true, u"<absent>", true, true, false},
      {4, 1, false, false, true, u"<absent>", true, true, false},
      {5, 1, true, false, true, u"<absent>", true, true, false},
      {6, 1, false, true, false, u"<absent>", false, false, false},
      {7, 1, false, true, false, u"7.70", false, true, true},
  };
  for (const Case& c : cases) {
    Forget();
    SetData(u"BidiFlag", {1, 0, 0, 0});
    vrkjc::ClearLog();
    SetupWatch watch;
    EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, c.kind, nullptr, nullptr)) << c.kind;
    const std::vector<SetupSighting> seen = watch.Take();
    std::vector<SetupSighting> setups;
    bool sent49 = false;
    for (const SetupSighting& s : seen) {
      if (s.event == kUcfEventListsRepaired) setups.push_back(s);
      if (s.event == kUcfEventModelDatabase) sent49 = s.kind == 2;
    }
    ASSERT_EQ(setups.size(), 1u) << c.kind;
    EXPECT_EQ(setups[0].mode, c.mode) << c.kind;
    EXPECT_EQ(setups[0].creationFlags & 0x400, c.restoreBidi ? 0x400 : 0) << c.kind;
    EXPECT_EQ(setups[0].creationFlags & 0x300, 0x200) << c.kind << ": the mutex is not held";
    EXPECT_EQ(setups[0].useMutex, 1u) << c.kind;
    EXPECT_EQ(setups[0].callerKind, kInstKindInterface) << c.kind;
    EXPECT_EQ(sent49, c.connection) << c.kind;
    for (const char16_t* value : {u"HelpFileName", u"ZELTPrinterName", u"DriverName", u"DefFontTableNum"})
      EXPECT_EQ(HasData(value), c.ownPrinter) << c.kind << " " << HostToUtf8(value);
    std::vector<BYTE> bidi;
    ASSERT_TRUE(Data(u"BidiFlag", bidi));
    EXPECT_EQ(bidi, (c.ownPrinter ? std::vector<BYTE>{0, 0, 0, 0} : std::vector<BYTE>{1, 0, 0, 0})) << c.kind;
    EXPECT_EQ(HasData(u"BidiExFlag"), c.ownPrinter) << c.kind;
    EXPECT_EQ(HasData(u"BidiFunc"), c.ownPrinter) << c.kind;
    EXPECT_EQ(Settings(u"DrvInstVersion"), c.installed) << c.kind;
    EXPECT_EQ(HasData(u"LogFileName"), c.logFile) << c.kind;
    EXPECT_EQ(HasPrintLogDefaults(), c.printLog) << c.kind;
    bool handedOver = false;
    // The driver facts (256 to 258) go to the plug-in at every set-up; the
    // job codes 2 to 5 and 8 only to a fresh connection.
    for (const std::string& line : vrkjc::ReadLog())
      for (const char* code : {"SetItem 2 ", "SetItem 3 ", "SetItem 4 ", "SetItem 5 ", "SetItem 8 "})
        handedOver = handedOver || line.rfind(code, 0) == 0;
    EXPECT_EQ(handedOver, c.resetItems) << c.kind;
  }
}

}  // namespace

namespace {

// The set-up's instance relies on the caller's hold of the settings mutex
// only while this thread holds it, and carries the interface mark while
// the caller's set-up flag is on.
TEST_F(SetupSequenceTest, TheInstanceFollowsTheCallersMutexAndFlag) {
  struct Case {
    const char* what;
    bool holdMutex;
    bool setupFlag;
    uint16_t flags;  // creation flags 0x100 and 0x200
    uint32_t useMutex;
    uint32_t callerKind;
  } const cases[] = {
      {"neither", false, false, 0x200, 1, kInstKindInterface},
      {"mutex held", true, false, 0x300, 0, kInstKindInterface},
      {"set-up flag on", false, true, 0x200, 1, kInstKindInterface | kInstKindInterfaceMark},
      {"both", true, true, 0x300, 0, kInstKindInterface | kInstKindInterfaceMark},
  };
  for (const Case& c : cases) {
    for (int kind : {SetupKind::kDefault, SetupKind::kConnection}) {
      SetupWatch watch;
      {
        std::optional<SharedLockHold> hold;
        if (c.holdMutex) hold.emplace(nullptr);
        if (c.setupFlag) InstSetInterfaceMark(1);
        EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, kind, nullptr, nullptr)) << c.what;
        InstSetInterfaceMark(0);
      }
      EXPECT_EQ(LockHeldByThisThread(), 0) << c.what;
      const std::vector<SetupSighting> setups = watch.TakeSetups();
      ASSERT_EQ(setups.size(), 1u) << c.what;
      EXPECT_EQ(setups[0].creationFlags & 0x300, c.flags) << c.what << " kind " << kind;
      EXPECT_EQ(setups[0].useMutex, c.useMutex) << c.what << " kind " << kind;
      EXPECT_EQ(setups[0].callerKind, c.callerKind) << c.what << " kind " << kind;
    }
  }
}

// No instance, no set-up: nothing is written and the answer is 0.
TEST_F(SetupSequenceTest, WithoutItsInstanceNothingIsSetUp) {
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer_, 2);
  DRIVER_INFO_3W* driver = PrnGetDriverInfo(printer_, 3);
  ASSERT_NE(info, nullptr);
  struct Case {
    const char* what;
    bool noModel;  // the model description removed
    int failAt;    // the allocation that fails, 0 none
  } const cases[] = {
      {"no memory", false, 1},
      {"no model description", true, 0},
  };
  for (const Case& c : cases) {
    Forget();
    if (c.noModel) RemoveModel();
    SetupWatch watch;
    MemFailAllocation(c.failAt);
    EXPECT_FALSE(InstallSetupPrinter(printer_, nullptr, SetupKind::kDefault, info, driver)) << c.what;
    MemFailAllocation(0);
    EXPECT_TRUE(watch.TakeSetups().empty()) << c.what;
    for (const char16_t* value : kWatchedValues) EXPECT_FALSE(HasData(value)) << c.what << " " << HostToUtf8(value);
    EXPECT_FALSE(PathFileExists(ini_)) << c.what;
  }
  GlobalFree(driver);
  GlobalFree(info);
}

// A printer of its own keeps its printer-level settings; the
// administrator's default settings go along while the locks and the default
// lock are in force (a module turns them on before the saves).
TEST_F(SetupSequenceTest, AnOwnPrinterSavesItsPrinterData) {
  struct Case {
    const char* what;
    uint64_t locks;        // item 10386
    uint64_t defaultLock;  // item 10418
    bool lockDefaults;
  } const cases[] = {
      {"no locks", 0, 0, false},
      {"locks with the default lock", 1, 1, true},
      {"locks without the default lock", 1, 0, false},
      {"the default lock without locks", 0, 1, false},
  };
  for (const Case& c : cases) {
    Forget();
    SetupWatch watch;
    watch.OnListsRepaired([&c](SettingsInstance* inst) {
      ItemSetValue(inst, Item::zdmLockInfoLockInfo, c.locks);
      ItemSetValue(inst, Item::zdmLock000InfoBitDefault, c.defaultLock);
    });
    EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, SetupKind::kInitialize, nullptr, nullptr)) << c.what;
    std::vector<BYTE> defaults;
    EXPECT_EQ(Data(u"LockDefaultData", defaults), c.lockDefaults) << c.what;
    if (c.lockDefaults) {
      EXPECT_EQ(defaults.size(), kSettingsBufferSize) << c.what;
    }
    EXPECT_TRUE(HasData(u"SPLUserModePrinterDriver")) << c.what << ": the driver names";
    for (const char16_t* value : {u"BidiFlag", u"BidiExFlag"}) {
      std::vector<BYTE> zero;
      ASSERT_TRUE(Data(value, zero)) << c.what;
      EXPECT_EQ(zero, (std::vector<BYTE>{0, 0, 0, 0})) << c.what;
    }
    std::vector<BYTE> func;
    ASSERT_TRUE(Data(u"BidiFunc", func)) << c.what;
    EXPECT_EQ(func, std::vector<BYTE>{0}) << c.what;
  }
}

// Kinds 0, 3 and 4 hand out the resulting devmode when asked; the other
// kinds leave the output alone.
TEST_F(SetupSequenceTest, TheDefaultKindsFillTheOutputDevmode) {
  struct Case {
    int kind;
    bool filled;
  } const cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, true}, {5, true}};
  for (const Case& c : cases) {
    Forget();
    std::vector<BYTE> out(1236 + 16, 0xEE);
    EXPECT_TRUE(InstallSetupPrinter(printer_, reinterpret_cast<DEVMODEW*>(out.data()), c.kind, nullptr, nullptr))
        << c.kind;
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    if (c.filled) {
      EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, 1236) << c.kind;
      std::memcpy(inst_.buffer, out.data(), 1236);
      EXPECT_EQ(ItemGetValue(&inst_, Item::zdmCallSrc), 1u) << c.kind;
    } else {
      EXPECT_EQ(out[0], 0xEE) << c.kind;
    }
    EXPECT_EQ(std::vector<BYTE>(out.end() - 16, out.end()), std::vector<BYTE>(16, 0xEE)) << c.kind << ": 1236 bytes";
    // Without an output the kinds still run to their end: the shared root's
    // files are secured.
    const std::u16string marker = MarkerInRoot();
    EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, c.kind, nullptr, nullptr)) << c.kind;
    EXPECT_TRUE(OwnedByAdministrators(marker)) << c.kind;
  }
}

// A connection to a print server: the model database only when a module
// asks for it, the server's locks fetched after the repair, and a migration
// without the lock fetch.
TEST_F(SetupSequenceTest, AConnectionAsksTheModulesAndFetchesTheServersLocks) {
  WCHAR info[MAX_PATH] = {};
  ASSERT_NE(PathGetModelInfoIniForPrinter(printer_, info, MAX_PATH), nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(IniGetDriverSection(&inst_), u"Models", u"Solo", info));
  WCHAR db[MAX_PATH] = {};
  PathBuildSystemFile(db, MAX_PATH, u"vrkdb.ini");
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\SERVER"));
  struct Case {
    const char* what;
    int kind;
    uint32_t answer;  // the modules' answer to event 49
    std::vector<uint32_t> events;
    bool database;
  } const cases[] = {
      {"connection", 2, 0, {49, 48, 60, 59}, false},
      {"connection, database asked for", 2, 1, {49, 48, 60, 59}, true},
      {"migration", 6, 1, {49, 48}, true},
      {"first use", 7, 0, {49, 48, 60, 59}, false},
  };
  for (const Case& c : cases) {
    Forget();
    DeleteFileW(db);
    SetupWatch watch;
    watch.AnswerModelDatabase(c.answer);
    EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, c.kind, nullptr, nullptr)) << c.what;
    const std::vector<uint32_t> events = SetupWatch::EventsOf(watch.Take());
    EXPECT_EQ(events, c.events) << c.what;
    EXPECT_EQ(PathFileExists(db) != 0, c.database) << c.what;
    // The lock groups were read from the server's printer data (a missing
    // group is written back from the current bits).
    const bool fetched = events.size() == 4;
    EXPECT_EQ(HasData(u"zdmLock000InfoBit"), fetched) << c.what;
    EXPECT_EQ(HasData(u"zdmLock001InfoBit"), fetched) << c.what;
  }
  // A printer of its own writes the database without asking; a connection
  // of another kind never does.
  const struct {
    int kind;
    bool database;
  } own[] = {{1, false}, {0, false}};
  for (const auto& o : own) {
    DeleteFileW(db);
    EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, o.kind, nullptr, nullptr));
    EXPECT_EQ(PathFileExists(db) != 0, o.database) << o.kind << ": remote";
  }
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u""));
  InstCachePurge(1);
  DeleteFileW(db);
  EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, SetupKind::kInitialize, nullptr, nullptr));
  EXPECT_TRUE(PathFileExists(db)) << "a local printer of kind 1";
}

}  // namespace

namespace {

// Only a printer whose own batch-install section loads a package is marked
// as installed from it.
TEST_F(SetupSequenceTest, OnlyALoadedBatchPackageIsMarked) {
  WCHAR batch[MAX_PATH] = {};
  BatchInstallIni(batch, MAX_PATH);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Packages", nullptr));
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"zdmUserID", u"Package9", u"C:\\Packages\\office.ysb"));
  struct Case {
    const char* what;
    const char16_t* section;  // null: the printer's own
    const char16_t* package;
    const char16_t* mark;
  } const cases[] = {
      {"another printer's section", u"Another Printer", u"C:\\Packages\\office.ysb", u"<absent>"},
      {"own section, package loaded", nullptr, u"C:\\Packages\\office.ysb", u"1"},
      {"own section, package missing", nullptr, u"C:\\Packages\\missing.ysb", u"<absent>"},
  };
  for (const Case& c : cases) {
    for (int kind : {SetupKind::kDefault, SetupKind::kConnection}) {
      Forget();
      DeleteFileW(batch);
      const char16_t* section = c.section != nullptr ? c.section : section_;
      ASSERT_TRUE(WritePrivateProfileStringW(section, u"SetUserID", u"Batch2", batch));
      ASSERT_TRUE(WritePrivateProfileStringW(section, u"DefaultYst", c.package, batch));
      EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, kind, nullptr, nullptr)) << c.what;
      EXPECT_EQ(Settings(u"PackInstallDone"), c.mark) << c.what << " kind " << kind;
    }
  }
  DeleteFileW(batch);
}

// The install time, on terminal servers only.
TEST_F(SetupSequenceTest, TheInstallTimeIsStampedOnTerminalServers) {
  WCHAR user[MAX_PATH] = {};
  ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer_, nullptr));
  const std::u16string path(user);
  for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  HostStopLocalTime(SYSTEMTIME{2024, 3, 2, 5, 14, 7, 9, 0});
  struct Case {
    const char* what;
    bool terminalServer;
    int type, mode;
    const WCHAR* file;
    const char16_t* time;
    const char16_t* first;
    const char16_t* typeText;
    const char16_t* version;
  } const cases[] = {
      {"workstation", false, 1, 2, ini_, u"<absent>", u"<absent>", u"<absent>", u"<absent>"},
      {"common", true, 1, 0, ini_, u"20240305140709", u"<absent>", u"1", u"7.70"},
      {"common and first", true, 3, 2, ini_, u"20240305140709", u"20240305140709", u"3", u"7.70"},
      {"per-user", true, 2, 1, user, u"20240305140709", u"<absent>", u"2", u"7.70"},
  };
  for (const Case& c : cases) {
    DeleteFileW(ini_);
    DeleteFileW(user);
    if (c.terminalServer) TerminalServer();
    EnvResetProcessAnswersForTest();
    EXPECT_TRUE(InstallStampTime(printer_, c.type, c.mode, nullptr, nullptr)) << c.what;
    EXPECT_EQ(IniValue(c.file, section_, u"DrvInstTime"), c.time) << c.what;
    EXPECT_EQ(IniValue(c.file, section_, u"DrvFirstInstTime"), c.first) << c.what;
    EXPECT_EQ(IniValue(c.file, section_, u"DrvInstType"), c.typeText) << c.what;
    EXPECT_EQ(IniValue(c.file, section_, u"DrvInstVersion"), c.version) << c.what;
    const WCHAR* other = c.file == user ? ini_ : user;
    EXPECT_FALSE(PathFileExists(other)) << c.what << ": the other INI";
  }
  HostResumeLocalTime();
  EnvResetProcessAnswersForTest();
}

}  // namespace

namespace {

// With the hidden function on, a new local printer, or a fresh connection
// whose client folder resolves, takes the default root away while the
// machine names another shared root; other kinds, the function off or no
// other root keep it. A module turns the function on once the custom
// functions were saved.
TEST_F(SetupSequenceTest, TheDefaultRootGoesOnlyWhenTheMachineNamesAnother) {
  struct Case {
    const char* what;
    int kind;
    uint64_t hidden;
    const char16_t* machineRoot;  // "_ZELTDirectory", null: none
    bool clientFolder;            // "_ZELTDirectoryClient" names a folder
    bool removed;
  } const cases[] = {
      {"new local printer", 0, 1, u"C:\\Elsewhere", false, true},
      {"function off", 0, 0, u"C:\\Elsewhere", false, false},
      {"initialisation", 1, 1, u"C:\\Elsewhere", false, false},
      {"no machine root", 0, 1, nullptr, false, false},
      {"the machine names the default root", 0, 1, u"C:\\_zelt\\", false, false},
      {"connection with a client folder", 2, 1, u"C:\\Elsewhere", true, true},
      {"connection without a client folder", 2, 1, u"C:\\Elsewhere", false, false},
      {"migration with a client folder", 6, 1, u"C:\\Elsewhere", true, false},
  };
  for (const Case& c : cases) {
    Forget();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (c.machineRoot != nullptr) {
      const std::u16string v(c.machineRoot);
      ASSERT_EQ(RegSetValueExW(key, u"_ZELTDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                               static_cast<DWORD>((v.size() + 1) * 2)),
                ERROR_SUCCESS);
    } else {
      RegDeleteValueW(key, u"_ZELTDirectory");
    }
    RegCloseKey(key);
    CreateDirectoryW(u"C:\\_zelt", nullptr);
    CreateDirectoryW(u"C:\\Elsewhere", nullptr);
    CreateDirectoryW(u"C:\\Client", nullptr);
    if (c.clientFolder)
      SetData(u"_ZELTDirectoryClient", Text(u"C:\\Client"), REG_SZ);
    else
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"_ZELTDirectoryClient"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Old", u"Key", u"1", u"C:\\_zelt\\old.ini"));
    SetupWatch watch;
    watch.On(kUcfEventSaveEnd, [&c](SettingsInstance* inst) { ItemSetValue(inst, Item::zdmHidden2Func7, c.hidden); });
    EXPECT_TRUE(InstallSetupPrinter(printer_, nullptr, c.kind, nullptr, nullptr)) << c.what;
    EXPECT_EQ(GetFileAttributesW(u"C:\\_zelt\\old.ini") == INVALID_FILE_ATTRIBUTES, c.removed) << c.what;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, u"_ZELTDirectory");
    RegCloseKey(key);
  }
}

}  // namespace

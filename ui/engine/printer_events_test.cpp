// The spooler's entries where set-up starts: printer events, the driver
// upgrade, the devmode conversion and the document devmode merge, with the
// set-up flag, reverts and impersonations they must leave balanced.
#include "ui/engine/printer_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/engine/entry_bodies.h"
#include "ui/engine/entry_fixture_test.h"
#include "ui/services/batch_install.h"
#include "ui/services/driver_paths.h"
#include "ui/services/setup_watch_test.h"

namespace {

constexpr LONG kDevmodeBytes = 1236;
LPWSTR Name(const char16_t* name) { return const_cast<LPWSTR>(name); }

class PrinterEventsTest : public EntryBodyTest {
 protected:
  void SetUp() override {
    EntryBodyTest::SetUp();
    HostResetSpoolerJournal();
  }
  void TearDown() override {
    // Whatever the entry did, it left no set-up flag and no revert behind.
    EXPECT_EQ(InstGetInterfaceMark(), 0);
    EXPECT_EQ(HostPrinterRevertBalance(), 0);
    HostResumeLocalTime();
    EnvResetProcessAnswersForTest();
    EntryBodyTest::TearDown();
  }
  // A terminal server, where the install time is stamped into the printer's
  // common settings INI.
  void TerminalServer() {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll"));
    HostSetFact("zeltts.answer", "1");
    EnvResetProcessAnswersForTest();
    HostStopLocalTime(SYSTEMTIME{2024, 3, 2, 5, 14, 7, 9, 0});
  }
  // The last stamp as "type mode" (mode 2 when the first-install time was
  // written too), "" when none; each call forgets it.
  std::string TakeStamp() {
    WCHAR ini[MAX_PATH] = {}, section[MAX_PATH] = {};
    PathGetSettingsIniForPrinterWithInfo(ini, MAX_PATH, 0, printer_, nullptr);
    IniGetPrinterSectionByHandle(printer_, section, MAX_PATH);
    WCHAR type[16] = {}, first[32] = {};
    GetPrivateProfileStringW(section, u"DrvInstType", u"", type, 16, ini);
    GetPrivateProfileStringW(section, u"DrvFirstInstTime", u"", first, 32, ini);
    for (const char16_t* key : {u"DrvInstType", u"DrvFirstInstTime", u"DrvInstTime"})
      WritePrivateProfileStringW(section, key, nullptr, ini);
    if (type[0] == 0) return "";
    return HostToUtf8(type) + (first[0] != 0 ? " 2" : " 0");
  }
  // The printer's section of the batch-install INI with a user code to
  // take over, or no batch-install INI at all.
  void BatchSection(bool pending) {
    WCHAR ini[MAX_PATH] = {};
    WCHAR section[MAX_PATH] = {};
    BatchInstallIni(ini, MAX_PATH);
    IniGetPrinterSectionByHandle(printer_, section, MAX_PATH);
    DeleteFileW(ini);
    if (pending) ASSERT_TRUE(WritePrivateProfileStringW(section, u"SetUserCode", u"1234", ini));
  }
  void SetDword(const char16_t* value, DWORD v) {
    SetData(value, {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                    static_cast<BYTE>(v >> 24)},
            REG_DWORD);
  }
};

// ---- DrvConvertDevMode ----------------------------------------------------------

TEST_F(PrinterEventsTest, ConvertAnswersAndSizes) {
  std::vector<BYTE> outBytes(kDevmodeBytes, 0), inBytes(kDevmodeBytes, 0);
  auto* out = reinterpret_cast<DEVMODEW*>(outBytes.data());
  auto* in = reinterpret_cast<DEVMODEW*>(inBytes.data());
  in->dmSpecVersion = 0x401;
  in->dmSize = 220;
  in->dmDriverExtra = 1016;
  struct Case {
    const char* what;
    DWORD mode;
    LONG size;
    BOOL answer;
    DWORD error;  // 0: the one set before is left
    LONG sizeAfter;
  } const cases[] = {
      {"default devmode, no room", CDM_DRIVER_DEFAULT, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 1236},
      {"3.51 devmode", CDM_CONVERT351, 1204, TRUE, 0, 1204},
      {"3.51 devmode, too small", CDM_CONVERT351, 1203, FALSE, ERROR_INSUFFICIENT_BUFFER, 1204},
      {"a mode not listed", 3, kDevmodeBytes, FALSE, 0, kDevmodeBytes},
  };
  SetupWatch watch;
  for (const Case& c : cases) {
    std::fill(outBytes.begin(), outBytes.end(), BYTE{0});
    LONG size = c.size;
    SetLastError(4321);
    EXPECT_EQ(ConvertDevModeImpl(Name(kHostSamplePrinterName), in, out, &size, c.mode), c.answer) << c.what;
    EXPECT_EQ(GetLastError(), c.error != 0 ? c.error : 4321u) << c.what;
    EXPECT_EQ(size, c.sizeAfter) << c.what;
    if (c.mode == CDM_CONVERT351 && c.answer) {
      EXPECT_EQ(out->dmSpecVersion, 0x320);
      EXPECT_EQ(out->dmSize, 188);
      EXPECT_EQ(out->dmDriverVersion, 0x350);
      EXPECT_EQ(out->dmDriverExtra, 1016);
    }
  }
  EXPECT_TRUE(watch.TakeDescribed().empty()) << "a refused size sets nothing up";
}

// The default devmode: built from the defaults for a printer already set
// up, else by a set-up of kind 0 under the set-up flag.
TEST_F(PrinterEventsTest, DefaultDevmode) {
  TerminalServer();
  struct Case {
    const char* what;
    bool batchDone;
    std::vector<std::string> setups;
    std::string stamp;
  } const cases[] = {
      {"not set up yet", false, {"kind 0 mark 1 held 1"}, "1 2"},
      {"set up and stored", true, {}, ""},
  };
  std::vector<BYTE> stored(kDevmodeBytes, 0);
  reinterpret_cast<DEVMODEW*>(stored.data())->dmSize = 220;
  reinterpret_cast<DEVMODEW*>(stored.data())->dmDriverExtra = 1016;
  for (const Case& c : cases) {
    SetDword(u"BatchInstallDone", c.batchDone ? 1 : 0);
    if (c.batchDone) ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, stored));
    SetupWatch watch;
    std::vector<BYTE> outBytes(kDevmodeBytes, 0);
    auto* out = reinterpret_cast<DEVMODEW*>(outBytes.data());
    out->dmSize = 220;
    out->dmDriverExtra = 1016;
    LONG size = kDevmodeBytes;
    SetLastError(4321);
    EXPECT_EQ(ConvertDevModeImpl(Name(kHostSamplePrinterName), nullptr, out, &size, CDM_DRIVER_DEFAULT), TRUE)
        << c.what;
    EXPECT_EQ(GetLastError(), 4321u) << c.what << ": no last error of the set-up's own";
    EXPECT_EQ(size, kDevmodeBytes);
    EXPECT_EQ(watch.TakeDescribed(), c.setups) << c.what;
    EXPECT_EQ(TakeStamp(), c.stamp) << c.what;
    EXPECT_EQ(out->dmSize + out->dmDriverExtra, kDevmodeBytes) << c.what << ": the defaults were copied";
  }
  // A set-up that cannot make its instance answers FALSE and stamps nothing.
  SetDword(u"BatchInstallDone", 0);
  RemoveModel();
  std::vector<BYTE> outBytes(kDevmodeBytes, 0);
  LONG size = kDevmodeBytes;
  EXPECT_EQ(ConvertDevModeImpl(Name(kHostSamplePrinterName), nullptr, reinterpret_cast<DEVMODEW*>(outBytes.data()),
                               &size, CDM_DRIVER_DEFAULT),
            FALSE);
  EXPECT_EQ(TakeStamp(), "");
}

// A devmode of another version copied into the output: without the common
// settings INI the copy is all.
TEST_F(PrinterEventsTest, ConvertWithoutTheCommonSettingsIniCopiesOnly) {
  WCHAR ini[MAX_PATH] = {};
  ASSERT_EQ(PathGetExcIniFile(ini, 0, printer_), 1);
  DeleteFileW(ini);
  std::vector<BYTE> inBytes(kDevmodeBytes, 0), outBytes(kDevmodeBytes, 0);
  auto* in = reinterpret_cast<DEVMODEW*>(inBytes.data());
  auto* out = reinterpret_cast<DEVMODEW*>(outBytes.data());
  in->dmSpecVersion = out->dmSpecVersion = 0x401;
  in->dmSize = out->dmSize = 220;
  in->dmDriverExtra = out->dmDriverExtra = 1016;
  in->dmCopies = 7;
  TerminalServer();
  SetupWatch watch;
  LONG size = kDevmodeBytes;
  EXPECT_EQ(ConvertDevModeImpl(Name(kHostSamplePrinterName), in, out, &size, CDM_CONVERT), TRUE);
  EXPECT_EQ(out->dmCopies, 7);
  EXPECT_TRUE(watch.TakeDescribed().empty());
  EXPECT_EQ(TakeStamp(), "");
}

// A conversion while batch settings are pending (in the batch-install INI or
// in the model-info INI) sets the printer up as kind 5 and stamps type 3.
TEST_F(PrinterEventsTest, ConvertWithPendingBatchSettingsSetsUpKindFive) {
  WCHAR ini[MAX_PATH] = {};
  ASSERT_EQ(PathGetExcIniFile(ini, 0, printer_), 1);
  WCHAR section[MAX_PATH] = {};
  IniGetPrinterSectionByHandle(printer_, section, MAX_PATH);
  WCHAR model[MAX_PATH] = {};
  ASSERT_NE(PathGetModelInfoIniForPrinter(printer_, model, MAX_PATH), nullptr);
  TerminalServer();
  struct Case {
    const char* what;
    bool batch;
    bool modelInfo;
    bool kindFive;
  } const cases[] = {
      {"batch-install INI", true, false, true},
      {"model-info INI", false, true, true},
      {"neither", false, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"Present", u"1", ini));
    BatchSection(c.batch);
    WritePrivateProfileStringW(section, u"SetOwnerID", c.modelInfo ? u"Owner" : nullptr, model);
    SetupWatch watch;
    std::vector<BYTE> inBytes(kDevmodeBytes, 0), outBytes(kDevmodeBytes, 0);
    auto* in = reinterpret_cast<DEVMODEW*>(inBytes.data());
    auto* out = reinterpret_cast<DEVMODEW*>(outBytes.data());
    in->dmSpecVersion = out->dmSpecVersion = 0x401;
    in->dmSize = out->dmSize = 220;
    in->dmDriverExtra = out->dmDriverExtra = 1016;
    LONG size = kDevmodeBytes;
    EXPECT_EQ(ConvertDevModeImpl(Name(kHostSamplePrinterName), in, out, &size, CDM_CONVERT), TRUE) << c.what;
    const std::vector<std::string> setups = watch.TakeDescribed();
    EXPECT_EQ(!setups.empty() && setups.back().rfind("kind 5 ", 0) == 0, c.kindFive) << c.what;
    const std::string stamp = TakeStamp();
    if (c.kindFive) {
      EXPECT_EQ(stamp, "3 0") << c.what;
    }
  }
}

// The spooler converts whatever devmode it holds: one without a private
// part, or with one shorter than this driver's, is read only within its
// own length (each input is a block of exactly its two sizes) and leaves
// the private part the output held; a whole private part of an older minor
// data version is still upgraded.
TEST_F(PrinterEventsTest, ConvertReadsTheInputOnlyWithinItsLength) {
  std::vector<BYTE> defaults(kDevmodeBytes, 0);
  LONG size = kDevmodeBytes;
  ASSERT_EQ(ConvertDevModeImpl(Name(kHostSamplePrinterName), nullptr, reinterpret_cast<DEVMODEW*>(defaults.data()),
                               &size, CDM_DRIVER_DEFAULT),
            TRUE);
  constexpr size_t kVersionAt = 220 + 137;
  uint32_t version = 0;
  std::memcpy(&version, defaults.data() + kVersionAt, 4);
  ASSERT_GT(version % 100, 0u) << "the sample model needs a minor data version to be older than";
  struct Case {
    const char* what;
    WORD specVersion;
    WORD publicSize;
    WORD extra;
    uint32_t inVersion;   // written when the block holds the field
    uint32_t outVersion;  // the data version out ends with
  } const cases[] = {
      {"public part of 3.51 only", 0x320, 188, 0, 0, version},
      {"public part only", 0x401, 220, 0, 0, version},
      {"private part shorter than the driver's", 0x401, 220, 100, 0, version},
      {"whole private part, older minor", 0x401, 220, 1016, version - 1, version},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> inBytes(size_t{c.publicSize} + c.extra, 0);
    // The default's bytes as far as the block reaches (a shorter private
    // part is copied for its length, and so leaves out as it was).
    std::memcpy(inBytes.data(), defaults.data(), std::min<size_t>(inBytes.size(), defaults.size()));
    auto* in = reinterpret_cast<DEVMODEW*>(inBytes.data());
    in->dmSpecVersion = c.specVersion;
    in->dmSize = c.publicSize;
    in->dmDriverExtra = c.extra;
    in->dmCopies = 3;
    if (inBytes.size() >= kVersionAt + 4) std::memcpy(inBytes.data() + kVersionAt, &c.inVersion, 4);
    std::vector<BYTE> outBytes = defaults;
    LONG outSize = kDevmodeBytes;
    EXPECT_EQ(ConvertDevModeImpl(Name(kHostSamplePrinterName), in, reinterpret_cast<DEVMODEW*>(outBytes.data()),
                                 &outSize, CDM_CONVERT),
              TRUE)
        << c.what;
    const auto* out = reinterpret_cast<const DEVMODEW*>(outBytes.data());
    EXPECT_EQ(out->dmCopies, 3) << c.what;
    EXPECT_EQ(out->dmSize, 220) << c.what;
    EXPECT_EQ(out->dmDriverExtra, 1016) << c.what;
    uint32_t got = 0;
    std::memcpy(&got, outBytes.data() + kVersionAt, 4);
    EXPECT_EQ(got, c.outVersion) << c.what;
    if (c.extra < 1016) {
      EXPECT_TRUE(std::equal(outBytes.begin() + 220, outBytes.end(), defaults.begin() + 220))
          << c.what << ": the private part out held stays";
    }
  }
}

// ---- DrvUpgradePrinter ----------------------------------------------------------

TEST_F(PrinterEventsTest, UpgradeRefusesWhatItCannotUse) {
  DRIVER_UPGRADE_INFO_1W unknown{Name(u"No Such Printer"), nullptr};
  DRIVER_UPGRADE_INFO_1W sample{Name(kHostSamplePrinterName), nullptr};
  struct Case {
    const char* what;
    DWORD level;
    DRIVER_UPGRADE_INFO_1W* record;
  } const cases[] = {{"level 2", 2, &sample}, {"no record", 1, nullptr}, {"printer not opened", 1, &unknown}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(UpgradePrinterImpl(c.level, reinterpret_cast<LPBYTE>(c.record)), FALSE) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  // The catch-up saying stop answers FALSE without a parameter error.
  ASSERT_TRUE(install_probe::MakeStop());
  SetLastError(0);
  EXPECT_EQ(UpgradePrinterImpl(1, reinterpret_cast<LPBYTE>(&sample)), FALSE);
  EXPECT_EQ(GetLastError(), 0u);
}

// ---- DrvPrinterEvent ------------------------------------------------------------------

TEST_F(PrinterEventsTest, InitializeSetsUpUnlessDone) {
  TerminalServer();
  struct Case {
    const char* what;
    DWORD batchDone;
    bool noModel;  // the set-up cannot make its instance
    const char* batchPending;
    BOOL answer;
    std::vector<std::string> setups;
    std::string stamp;
  } const cases[] = {
      {"new printer", 0, false, "", TRUE, {"kind 1 mark 1 held 1"}, "1 0"},
      {"batch install done", 1, false, "", TRUE, {}, ""},
      {"batch section pending", 0, false, "1", TRUE, {}, ""},
      {"set-up fails", 0, true, "", FALSE, {}, ""},
  };
  for (const Case& c : cases) {
    SetDword(u"BatchInstallDone", c.batchDone);
    if (c.noModel) RemoveModel();
    BatchSection(c.batchPending[0] != 0);
    SetupWatch watch;
    EXPECT_EQ(PrinterEventImpl(Name(kHostSamplePrinterName), PRINTER_EVENT_INITIALIZE, 0, 0), c.answer) << c.what;
    EXPECT_EQ(watch.TakeDescribed(), c.setups) << c.what;
    EXPECT_EQ(TakeStamp(), c.stamp) << c.what;
    EXPECT_EQ(InstGetInterfaceMark(), 0) << c.what;
    EXPECT_EQ(HostPrinterRevertBalance(), 0) << c.what;
  }
  EXPECT_EQ(PrinterEventImpl(Name(u"No Such Printer"), PRINTER_EVENT_INITIALIZE, 0, 0), FALSE);
}

// The user's copies after the set-up: the listed preset file copied into the
// per-user folder, the migration's job-merge defaults and the package names
// in the per-user settings INI, each only after the step before succeeded.
// The spooler reports a connection while it impersonates the connecting
// user: the shared set-up runs as the spooler, the per-user copies land in
// that user's profile (and in the spooler's own only when it is the caller).
TEST_F(PrinterEventsTest, AConnectionsUserCopiesLandInTheConnectingUsersProfile) {
  TerminalServer();
  WCHAR common[MAX_PATH] = {}, section[MAX_PATH] = {};
  ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer_, nullptr));
  IniGetPrinterSectionByHandle(printer_, section, MAX_PATH);
  std::u16string folder(common);
  folder.resize(folder.rfind(u'\\') + 1);
  const std::u16string preset = folder + u"ZELTPRE1.ysd";
  // The per-user settings INI of whoever the thread works as, with the
  // profile folder made as every user has one.
  auto userIni = [&] {
    WCHAR user[MAX_PATH] = {};
    EXPECT_TRUE(PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer_, nullptr));
    const std::u16string path(user);
    const std::u16string profile = path.substr(0, path.rfind(u'\\', path.rfind(u'\\') - 1));
    for (size_t at = profile.find(u'\\', 3); at != std::u16string::npos; at = profile.find(u'\\', at + 1))
      CreateDirectoryW(profile.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(profile.c_str(), nullptr);
    return path;
  };
  auto folderOf = [](const std::u16string& path) { return path.substr(0, path.rfind(u'\\') + 1); };
  const std::u16string spooler = userIni();
  HANDLE alice = HostMakeUserToken(u"alice", false);
  ASSERT_NE(alice, nullptr);
  ASSERT_TRUE(HostImpersonate(alice));
  const std::u16string client = userIni();
  ASSERT_TRUE(HostImpersonate(nullptr));
  ASSERT_NE(client, spooler);
  struct Case {
    const char* what;
    bool impersonating;  // the event comes while the thread works as alice
    const std::u16string* lands;
    const std::u16string* stays;  // the profile that gets nothing
  } const cases[] = {
      {"the spooler's own call", false, &spooler, &client},
      {"alice's connection", true, &client, &spooler},
  };
  for (const Case& c : cases) {
    for (const std::u16string* ini : {&spooler, &client}) {
      DeleteFileW(ini->c_str());
      DeleteFileW((folderOf(*ini) + u"ZELTPRE1.ysd").c_str());
    }
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"Count", u"1", common));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"PresetList0", preset.c_str(), common));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"X", u"1", preset.c_str()));
    if (c.impersonating) ASSERT_TRUE(HostImpersonate(alice));
    EXPECT_EQ(PrinterEventImpl(Name(kHostSamplePrinterName), PRINTER_EVENT_ADD_CONNECTION, 0, 0), TRUE) << c.what;
    if (c.impersonating) {
      EXPECT_EQ(userIni(), client) << c.what << ": the thread works as alice again";
      ASSERT_TRUE(HostImpersonate(nullptr));
    }
    EXPECT_EQ(HostPrinterRevertBalance(), 0) << c.what;
    EXPECT_TRUE(PathFileExists((folderOf(*c.lands) + u"ZELTPRE1.ysd").c_str())) << c.what;
    EXPECT_NE(IniValue(*c.lands, section, u"DrvDefJobMergePath"), u"<absent>") << c.what;
    EXPECT_FALSE(PathFileExists((folderOf(*c.stays) + u"ZELTPRE1.ysd").c_str())) << c.what;
    EXPECT_FALSE(PathFileExists(c.stays->c_str())) << c.what;
  }
  CloseHandle(alice);
}

TEST_F(PrinterEventsTest, ConnectionAddedRunsEachStepAfterTheOneBefore) {
  TerminalServer();
  WCHAR common[MAX_PATH] = {}, user[MAX_PATH] = {}, section[MAX_PATH] = {};
  ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer_, nullptr));
  IniGetPrinterSectionByHandle(printer_, section, MAX_PATH);
  std::u16string folder(common);
  folder.resize(folder.rfind(u'\\') + 1);
  const std::u16string preset = folder + u"ZELTPRE1.ysd";
  struct Case {
    const char* what;
    const char* failing;  // "setup", "stamp" or "user" (the per-user settings cannot be had)
    BOOL answer;
    std::vector<std::string> setups;
    std::string stamp;
    bool presets, migration, package;
  } const cases[] = {
      // The migration of kind 1 sets the user's copy up again: kind 6, which
      // runs the steps of kind 2, and without the set-up flag.
      {"all succeed", nullptr, TRUE, {"kind 2 mark 1 held 0", "kind 2 mark 0 held 0"}, "1 0", true, true, true},
      {"set-up fails: still stamped", "setup", FALSE, {}, "1 0", false, false, false},
      {"stamp fails", "stamp", FALSE, {"kind 2 mark 1 held 0"}, "", false, false, false},
      {"the user's settings cannot be had", "user", FALSE, {"kind 2 mark 1 held 0"}, "1 0", false, false, false},
  };
  for (const Case& c : cases) {
    HostSetFact("user.profile", "");
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"Count", u"1", common));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"PresetList0", preset.c_str(), common));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"X", u"1", preset.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"DefaultYst", u"ZELTDEF.ysb", common));
    {
      // The event works as the spooler, whose profile holds the per-user copy.
      HANDLE client = RevertToPrinterSelf();
      ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer_, nullptr));
      if (client != nullptr) ImpersonatePrinterClient(client);
    }
    std::u16string userFolder(user);
    userFolder.resize(userFolder.rfind(u'\\') + 1);
    // The profile folder, as every user has one.
    const std::u16string profile = userFolder.substr(0, userFolder.rfind(u'\\', userFolder.size() - 2));
    for (size_t at = profile.find(u'\\', 3); at != std::u16string::npos; at = profile.find(u'\\', at + 1))
      CreateDirectoryW(profile.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(profile.c_str(), nullptr);
    DeleteFileW(user);
    DeleteFileW((userFolder + u"ZELTPRE1.ysd").c_str());
    const std::string failing = c.failing != nullptr ? c.failing : "";
    if (failing == "setup") RemoveModel();
    SetupWatch watch;
    if (failing == "stamp") {
      // The stamp cannot build its INI path: no system directory is known
      // once the set-up has run.
      watch.OnListsRepaired([](SettingsInstance*) { HostFaultSet("GetSystemDirectoryW", 1, 5, true); });
    } else if (failing == "user") {
      // Once the set-up has run, the profile is too long for a per-user path.
      watch.OnListsRepaired([](SettingsInstance*) { HostSetFact("user.profile", "C:\\" + std::string(250, 'p')); });
    }
    EXPECT_EQ(PrinterEventImpl(Name(kHostSamplePrinterName), PRINTER_EVENT_ADD_CONNECTION, 0, 0), c.answer)
        << c.what;
    HostFaultClear();
    HostSetFact("user.profile", "");
    EXPECT_EQ(watch.TakeDescribed(), c.setups) << c.what;
    EXPECT_EQ(TakeStamp(), c.stamp) << c.what;
    if (failing == "setup") {
      ASSERT_TRUE(LoadModel("sample.zmd"));
    }
    EXPECT_EQ(PathFileExists((userFolder + u"ZELTPRE1.ysd").c_str()) != 0, c.presets) << c.what;
    EXPECT_EQ(IniValue(user, section, u"DrvDefJobMergePath") != u"<absent>", c.migration) << c.what;
    EXPECT_EQ(IniValue(user, section, u"DefaultYst"), c.package ? u"ZELTDEF.ysb" : u"<absent>") << c.what;
    EXPECT_EQ(InstGetInterfaceMark(), 0) << c.what;
    EXPECT_EQ(HostPrinterRevertBalance(), 0) << c.what;
  }
  EXPECT_EQ(PrinterEventImpl(Name(u"No Such Printer"), PRINTER_EVENT_ADD_CONNECTION, 0, 0), FALSE);
}

// Both delete events tell the job-control plug-in and answer TRUE; the
// connection's install marks are cleared.
TEST_F(PrinterEventsTest, DeleteEventsNotifyTheJobControlPlugIn) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  const std::u16string ini(PathGetSettingsIni(&inst_));
  const std::u16string section(IniGetPrinterSection(&inst_));
  ASSERT_FALSE(ini.empty());
  ASSERT_FALSE(section.empty());
  WritePrivateProfileStringW(section.c_str(), u"BatchInstallDone", u"1", ini.c_str());
  WritePrivateProfileStringW(section.c_str(), u"DrvInstVersion", u"7.70", ini.c_str());
  struct Case {
    INT event;
    std::vector<std::string> notices;
  } const cases[] = {
      {PRINTER_EVENT_DELETE_CONNECTION,
       {"DeleteItem 2", "DeleteItem 3", "DeleteItem 4", "DeleteItem 5", "DeleteItem 8", "DeleteItem 9",
        "DeleteItem 10"}},
      {PRINTER_EVENT_DELETE, {"DeleteItem 256", "DeleteItem 257", "DeleteItem 258"}},
  };
  for (const Case& c : cases) {
    vrkjc::ClearLog();
    EXPECT_EQ(PrinterEventImpl(Name(kHostSamplePrinterName), c.event, 0, 0), TRUE) << c.event;
    std::vector<std::string> notices;
    for (const std::string& line : vrkjc::ReadLog())
      if (line.rfind("DeleteItem", 0) == 0) notices.push_back(line);
    EXPECT_EQ(notices, c.notices) << c.event;
    EXPECT_EQ(HostPrinterRevertBalance(), 0) << c.event;
  }
  WCHAR value[64] = {};
  GetPrivateProfileStringW(section.c_str(), u"BatchInstallDone", u"-", value, 64, ini.c_str());
  EXPECT_EQ(std::u16string(value), u"0");
  GetPrivateProfileStringW(section.c_str(), u"DrvInstVersion", u"-", value, 64, ini.c_str());
  EXPECT_EQ(std::u16string(value), u"");
  // A printer that cannot be opened: the delete events still answer TRUE.
  EXPECT_EQ(PrinterEventImpl(Name(u"No Such Printer"), PRINTER_EVENT_DELETE_CONNECTION, 0, 0), TRUE);
  EXPECT_EQ(PrinterEventImpl(Name(u"No Such Printer"), PRINTER_EVENT_DELETE, 0, 0), TRUE);
  EXPECT_EQ(ConnectionDeletedImpl(Name(u"No Such Printer")), FALSE);
  EXPECT_EQ(PrinterDeletedImpl(Name(u"No Such Printer")), FALSE);
  EXPECT_EQ(PrinterEventImpl(Name(kHostSamplePrinterName), PRINTER_EVENT_CACHE_REFRESH, 0, 0), TRUE);
}

// The set-up flag is the setting thread's own.
TEST_F(PrinterEventsTest, SetupFlagIsPerThread) {
  std::atomic<int> stage{0};
  uint32_t otherKind = 0xFFFFFFFF;
  std::thread other([&] {
    while (stage.load() != 1) std::this_thread::yield();
    SettingsInstance* inst = InstCreate(printer_, printer_, nullptr, kInstKindInterface);
    if (inst != nullptr) {
      otherKind = inst->state->callerKind;
      InstDestroy(inst, kInstReleaseDestroy);
    }
    stage.store(2);
  });
  uint32_t ownKind = 0;
  {
    SetupFlagHold flag;
    SettingsInstance* inst = InstCreate(printer_, printer_, nullptr, kInstKindInterface);
    ASSERT_NE(inst, nullptr);
    ownKind = inst->state->callerKind;
    InstDestroy(inst, kInstReleaseDestroy);
    stage.store(1);
    while (stage.load() != 2) std::this_thread::yield();
    EXPECT_EQ(InstGetInterfaceMark(), 1) << "the other thread did not clear it";
  }
  other.join();
  EXPECT_NE(ownKind & kInstKindInterfaceMark, 0u);
  EXPECT_EQ(otherKind & kInstKindInterfaceMark, 0u);
}

TEST_F(PrinterEventsTest, RevertAndImpersonateBalance) {
  EXPECT_EQ(PrnImpersonateClient(nullptr), FALSE);
  for (int i = 0; i < 3; ++i) {
    RevertHold revert;
    if (i == 1) revert.Restore();
  }
  EXPECT_EQ(HostPrinterRevertBalance(), 0);
}

// ---- The document devmode merge ----------------------------------------------------

TEST_F(PrinterEventsTest, DocumentDevmodeMerge) {
  std::vector<BYTE> outBytes(kDevmodeBytes, 0);
  std::vector<BYTE> inBytes(sizeof(DEVMODEW), 0);
  auto* in = reinterpret_cast<DEVMODEW*>(inBytes.data());
  in->dmSpecVersion = 0x401;
  in->dmSize = sizeof(DEVMODEW);
  in->dmFields = DM_COPIES;
  in->dmCopies = 5;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_;
  header.pdmIn = in;
  header.pdmOut = reinterpret_cast<DEVMODEW*>(outBytes.data());
  struct Case {
    const char* what;
    DWORD mode;
    bool withOut;
    LONG answer;
    short copies;  // of the output devmode, 0: untouched
  } const cases[] = {
      {"mode 0", 0, true, kDevmodeBytes, 0},
      {"no output", DM_COPY, false, kDevmodeBytes, 0},
      {"copy", DM_COPY, true, 1, 1},
      {"merge and copy", DM_IN_BUFFER | DM_COPY, true, 1, 5},
      {"merge without copy", DM_IN_BUFFER, true, 1, 0},
  };
  for (const Case& c : cases) {
    std::fill(outBytes.begin(), outBytes.end(), BYTE{0});
    header.fMode = c.mode;
    header.pdmOut = c.withOut ? reinterpret_cast<DEVMODEW*>(outBytes.data()) : nullptr;
    header.cbOut = 0;
    EXPECT_EQ(ConvertDocumentDevmode(&header, nullptr, nullptr, 0), c.answer) << c.what;
    EXPECT_EQ(header.cbOut, static_cast<DWORD>(kDevmodeBytes)) << c.what;
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(outBytes.data())->dmCopies, c.copies) << c.what;
  }
  // The rename passed on: the catch-up's 0 stops the merge.
  ASSERT_TRUE(install_probe::MakeStop());
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer_, 2);
  header.fMode = DM_COPY;
  header.pdmOut = reinterpret_cast<DEVMODEW*>(outBytes.data());
  EXPECT_EQ(ConvertDocumentDevmode(&header, info, nullptr, 1), -1);
  EXPECT_EQ(ConvertDocumentDevmode(&header, info, nullptr, 0), 1) << "no rename: no catch-up here";
  GlobalFree(info);
  EXPECT_EQ(ConvertDocumentDevmode(nullptr, nullptr, nullptr, 0), -1);
}

}  // namespace

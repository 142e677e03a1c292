/*
 * Checks the install-state step on settings INI files that the tests write themselves.
 * InstallStateTest looks up the printer's per-user and common INI and tries the single steps: the
 * stamp comparison, the client copy's upgrade and the copying of the listed files. EnsureStateTest
 * builds on it and drives InstallEnsureState and the migration for local printers, connections and
 * terminal-server users. The table-driven tests delete the INI files before each row and plant new
 * ones. Afterwards they read keys back, look for copied files and count the set-ups that a
 * SetupWatch saw.
 */
#include "ui/services/install_state.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/profile.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/lock_peer_test.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/driver_paths.h"
#include "ui/services/install_probe_test.h"
#include "ui/services/library_hooks.h"
#include "ui/services/services_fixture_test.h"
#include "ui/services/setup_watch_test.h"

namespace {

class InstallStateTest : public ServicesTest {
 protected:
  // The base fixture goes first, because the lookups below use its printer_. They pass no printer
  // record, as the calls under test mostly do, so both sides arrive at the same files.
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(user_, MAX_PATH, 1, printer_, nullptr));
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(common_, MAX_PATH, 0, printer_, nullptr));
    // If both lookups gave one path, a comparison of the two copies would read a file against
    // itself and could pass for the wrong reason.
    ASSERT_NE(std::u16string(user_), std::u16string(common_));
    IniGetPrinterSectionByHandle(printer_, section_, MAX_PATH);
    // The per-user folder, level by level.
    const std::u16string path(user_);
    // Starts at index 3, past "C:\", and makes the prefix before each later backslash: for
    // "C:\a\b.ini" only "C:\a". CreateDirectoryW makes one level at a time, and its result is
    // ignored because a level may exist already.
    for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  // A null value writes nothing, while u"" writes an empty key; the tables use both. Passed on to
  // WritePrivateProfileStringW, a null would delete the key.
  void Put(const WCHAR* file, const char16_t* key, const char16_t* value) {
    if (value != nullptr) ASSERT_TRUE(WritePrivateProfileStringW(section_, key, value, file));
  }
  WCHAR user_[MAX_PATH] = {};
  WCHAR common_[MAX_PATH] = {};
  WCHAR section_[MAX_PATH] = {};
};

// The rows sit close to the limits: a stamp just before the first install, one equal to the common
// stamp and one a second older. Where the common stamp is empty or earlier, adminChange is 1, to
// show that the mark changes nothing unless the common side is newer.
TEST_F(InstallStateTest, TheUserCopyIsComparedWithTheCommonInstallTimes) {
  struct Case {
    const char* what;
    bool userFile;
    const char16_t* userTime;
    const char16_t* firstTime;
    const char16_t* commonTime;
    uint32_t adminChange;
    uint16_t result;
  } const cases[] = {
      {"no per-user INI", false, nullptr, u"20240101000000", u"20240101000000", 0, kUserCopyMissing},
      {"equal times", true, u"20240305140709", u"20240101000000", u"20240305140709", 0, kUserCopyCurrent},
      {"per-user older than the first install", true, u"20231231235959", u"20240101000000", u"20240101000000", 0,
       kUserCopyMissing},
      {"empty per-user time", true, u"", u"20240101000000", u"20240101000000", 0, kUserCopyMissing},
      {"common newer", true, u"20240305140709", u"20240101000000", u"20240305140710", 0, kUserCopyOlder},
      {"common newer, changed by an administrator", true, u"20240305140709", u"20240101000000", u"20240306000000", 1,
       kUserCopyAdminChange},
      {"empty common time", true, u"20240305140709", u"20240101000000", u"", 1, kUserCopyCurrent},
      {"per-user newer than common", true, u"20240305140709", u"20240101000000", u"20240301000000", 1,
       kUserCopyCurrent},
  };
  for (const Case& c : cases) {
    DeleteFileW(user_);
    DeleteFileW(common_);
    if (c.userFile) Put(user_, u"DrvInstTime", c.userTime);
    if (c.userFile && c.userTime == nullptr) Put(user_, u"Other", u"1");
    Put(common_, u"DrvFirstInstTime", c.firstTime);
    Put(common_, u"DrvInstTime", c.commonTime);
    // The administrator's mark is printer data, not an INI key, so deleting the files does not
    // clear it. It is written for each row, 0 included.
    SetData(u"AdminChange", Le32(c.adminChange));
    // 0xFFFF is none of the four results, so a result left unwritten would be noticed.
    uint16_t result = 0xFFFF;
    EXPECT_TRUE(InstallCheckUserCopy(printer_, &result, nullptr)) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

TEST_F(InstallStateTest, TheClientCopyIsUpgradedByItsSettingsVersion) {
  // File and section are both given to the call, so the marks land in this file and not in the
  // printer's common INI.
  constexpr char16_t kCopy[] = u"C:\\Client\\copy.ini";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Client", nullptr));
  struct Case {
    const char* what;
    const char16_t* yst;  // null: missing
    const char16_t* installed;
    bool noModel;  // no settings instance can be made
    BOOL answer;
    // Only a major step and a missing version call for a set-up; the other rows that succeed must
    // get by without one.
    long setups;
    const char16_t* ystAfter;
    const char16_t* installedAfter;
  } const cases[] = {
      {"current", u"322", u"7.70", false, TRUE, 0, u"322", u"7.70"},
      {"same version, other driver", u"322", u"7.60", false, TRUE, 0, u"322", u"7.70"},
      {"older minor", u"321", u"7.60", false, TRUE, 0, u"322", u"7.70"},
      {"older major", u"222", u"7.00", false, TRUE, 1, u"322", u"7.70"},
      {"missing version", nullptr, u"7.00", false, TRUE, 1, u"322", u"7.70"},
      {"set-up fails", nullptr, u"7.00", true, FALSE, 0, u"<absent>", u"7.00"},
  };
  for (const Case& c : cases) {
    DeleteFileW(kCopy);
    if (c.yst != nullptr) ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"YstVersion", c.yst, kCopy));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"DrvInstVersion", c.installed, kCopy));
    FILETIME before{};
    HANDLE h = CreateFileW(kCopy, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
    // Only the last row uses this. The model is not loaded again, so a row added after it would
    // run without one.
    if (c.noModel) RemoveModel();
    // Made anew for each row, so the set-ups of an earlier row are not counted.
    SetupWatch watch;
    EXPECT_EQ(InstallUpgradeClientCopy(printer_, kCopy, u"Copy", nullptr, nullptr), c.answer) << c.what;
    const std::vector<std::string> setups = watch.TakeDescribed();
    EXPECT_EQ(static_cast<long>(setups.size()), c.setups) << c.what;
    if (!setups.empty()) {
      // The first six characters name the kind of set-up; the rest of the description is left
      // open.
      EXPECT_EQ(setups[0].substr(0, 6), "kind 2") << c.what;
    }
    // After the failed set-up the version key must still be absent and the old driver text must
    // stand, since a mark would hide the unfinished upgrade from the next run.
    EXPECT_EQ(IniValue(kCopy, u"Copy", u"YstVersion"), c.ystAfter) << c.what;
    EXPECT_EQ(IniValue(kCopy, u"Copy", u"DrvInstVersion"), c.installedAfter) << c.what;
  }
}

// The client copy's upgrade rewrites shared settings files: it runs under
// the settings mutex. Every setting-file transfer of it happens while this
// thread holds the mutex, and an upgrade waits while another process holds it.
TEST_F(InstallStateTest, TheClientCopyIsUpgradedUnderTheSettingsMutex) {
  constexpr char16_t kCopy[] = u"C:\\Client\\copy.ini";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Client", nullptr));
  // A major step runs its set-up before the upgrade takes the mutex. These two rows take the ways
  // that do their work inside it, through the upgrade's own instance.
  struct Case {
    const char* what;
    const char16_t* yst;
    const char16_t* installed;
  } const cases[] = {
      {"older minor", u"321", u"7.60"},
      {"same version, other driver", u"322", u"7.60"},
  };
  for (const Case& c : cases) {
    DeleteFileW(kCopy);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"YstVersion", c.yst, kCopy));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"DrvInstVersion", c.installed, kCopy));
    SetupWatch watch;
    // One entry for each event seen, with the thread's lock state at that moment; a 0 is a
    // transfer made without the mutex.
    std::vector<int> held;
    for (uint32_t event : {kUcfEventSaveItem, kUcfEventLoadItem, kUcfEventItemVeto, kUcfEventListSectionsCopied,
                           kUcfEventLoadEnd, kUcfEventSaveEnd, kUcfEventTransferDone})
      watch.On(event, [&held](SettingsInstance*) { held.push_back(LockHeldByThisThread()); });
    // One start under the mutex is enough, so an instance that starts elsewhere during the call
    // does not spoil the check.
    bool inUpgrade = false;
    watch.On(kUcfEventStart, [&](SettingsInstance*) { inUpgrade = inUpgrade || LockHeldByThisThread() != 0; });
    EXPECT_TRUE(InstallUpgradeClientCopy(printer_, kCopy, u"Copy", nullptr, nullptr)) << c.what;
    EXPECT_TRUE(inUpgrade) << c.what << ": the upgrade's instance was made under the mutex";
    // Needed before the count below: with no entries there would be no zeros either, and the check
    // would prove nothing.
    EXPECT_FALSE(held.empty()) << c.what << ": no transfer was seen";
    EXPECT_EQ(std::count(held.begin(), held.end(), 0), 0) << c.what << ": transfers without the mutex";
    EXPECT_EQ(LockHeldByThisThread(), 0) << c.what << ": released on the way out";
    EXPECT_EQ(IniValue(kCopy, u"Copy", u"YstVersion"), u"322") << c.what;
  }

  // Another process holds the mutex: the upgrade waits for it, so the
  // holder's last word, sent just before it lets go, is already there.
  DeleteFileW(kCopy);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"YstVersion", u"321", kCopy));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Copy", u"DrvInstVersion", u"7.60", kCopy));
  // The peer reports by letters. Once 'a' has come it has the mutex, so the upgrade is started
  // while another process holds it.
  lock_test::Peer holder(3);
  ASSERT_EQ(holder.Next(5000), 'w');
  ASSERT_EQ(holder.Next(5000), 'a');
  EXPECT_TRUE(InstallUpgradeClientCopy(printer_, kCopy, u"Copy", nullptr, nullptr));
  // Next(0) does not wait, so 'r' must have been sent before the upgrade returned.
  EXPECT_EQ(holder.Next(0), 'r') << "the upgrade ran while another process held the mutex";
  EXPECT_EQ(IniValue(kCopy, u"Copy", u"YstVersion"), u"322");
  holder.Wait();
}

TEST_F(InstallStateTest, OnlyAConnectionWithAClientFolderIsUpgraded) {
  // A local printer, and a connection without a client folder: nothing to do.
  SetupWatch watch;
  // Without a record the printer is judged by its handle, and a local one ends the call at once.
  EXPECT_TRUE(InstallConnectionClientUpgrade(printer_, nullptr, nullptr));
  PRINTER_INFO_2W info{};
  // The server name in the record makes the same printer a connection. The call then gets as far
  // as the lookup of the client folder, which finds none.
  info.pServerName = const_cast<LPWSTR>(u"\\\\SERVER");
  info.pPrinterName = const_cast<LPWSTR>(kHostSamplePrinterName);
  EXPECT_TRUE(InstallConnectionClientUpgrade(printer_, &info, nullptr));
  EXPECT_TRUE(watch.TakeDescribed().empty());
}

}  // namespace

namespace {

// Keeps the backslash, so a name can be appended directly: "C:\a\b.ini" gives "C:\a\". A path
// without a backslash gives an empty text, because npos + 1 is 0.
std::u16string FolderOf(const WCHAR* path) {
  std::u16string folder(path);
  return folder.substr(0, folder.rfind(u'\\') + 1);
}

// True for a folder as well as for a file.
bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(InstallStateTest, TheListedFilesAreCopiedToTheUserWithTheirListsExtension) {
  const std::u16string common = FolderOf(common_);
  const std::u16string user = FolderOf(user_);
  // The per-user folder itself is made by the copy.
  RemoveDirectoryW(user.substr(0, user.size() - 1).c_str());
  ASSERT_FALSE(Exists(user));
  // PRE1 has an extension that must be replaced, PRE2 has none and must get one, and Q1 must take
  // the quality list's extension instead of the preset list's.
  Put(common_, u"Count", u"2");
  Put(common_, u"PresetList0", (common + u"PRE1.ysr").c_str());
  Put(common_, u"PresetList1", (common + u"PRE2").c_str());
  Put(common_, u"QualityCount", u"1");
  Put(common_, u"QualityList0", (common + u"Q1.ysr").c_str());
  // Each file holds its own name, so the check after the copy tells which source it came from.
  // PRE1.ysr exists too: its absence on the user's side then means that it was not chosen, not
  // that there was nothing to copy.
  for (const char16_t* name : {u"PRE1.ysd", u"PRE2.ysd", u"Q1.ysq", u"PRE1.ysr"})
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", name, (common + name).c_str()));
  EXPECT_TRUE(InstallCopyPresetFilesToUser(printer_, nullptr, nullptr));
  for (const char16_t* name : {u"PRE1.ysd", u"PRE2.ysd", u"Q1.ysq"}) {
    EXPECT_TRUE(Exists(user + name)) << HostToUtf8(name);
    EXPECT_EQ(IniValue(user + name, u"S", u"k"), name);
  }
  EXPECT_FALSE(Exists(user + u"PRE1.ysr")) << "the listed file itself is not the user's copy";
}

}  // namespace

namespace {

// The install-state step of every entry on the sample printer.
class EnsureStateTest : public InstallStateTest {
 protected:
  void SetUp() override {
    InstallStateTest::SetUp();
    UiInstallLibraryHooks();
    SetData(u"ZELTPrinterName", Text(kHostSamplePrinterName), REG_SZ);
    commonFolder_ = FolderOf(common_);
    userFolder_ = FolderOf(user_);
  }
  // Faults, facts and cached environment answers could reach into the next test. The answers are
  // reset after the facts, so that they are worked out again from the cleared ones.
  void TearDown() override {
    HostFaultClear();
    for (const char* fact : {"os.major", "zeltts.answer"}) HostSetFact(fact, "");
    EnvResetProcessAnswersForTest();
    InstallStateTest::TearDown();
  }
  // Read as binary, so a change of line ends shows as well. A file that cannot be opened gives an
  // empty string.
  std::string Bytes(const std::u16string& file) {
    std::ifstream in(root_.Host(file), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::u16string C(const char16_t* key) { return IniValue(common_, section_, key); }
  std::u16string U(const char16_t* key) { return IniValue(user_, section_, key); }
  // A preset and a quality set listed in the common settings INI, with the
  // files the per-user copy takes ("ysd", "ysq").
  void CommonLists() {
    // The lists name ".ysr" files, but only a ".ysd" and a ".ysq" file are made: the copy has to
    // change the extension to find them.
    Put(common_, u"Count", u"1");
    Put(common_, u"PresetList0", (commonFolder_ + u"P1.ysr").c_str());
    Put(common_, u"QualityCount", u"1");
    Put(common_, u"QualityList0", (commonFolder_ + u"Q1.ysr").c_str());
    for (const char16_t* name : {u"P1.ysd", u"Q1.ysq"})
      ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"1", (commonFolder_ + name).c_str()));
  }
  // Asks for both files, so a copy that stopped after the preset list does not count.
  bool UserHasListFiles() { return Exists(userFolder_ + u"P1.ysd") && Exists(userFolder_ + u"Q1.ysq"); }
  std::u16string commonFolder_, userFolder_;
};

// A workstation: the fix-up of the common settings INI (NT 6 and later,
// while its marker is missing), then the connection step for a connection
// when the entry asks for it.
TEST_F(EnsureStateTest, TheFixUpAndTheConnectionStepByPrinter) {
  // The connection rows have the marker set, so the correction is not due and a change in the
  // common INI comes from the later steps.
  struct Case {
    const char* what;
    const char* os;
    bool connection;
    DWORD flags;
    const char16_t* marker;     // "CSRIniCorrectDone"
    const char16_t* batchDone;  // "BatchInstallDone"
    const char16_t* installed;  // "DrvInstVersion"
    bool noInstance;            // the settings instance cannot be made
    // Expected.
    bool untouched;  // the common settings INI keeps its bytes
    // The "\\CSR|Copy" section is gone from the common INI and from the setting file beside it.
    bool stripped;
    const char16_t* installedAfter;
    bool userCopy;  // the listed files reached the per-user folder
  } const cases[] = {
      {"local, fix-up done", "", false, 1, u"1", nullptr, nullptr, false, true, false, u"<absent>", false},
      {"local, fix-up due", "", false, 1, nullptr, nullptr, nullptr, false, false, true, u"<absent>", false},
      {"local on NT 5", "5", false, 1, nullptr, nullptr, nullptr, false, true, false, u"<absent>", false},
      {"connection, current", "", true, 1, u"1", u"1", u"7.70", false, true, false, u"7.70", false},
      {"connection of an older driver", "", true, 1, u"1", u"1", u"7.00", false, false, false, u"7.70", false},
      // Without its instance nothing was brought up to date: no mark.
      {"connection of an older driver, no instance", "", true, 1, u"1", u"1", u"7.00", true, false, false, u"7.00",
       false},
      {"connection, capability query", "", true, 0, u"1", u"1", u"7.00", false, true, false, u"7.00", false},
      {"connection never installed", "", true, 1, u"1", nullptr, u"", false, false, false, u"7.70", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostSetFact("os.major", c.os);
    // The process keeps its answers about the system, so without this a row would still see the
    // os.major of an earlier one.
    EnvResetProcessAnswersForTest();
    // An empty server name makes the printer local again after a connection row.
    ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, c.connection ? u"\\\\SERVER" : u""));
    DeleteFileW(common_);
    DeleteFileW(user_);
    DeleteFileW((userFolder_ + u"P1.ysd").c_str());
    DeleteFileW((userFolder_ + u"Q1.ysq").c_str());
    CommonLists();
    Put(common_, u"BatchInstallDone", c.batchDone);
    Put(common_, u"DrvInstVersion", c.installed);
    if (c.marker != nullptr) ASSERT_TRUE(WritePrivateProfileStringW(u"COMMON", u"CSRIniCorrectDone", c.marker, common_));
    ASSERT_TRUE(WritePrivateProfileStringW(u"\\\\CSR|Copy", u"x", u"1", common_));
    // A setting file of the settings INI, so that a complete fix-up marks itself.
    const std::u16string setting = commonFolder_ + u"ZELT1.ysr";
    ASSERT_TRUE(WritePrivateProfileStringW(u"\\\\CSR|Copy", u"y", u"2", setting.c_str()));
    // Taken after the row's last write, so a difference can only come from the call.
    const std::string before = Bytes(common_);

    // The failed allocation keeps the settings instance from being made. It is switched off right
    // after the call, so the checks themselves can allocate.
    if (c.noInstance) MemFailAllocation(1);
    // The answer is 1 in all rows: without the instance the entry still goes on, and only the mark
    // is withheld.
    EXPECT_EQ(InstallEnsureState(printer_, c.flags, nullptr, nullptr), 1);
    MemFailAllocation(0);
    if (c.untouched) EXPECT_EQ(Bytes(common_), before);
    EXPECT_EQ(IniValue(common_, u"\\\\CSR|Copy", u"x") == u"<absent>", c.stripped);
    EXPECT_EQ(IniValue(setting, u"\\\\CSR|Copy", u"y") == u"<absent>", c.stripped);
    if (c.stripped) EXPECT_EQ(IniValue(common_, u"COMMON", u"CSRIniCorrectDone"), u"1");
    EXPECT_EQ(C(u"DrvInstVersion"), c.installedAfter);
    EXPECT_EQ(UserHasListFiles(), c.userCopy);
    if (!c.userCopy) EXPECT_FALSE(Exists(user_)) << "no per-user settings INI";
  }
}

// A connection is set up at its first entry only: whatever its default
// package did, the later entries find it set up and run no set-up.
TEST_F(EnsureStateTest, AConnectionIsSetUpOnceOverItsEntries) {
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\SERVER"));
  struct Case {
    const char* what;
    const char16_t* batchDone;  // "BatchInstallDone" before the first entry
    // The first entry counts two: the first-use set-up and the one of the migration, which kind 1
    // sends the older-major way. BatchInstallDone then keeps the later entries from setting up
    // again.
    std::vector<size_t> setups;  // set-ups of each of three entries
  } const cases[] = {
      {"never installed", nullptr, {2, 0, 0}},
      {"a package that failed", u"0", {2, 0, 0}},
      {"installed", u"1", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    DeleteFileW(common_);
    DeleteFileW(user_);
    CommonLists();
    Put(common_, u"BatchInstallDone", c.batchDone);
    // The driver text is current from the start, so BatchInstallDone alone decides. A value of 0
    // must count as not done, just like a missing key.
    if (c.batchDone != nullptr) Put(common_, u"DrvInstVersion", u"7.70");
    // One watch serves the three entries. Taking the set-ups after each entry gives the count of
    // that entry alone.
    SetupWatch watch;
    std::vector<size_t> setups;
    for (int entry = 0; entry < 3; ++entry) {
      EXPECT_EQ(InstallEnsureState(printer_, 1, nullptr, nullptr), 1) << c.what;
      setups.push_back(watch.TakeSetups().size());
    }
    EXPECT_EQ(setups, c.setups) << c.what;
    EXPECT_EQ(C(u"BatchInstallDone"), u"1") << c.what;
    EXPECT_EQ(C(u"DrvInstVersion"), u"7.70") << c.what;
  }
}

// The step answers 0 (the entry stops) when the common settings INI cannot
// be had; a terminal-server user whose profile cannot be read goes on.
TEST_F(EnsureStateTest, StopsOnlyWhenTheSettingsCannotBeHad) {
  ASSERT_TRUE(install_probe::MakeStop());
  EXPECT_EQ(InstallEnsureState(printer_, 1, nullptr, nullptr), 0);
  // The same printer and flags must go on once the stop is lifted, which shows that the 0 came
  // from the stop.
  install_probe::Unstop();
  EXPECT_EQ(InstallEnsureState(printer_, 1, nullptr, nullptr), 1);
  TerminalServer();
  CommonLists();
  // With the profile lookup failing, EnsureUserCopy returns before its corrections and its copy,
  // and lets the entry go on.
  HostFaultSet("GetUserProfileDirectoryW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(InstallEnsureState(printer_, 1, nullptr, nullptr), 1);
  HostFaultClear();
  EXPECT_FALSE(Exists(user_)) << "without the profile nothing is copied";
}

// A terminal-server user: the copy the corrections and the install times
// call for.
TEST_F(EnsureStateTest, ATerminalServerUserGetsTheCopyItsInstallTimesCallFor) {
  TerminalServer();
  // The language section, where the migration looks for the two versions.
  const WCHAR* language = u"us";
  struct Case {
    const char* what;
    bool userIni;
    const char16_t* userTime;
    const char16_t* userList1;  // "PresetList1" of a two-entry user list
    // Expected.
    bool copied;    // the listed files reached the user
    bool migrated;  // the user's job-merge defaults were written
    size_t setups;  // a missing copy migrates as from an older major version: a set-up
  } const cases[] = {
      {"no per-user settings INI", false, nullptr, nullptr, true, true, 1},
      {"a current copy", true, u"20240305140709", nullptr, false, false, 0},
      {"an older copy", true, u"20240301000000", nullptr, false, true, 0},
      {"an incomplete user list", true, u"20240305140709", u"", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(common_);
    DeleteFileW(user_);
    DeleteFileW((userFolder_ + u"P1.ysd").c_str());
    DeleteFileW((userFolder_ + u"Q1.ysq").c_str());
    CommonLists();
    Put(common_, u"BatchInstallDone", u"1");
    Put(common_, u"DrvFirstInstTime", u"20240101000000");
    Put(common_, u"DrvInstTime", u"20240305140709");
    // Equal to the version given to the user's file below, so the older copy migrates as the same
    // version and needs no set-up.
    ASSERT_TRUE(WritePrivateProfileStringW(language, u"YstVersion", u"322", common_));
    if (c.userIni) {
      // A client-side-rendering copy's section, which the per-user fix-up drops first.
      ASSERT_TRUE(WritePrivateProfileStringW(u"\\\\CSR|Copy", u"x", u"1", user_));
      Put(user_, u"DrvInstTime", c.userTime);
      Put(user_, u"LocalLowCorrectDone", u"1");
      ASSERT_TRUE(WritePrivateProfileStringW(language, u"LocalLowCorrectDone", u"1", user_));
      ASSERT_TRUE(WritePrivateProfileStringW(language, u"YstVersion", u"322", user_));
      if (c.userList1 != nullptr) {
        // Count promises two entries while PresetList1 is empty, and TSIniCorrectDone is not set:
        // the correction is due and finds the list incomplete.
        Put(user_, u"Count", u"2");
        Put(user_, u"PresetList0", (userFolder_ + u"P0.ysr").c_str());
        Put(user_, u"PresetList0Name", u"Mine");
        Put(user_, u"PresetList1", c.userList1);
      } else {
        // Marks this correction as done, so these rows depend on the stamps alone.
        Put(user_, u"TSIniCorrectDone", u"1");
      }
    }
    SetupWatch watch;
    EXPECT_EQ(InstallEnsureState(printer_, 1, nullptr, nullptr), 1);
    EXPECT_EQ(watch.TakeSetups().size(), c.setups);
    EXPECT_EQ(UserHasListFiles(), c.copied);
    // The key serves as the trace of a migration, which writes the job-merge defaults whichever
    // way the versions send it.
    EXPECT_EQ(U(u"DrvDefJobMergePath") != u"<absent>", c.migrated);
    if (c.userList1 != nullptr) EXPECT_EQ(U(u"TSIniCorrectDone"), u"<absent>") << "an incomplete list stays unmarked";
    // The corrections that were due marked themselves.
    EXPECT_EQ(U(u"LocalLowCorrectDone"), u"1");
    EXPECT_EQ(IniValue(user_, u"\\\\CSR|Copy", u"x"), u"<absent>");
  }
}

}  // namespace

namespace {

// The migration of a user's settings by the settings-data versions of the
// two copies; it ends with the user's job-merge defaults.
TEST_F(EnsureStateTest, TheUserSettingsMigrateByTheirVersions) {
  TerminalServer();
  struct Case {
    const char* what;
    // Kind 2 compares the versions and kind 3 does not, so the kind 3 row migrates although
    // neither file has one.
    int kind;
    const char16_t* mine;    // per-user "YstVersion"
    const char16_t* theirs;  // common "YstVersion"
    bool failFirstAllocation;
    BOOL answer;
    bool migrated;
  } const cases[] = {
      {"the same version", 2, u"322", u"322", false, TRUE, true},
      {"an older minor version", 2, u"321", u"322", false, TRUE, true},
      {"the per-user version missing: nothing to migrate", 2, nullptr, u"322", false, TRUE, false},
      {"the common version missing", 2, u"322", nullptr, false, TRUE, false},
      {"kind 3 counts as an older major version", 3, nullptr, nullptr, false, TRUE, true},
      {"no instance", 2, u"322", u"322", true, FALSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(common_);
    DeleteFileW(user_);
    // Makes the per-user file exist even when the row gives no version, so that row tests a
    // missing key and not a missing file.
    Put(user_, u"Other", u"1");
    if (c.mine != nullptr) ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"YstVersion", c.mine, user_));
    if (c.theirs != nullptr) ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"YstVersion", c.theirs, common_));
    // The instance cannot be made, so the call must answer FALSE before it changes the user's
    // settings.
    if (c.failFirstAllocation) MemFailAllocation(1);
    EXPECT_EQ(InstallMigrateUserSettings(printer_, c.kind, nullptr, nullptr), c.answer);
    MemFailAllocation(0);
    EXPECT_EQ(U(u"DrvDefJobMergePath") != u"<absent>", c.migrated);
    // The early returns and the failure must leave the mutex free as well.
    EXPECT_EQ(LockHeldByThisThread(), 0);
  }
}

// An older major version runs the migration's set-up and then copies the
// model's lists into the user's settings; a model-info INI that names no
// list leaves the counts the set-up left.
TEST_F(EnsureStateTest, AMigrationKeepsTheUsersListCounts) {
  TerminalServer();
  // Without the model-info INI the copying of the model's lists finds nothing to bring in, so a
  // changed count would be a loss of the user's own value.
  DeleteFileW((HostDriverFolder() + u"ZELTINFO.ini").c_str());
  // Both values are needed: a count wrongly reset to 0 would show only in the second row, and a 0
  // replaced by some default only in the first.
  struct Case {
    const char16_t* countKey;
    const char16_t* before;
    const char16_t* after;
  } const cases[] = {
      {u"FreeSizeCount", u"0", u"0"},
      {u"StampCount", u"2", u"2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.countKey));
    DeleteFileW(common_);
    DeleteFileW(user_);
    Put(user_, u"Other", u"1");
    // These counts are kept in the language section, hence "us" and not the printer's section_.
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", c.countKey, c.before, user_));
    // Kind 3 goes the older-major way, so neither file needs a version for the set-up and the list
    // copy to run.
    EXPECT_EQ(InstallMigrateUserSettings(printer_, 3, nullptr, nullptr), TRUE);
    EXPECT_EQ(IniValue(user_, u"us", c.countKey), c.after);
  }
}

}  // namespace

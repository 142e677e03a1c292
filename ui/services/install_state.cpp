// The per-user settings copy against the common one.
#include "ui/services/install_state.h"

#include <string>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/print_notice.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/csr_cleanup.h"
#include "ui/services/driver_paths.h"
#include "ui/services/environment_values.h"
#include "ui/services/file_helpers.h"
#include "ui/services/install_folders.h"
#include "ui/services/instance_access.h"
#include "ui/services/job_glue.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/list_defaults.h"
#include "ui/services/peruser_corrections.h"
#include "ui/services/printer_info_hold.h"
#include "ui/services/printer_setup.h"
#include "ui/services/shared_root.h"
#include "ui/services/ui_lists.h"

namespace {

// Read from both settings INIs. The key below is read from the common one only, as the earliest
// stamp a usable per-user copy may carry.
constexpr WCHAR kInstTime[] = u"DrvInstTime";
constexpr WCHAR kFirstTime[] = u"DrvFirstInstTime";
// "%04d%02d%02d%02d%02d%02d" and its end.
constexpr DWORD kStampChars = 15;

// Stamps of one form compare as text; an empty stamp is older than any.
bool Older(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b) < 0; }

constexpr WCHAR kYstVersion[] = u"YstVersion";
constexpr WCHAR kDrvInstVersion[] = u"DrvInstVersion";
// Handed to the INI read as its default, so a missing key and a stored 65535 look the same.
constexpr uint32_t kVersionMissing = 0xFFFF;
constexpr uint16_t kUpgradeFlags = 0x300;
// Results of DevmodeCompareVersions.
constexpr int kSameOrNewer = 0;
// Against a data version of 322 the tests take a stored 321 as a minor step, upgraded in place,
// and 222 as a major one, which needs a full set-up.
constexpr int kOlderMinor = 1;
constexpr int kOlderMajor = 2;

// The printer's section, from the record when there is one.
void PrinterSection(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* section) {
  // Emptied first, so the lookup by handle also runs when the record's lookup leaves nothing. The
  // buffer must hold MAX_PATH characters.
  section[0] = 0;
  if (info != nullptr) IniGetPrinterSectionForPrinter(printer, section, MAX_PATH, info);
  if (section[0] == 0) IniGetPrinterSectionByHandle(printer, section, MAX_PATH);
}

// Creation flags of an instance made outside the settings mutex or inside
// it: 0x100 (the creator holds the mutex) only while this thread holds it,
// so that the instance's storage calls otherwise take it themselves.
uint16_t HeldMutexFlags(uint16_t flags) {
  // The bit is dropped before it is decided anew, so a caller's constant cannot claim a mutex the
  // thread lacks: 0x300 gives 0x200 outside the mutex and 0x300 inside it.
  flags = static_cast<uint16_t>(flags & ~kInstFlagHoldsMutex);
  return LockHeldByThisThread() ? static_cast<uint16_t>(flags | kInstFlagHoldsMutex) : flags;
}

// A settings instance released on every path out.
class InstanceHold {
 public:
  // Takes over the reference it is given. Null is allowed and stands for a failed creation, so
  // callers test get() before use.
  explicit InstanceHold(SettingsInstance* inst) : inst_(inst) {}
  ~InstanceHold() {
    if (inst_ != nullptr) InstRelease(inst_);
  }
  InstanceHold(const InstanceHold&) = delete;
  InstanceHold& operator=(const InstanceHold&) = delete;
  SettingsInstance* get() const { return inst_; }

 private:
  SettingsInstance* inst_;
};

// The instance of the upgrade steps with its job-control session.
class UpgradeInstance : public InstanceHold {
 public:
  // The flags are worked out here from the thread's hold on the mutex, so a caller that works
  // under it must take it before constructing this.
  UpgradeInstance(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver)
      : InstanceHold(InstCreateWithFlags(printer, printer, nullptr, HeldMutexFlags(kUpgradeFlags), kInstKindInterface,
                                         info, driver)) {
    if (get() != nullptr) PluginJobEnsureSession(get());
  }
};

}  // namespace

// Decides in steps: no per-user file, then an unusable per-user stamp, then a newer common stamp.
// The result starts as kUserCopyCurrent, so a return of FALSE leaves the caller with "nothing to
// do". A null result is allowed.
BOOL InstallCompareInstallTimes(HANDLE printer, uint16_t* result, const PRINTER_INFO_2W* info) {
  if (result != nullptr) *result = kUserCopyCurrent;
  WCHAR user[MAX_PATH] = {};
  if (!PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer, info) || user[0] == 0) return FALSE;
  if (!PathFileExists(user)) {
    if (result != nullptr) *result = kUserCopyMissing;
    return TRUE;
  }
  WCHAR common[MAX_PATH] = {};
  if (!PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer, info) || common[0] == 0) return FALSE;
  WCHAR section[MAX_PATH] = {};
  if (info != nullptr) IniGetPrinterSectionForPrinter(printer, section, MAX_PATH, info);
  if (section[0] == 0) IniGetPrinterSectionByHandle(printer, section, MAX_PATH);

  // Stays the answer when the user's stamp is empty or older than the first install, such as
  // 20231231235959 against 20240101000000.
  uint16_t answer = kUserCopyMissing;
  {
    // One hold covers the reads of both files, so the stamps compared belong together even when
    // another holder of the mutex rewrites them.
    SharedLockHold hold(nullptr);
    WCHAR userTime[kStampChars] = {}, firstTime[kStampChars] = {};
    IniReadString(section, kInstTime, u"", userTime, kStampChars, user);
    IniReadString(section, kFirstTime, u"", firstTime, kStampChars, common);
    if (userTime[0] != 0 && !Older(userTime, firstTime)) {
      WCHAR commonTime[kStampChars] = {};
      IniReadString(section, kInstTime, u"", commonTime, kStampChars, common);
      answer = kUserCopyCurrent;
      // An empty common stamp leaves the copy current. Otherwise one second decides:
      // 20240305140709 is older than 20240305140710, while equal stamps are current.
      if (commonTime[0] != 0 && Older(userTime, commonTime)) {
        uint32_t change = 0;
        // Asked only once the common side is newer. A failed read and a value of 0 both give the
        // plain kUserCopyOlder.
        answer = PrnReadAdminChange(printer, &change) && change != 0 ? kUserCopyAdminChange : kUserCopyOlder;
      }
    }
  }
  if (result != nullptr) *result = answer;
  return TRUE;
}

BOOL InstallCheckUserCopy(HANDLE printer, uint16_t* result, const PRINTER_INFO_2W* info) {
  return InstallCompareInstallTimes(printer, result, info);
}

// The stored versions choose the way. The same data version and driver text return at once;
// another driver text applies the install INI and the list defaults; a minor step also reloads the
// lists; a major step or a missing version runs the full set-up. The marks are written last, so a
// run that fails earlier is tried again next time.
BOOL InstallUpgradeClientCopy(HANDLE printer, const WCHAR* file, const WCHAR* section, const PRINTER_INFO_2W* info,
                              const DRIVER_INFO_3W* driver) {
  WCHAR ini[MAX_PATH] = {};
  WCHAR name[MAX_PATH] = {};
  if (file != nullptr) {
    lstrcpynW(ini, file, MAX_PATH);
  } else if (!PathGetSettingsIniForPrinterWithInfo(ini, MAX_PATH, 0, printer, info)) {
    ini[0] = 0;
  }
  if (section != nullptr) {
    lstrcpynW(name, section, MAX_PATH);
  } else {
    PrinterSection(printer, info, name);
  }
  if (ini[0] == 0 || name[0] == 0) return FALSE;
  const ModelRecord* record = ModelGetRecord();
  const uint32_t dataVersion = static_cast<uint32_t>(record->dataVersion);
  const WCHAR* versionText = record->modelDescVersion;

  const uint32_t stored = IniReadInt(name, kYstVersion, static_cast<int>(kVersionMissing), ini);
  const int comparison = stored == kVersionMissing ? 2 : DevmodeCompareVersions(stored, dataVersion);
  if (comparison == kSameOrNewer) {
    WCHAR installed[MAX_PATH] = {};
    IniReadString(name, kDrvInstVersion, u"", installed, MAX_PATH, ini);
    if (StrEqualIW(installed, versionText)) return TRUE;
  } else if (comparison != kOlderMinor) {
    // Runs before the mutex is taken below. On failure this function leaves both marks as they
    // were.
    if (!InstallSetupPrinter(printer, nullptr, SetupKind::kConnection, info, driver)) return FALSE;
  }

  // The upgrade rewrites the shared settings files (install INI, lists,
  // list defaults, the marks): all of it under the settings mutex, which
  // the instance made for it then does not take again.
  SharedLockHold hold(nullptr);
  // Must follow the hold, because the creation flags come from the thread's lock state. Declared
  // after it, the instance is also released first, while the mutex is still held.
  UpgradeInstance inst(printer, info, driver);
  if (inst.get() == nullptr) return FALSE;
  // After a major step the set-up has already run, and only the marks and the shared root are left
  // to do.
  if (comparison == kOlderMinor || comparison == kSameOrNewer) {
    InstallApplyInstallIni(inst.get(), kInstallIniUpgrade);
    if (comparison == kOlderMinor) ListReloadAll(printer, inst.get());
    ListCopyDriverDefaults(printer, 0, 1, inst.get(), info, driver);
    if (comparison == kOlderMinor && LockIsAnyActive(inst.get()) && LockIsDefault(inst.get()))
      DevmodeBuildAdminDefaults(inst.get());
  }
  // Both marks are needed next time: the data version chooses the way of the upgrade, and the
  // driver text allows the early return.
  IniWriteInt(ini, name, static_cast<int32_t>(dataVersion), kYstVersion);
  IniWriteString(name, kDrvInstVersion, versionText, ini);
  PathSecureSharedRoot(inst.get());
  return TRUE;
}

// The cheap answers come first: before NT 5, or for a printer that is not remote, the result is
// TRUE without a look at the client folder.
BOOL InstallConnectionClientUpgrade(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  if (!EnvIsNt5OrLater()) return TRUE;
  const bool remote = info != nullptr ? PrnIsLocalWithInfo(info) == 0 : PrnIsLocalForPrinter(printer) == 0;
  if (!remote) return TRUE;
  WCHAR folder[MAX_PATH] = {};
  // Only the outcome matters here, not the folder text: negative stops with FALSE, 0 means there
  // is nothing to upgrade, and positive goes on with the printer's common INI and section.
  const int resolved = PrnResolveFolderValueWithInfo(printer, u"_ZELTDirectoryClient", folder, MAX_PATH, info);
  if (resolved < 0) return FALSE;
  if (resolved == 0) return TRUE;
  return InstallUpgradeClientCopy(printer, nullptr, nullptr, info, driver);
}

// ---- Per-user copies ----------------------------------------------------------------

namespace {

constexpr uint16_t kMigrateFlags = 0x300;
constexpr int kInstallTypeNew = 1;
constexpr DWORD kEnsureConnectionStep = 1;

// The set-up flag of this thread, set for one set-up and cleared on every
// path out.
class SetupFlag {
 public:
  // Scopes must not nest: the destructor writes 0 rather than the earlier value, so an inner one
  // would end the outer one's mark.
  SetupFlag() { InstSetInterfaceMark(1); }
  ~SetupFlag() { InstSetInterfaceMark(0); }
  SetupFlag(const SetupFlag&) = delete;
  SetupFlag& operator=(const SetupFlag&) = delete;
};

// The file name of path with its extension replaced by ext (added when it
// has none).
std::u16string FileNameWithExtension(const WCHAR* path, const char16_t* ext) {
  // Works on the file name alone, so a dot in a folder name does not count, and cuts at the last
  // dot: with "ysd", "C:\x\PRE1.ysr" gives "PRE1.ysd" and "PRE2" gives "PRE2.ysd".
  std::u16string name = PathGetFileName(path);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name + u"." + ext;
}

// Copies the listed files of one list of the common settings INI into the
// per-user folder, each with the list's extension. The count is held to the
// list's size (rows): a count beyond it names no entry.
bool CopyListedFiles(HANDLE printer, const WCHAR* common, const WCHAR* section, const WCHAR* countKey,
                     const WCHAR* fileKey, const char16_t* ext, uint32_t rows) {
  // Compared unsigned: a stored -1 becomes a huge number and is held to rows.
  const uint32_t stored = IniReadInt(section, countKey, 0, common);
  const int count = static_cast<int>(stored < rows ? stored : rows);
  for (int i = 0; i < count; ++i) {
    WCHAR key[64];
    StrFormatW(key, 64, fileKey, i);
    WCHAR listed[MAX_PATH] = {};
    IniReadString(section, key, u"", listed, MAX_PATH, common);
    if (listed[0] == 0) continue;
    const std::u16string name = FileNameWithExtension(listed, ext);
    WCHAR source[MAX_PATH] = {};
    lstrcpynW(source, listed, MAX_PATH);
    // Length of the folder part with its backslash. "C:\x\PRE1.ysr" gives 5, and with "PRE1.ysd"
    // the source takes 5 + 8 = 13 characters. The check below also keeps room for the end; an
    // entry too long is passed over, as an empty one is.
    const size_t folder = static_cast<size_t>(PathGetFileName(listed) - listed);
    if (folder + name.size() >= MAX_PATH) continue;
    source[folder] = 0;
    StrCatW(source, MAX_PATH, name.c_str());
    WCHAR target[MAX_PATH] = {};
    PathBuildUserFileForPrinter(target, MAX_PATH, name.c_str(), printer);
    // Ends the whole copy, unlike a skipped entry; files copied before it stay.
    if (target[0] == 0) return false;
    PathCopyIfNeeded(target, source, 2);
  }
  return true;
}

// Before NT 5 the per-user folder lies in the system directory:
// "varko\_zelt\<last component of the profile directory>", each level made
// with the shared folder security.
bool CreateOldUserFolder(HANDLE printer) {
  WCHAR folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // GetSystemDirectoryW answers 0 on failure and the needed size when the buffer is too small, so
  // both are refused.
  if (n == 0 || n >= MAX_PATH) return false;
  WCHAR profile[MAX_PATH] = {};
  PathGetProfileDir(printer, profile, MAX_PATH);
  for (const WCHAR* level : {u"varko", u"_zelt", PathGetFileName(profile)}) {
    // The folder text grows by one level in each pass, so a parent is made and secured before its
    // child. A level that does not fit ends the walk, and the levels above it remain.
    if (!StrCatW(folder, MAX_PATH, u"\\") || !StrCatW(folder, MAX_PATH, level)) return false;
    PathCreateFolder(folder);
    ApplyAdministratorsOwner(folder, kSecurePathAlone);
    ApplySharedAccess(folder, kSecurePathAlone);
  }
  return true;
}

// The client-side-rendering fix-up of one settings INI under the mutex:
// false when the entry must stop.
bool CsrFixUp(HANDLE printer, const PRINTER_INFO_2W* info, int16_t perUser) {
  SharedLockHold hold(nullptr);
  // State 1 stops the entry. State 2 runs the correction, which stops it only by answering 1.
  // Other states let it go on.
  const uint8_t state = InstallCsrFixState(printer, info, perUser);
  if (state == 1) return false;
  return state != 2 || InstallCorrectCsrFiles(printer, info, perUser, 1) != 1;
}

// Copy, migration and package of a user's settings: the answer of the
// last step run.
BOOL CopyUserSettings(HANDLE printer, bool copyFiles, int kind, const PRINTER_INFO_2W* info,
                      const DRIVER_INFO_3W* driver) {
  // A failed step keeps the later ones from running. The package step reports failure as 1, so its
  // answer is turned round for the caller.
  if (copyFiles && !InstallCopyPresetFilesToUser(printer, info, driver)) return FALSE;
  if (!InstallMigrateUserSettings(printer, kind, info, driver)) return FALSE;
  return InstallCopyPackageSettings(printer, info, driver) == 1 ? FALSE : TRUE;
}

// The connection step: the connection's common settings brought to this
// driver. FALSE stops the entry.
BOOL EnsureConnection(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  // The marks in the common INI choose between three cases: set up before (compare the driver
  // text), first entry on a terminal server (only mark it), and first entry elsewhere (set up,
  // stamp, mark, then copy to the user).
  WCHAR section[MAX_PATH] = {};
  WCHAR common[MAX_PATH] = {};
  if (IniGetPrinterSectionForPrinter(printer, section, MAX_PATH, info) == nullptr || section[0] == 0 ||
      !PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer, info) || common[0] == 0)
    return TRUE;
  const WCHAR* versionText = ModelGetRecord()->modelDescVersion;
  int done = 0;
  WCHAR installed[MAX_PATH] = {};
  {
    // The two marks are read together and the mutex is then let go, so the set-up below does not
    // run inside this hold.
    SharedLockHold hold(nullptr);
    done = static_cast<int>(IniReadInt(section, u"BatchInstallDone", 0, common));
    IniReadString(section, kDrvInstVersion, u"", installed, MAX_PATH, common);
  }
  if (done != 0) {
    if (StrEqualIW(installed, versionText)) return TRUE;
    InstanceHold inst(InstCreateWithFlags(printer, printer, nullptr, kInstFlagAdmin, kInstKindInterface, info, driver));
    // Without the instance nothing was brought up to date: no mark.
    if (inst.get() == nullptr) return TRUE;
    InstallApplyInstallIni(inst.get(), kInstallIniUpgrade);
    ListReloadAll(nullptr, inst.get());
    PathSecureSharedRoot(inst.get());
    SharedLockHold hold(nullptr);
    IniWriteString(section, kDrvInstVersion, versionText, common);
    return TRUE;
  }
  // No set-up on a terminal server: InstallEnsureState goes on to EnsureUserCopy, which sees to
  // the user's copy.
  if (EnvIsTerminalServerCachedWithInfo(printer, driver)) {
    SharedLockHold hold(nullptr);
    IniWriteString(section, u"BatchInstallDone", u"1", common);
    IniWriteString(section, kDrvInstVersion, versionText, common);
    return TRUE;
  }
  {
    SetupFlag flag;
    InstallSetupPrinter(printer, nullptr, SetupKind::kFirstUse, info, driver);
  }
  // The common stamp is written before the per-user one, which comes from the migration inside
  // CopyUserSettings.
  InstallStampTime(printer, kInstallTypeNew, StampMode::kCommon, info, driver);
  {
    SharedLockHold hold(nullptr);
    IniWriteString(section, kDrvInstVersion, versionText, common);
    // The connection is set up now, whatever its default package did: the
    // next entry finds the mark and sets nothing up again.
    IniWriteString(section, u"BatchInstallDone", u"1", common);
  }
  // Kind 1 sends the migration the older-major way, so a first entry runs two set-ups: the one
  // above and the migration's.
  return CopyUserSettings(printer, true, 1, info, driver);
}

// The terminal-server user's copy: corrections, then the copy the install
// times call for.
BOOL EnsureUserCopy(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  WCHAR profile[MAX_PATH] = {};
  // Without a profile folder there is no place for a copy, and the entry goes on.
  if (!PathGetProfileDirNoFallback(printer, profile, MAX_PATH, info)) return TRUE;
  if (EnvIsNt6OrLater()) {
    if (info != nullptr && !CsrFixUp(printer, info, 1)) return FALSE;
    SharedLockHold hold(nullptr);
    if (!InstallCorrectLocalLow(printer, info)) return FALSE;
  }
  bool forced = false;
  {
    SharedLockHold hold(nullptr);
    uint8_t state = InstallTsIniState(printer, info);
    // State 1 stops the entry, 3 forces a full copy, and 2 calls for the correction, whose answers
    // 1 and 3 keep these meanings while others become 0.
    if (state == 2) {
      const int corrected = InstallCorrectTsIni(printer, info);
      state = corrected == 1 ? 1 : corrected == 3 ? 3 : 0;
    }
    if (state == 1) return FALSE;
    forced = state == 3;
  }
  uint16_t result = kUserCopyCurrent;
  if (!InstallCompareInstallTimes(printer, &result, info)) return FALSE;
  // Overrides the stamps: a copy that compares as current is still made anew.
  if (forced) result = kUserCopyMissing;
  switch (result) {
    case kUserCopyMissing:
      return CopyUserSettings(printer, true, kUserCopyMissing, info, driver);
    case kUserCopyOlder:
    case kUserCopyAdminChange:
      // The result doubles as the migration's kind: 2 compares the versions of the two copies, 3
      // goes the older-major way without comparing. The listed files are not copied in either
      // case.
      return CopyUserSettings(printer, false, result, info, driver);
    default:
      return TRUE;
  }
}

}  // namespace

BOOL InstallCopyPresetFilesToUser(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W*) {
  PrinterInfoHold record(printer, info);
  WCHAR user[MAX_PATH] = {};
  WCHAR common[MAX_PATH] = {};
  WCHAR section[MAX_PATH] = {};
  if (EnvIsNt5OrLater()) {
    if (!PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer, record.get()) || user[0] == 0) return FALSE;
    std::u16string folder(user);
    folder.resize(folder.size() - std::u16string(PathGetFileName(user)).size());
    if (!folder.empty()) folder.pop_back();
    PathCreateFolder(folder.c_str());
  } else if (!CreateOldUserFolder(printer)) {
    return FALSE;
  }
  if (!PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer, record.get()) || common[0] == 0) return FALSE;
  PrinterSection(printer, record.get(), section);
  if (section[0] == 0) return FALSE;
  // Kept over both lists, so counts and entries come from one state of the common INI. The quality
  // files are not tried when the preset files fail.
  SharedLockHold hold(nullptr);
  return CopyListedFiles(printer, common, section, u"Count", u"PresetList%d", u"ysd", kPresetListMax) &&
                 CopyListedFiles(printer, common, section, u"QualityCount", u"QualityList%d", u"ysq", kQualityListMax)
             ? TRUE
             : FALSE;
}

BOOL InstallMigrateUserSettings(HANDLE printer, int kind, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  InstanceHold inst(InstCreateWithFlags(printer, printer, nullptr, HeldMutexFlags(kMigrateFlags), kInstKindInterface,
                                        info, driver));
  if (inst.get() == nullptr) return FALSE;
  int comparison = kOlderMajor;
  if (kind != 1 && kind != 3 && kind != 4) {
    WCHAR user[MAX_PATH] = {};
    WCHAR common[MAX_PATH] = {};
    // The versions compared here are in the language section, not in the printer's section that
    // InstallUpgradeClientCopy uses by default.
    const WCHAR* language = IniGetLanguageSection(inst.get());
    // This return and the one for a missing version come before the stamp, so the per-user copy
    // keeps its old install time.
    if (language == nullptr || language[0] == 0 ||
        !PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer, info) ||
        !PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer, info))
      return TRUE;
    SharedLockHold hold(nullptr);
    const uint32_t mine = IniReadInt(language, kYstVersion, static_cast<int>(kVersionMissing), user);
    const uint32_t theirs = IniReadInt(language, kYstVersion, static_cast<int>(kVersionMissing), common);
    if (mine == kVersionMissing || theirs == kVersionMissing) return TRUE;
    comparison = DevmodeCompareVersions(mine, theirs);
  }
  PluginJobEnsureSession(inst.get());
  BidiLoadNotificationCaps(inst.get(), 1);
  if (comparison == kOlderMinor) {
    InstallApplyInstallIni(inst.get(), kInstallIniUpgrade);
    ListReloadAll(printer, inst.get());
    ListCopyDriverDefaults(printer, 0, 1, inst.get(), info, driver);
    if (LockIsAnyActive(inst.get()) && LockIsDefault(inst.get())) DevmodeBuildAdminDefaults(inst.get());
  } else if (comparison == kOlderMajor) {
    if (!InstallSetupPrinter(printer, nullptr, SetupKind::kMigration, info, driver)) return FALSE;
    InstallListsFromModelIni(printer, 0, 0, inst.get(), 1, info, driver);
  } else {
    InstallApplyInstallIni(inst.get(), kInstallIniUpgrade);
    ListCopyDriverDefaults(printer, 0, 1, inst.get(), info, driver);
  }
  InstallWriteJobMergeDefaults(printer);
  // Comes after the upgrade steps, so a copy that failed on the way is not stamped here as
  // current.
  if (!InstallStampTime(printer, kInstallTypeNew, StampMode::kPerUser, info, driver)) return FALSE;
  PathSecureSharedRoot(inst.get());
  return TRUE;
}

// The common INI is corrected first, then the connection step runs, then either the
// terminal-server user's copy or the client copy is seen to. The two holders keep the records to
// the end of the call. Without a printer record the first two steps are skipped.
int InstallEnsureState(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* given, const DRIVER_INFO_3W* givenDriver) {
  PrinterInfoHold record(printer, given);
  DriverInfoHold driverRecord(printer, givenDriver);
  const PRINTER_INFO_2W* info = record.get();
  const DRIVER_INFO_3W* driver = driverRecord.get();
  if (info != nullptr) {
    if (EnvIsNt6OrLater() && !CsrFixUp(printer, info, 0)) return 0;
    // Flag, remote printer and the step itself are tested in this order, so a call with bit 0
    // clear does not reach the set-up.
    if ((flags & kEnsureConnectionStep) != 0 && PrnIsLocalWithInfo(info) == 0 &&
        !EnsureConnection(printer, info, driver))
      return 0;
  }
  if (!EnvIsTerminalServerCachedWithInfo(printer, driver)) return InstallConnectionClientUpgrade(printer, info, driver);
  return EnsureUserCopy(printer, info, driver);
}

void SyncCompleteServerFetch(SettingsInstance* instance, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  (void)instance, (void)info, (void)driver;
}

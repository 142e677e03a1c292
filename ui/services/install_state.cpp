// The per-user settings copy against the common one.
#include "ui/services/install_state.h"

#include "platform/profile.h"
#include "platform/text.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/shared_lock.h"
#include "ui/engine/install_steps_pending.h"
#include "ui/services/driver_paths.h"
#include "ui/services/environment_values.h"
#include "ui/services/install_folders.h"
#include "ui/services/instance_access.h"
#include "ui/services/job_glue.h"
#include "ui/services/list_defaults.h"
#include "ui/services/shared_root.h"
#include "ui/services/ui_lists.h"

namespace {

constexpr WCHAR kInstTime[] = u"DrvInstTime";
constexpr WCHAR kFirstTime[] = u"DrvFirstInstTime";
// "%04d%02d%02d%02d%02d%02d" and its end.
constexpr DWORD kStampChars = 15;

// Stamps of one form compare as text; an empty stamp is older than any.
bool Older(const WCHAR* a, const WCHAR* b) { return lstrcmpW(a, b) < 0; }

constexpr WCHAR kYstVersion[] = u"YstVersion";
constexpr WCHAR kDrvInstVersion[] = u"DrvInstVersion";
constexpr uint32_t kVersionMissing = 0xFFFF;
constexpr uint16_t kUpgradeFlags = 0x300;
constexpr int kSetupKindConnection = 2;
// Results of DevmodeCompareVersions.
constexpr int kSameOrNewer = 0;
constexpr int kOlderMinor = 1;

// The printer's section, from the record when there is one.
void PrinterSection(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* section) {
  section[0] = 0;
  if (info != nullptr) IniGetPrinterSectionForPrinter(printer, section, MAX_PATH, info);
  if (section[0] == 0) IniGetPrinterSectionByHandle(printer, section, MAX_PATH);
}

// The instance of the upgrade steps, released on every path out.
class UpgradeInstance {
 public:
  UpgradeInstance(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver)
      : inst_(InstCreateWithFlags(printer, printer, nullptr, kUpgradeFlags, kInstKindInterface, info, driver)) {
    if (inst_ != nullptr) PluginJobEnsureSession(inst_);
  }
  ~UpgradeInstance() {
    if (inst_ != nullptr) InstRelease(inst_);
  }
  UpgradeInstance(const UpgradeInstance&) = delete;
  UpgradeInstance& operator=(const UpgradeInstance&) = delete;
  SettingsInstance* get() const { return inst_; }

 private:
  SettingsInstance* inst_;
};

}  // namespace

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

  uint16_t answer = kUserCopyMissing;
  {
    SharedLockHold hold(nullptr);
    WCHAR userTime[kStampChars] = {}, firstTime[kStampChars] = {};
    IniReadString(section, kInstTime, u"", userTime, kStampChars, user);
    IniReadString(section, kFirstTime, u"", firstTime, kStampChars, common);
    if (userTime[0] != 0 && !Older(userTime, firstTime)) {
      WCHAR commonTime[kStampChars] = {};
      IniReadString(section, kInstTime, u"", commonTime, kStampChars, common);
      answer = kUserCopyCurrent;
      if (commonTime[0] != 0 && Older(userTime, commonTime)) {
        uint32_t change = 0;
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
    if (!InstallSetupPrinter(printer, nullptr, kSetupKindConnection, info, driver)) return FALSE;
  }

  UpgradeInstance inst(printer, info, driver);
  if (inst.get() == nullptr) return FALSE;
  if (comparison == kOlderMinor || comparison == kSameOrNewer) {
    InstallApplyInstallIni(inst.get(), kInstallIniUpgrade);
    if (comparison == kOlderMinor) ListReloadAll(printer, inst.get());
    ListCopyDriverDefaults(printer, 0, 1, inst.get(), info, driver);
    if (comparison == kOlderMinor && LockIsAnyActive(inst.get()) && LockIsDefault(inst.get()))
      DevmodeBuildAdminDefaults(inst.get());
  }
  IniWriteInt(ini, name, static_cast<int32_t>(dataVersion), kYstVersion);
  IniWriteString(name, kDrvInstVersion, versionText, ini);
  PathSecureSharedRoot(inst.get());
  return TRUE;
}

BOOL InstallConnectionClientUpgrade(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  if (!EnvIsNt5OrLater()) return TRUE;
  const bool remote = info != nullptr ? PrnInfoIsLocal(info) == 0 : PrnIsLocalPrinter(printer) == 0;
  if (!remote) return TRUE;
  WCHAR folder[MAX_PATH] = {};
  const int resolved = PrnResolveFolderValueWithInfo(printer, u"_ZELTDirectoryClient", folder, MAX_PATH, info);
  if (resolved < 0) return FALSE;
  if (resolved == 0) return TRUE;
  return InstallUpgradeClientCopy(printer, nullptr, nullptr, info, driver);
}

// Printer set-up in its ordered steps, the install-time stamp, the name
// tests and the rename sync.
#include "ui/services/printer_setup.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/print_notice.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/batch_install.h"
#include "ui/services/bidi_flags.h"
#include "ui/services/default_package.h"
#include "ui/services/devmode_merge_ui.h"
#include "ui/services/driver_paths.h"
#include "ui/services/environment_values.h"
#include "ui/services/install_defaults.h"
#include "ui/services/install_folders.h"
#include "ui/services/instance_access.h"
#include "ui/services/job_codes.h"
#include "ui/services/job_glue.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/list_defaults.h"
#include "ui/services/model_database.h"
#include "ui/services/printer_items.h"
#include "ui/services/setting_checks.h"
#include "ui/services/setup_programs.h"
#include "ui/services/shared_root.h"

namespace {

// Takes a printer from its set-up kind to finished INI sections, printer data and shared folders.
// One settings instance is opened, passed through an ordered run of steps and destroyed at the
// end; the helpers hand results on through its buffer and state, so moving a step changes what
// later ones read. The rename sync works on an instance its caller owns, copies settings to the
// section of the new name, and uses the install-time stamp as its last gate before rewriting the
// stored names.
constexpr DWORD kClientNameBytes = 520;
constexpr DWORD kBidiSectionChars = 30720;
constexpr int kStoredNameChars = 261;

// Restores the instance's caller kind on every path out.
class CallerKindHold {
 public:
  // The old value is saved in the initialiser list, before the body adds the bits, so bits that
  // were already set survive the restore.
  CallerKindHold(SettingsInstance* inst, uint32_t bits) : state_(inst->state), saved_(inst->state->callerKind) {
    state_->callerKind |= bits;
  }
  // Puts back the whole saved value, so a change made to callerKind during the hold is dropped as
  // well.
  ~CallerKindHold() { state_->callerKind = saved_; }
  CallerKindHold(const CallerKindHold&) = delete;
  CallerKindHold& operator=(const CallerKindHold&) = delete;

 private:
  // Borrowed from the instance, which must outlive the hold.
  InstanceState* state_;
  uint32_t saved_;
};

// ---- Set-up ------------------------------------------------------------------

constexpr uint16_t kOpenFromDefaults = 3;  // the stored devmode is ignored
constexpr uint16_t kOpenFromStored = 1;
// Released without keeping the current buffer's font lists, never parked.
constexpr uint16_t kSetupRelease = 1;
constexpr uint32_t kSaveToPrinterData = 4;
constexpr int kPrinterClass = 2;
// Job codes of the items a new connection hands to the plug-in empty:
// owner, user id, document name, job password and the stored password.
constexpr uint32_t kConnectionResetMask = 158;
constexpr WCHAR kPackInstallDone[] = u"PackInstallDone";
constexpr WCHAR kDrvInstVersion[] = u"DrvInstVersion";

// The pair event 49 carries: the kind, and the modules' answer whether the
// model database is to be written.
struct ModelDatabaseQuery {
  uint32_t kind;
  // Starts at 0 and counts only when it comes back as exactly 1, so silence from the modules means
  // no write.
  uint32_t write;
};

// kBatch is not listed because InstallSetupPrinter has turned it into kDefault before the first
// call here.
bool IsDefaultKind(int kind) {
  return kind == SetupKind::kDefault || kind == SetupKind::kFreshInitialize || kind == SetupKind::kFreshDefault;
}
bool IsInitialKind(int kind) { return IsDefaultKind(kind) || kind == SetupKind::kInitialize; }

// With the custom or hidden function on, the default shared root goes when
// the printer's root lies elsewhere: a fresh connection's client folder, or
// the machine's folder for a new local printer (PathRemoveSharedRoot keeps
// the default root while it is the live one).
void RemoveDefaultRootIfMoved(SettingsInstance* inst, int kind, bool fromMigration, const PRINTER_INFO_2W* info) {
  if (!EnvIsNt5OrLater()) return;
  // Either item being nonzero is enough to go on; the custom function was set from the model's
  // default shortly before.
  if (ItemGetCustomFunc(inst, Item::wdmCustomFunc1) == 0 && ItemGetValue(inst, Item::zdmHidden2Func7) == 0) return;
  bool moved = false;
  // A migration also arrives as kConnection, so the flag is what tells the two apart.
  if (kind == SetupKind::kConnection && !fromMigration) {
    WCHAR folder[MAX_PATH] = {};
    moved = PrnResolveFolderValueWithInfo(inst->printer, u"_ZELTDirectoryClient", folder, MAX_PATH, info) == 1;
  } else if (kind == SetupKind::kDefault) {
    // The state's text field serves as scratch space and is overwritten. Only whether the value
    // could be read matters here; the path itself is not compared.
    moved = PrnReadDriverKey(u"_ZELTDirectory", inst->state->text, sizeof inst->state->text) != 0;
  }
  if (moved) PathRemoveSharedRoot();
}

// The job-control plug-in, the batch install and its marks, and the model
// database. A session opened for the batch section is closed at the end.
void RunJobAndBatchSteps(SettingsInstance* inst, int kind, bool fromMigration, bool batchPending,
                         const WCHAR* section) {
  PluginJobClearFlags(inst);
  PluginJobSendOnce(inst, kJobMaskDriverFacts);
  const bool freshConnection = kind == SetupKind::kConnection && !fromMigration;
  if (freshConnection) {
    // This session is closed again before the batch session may open, so the two do not nest.
    PluginJobOpen(inst);
    PluginJobResetItems(inst, kConnectionResetMask);
    PluginJobClose(inst);
  }
  // The answer is kept so that the close at the end matches this open, even if the steps between
  // change what the batch section holds.
  const bool sessionOpen = InstallBatchSectionHasSettings(inst) != 0;
  if (sessionOpen) PluginJobOpen(inst);
  const BOOL onInit = ApplyBatchInstallOnInit(inst);
  // The second call runs only when the first succeeded. If either answers 0, the driver's default
  // package is applied instead and batchPending is cleared, which keeps PackInstallDone from being
  // written for a package that was not loaded.
  if (!onInit || !ApplyBatchInstall(0, inst, fromMigration ? TRUE : FALSE)) {
    ApplyDriverDefaultPackage(0, kind, inst);
    batchPending = false;
  }
  InstallCopyJobMergeKeys(inst, kJobMergeSetup, nullptr);
  // Stays empty when no path is returned, and both INI writes below are then skipped.
  WCHAR ini[MAX_PATH] = {};
  if (const WCHAR* path = PathGetSettingsIni(inst)) lstrcpynW(ini, path, MAX_PATH);
  if (batchPending && ini[0] != 0) IniWriteString(section, kPackInstallDone, u"1", ini);
  if (freshConnection && ini[0] != 0) IniWriteString(section, kDrvInstVersion, ModelGetRecord()->modelDescVersion, ini);
  if (kind == SetupKind::kConnection) {
    ModelDatabaseQuery query{static_cast<uint32_t>(kind), 0};
    UcfSendEvent(inst, kUcfEventModelDatabase, &query);
    if (query.write == 1) InstallWriteModelDatabase(inst);
  } else if (IsInitialKind(kind) && !PrnIsRemote(inst)) {
    // The initial kinds write the database without asking the modules, but only for a printer that
    // is not remote. A connection takes the branch above, where the modules decide.
    InstallWriteModelDatabase(inst);
  }
  if (sessionOpen) PluginJobClose(inst);
}

// What a printer of its own keeps in printer data.
void SavePrinterSettings(SettingsInstance* inst) {
  HANDLE printer = inst->printer;
  BidiLoadNotificationCaps(inst, 0);
  PluginUserCodeSetFlags(inst);
  // Clearing comes before the item save and before the buffer is copied to lockDefault, so both
  // take the cleared state.
  JobCodeClearItems(inst, kJobMaskAll);
  PrnSavePrinterItems(printer, inst);
  // The lock defaults are stored only when locks exist and the default lock is on; the two pointer
  // tests guard the copy of the whole buffer.
  if (PrnGetLockInfo(inst) != 0 && LockIsDefault(inst) && inst->state->lockDefault != nullptr &&
      inst->buffer != nullptr) {
    // The lock-default copy owns no arrays of the current buffer.
    std::memcpy(inst->state->lockDefault, inst->buffer, kSettingsBufferSize);
    // Must stand between the copy and the write, so the stored secrets are blanked in what goes to
    // printer data while the live buffer keeps its values.
    PrnBlankStoredSecrets(inst, inst->state->lockDefault);
    PrnWriteLockDefaults(printer, inst);
  }
  PrnWriteDriverNames(printer, inst);
  BidiWritePrinterFlag(printer, 0, inst);
  BidiWritePrinterExFlag(printer, 0, inst);
  BidiWritePrinterFunc(printer, 0, inst);
}

// A connection takes its server's administrator locks.
void FetchServerLocks(SettingsInstance* inst) {
  HANDLE printer = inst->printer;
  // Each group is a run of eight consecutive items, first to first + 7, kept together under one
  // value name.
  struct Group {
    uint32_t first, last;
    const WCHAR* valueName;
  } static constexpr kGroups[] = {
      {Item::zdmLock000InfoBitDefault, Item::zdmLock000InfoBitDefault + 7, u"zdmLock000InfoBit"},
      {Item::zdmLock001InfoBitColor, Item::zdmLock001InfoBitColor + 7, u"zdmLock001InfoBit"},
  };
  for (const Group& g : kGroups) {
    // A group is skipped when the instance has no item for its first member.
    if (SettingItem* first = ItemFind(inst, g.first))
      PrnReadGroupedValue(printer, inst, first, kPrinterClass, kItemTypeUInt8, g.valueName, g.first, g.last);
  }
  if (SettingItem* item = ItemFind(inst, Item::zdmLockDstResolutionBoth)) PrnReadItem(printer, inst, item, 0, nullptr);
  PrnLoadAdminLocks(printer, inst);
  // Both events follow the lock reads, so the modules work from the server's locks and not from
  // the values held before.
  UcfSendEvent(inst, kUcfEventLocksToQualitySets, nullptr);
  UcfSendEvent(inst, kUcfEventLocksToPresets, nullptr);
}

// ---- Install-time stamp ------------------------------------------------------

constexpr int kStampChars = 15;

}  // namespace

// The kind is rewritten on the way: 6 and 7 become 2 at once, with fromMigration remembering the
// 6, while 5 becomes 0 only after the instance is made. Tests further down therefore see only 0 to
// 4 for the declared kinds. Past the creation check there is a single exit, which destroys the
// instance.
BOOL InstallSetupPrinter(HANDLE printer, DEVMODEW* out, int kind, const PRINTER_INFO_2W* info,
                         const DRIVER_INFO_3W* driver) {
  bool fromMigration = false;
  if (kind == SetupKind::kMigration) {
    fromMigration = true;
    kind = SetupKind::kConnection;
  } else if (kind == SetupKind::kFirstUse) {
    // The first-use mark only guards a management-interface step, which
    // this system does not have.
    kind = SetupKind::kConnection;
  }
  // Kinds 1 and 3 open with 3 and the others with 1. Kind 5, for example, gets 1, then the admin
  // flag, then the restore flag below.
  uint16_t flags = kind == SetupKind::kInitialize || kind == SetupKind::kFreshInitialize ? kOpenFromDefaults
                                                                                          : kOpenFromStored;
  flags |= kInstFlagAdmin;
  // The instance leaves the mutex to its caller only while this thread
  // really holds it; otherwise its storage calls take it themselves.
  if (LockHeldByThisThread()) flags |= kInstFlagHoldsMutex;
  // Has to be tested before kBatch is folded into kDefault, since nothing later can tell them
  // apart.
  if (kind == SetupKind::kBatch) flags |= kInstFlagRestoreBidi;
  SettingsInstance* inst = InstCreateWithFlags(printer, printer, nullptr, flags, kInstKindInterface, info, driver);
  if (inst == nullptr) return FALSE;
  if (kind == SetupKind::kBatch) kind = SetupKind::kDefault;

  WCHAR section[kInstNameChars] = {};
  if (const WCHAR* s = IniGetPrinterSection(inst)) lstrcpynW(section, s, kInstNameChars);
  InstallApplyDirsFromModelIni(printer, section, inst, info);
  InstallApplyDirsFromBatchIni(printer, section, info);
  if (EnvIsNt5OrLater()) PathCreateSharedRoot(printer);
  // Set before the save so that the model's default is what gets stored, and before
  // RemoveDefaultRootIfMoved, which reads this item.
  ItemSetValue(inst, Item::wdmCustomFunc1, ModelFeatureDefault(Item::wdmCustomFunc1, inst));
  PrnSaveItems(printer, inst, kPrinterClass, kSaveToPrinterData);
  RemoveDefaultRootIfMoved(inst, kind, fromMigration, info);
  // The fresh kinds rebuild the buffer only after the custom functions were saved and the root was
  // checked, so those two steps worked on the buffer as it was opened.
  if (kind == SetupKind::kFreshInitialize || kind == SetupKind::kFreshDefault) DevmodeBuildDefaults(inst);
  // Asked here, ahead of the install steps, and passed along; the mark later needs both this
  // answer and a successful batch install.
  const bool batchPending = InstallBatchIniHasSettings(section) != 0;
  InstallRunExpandFiles(inst);
  ItemSetValue(inst, Item::zdmOSKind, EnvIsNt5OrLater() ? 2 : 1);
  if (kind != SetupKind::kConnection) PrnWriteHelpFileName(inst);
  InstallDefaultsIni(section, inst);
  ListCopyDriverDefaults(printer, 0, 0, inst, info, driver);
  if (kind != SetupKind::kConnection) {
    PrnWritePrinterName(printer, info);
    PrnWriteDriverName(printer, info);
    PrnWriteDefaultFontTableOnce(printer, inst);
  }
  BidiDeleteIniSection(inst);
  // An answer of 0 skips the plug-in, batch and model database steps together; the repair and the
  // saves below still run.
  if (InstallApplyInstallIni(inst, 0)) RunJobAndBatchSteps(inst, kind, fromMigration, batchPending, section);
  // Repair, event and save keep this order: modules hear of the repaired lists and can still
  // change items, and SavePrinterSettings then stores those changes.
  InstallRepairLists(inst);
  UcfSendEvent(inst, kUcfEventListsRepaired, nullptr);
  if (IsInitialKind(kind)) SavePrinterSettings(inst);
  if (!fromMigration) PrnWriteLogFileName(kind != SetupKind::kConnection ? 1 : 0, inst);
  // Other kinds leave out untouched. The caller must provide room for DevmodeTotalSize() bytes, as
  // no size is passed in.
  if (IsDefaultKind(kind) && out != nullptr && inst->buffer != nullptr) {
    // Runs before the copy so that the flags it sets in the instance reach the caller's devmode
    // too.
    InstInitFlags(inst);
    std::memcpy(out, inst->buffer, DevmodeTotalSize());
  }
  PathSecureSharedRoot(inst);
  // A migration skips this even when the printer is remote.
  if (kind == SetupKind::kConnection && !fromMigration && PrnIsRemote(inst)) FetchServerLocks(inst);
  InstDestroyAs(inst, kSetupRelease);
  return TRUE;
}

BOOL InstallStampTime(HANDLE printer, int installType, int mode, const PRINTER_INFO_2W* info,
                      const DRIVER_INFO_3W* driver) {
  // Counts as success, so InstallSyncRenamedPrinter goes on to rewrite the names on machines that
  // are not terminal servers.
  if (!EnvIsTerminalServerCachedWithInfo(printer, driver)) return TRUE;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Four digits for the year and two for each of the five other parts make 14, plus the
  // terminator: 15.
  WCHAR stamp[kStampChars] = {};
  StrFormatW(stamp, kStampChars, u"%04d%02d%02d%02d%02d%02d", static_cast<int>(now.wYear), static_cast<int>(now.wMonth),
             static_cast<int>(now.wDay), static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
             static_cast<int>(now.wSecond));
  WCHAR ini[MAX_PATH] = {};
  // Only mode 1 picks the per-user INI; modes 0 and 2 both pass 0 and share the common one.
  if (!PathGetSettingsIniForPrinterWithInfo(ini, MAX_PATH, mode == StampMode::kPerUser ? 1 : 0, printer, info) ||
      ini[0] == 0)
    return FALSE;
  WCHAR section[MAX_PATH] = {};
  if (info != nullptr) IniGetPrinterSectionForPrinter(printer, section, MAX_PATH, info);
  // Used when no printer info was given or when it yielded no section. If the name is still empty,
  // the function leaves before writing anything.
  if (section[0] == 0) IniGetPrinterSectionByHandle(printer, section, MAX_PATH);
  if (section[0] == 0) return FALSE;
  WCHAR type[16] = {};
  StrFormatW(type, 16, u"%d", installType);
  // Covers only the writes. InstallSyncRenamedPrinter calls in while holding its own
  // SharedLockHold, so the hold has to nest on one thread.
  SharedLockHold hold(nullptr);
  IniWriteString(section, u"DrvInstTime", stamp, ini);
  if (mode == StampMode::kCommonFirst) IniWriteString(section, u"DrvFirstInstTime", stamp, ini);
  IniWriteString(section, u"DrvInstType", type, ini);
  IniWriteString(section, kDrvInstVersion, ModelGetRecord()->modelDescVersion, ini);
  return TRUE;
}

BOOL PrnHasClientName(HANDLE printer) {
  WCHAR name[kClientNameBytes / sizeof(WCHAR)] = {};
  DWORD type = 0, needed = 0;
  // The 520 bytes hold 260 characters. A name of 259 plus its terminator just fits; one of 260
  // needs 522 bytes, so the read fails and the answer is FALSE.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"ClientName"), &type, reinterpret_cast<LPBYTE>(name),
                      kClientNameBytes, &needed) != ERROR_SUCCESS)
    return FALSE;
  return name[0] != 0 ? TRUE : FALSE;
}

BOOL InstHasClientName(SettingsInstance* inst) { return inst != nullptr ? PrnHasClientName(inst->printer) : FALSE; }

BOOL SyncIsServerType17(HANDLE, const WCHAR*) { return FALSE; }

BOOL InstallSyncRenamedPrinter(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return FALSE;
  HANDLE printer = inst->printer;
  const PRINTER_INFO_2W* cached = inst->state->printerInfo;
  // The cached printer info is preferred; the handle is asked only when there is none.
  const bool local = cached != nullptr ? PrnIsLocalWithInfo(cached) != 0 : PrnIsLocalForPrinter(printer) != 0;
  if (!local || InstHasClientName(inst)) return FALSE;
  WCHAR section[kInstNameChars] = {};
  if (const WCHAR* s = IniGetPrinterSection(inst)) lstrcpynW(section, s, kInstNameChars);
  if (section[0] == 0 || SyncIsServerType17(printer, section)) return FALSE;
  // The whole-section calls below take the name as the file holds it.
  IniNormalizeSectionUi(section);
  WCHAR name[kInstNameChars] = {};
  if (const WCHAR* n = PrnGetPlainPrinterName(inst)) lstrcpynW(name, n, kInstNameChars);
  std::unique_ptr<WCHAR[]> old(new (std::nothrow) WCHAR[kStoredNameChars]());
  if (old == nullptr) return FALSE;

  // Taken before the stored name is read and kept to the end, so comparing and rewriting form one
  // step. A second caller that waited here finds the new name and leaves.
  SharedLockHold hold(nullptr);
  // The stored name is the raw printer name, as the rename test of the
  // entries reads it.
  const bool stored = PrnReadStoredPrinterName(printer, old.get()) != 0;
  // Case is ignored, so a change of case alone is not a rename. The comparison needs the raw name
  // and therefore precedes the normalising: "Office [2]" would become "Office ,2,".
  if (stored && StrEqualIW(old.get(), name)) return FALSE;
  // An empty old name skips the bidi copy below, while the remaining steps still run.
  if (!stored) old[0] = 0;
  IniNormalizeSectionUi(old.get());

  BOOL result = FALSE;
  // Declared after the mutex hold and so destroyed first: callerKind is back to its old value
  // before the mutex is released.
  CallerKindHold kind(inst, kInstKindInterfaceMark);
  InstallCopyJobMergeKeys(inst, kJobMergeSetup, nullptr);
  if (old[0] != 0) {
    WCHAR bidi[MAX_PATH] = {};
    PathBuildSettingsFile(bidi, MAX_PATH, u"zeltbidi.ini", inst);
    std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[kBidiSectionChars]());
    // A section the buffer cannot hold whole is not copied cut short.
    const DWORD chars =
        bidi[0] != 0 && text != nullptr ? GetPrivateProfileSectionW(old.get(), text.get(), kBidiSectionChars, bidi) : 0;
    // On truncation GetPrivateProfileSectionW returns the buffer size minus 2, here 30718, so at
    // most 30717 characters are accepted. Zero means a missing or empty section, and then the new
    // name's section is left as it is. The write replaces that section as a whole.
    if (chars > 0 && chars < kBidiSectionChars - 2) WritePrivateProfileSectionW(section, text.get(), bidi);
  }
  ApplyDriverDefaultPackage(16, -1, inst);
  InstallRepairLists(inst);
  WriteInstallDefaults(section, inst);
  // The stored names change only after a successful stamp. If it fails, the old name stays, and
  // the next call sees the rename again and repeats the work.
  if (InstallStampTime(printer, 1, StampMode::kCommonFirst, cached, inst->state->driverInfo)) {
    // Queried only when nothing is cached. This copy belongs to the function and is freed below;
    // the cached one stays with the instance.
    PRINTER_INFO_2W* info = cached != nullptr ? nullptr : PrnGetPrinterInfo(printer, 2);
    PrnWritePrinterName(printer, cached != nullptr ? cached : info);
    PrnWriteDriverName(printer, cached != nullptr ? cached : info);
    if (info != nullptr) GlobalFree(info);
    result = TRUE;
  }
  return result;
}

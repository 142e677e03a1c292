// The devmode entries: the spooler's devmode conversion with the default
// devmode and the upgrade of another settings version, and the document
// devmode merge of a document-property call without a sheet.
#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/winddiui.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/print_notice.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/shared_lock.h"
#include "ui/engine/entry_bodies.h"
#include "ui/services/batch_install.h"
#include "ui/services/csr_cleanup.h"
#include "ui/services/install_folders.h"
#include "ui/services/install_state.h"
#include "ui/services/list_defaults.h"
#include "ui/services/model_database.h"
#include "ui/services/peruser_corrections.h"
#include "ui/services/printer_setup.h"
#include "ui/services/shared_root.h"
#include "ui/services/ui_lists.h"
#include "ui/engine/printer_events.h"
#include "ui/engine/property_sheets.h"
#include "ui/engine/document_properties.h"
#include "ui/services/devmode_convert_ui.h"
#include "ui/services/devmode_merge_ui.h"
#include "ui/services/environment_values.h"
#include "ui/services/instance_access.h"
#include "ui/services/job_glue.h"
#include "ui/services/setting_checks.h"
#include "ui/services/sheet_apply.h"
#include "ui/services/bidi_flags.h"
#include "ui/services/bidi_ui.h"
#include "ui/services/install_defaults.h"
#include "ui/services/setting_file_ui.h"

namespace {

// Creation flags of the conversion's instances: 0x100 the caller holds the
// mutex, 0x200 no stored settings read; 0x800 and 0x1000 let a parked
// instance of the same printer be taken from another handle.
constexpr uint16_t kDefaultDevmodeFlags = 0x1B00;
// The bits are 0x100 and 0x200 alone. Without 0x800 and 0x1000 the upgrade takes no parked
// instance from another handle, which 0x1B00 above allows.
constexpr uint16_t kConvertFlags = 0x300;
constexpr int kSetupKindDefault = 0;
constexpr int kSetupKindInitialize = 1;
constexpr int kSetupKindBatch = 5;
constexpr int kInstallTypeNew = 1;
constexpr int kInstallTypeUpdate = 2;
constexpr int kInstallTypeBatch = 3;
constexpr int kStampModeTime = 0;
constexpr int kStampModeFirstTime = 2;
constexpr int kCleanupConversion = 3;
constexpr DWORD kInstallIniConvert = 4096;
constexpr uint32_t kSaveClassPrinter = 2;
constexpr uint32_t kSaveFlagsConvert = 0x80000004;
constexpr uint32_t kModeNoPermission = DM_NOPERMISSION;
constexpr uint32_t kModeInBuffer = DM_IN_BUFFER;
constexpr uint32_t kModeWrites = kSheetModeUpdate | kSheetModeOutput;

// The output's own size: the most any copy to or from it may move.
size_t OutputBytes(const DEVMODEW* out) {
  // The sum comes from the header that out holds at the time of the call, so dmSize and
  // dmDriverExtra must be set before any copy.
  return out != nullptr ? static_cast<size_t>(out->dmSize) + out->dmDriverExtra : 0;
}

void CopyToOut(DEVMODEW* out, const uint8_t* buffer) {
  if (out == nullptr || buffer == nullptr) return;
  // The smaller size wins: with 1220 bytes in out and a total of 1500, 1220 move and the tail is
  // cut. The length is worked out before the copy replaces the header it was read from.
  std::memcpy(out, buffer, std::min<size_t>(OutputBytes(out), DevmodeTotalSize()));
}

void CopyFromOut(uint8_t* buffer, const DEVMODEW* out) {
  if (out == nullptr || buffer == nullptr) return;
  // When out is the shorter one, the rest of buffer keeps what it held before.
  std::memcpy(buffer, out, std::min<size_t>(OutputBytes(out), DevmodeTotalSize()));
}

bool NameHasClient(const WCHAR* name) {
  if (name == nullptr) return false;
  static constexpr char16_t kClient[] = u"\\Client";
  const size_t n = StrLenW(name, 1024);
  const size_t k = std::size(kClient) - 1;
  // The search is case-sensitive and finds the text at any place: in "Office\Client7" n is 14, k
  // is 7 and the match is at i = 6. Writing i + k <= n instead of subtracting keeps a name shorter
  // than k from wrapping the unsigned value.
  for (size_t i = 0; i + k <= n; ++i) {
    size_t j = 0;
    while (j < k && name[i + j] == kClient[j]) ++j;
    if (j == k) return true;
  }
  return false;
}

// The default devmode of a printer: built from the defaults when it is set
// up already (or is a connection), else by setting it up now.
int DefaultDevmode(HANDLE printer, LPWSTR name, bool remote, DEVMODEW* out, const PRINTER_INFO_2W* info,
                   const DRIVER_INFO_3W* driver) {
  SetupFlagHold flag;
  // A remote printer is not set up from here; it gets built defaults at once. A local one needs
  // both the finished batch install and a stored devmode, otherwise the setup below runs.
  if (remote || (PrnBatchInstallDone(printer) != 0 && PrnHasStoredDevmode(printer) != 0)) {
    SettingsInstance* inst =
        InstCreateWithFlags(printer, printer, nullptr, kDefaultDevmodeFlags, kInstKindInterface, info, driver);
    if (inst == nullptr) return 0;
    int result = 0;
    if (inst->buffer != nullptr) {
      DevmodeBuildDefaults(inst);
      CopyToOut(out, inst->buffer);
      result = 1;
    }
    InstRelease(inst);
    return result;
  }
  BOOL setUp = FALSE;
  {
    // The inner scope ends the hold as soon as the setup returns, so the stamp below is written
    // without it.
    SharedLockHold hold(nullptr);
    setUp = InstallSetupPrinter(printer, out, kSetupKindDefault, info, driver);
  }
  if (!setUp) return 0;
  flag.Clear();
  const int mode = NameHasClient(name) ? kStampModeTime : kStampModeFirstTime;
  return InstallStampTime(printer, kInstallTypeNew, mode, info, driver) ? 1 : 0;
}

// Whether the printer's common settings INI is there (or its path cannot be
// told, which counts as there).
bool CommonIniPresent(HANDLE printer) {
  WCHAR path[MAX_PATH] = {};
  // Answering true keeps the upgrade going. Only a path that is known and has no file behind it
  // makes UpgradeConverted stop early with success.
  if (PathGetExcIniFile(path, 0, printer) == 0 || path[0] == 0) return true;
  return PathFileExists(path) != 0;
}

void SaveConvertedItems(HANDLE printer, SettingsInstance* inst) {
  // The item goes back to the model's default before the save, so the value the instance carried
  // until now is not what gets stored.
  ItemSetValue(inst, Item::wdmCustomFunc1, ModelFeatureDefault(Item::wdmCustomFunc1, inst));
  PrnSaveItems(printer, inst, kSaveClassPrinter, kSaveFlagsConvert);
}

// Whether the caller's devmode holds a private part of this driver's size
// where this driver keeps it. The spooler converts whatever devmode it has,
// one of another driver or without a private part too.
bool HoldsPrivatePart(const DEVMODEW* in) {
  // The public size must match exactly because the private part starts right behind it. The
  // private size may be larger, but one byte less already fails.
  return in != nullptr && in->dmSize == kDevmodePublicSize && in->dmDriverExtra >= kDevmodePrivateSize;
}

// A devmode of another settings version was copied into out: the printer's
// settings are brought up to this version. An input without a private part
// of this driver has no data version to compare or upgrade: it counts as
// none, and the private part out already holds stays.
int UpgradeConverted(HANDLE printer, bool remote, const DEVMODEW* in, DEVMODEW* out, const PRINTER_INFO_2W* info,
                     const DRIVER_INFO_3W* driver) {
  // The -1 matches neither version branch below, so such an input ends in the last branch unless
  // the printer has batch settings. It also keeps a null in from reaching the comparison.
  const int version = HoldsPrivatePart(in) ? DevmodeCompareDataVersion(reinterpret_cast<const uint8_t*>(in)) : -1;
  if (!CommonIniPresent(printer)) return 1;
  SetupFlagHold flag;
  SettingsInstance* inst =
      InstCreateWithFlags(printer, printer, nullptr, kConvertFlags, kInstKindInterface, info, driver);
  if (inst == nullptr) return 0;
  PluginJobEnsureSession(inst);
  PrnWritePrinterName(printer, info);
  int installType = kInstallTypeUpdate;
  int result = 1;
  // Batch settings are tested first and so win over every data version. A failed setup sets result
  // to 0, which also prevents the stamp at the end.
  if (InstallBatchIniHasSettings(printer, info) != 0 || InstallModelInfoIniHasBatch(printer, info) != 0) {
    if (!InstallSetupPrinter(printer, out, kSetupKindBatch, info, driver)) result = 0;
    installType = kInstallTypeBatch;
  } else if (version == 1 && inst->buffer != nullptr) {
    if (!remote) InstallUpdateModelDatabase(inst);
    // The converted devmode goes into the instance first, the steps below work on inst, and
    // CopyToOut hands the outcome back. Loading it later would overwrite what the install INI and
    // the upgrade changed.
    CopyFromOut(inst->buffer, out);
    InstallApplyInstallIni(inst, kInstallIniConvert);
    UcfNotifyRecalc(inst);
    SaveConvertedItems(printer, inst);
    // The upgrade reads the caller's original input, not the converted out. A version of 1 can
    // only come from an input with a private part, so in is not null here.
    DevmodeUpgradePrivate(reinterpret_cast<const uint8_t*>(in), inst);
    BidiLoadNotificationCaps(inst, 1);
    DevmodeMergeIncomingUi(inst, nullptr, 0, kMergeConversion);
    ListReloadAll(printer, inst);
    CopyToOut(out, inst->buffer);
    ListCopyDriverDefaults(printer, 0, 1, inst, info, driver);
    PathSecureSharedRoot(inst);
    if (LockIsAnyActive(inst) != 0 && LockIsDefault(inst) != 0) DevmodeBuildAdminDefaults(inst);
  } else if (version == 2) {
    // Here the printer is set up as new, and the defaults then replace what out holds. If the
    // setup fails, out gets no defaults and no stamp is written.
    if (!InstallSetupPrinter(printer, out, kSetupKindInitialize, info, driver)) {
      result = 0;
    } else if (out != nullptr && inst->buffer != nullptr) {
      DevmodeBuildDefaults(inst);
      BidiLoadNotificationCaps(inst, 0);
      CopyToOut(out, inst->buffer);
    }
    installType = kInstallTypeNew;
  } else {
    // This branch takes the remaining versions, -1 among them, and also version 1 when the
    // instance has no buffer. Nothing here is handed out, so the caller keeps the devmode as
    // DevmodeConvert left it.
    if (!remote) InstallUpdateModelDatabase(inst);
    InstallApplyInstallIni(inst, kInstallIniConvert);
    ListCopyDriverDefaults(printer, 0, 1, inst, info, driver);
    SaveConvertedItems(printer, inst);
    PathSecureSharedRoot(inst);
  }
  if (result == 1) {
    // Only a complete upgrade is stamped, with the install type its branch chose. A stamp that
    // cannot be written turns the whole result into a failure.
    flag.Clear();
    if (!InstallStampTime(printer, installType, kStampModeTime, info, driver)) result = 0;
  }
  InstRelease(inst);
  return result;
}

// The clean-up of the way out on NT 6 and later.
void ConversionCleanup(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (!EnvIsNt6OrLater()) return;
  // The two clean-ups exclude each other: the CSR test is reached only when the first check does
  // not answer 1.
  if (PrnDsNameMissing(printer) == 1) {
    SharedLockHold hold(nullptr);
    InstallCleanupConnection(printer, info, 0, kCleanupConversion);
  } else if (InstallIsCsrPrinter(printer, info) == 1) {
    InstallCleanupCsrPrinter(printer, info);
  }
}

// Closes the handle on each return of the entry. Whoever puts a second handle in must close the
// first one, since assignment alone would lose it.
struct Opened {
  HANDLE printer = nullptr;
  ~Opened() {
    if (printer != nullptr) ClosePrinter(printer);
  }
};

}  // namespace

BOOL ConvertDevModeImpl(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode) {
  DWORD bytes = size != nullptr ? static_cast<DWORD>(*size) : 0;
  const int converted = DevmodeConvert(printerName, in, out, size != nullptr ? &bytes : nullptr, mode);
  // The size goes back before the result is tested, so a caller whose conversion failed still
  // receives the size that DevmodeConvert reported.
  if (size != nullptr) *size = static_cast<LONG>(bytes);
  if (converted == 0) return FALSE;
  // The conversion's own last error is the only one this entry sets.
  const DWORD lastError = GetLastError();
  // The meaning of the result depends on the mode. CDM_DRIVER_DEFAULT with 2 still needs defaults
  // and CDM_CONVERT with 1 still needs the upgrade; any other pair is final, so CDM_DRIVER_DEFAULT
  // with 1 returns TRUE at once.
  const bool defaults = mode == CDM_DRIVER_DEFAULT && converted == 2;
  const bool upgrade = mode == CDM_CONVERT && converted == 1;
  if (!defaults && !upgrade) return converted == 1 ? TRUE : FALSE;

  Opened opened;
  const bool remote = PrnIsRemoteByName(printerName) != FALSE;
  if (defaults) {
    // Defaults are opened for reading first, and only a local printer is opened again with full
    // access for the setup. If that second open fails, the entry returns FALSE although reading
    // was possible.
    opened.printer = PrnOpenWithAccess(printerName, {PRINTER_READ});
    if (opened.printer != nullptr && !remote) {
      ClosePrinter(opened.printer);
      opened.printer = PrnOpenWithAccess(printerName, {PRINTER_ALL_ACCESS});
    }
  } else {
    opened.printer = PrnOpenWithAccess(printerName, {remote ? PRINTER_READ : PRINTER_ALL_ACCESS});
  }
  if (opened.printer == nullptr) {
    SetLastError(lastError);
    return FALSE;
  }
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(opened.printer, 2);
  DRIVER_INFO_3W* driver = PrnGetDriverInfo(opened.printer, 3);
  const int result = defaults ? DefaultDevmode(opened.printer, printerName, remote, out, info, driver)
                              : UpgradeConverted(opened.printer, remote, in, out, info, driver);
  // The clean-up runs whether or not the work succeeded, and before the frees because it still
  // reads info.
  ConversionCleanup(opened.printer, info);
  if (info != nullptr) GlobalFree(info);
  if (driver != nullptr) GlobalFree(driver);
  InstSetInterfaceMark(0);
  SetLastError(lastError);
  return result == 1 ? TRUE : FALSE;
}

LONG ConvertDocumentDevmode(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver,
                            int renamed) {
  if (header == nullptr) return -1;
  const LONG total = static_cast<LONG>(DevmodeTotalSize());
  header->cbOut = static_cast<DWORD>(total);
  // A call without a mode or an output buffer is a size query: it gets the total as its return
  // value and in cbOut, and no instance is made.
  if (header->fMode == 0 || header->pdmOut == nullptr) return total;
  const uint32_t mode = header->fMode;
  SettingsInstance* inst =
      InstCreateWithArg(header->hPrinter, header->hPrinter, nullptr, kInstKindDocProperties, mode, info, driver);
  if (inst == nullptr) return -1;
  // An instance lacking one of the three is destroyed, while the later ways out release it.
  if (inst->image == nullptr || inst->buffer == nullptr || inst->state == nullptr) {
    InstDestroy(inst, kInstReleaseDestroy);
    return -1;
  }
  SheetCheckInstanceDevmode(inst);
  InstanceState* state = inst->state;
  // SheetWriteOutputDevmode is given only the instance, so the caller's buffers and mode have to
  // be in the state before it runs.
  state->sheetPdmIn = header->pdmIn;
  state->sheetPdmOut = header->pdmOut;
  state->sheetPdmOutSize = header->cbOut;
  state->sheetMode = mode;
  if (renamed == 1) {
    InstallSyncRenamedPrinter(inst);
    if (info != nullptr && InstallEnsureState(header->hPrinter, 1, info, driver) != 1) {
      InstRelease(inst);
      return -1;
    }
  }
  SheetSetCallSource(inst, mode);
  ItemSetValue(inst, Item::zdmNoPermission, (mode & kModeNoPermission) != 0 ? 1 : 0);
  ItemSetValue(inst, Item::zdmServerClientMode, PrnIsRemote(inst) != 0 ? 1 : 0);
  // These answers and userCodeGet are taken before the merge, because the incoming devmode can
  // bring its own values for them. SheetRestoreOwnFlags puts them back afterwards.
  const int jobBinding = PrnIsCompanionInstalled(2, inst);
  const int preview = PrnIsCompanionInstalled(8, inst);
  ItemSetValue(inst, Item::zdmPYInstalled, static_cast<uint64_t>(jobBinding));
  ItemSetValue(inst, Item::zdmKEInstalled, static_cast<uint64_t>(preview));
  PluginUserCodeSetFlags(inst);
  const uint64_t userCodeGet = ItemGetValue(inst, Item::zdmUserCodeGet);
  if ((mode & kModeInBuffer) != 0 && header->pdmIn != nullptr) {
    const DEVMODEW* in = header->pdmIn;
    const size_t length = static_cast<size_t>(in->dmSize) + in->dmDriverExtra;
    // Any answer but 1 ends the call before the output is written.
    if (DevmodeMergeIncomingUi(inst, reinterpret_cast<const uint8_t*>(in), length, mode | kMergeDocumentNoSheet) != 1) {
      InstRelease(inst);
      return -1;
    }
    SheetRestoreOwnFlags(inst, jobBinding, preview, userCodeGet);
  }
  // A mode with neither write bit still succeeds with 1: the merge was done, but pdmOut is left
  // alone.
  if ((mode & kModeWrites) != 0) SheetWriteOutputDevmode(inst);
  InstRelease(inst);
  return 1;
}

/*
 * Runs printer set-up and clean-up when the spooler reports a printer or connection added,
 * initialized or deleted, or asks for a driver upgrade. PrinterEventImpl picks the handler; each
 * handler opens the printer by name, lets scope objects own the handle, records, lock and set-up
 * flag, and answers TRUE or FALSE. Identity matters throughout: the shared set-up runs after the
 * thread has reverted from the client, while the per-user copies run as the client. From NT 6 on,
 * the add, initialize and upgrade paths end with a clean-up under the shared lock, even if an
 * earlier step failed.
 */
#include "ui/engine/printer_events.h"

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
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
#include "ui/services/environment_values.h"
#include "ui/services/instance_access.h"
#include "ui/services/job_glue.h"

namespace {

constexpr ACCESS_MASK kServerAllAccess = 0xF0003;
constexpr int kSetupKindInitialize = 1;
constexpr int kSetupKindConnection = 2;
constexpr int kInstallTypeNew = 1;
constexpr int kStampModeTime = 0;
// Cleanup kinds of InstallCleanupConnection by caller.
constexpr int kCleanupInitialize = 0;
constexpr int kCleanupConnection = 1;
constexpr int kCleanupUpgrade = 2;
// Job-control notices of a deleted connection and a deleted printer.
constexpr uint32_t kConnectionDeletedNotices[] = {2, 3, 4, 5, 8, 9, 10};
constexpr uint32_t kPrinterDeletedNotices[] = {256, 257, 258};

// The printer's records, freed with it.
struct Records {
  explicit Records(HANDLE printer) : info(PrnGetPrinterInfo(printer, 2)), driver(PrnGetDriverInfo(printer, 3)) {}
  ~Records() {
    if (info != nullptr) GlobalFree(info);
    if (driver != nullptr) GlobalFree(driver);
  }
  // A copy would free the same two blocks a second time.
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
  PRINTER_INFO_2W* info;
  DRIVER_INFO_3W* driver;
};

struct PrinterHold {
  explicit PrinterHold(HANDLE h) : handle(h) {}
  ~PrinterHold() {
    if (handle != nullptr) ClosePrinter(handle);
  }
  PrinterHold(const PrinterHold&) = delete;
  PrinterHold& operator=(const PrinterHold&) = delete;
  HANDLE handle;
};

// Takes the shared lock itself for the length of the call. PrinterInitializeImpl therefore lets
// its own hold end before it comes here.
void CleanupUnderMutex(HANDLE printer, const PRINTER_INFO_2W* info, int kind) {
  SharedLockHold hold(nullptr);
  InstallCleanupConnection(printer, info, 0, kind);
}

// Sends the codes in array order, between open and close, on an instance made just for this.
// Without an instance it gives up silently, and the delete handlers still answer TRUE.
void NotifyJobControl(HANDLE printer, const uint32_t* codes, size_t count, bool clearUserCode) {
  SettingsInstance* inst = InstCreate(printer, printer, nullptr, kInstKindInterface);
  if (inst == nullptr) return;
  PluginJobOpen(inst);
  if (clearUserCode) {
    // Emptied before the notices go out, so the plug-in is notified on an instance that no longer
    // carries the code.
    if (SettingItem* item = ItemFind(inst, Item::zdmUserCode)) ItemSetString(inst, item, u"");
  }
  for (size_t i = 0; i < count; ++i) PluginJobNotify(inst, codes[i]);
  PluginJobClose(inst);
  if (clearUserCode) {
    // The printer's install marks in the settings INI: the next connection
    // is set up afresh.
    const WCHAR* ini = PathGetSettingsIni(inst);
    const WCHAR* section = IniGetPrinterSection(inst);
    if (ini != nullptr && ini[0] != 0 && section != nullptr && section[0] != 0) {
      WritePrivateProfileStringW(section, u"BatchInstallDone", u"0", ini);
      WritePrivateProfileStringW(section, u"DrvInstVersion", u"", ini);
    }
  }
  // Released last, since the INI path and section name above were obtained through this instance.
  InstRelease(inst);
}

}  // namespace

// ---- Shared pieces -------------------------------------------------------------

SetupFlagHold::SetupFlagHold() { InstSetInterfaceMark(1); }
// Writes 0 rather than the value found at the start, so holds must not be nested: the inner one's
// end would clear the outer one's flag. A second clear after an early Clear() changes nothing.
SetupFlagHold::~SetupFlagHold() { Clear(); }
void SetupFlagHold::Clear() { InstSetInterfaceMark(0); }

HANDLE PrnRevertToSelf() { return RevertToPrinterSelf(); }

BOOL PrnImpersonateClient(HANDLE token) { return token != nullptr ? ImpersonatePrinterClient(token) : FALSE; }

// The list is an order of preference. With {PRINTER_ALL_ACCESS, PRINTER_READ}, a caller refused
// full access still gets a read handle. The caller closes the handle. A null name is refused here
// because OpenPrinterW would take it as the local print server.
HANDLE PrnOpenWithAccess(LPWSTR printerName, std::initializer_list<ACCESS_MASK> accesses) {
  if (printerName == nullptr) return nullptr;
  for (ACCESS_MASK access : accesses) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE printer = nullptr;
    if (OpenPrinterW(printerName, &printer, &defaults) && printer != nullptr) return printer;
  }
  return nullptr;
}

// ---- Event handlers ----------------------------------------------------------------

namespace {

// The calling thread works as the client of a token while it lives, then
// as before (the token stays the caller's).
class ClientHold {
 public:
  // Remembers whether the token was really set, so that the destructor does not drop an
  // impersonation this object did not make.
  explicit ClientHold(HANDLE client) : active_(client != nullptr && SetThreadToken(nullptr, client) != FALSE) {}
  ~ClientHold() {
    if (active_) RevertToSelf();
  }
  ClientHold(const ClientHold&) = delete;
  ClientHold& operator=(const ClientHold&) = delete;

 private:
  bool active_;
};

}  // namespace

BOOL ConnectionAddedImpl(LPWSTR printerName) { return ConnectionAddedForClient(printerName, nullptr); }

// A failed set-up or stamp turns the answer to FALSE and skips the per-user copies, but not the
// clean-up at the end.
BOOL ConnectionAddedForClient(LPWSTR printerName, HANDLE client) {
  PrinterHold printer(PrnOpenWithAccess(printerName, {PRINTER_ALL_ACCESS, PRINTER_READ}));
  if (printer.handle == nullptr) return FALSE;
  Records records(printer.handle);
  BOOL answer = TRUE;
  {
    SetupFlagHold flag;
    const BOOL setUp = InstallSetupPrinter(printer.handle, nullptr, kSetupKindConnection, records.info, records.driver);
    // Cleared before the stamp and the user migration, so instances they make do not count as made
    // by the set-up.
    flag.Clear();
    // The time is stamped whether or not the set-up succeeded.
    const BOOL stamped = InstallStampTime(printer.handle, kInstallTypeNew, kStampModeTime, records.info, records.driver);
    if (!setUp || !stamped) answer = FALSE;
  }
  if (answer) {
    // The per-user copies belong in the connecting user's profile.
    ClientHold asClient(client);
    // Each step runs only if the one before succeeded. The first two report success as nonzero,
    // the package copy as 0.
    if (!InstallCopyPresetFilesToUser(printer.handle, records.info, records.driver) ||
        !InstallMigrateUserSettings(printer.handle, 1, records.info, records.driver) ||
        InstallCopyPackageSettings(printer.handle, records.info, records.driver) != 0)
      answer = FALSE;
  }
  if (EnvIsNt6OrLater()) CleanupUnderMutex(printer.handle, records.info, kCleanupConnection);
  return answer;
}

BOOL ConnectionDeletedImpl(LPWSTR printerName) {
  PrinterHold printer(PrnOpenWithAccess(printerName, {PRINTER_ALL_ACCESS, kServerAllAccess, PRINTER_ACCESS_USE}));
  if (printer.handle == nullptr) return FALSE;
  NotifyJobControl(printer.handle, kConnectionDeletedNotices, std::size(kConnectionDeletedNotices), true);
  return TRUE;
}

// Sets up only when no batch install is recorded as done and, from NT 5 on, no batch section is
// pending; a skipped set-up still answers TRUE. Unlike for a connection, a failed set-up is not
// stamped.
BOOL PrinterInitializeImpl(LPWSTR printerName) {
  PrinterHold printer(PrnOpenWithAccess(printerName, {PRINTER_ALL_ACCESS}));
  if (printer.handle == nullptr) return FALSE;
  Records records(printer.handle);
  // Comes after the open, so the printer is opened under the caller's identity. On return the flag
  // is cleared first, then the client is impersonated again.
  RevertHold revert;
  SetupFlagHold flag;
  BOOL answer = TRUE;
  if (PrnBatchInstallDone(printer.handle) == 0) {
    if (!EnvIsNt5OrLater()) {
      const BOOL setUp =
          InstallSetupPrinter(printer.handle, nullptr, kSetupKindInitialize, records.info, records.driver);
      flag.Clear();
      if (!setUp || !InstallStampTime(printer.handle, kInstallTypeNew, kStampModeTime, records.info, records.driver))
        answer = FALSE;
    } else if (InstallBatchSectionPending(printer.handle, records.info) == 0) {
      BOOL setUp = FALSE;
      {
        // Covers the set-up alone and is released before the stamp.
        SharedLockHold hold(nullptr);
        setUp = InstallSetupPrinter(printer.handle, nullptr, kSetupKindInitialize, records.info, records.driver);
      }
      flag.Clear();
      if (!setUp || !InstallStampTime(printer.handle, kInstallTypeNew, kStampModeTime, records.info, records.driver))
        answer = FALSE;
    }
  }
  if (EnvIsNt6OrLater()) CleanupUnderMutex(printer.handle, records.info, kCleanupInitialize);
  return answer;
}

BOOL PrinterDeletedImpl(LPWSTR printerName) {
  PrinterHold printer(PrnOpenWithAccess(printerName, {PRINTER_ALL_ACCESS, kServerAllAccess, PRINTER_ACCESS_USE}));
  if (printer.handle == nullptr) return FALSE;
  RevertHold revert;
  // With false, the user code and the INI install marks stay as they are.
  NotifyJobControl(printer.handle, kPrinterDeletedNotices, std::size(kPrinterDeletedNotices), false);
  return TRUE;
}

// The delete events drop their handler's answer and report TRUE even if the printer cannot be
// opened; initialize and add pass theirs on.
BOOL PrinterEventImpl(LPWSTR printerName, INT event, DWORD, LPARAM) {
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
      RevertHold revert;
      return ConnectionAddedForClient(printerName, revert.client());
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
      // Reverts here because ConnectionDeletedImpl does not, whereas the initialize and delete
      // handlers revert by themselves.
      RevertHold revert;
      ConnectionDeletedImpl(printerName);
      return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE:
      return PrinterInitializeImpl(printerName);
    case PRINTER_EVENT_DELETE:
      PrinterDeletedImpl(printerName);
      return TRUE;
    default:
      return TRUE;
  }
}

// ---- Driver upgrade -------------------------------------------------------------------

BOOL UpgradeWriteDriverNames(HANDLE printer, SettingsInstance* instance) {
  return PrnWriteDriverNames(printer, instance) == 1 ? TRUE : FALSE;
}

BOOL UpgradePrinterImpl(DWORD level, LPBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
  HANDLE handle = nullptr;
  if (level == 1 && upgrade != nullptr) handle = PrnOpenWithAccess(upgrade->pPrinterName, {PRINTER_ALL_ACCESS});
  if (handle == nullptr) {
    // Replaces the error left by a failed open, so a wrong level, a null record and an unopened
    // printer look alike to the caller.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Past the checks above no last error of this entry's own.
  const DWORD lastError = GetLastError();
  PrinterHold printer(handle);
  Records records(printer.handle);
  BOOL answer = FALSE;
  // Any result but 1 stops the upgrade: the names are not written and the answer stays FALSE, with
  // the last error put back as it was.
  if (InstallEnsureState(printer.handle, 1, records.info, records.driver) == 1) {
    SettingsInstance* inst = InstCreateWithKind(printer.handle, printer.handle, nullptr, kInstKindInterface,
                                                records.info, records.driver);
    if (inst != nullptr) {
      answer = UpgradeWriteDriverNames(printer.handle, inst);
      InstRelease(inst);
    }
  }
  if (EnvIsNt6OrLater()) CleanupUnderMutex(printer.handle, records.info, kCleanupUpgrade);
  SetLastError(lastError);
  return answer;
}

// Printer set-up's name tests and the rename sync.
#include "ui/services/printer_setup.h"

#include <memory>
#include <new>

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/shared_lock.h"
#include "ui/engine/install_steps_pending.h"
#include "ui/services/default_package.h"
#include "ui/services/environment_values.h"
#include "ui/services/install_defaults.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/list_defaults.h"

namespace {

constexpr DWORD kClientNameBytes = 520;
constexpr DWORD kBidiSectionChars = 30720;
constexpr int kStoredNameChars = 261;

// Restores the instance's caller kind on every path out.
class CallerKindHold {
 public:
  CallerKindHold(SettingsInstance* inst, uint32_t bits) : state_(inst->state), saved_(inst->state->callerKind) {
    state_->callerKind |= bits;
  }
  ~CallerKindHold() { state_->callerKind = saved_; }
  CallerKindHold(const CallerKindHold&) = delete;
  CallerKindHold& operator=(const CallerKindHold&) = delete;

 private:
  InstanceState* state_;
  uint32_t saved_;
};

}  // namespace

BOOL PrnHasClientName(HANDLE printer) {
  WCHAR name[kClientNameBytes / sizeof(WCHAR)] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"ClientName"), &type, reinterpret_cast<LPBYTE>(name),
                      kClientNameBytes - sizeof(WCHAR), &needed) != ERROR_SUCCESS)
    return FALSE;
  return name[0] != 0 ? TRUE : FALSE;
}

BOOL InstHasClientName(SettingsInstance* inst) { return inst != nullptr ? PrnHasClientName(inst->printer) : FALSE; }

BOOL SyncIsServerType17(HANDLE, const WCHAR*) { return FALSE; }

BOOL InstallSyncRenamedPrinter(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return FALSE;
  HANDLE printer = inst->printer;
  const PRINTER_INFO_2W* cached = inst->state->printerInfo;
  const bool local = cached != nullptr ? PrnInfoIsLocal(cached) != 0 : PrnIsLocalPrinter(printer) != 0;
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

  SharedLockHold hold(nullptr);
  // The stored name is the raw printer name, as the rename test of the
  // entries reads it.
  const bool stored = PrnReadStoredPrinterName(printer, old.get()) != 0;
  if (stored && StrEqualIW(old.get(), name)) return FALSE;
  if (!stored) old[0] = 0;
  IniNormalizeSectionUi(old.get());

  BOOL result = FALSE;
  CallerKindHold kind(inst, kInstKindInterfaceMark);
  InstallCopyJobMergeKeys(inst, kJobMergeSetup, nullptr);
  if (old[0] != 0) {
    WCHAR bidi[MAX_PATH] = {};
    PathBuildSettingsFile(bidi, MAX_PATH, u"zeltbidi.ini", inst);
    std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[kBidiSectionChars]());
    if (bidi[0] != 0 && text != nullptr &&
        GetPrivateProfileSectionW(old.get(), text.get(), kBidiSectionChars, bidi) > 0)
      WritePrivateProfileSectionW(section, text.get(), bidi);
  }
  ApplyDriverDefaultPackage(16, -1, inst);
  InstallRepairLists(inst);
  WriteInstallDefaults(section, inst);
  if (InstallStampTime(printer, 1, 2, cached, inst->state->driverInfo)) {
    PRINTER_INFO_2W* info = cached != nullptr ? nullptr : PrnGetPrinterInfo(printer, 2);
    PrnWritePrinterName(printer, cached != nullptr ? cached : info);
    PrnWriteDriverName(printer, cached != nullptr ? cached : info);
    if (info != nullptr) GlobalFree(info);
    result = TRUE;
  }
  return result;
}

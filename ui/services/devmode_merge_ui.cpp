// The printer-interface DLL's devmode merge and default-building passes.
#include "ui/services/devmode_merge_ui.h"

#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/model/item_store.h"
#include "ui/services/common_block_import.h"
#include "ui/services/job_glue.h"

namespace {

void FetchJobCodesStep(SettingsInstance* inst) { PluginJobFetchOnce(inst, kMergeJobCodeMask); }

// The steps this DLL adds to the library's order of steps: the common block
// between the private-part decision and the kept members, the job codes
// before the printer-data reload.
constexpr DevmodeMergeSteps kUiMergeSteps = {&ImportCommonDevmodeBlock, &FetchJobCodesStep};

}  // namespace

int DevmodeMergeIncomingUi(SettingsInstance* inst, const uint8_t* devmode, size_t length, uint32_t flags) {
  return DevmodeMergeIncomingWithSteps(inst, devmode, length, flags, &kUiMergeSteps);
}

// The library's passes carry this DLL's branches (companions probed, locked
// items not spared, the help-file language) on the interface flavour the DLL
// sets at process attach; DevmodeBuildDefaults calls them there.
void InstInitFlags(SettingsInstance* inst) { InstInitContextFlags(inst); }

void DevmodeApplyModelDefaultsUi(SettingsInstance* inst) { DevmodeApplyModelDefaults(inst); }

void InstMarkOsKindLegacy(SettingsInstance* inst) { InstSetOsKind(inst, 1); }
void InstMarkUserCodeGet(SettingsInstance* inst) { InstSetUserCodeGet(inst, 1); }
void InstMarkPropertyTypeDevice(SettingsInstance* inst) { InstSetPropertyType(inst, 1); }
void InstMarkUserCodeDll(SettingsInstance* inst) { InstSetUserCodeDll(inst, 1); }

// OK and Apply of the property sheets.
#include "ui/services/sheet_apply.h"

#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/public_merge.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/printer_data_store.h"
#include "ui/services/common_block.h"
#include "ui/services/devmode_convert_ui.h"
#include "ui/services/environment_values.h"
#include "ui/services/default_package.h"
#include "ui/services/job_codes.h"
#include "ui/services/job_glue.h"
#include "ui/services/printer_items.h"
#include "ui/services/setting_checks.h"


namespace {

constexpr uint16_t kAuthNetworkKeyField = 4;

bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr && inst->buffer != nullptr; }

bool IsDeviceSheet(const SettingsInstance* inst) { return inst->state->sheetKind == kSheetKindDevice; }

// dmCollate and DM_COLLATE of the devmode from the sort switch (item 61),
// or cleared when the printer cannot collate.
void ApplyCollate(SettingsInstance* inst, DEVMODEW* dm) {
  if (DevmodeIsCollateSupported(inst)) {
    dm->dmFields |= DM_COLLATE;
    dm->dmCollate = ItemGetValue(inst, Item::zdmFuncSelectSort) != 0 ? 1 : 0;
  } else {
    dm->dmFields &= ~DM_COLLATE;
    dm->dmCollate = 0;
  }
}

// An input devmode that asks for collation keeps the merged value on
// Windows 5.0 before service pack 4 and for other callers than the
// printer-interface entry points.
bool KeepsMergedCollate(SettingsInstance* inst, const DEVMODEW* input) {
  if (input == nullptr || (input->dmFields & DM_COLLATE) == 0) return false;
  return EnvIsWin2000PreSp4() != 0 || ItemGetValue(inst, Item::zdmCallSrc) != 1;
}

size_t OutputCapacity(const InstanceState* state) {
  return state->sheetPdmOutSize != 0 ? state->sheetPdmOutSize : kDriverDevmodeSize;
}

void ClearNetworkKeyField(SettingsInstance* inst) {
  std::memset(inst->state->text, 0, sizeof(inst->state->text));
  DialogDescriptor* page = DialogFindById(inst, kAdvancedPageId);
  if (page == nullptr || DialogFindControlById(inst, page, kNetworkKeyControlId) == nullptr) return;
  if (page->hwnd != nullptr) SetDlgItemTextW(page->hwnd, kNetworkKeyControlId, u"");
}

bool KeyUnconfirmed(const SettingsInstance* inst) { return (InstGetChangeFlags(inst) & kChangeNetworkKey) != 0; }

// A copy of the typed network key while it is held out of a save, wiped
// when it goes out of scope; Restore puts it back in the instance.
class HeldKey {
 public:
  explicit HeldKey(SettingsInstance* inst) : inst_(inst), key_(ItemFind(inst, Item::wdmAuthenticationNetworkKey)) {
    if (key_ == nullptr) return;
    text_.assign(ItemLength(key_) + 1u, 0);
    ItemGetString(inst_, key_, text_.data());
  }
  ~HeldKey() { SecureZeroMemory(text_.data(), text_.size() * sizeof(WCHAR)); }
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

  void Empty() {
    if (key_ != nullptr) ItemSetString(inst_, key_, u"");
  }
  void Restore() {
    if (key_ != nullptr) ItemSetString(inst_, key_, text_.data());
  }

 private:
  SettingsInstance* inst_;
  SettingItem* key_;
  std::vector<WCHAR> text_;
};

// The printer items saved with the network key item empty; the typed key is
// put back for the advanced page to compare.
int SavePrinterWithoutKey(SettingsInstance* inst) {
  HeldKey held(inst);
  held.Empty();
  const int result = SheetSavePrinter(inst);
  held.Restore();
  return result;
}

// The user code of the device sheet's user-code page (item 203) differs
// from the one the sheet started with (or was last applied with).
bool UserCodeTyped(const SettingsInstance* inst) {
  const SettingItem* code = ItemFind(inst, Item::zdmUserCode);
  const uint8_t* now = code != nullptr ? ItemAddrCurrent(inst, code) : nullptr;
  const uint8_t* before = code != nullptr ? ItemAddrSnapshot(inst, code) : nullptr;
  return now != nullptr && before != nullptr && std::memcmp(now, before, ItemLength(code)) != 0;
}

int SaveDeviceSheet(SettingsInstance* inst) {
  const bool holdKey = KeyUnconfirmed(inst);
  PluginJobOpen(inst);
  // The job-control plug-in keeps the printer's user code and hands it to
  // every job at its start; a devmode never carries it. A code typed here
  // goes to it, or it would be lost with the sheet.
  if (UserCodeTyped(inst)) PluginJobSendItems(inst, kJobMaskUserCode);
  if (!holdKey) {
    const uint16_t present = ItemAuthFieldsPresent(inst, kAuthNetworkKeyField);
    if ((present & kAuthNetworkKeyField) == 0) {
      if (SettingItem* key = ItemFind(inst, Item::wdmAuthenticationNetworkKey)) ItemSetString(inst, key, u"");
      PluginJobSendItems(inst, kJobMaskNetworkKey);
      ClearNetworkKeyField(inst);
    } else {
      PluginJobSendItems(inst, kJobMaskNetworkKey);
    }
  }
  if (ItemGetValue(inst, Item::zdmPrnFuncAuthenticationMode) == 0) {
    ItemSetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode, 0);
  }
  PluginJobClose(inst);
  InstallDefaultPresetsOnce(inst, 1);
  inst->state->sheetKeyHeld = holdKey ? 1 : 0;
  return holdKey ? SavePrinterWithoutKey(inst) : SheetSavePrinter(inst);
}

int SaveDocumentSheet(SettingsInstance* inst) {
  PluginJobOpen(inst);
  PluginJobSendItems(inst, kJobMaskSheet);
  PluginJobFetchItems(inst, kJobMaskUserCode);
  PluginJobClose(inst);
  return SheetSaveDocumentAs(inst, 4);
}

}  // namespace

int SheetWriteOutputDevmode(SettingsInstance* instance) {
  if (!Ready(instance)) return 1;
  InstanceState* state = instance->state;
  const uint32_t mode = state->sheetMode;
  if ((mode & (kSheetModeUpdate | kSheetModeOutput)) == 0) return 1;
  if (mode & kSheetModeOutput) BuildCommonCapabilityBlock(instance);
  // The devmode handed out carries no user code, names, passwords or
  // authentication data.
  JobCodeClearItems(instance, kJobMaskAll);
  DEVMODEW* out = state->sheetPdmOut;
  if ((mode & kSheetModeOutput) || (state->callerKind & kInstKindDocProperties)) {
    MergeDevmodeParts(instance->buffer, state->sheetPdmIn, out, OutputCapacity(state), instance);
    if (out != nullptr && !(DevmodeIsCollateSupported(instance) && KeepsMergedCollate(instance, state->sheetPdmIn))) {
      ApplyCollate(instance, out);
    }
  } else {
    // The settings take the collate rule first, so that the devmode handed
    // out says what the settings now hold.
    ApplyCollate(instance, reinterpret_cast<DEVMODEW*>(instance->buffer));
    if (out != nullptr) MergeDevmodeParts(instance->buffer, state->sheetPdmIn, out, OutputCapacity(state), instance);
  }
  return 1;
}

int SheetSaveDocumentAs(SettingsInstance* instance, int syncMode) {
  if (!Ready(instance)) return 1;
  DevmodeSyncPublicFromItems(instance->buffer, instance, syncMode);
  SheetWriteOutputDevmode(instance);
  PrnSaveSettings(instance->printer, instance);
  return 1;
}

int SheetSaveDocument(SettingsInstance* instance) { return SheetSaveDocumentAs(instance, 3); }

int SheetSavePrinter(SettingsInstance* instance) {
  if (!Ready(instance)) return 1;
  // The user-code save does nothing in this build.
  DevmodeSyncPublicFromItems(instance->buffer, instance, 3);
  PrnSavePrinterItems(instance->printer, instance);
  return 1;
}

int SheetSaveForApply(SettingsInstance* instance) {
  if (!Ready(instance)) return 1;
  return IsDeviceSheet(instance) ? SaveDeviceSheet(instance) : SaveDocumentSheet(instance);
}

int SheetSaveConfirmedKey(SettingsInstance* instance) {
  if (!Ready(instance) || instance->state->sheetKeyHeld == 0 || KeyUnconfirmed(instance)) return 0;
  instance->state->sheetKeyHeld = 0;
  SaveDeviceSheet(instance);
  return 1;
}

void SheetDropHeldKey(SettingsInstance* instance) {
  if (Ready(instance)) instance->state->sheetKeyHeld = 0;
}

int SheetApply(SettingsInstance* instance) {
  if (!Ready(instance)) return 1;
  InstanceState* state = instance->state;
  const uint64_t presentUi = ItemGetValue(instance, Item::zdmPresentUIMode);
  state->sheetApplied = 1;
  // A key not yet confirmed did not go to the plug-in: the fetch below
  // would bring back the plug-in's old key in its place.
  const bool keyUnconfirmed = IsDeviceSheet(instance) && KeyUnconfirmed(instance);
  HeldKey typed(instance);
  const int result = SheetSaveForApply(instance);
  InstFreeSnapshotPointers(instance);
  InstCommitSnapshot(instance);
  // The output devmode's write emptied the job codes; the plug-in has them.
  PluginJobFetchOnce(instance, kJobMaskAll);
  if (keyUnconfirmed) typed.Restore();
  ItemSetValue(instance, Item::zdmPresentUIMode, presentUi);
  if (state->pfnComPropSheet != nullptr) {
    if (IsDeviceSheet(instance)) {
      PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
      SetPrinterW(instance->printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
      state->pfnComPropSheet(state->hComPropSheet, kComPropSetResult, 0, 1);
    } else if (state->sheetMode & (kSheetModeUpdate | kSheetModeOutput)) {
      state->pfnComPropSheet(state->hComPropSheet, kComPropSetResult, 0, 1);
    }
  }
  return result;
}

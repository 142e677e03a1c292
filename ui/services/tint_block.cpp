// The tint-block page: load the plug-in, make its page object and page, and
// give the page to the sheet. Every failure is silent: the sheet simply has
// no such page.
#include "ui/services/tint_block.h"

#include <memory>

#include "platform/modules.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/tint_block_plugin.h"
#include "ui/services/instance_access.h"
#include "ui/services/tint_block_interface.h"

namespace {

constexpr int kNarrowPathBytes = 260;
constexpr int kWidePathChars = 260;  // 520 bytes
// The property-sheet service's function that adds a page handle.
constexpr UINT kCpsFuncAddPageHandle = 0;

// Lets the smart pointers return MemAllocZeroed blocks to MemFree, so both path buffers are freed
// on whichever return PluginTintBlockAddPage takes.
struct MemFreeDeleter {
  void operator()(void* p) const { MemFree(p); }
};

// Clears the plug-in fields that step 3 starts from.
void ClearPluginFields(InstanceState* state) {
  // tintBlockEnabled and tintBlockPathFound are left alone, so after a release they still tell how
  // far the last attempt got.
  state->tintBlockModule = nullptr;
  state->tintBlockGetInterface = nullptr;
  state->tintBlockDisposeInterface = nullptr;
  state->tintBlockInterface = nullptr;
  state->tintBlockPage = 0;
}

// The colour bit: bit 0 of the byte that holds zdmMachineTypeColor.
uint32_t ColorMachineBit(SettingsInstance* instance) {
  SettingItem* item = ItemFind(instance, Item::zdmMachineTypeColor);
  const uint8_t* at = item != nullptr ? ItemAddrCurrent(instance, item) : nullptr;
  // A missing item or address counts as 0. Just the low bit matters: a byte of 3 gives 1, a byte
  // of 2 gives 0.
  return at != nullptr ? (at[0] & 1u) : 0;
}

// The three 16-bit model words that follow the driver name in its row.
void ModelWords(const DriverVariant* row, uint16_t words[3]) {
  // The lowest word comes first: a reserved value of 0x000300020001 gives 1, 2, 3.
  for (int i = 0; i < 3; ++i) words[i] = static_cast<uint16_t>(row->reserved >> (16 * i));
}

}  // namespace

int PluginTintBlockAddPage(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return 0;
  InstanceState* state = instance->state;

  std::unique_ptr<char, MemFreeDeleter> narrow(static_cast<char*>(MemAllocZeroed(kNarrowPathBytes)));
  std::unique_ptr<WCHAR, MemFreeDeleter> wide(
      static_cast<WCHAR*>(MemAllocZeroed(kWidePathChars * sizeof(WCHAR))));
  if (narrow == nullptr || wide == nullptr) return 0;

  state->tintBlockEnabled = PluginIsTintBlockEnabled(instance) != 0 ? 1 : 0;
  state->tintBlockPathFound = PluginGetTintBlockPath(instance, narrow.get(), kNarrowPathBytes) != 0 ? 1 : 0;
  // Nothing is loaded yet, so a plain return is enough; once the module is loaded, a failure has
  // to go through PluginTintBlockRelease.
  if (state->tintBlockEnabled == 0 || state->tintBlockPathFound == 0) return 0;

  // The release goes by which fields are set, so they must be null before the first load for it to
  // undo just what this call obtained.
  ClearPluginFields(state);
  StrAnsiToWide(wide.get(), narrow.get(), kWidePathChars);
  state->tintBlockModule = LoadLibraryW(wide.get());
  if (state->tintBlockModule == nullptr) {
    PluginTintBlockRelease(instance);
    return 0;
  }

  auto fail = [instance] {
    PluginTintBlockRelease(instance);
    return 0;
  };
  IniGetDriverSection(instance);  // fills the driver name once
  // The lookup uses state->driverName, so IniGetDriverSection must have run first.
  const DriverVariant* variant = ModelFindDriverVariant(instance, state->driverName);
  if (variant == nullptr) return fail();

  state->tintBlockGetInterface =
      reinterpret_cast<TintBlockGetInterfaceFn>(GetProcAddress(state->tintBlockModule, "TBUIGetInterface"));
  state->tintBlockDisposeInterface =
      reinterpret_cast<TintBlockDisposeInterfaceFn>(GetProcAddress(state->tintBlockModule, "TBUIDisposeInterface"));
  // Both exports are required before the interface is requested, because a table obtained without
  // the dispose export could not be handed back.
  if (state->tintBlockGetInterface == nullptr || state->tintBlockDisposeInterface == nullptr) return fail();

  TintBlockInterface* table = nullptr;
  if (state->tintBlockGetInterface(kTintBlockVersion, &table) != 0 || table == nullptr) return fail();
  // Stored before its slots are checked, so that fail() still disposes of a table that lacks one.
  state->tintBlockInterface = table;
  if (table->Create == nullptr || table->Destroy == nullptr || table->CreatePage == nullptr) return fail();
  uint64_t page = 0;
  table->Create(&page);
  // The handle decides, not Create's return value. With 0, tintBlockPage stays 0 and the release
  // skips Destroy but still disposes of the table.
  if (page == 0) return fail();
  state->tintBlockPage = page;
  // A page that no sheet could take would be left to nobody.
  if (state->pfnComPropSheet == nullptr || state->hComPropSheet == nullptr) return fail();

  // The braces zero the whole record, including the two reserved fields that are not set below.
  TintBlockPageParams params{};
  params.size = sizeof params;
  params.printerName = IniGetPrinterSection(instance);
  params.editable = InstGetNoPermission(instance) != 0 ? 0 : 1;
  params.colorMachine = ColorMachineBit(instance);
  params.authenticationMode = static_cast<uint32_t>(ItemGetValue(instance, Item::zdmPrnFuncAuthenticationMode));
  ModelWords(variant, params.modelWords);
  params.structVersion = kTintBlockParamsVersion;
  params.pageKind = kTintBlockPageKind;
  HPROPSHEETPAGE sheetPage = nullptr;
  if (table->CreatePage(&params, &sheetPage, page) != 0) return fail();

  // The callback's last argument points to this local, so the address is good just for the
  // duration of the call.
  uint32_t zero = 0;
  state->pfnComPropSheet(state->hComPropSheet, kCpsFuncAddPageHandle, reinterpret_cast<LPARAM>(sheetPage),
                         reinterpret_cast<LPARAM>(&zero));
  return 1;
}

void PluginTintBlockRelease(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  InstanceState* state = instance->state;
  // After one release the module field is null, so a second call returns here.
  if (state->tintBlockEnabled == 0 || state->tintBlockPathFound == 0 || state->tintBlockModule == nullptr) return;
  TintBlockInterface* table = state->tintBlockInterface;
  // The order matters: Destroy is reached through the table, and the table's functions and the
  // dispose export belong to the module. The page therefore goes first, then the interface, and
  // FreeLibrary comes last.
  if (state->tintBlockPage != 0 && table != nullptr && table->Destroy != nullptr) table->Destroy(state->tintBlockPage);
  state->tintBlockPage = 0;
  if (table != nullptr && state->tintBlockDisposeInterface != nullptr) state->tintBlockDisposeInterface(table);
  state->tintBlockInterface = nullptr;
  FreeLibrary(state->tintBlockModule);
  ClearPluginFields(state);
}

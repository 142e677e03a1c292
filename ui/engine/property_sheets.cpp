/*
 * Runs the driver's document and device property sheets as callbacks that the Windows common
 * property sheet UI calls with a reason code. At INIT a settings instance is created, filled with
 * defaults, printer data and the caller's devmode, given its pages, and stored in info->UserData.
 * Later reasons read it back from there, and DESTROY saves or drops the edits and releases it. The
 * instance's state block carries the UI callback, the caller's devmode pointers and the OK/Apply
 * marks between calls, so INIT must succeed before any other reason can work. Without a
 * PROPSHEETUI_INFO, the document entry only converts a devmode and shows no sheet.
 */
#include "ui/engine/property_sheets.h"

#include <cstring>

#include "platform/display.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/instance/instance_create.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/print_notice.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "ui/engine/entry_bodies.h"
#include "ui/engine/entry_preamble.h"
#include "ui/services/devmode_merge_ui.h"
#include "ui/services/driver_paths.h"
#include "ui/services/environment_values.h"
#include "ui/services/default_package.h"
#include "ui/services/instance_access.h"
#include "ui/services/job_glue.h"
#include "ui/services/setting_checks.h"
#include "ui/services/sheet_apply.h"
#include "ui/services/tint_block.h"
#include "ui/services/bidi_flags.h"
#include "ui/services/bidi_ui.h"
#include "ui/services/install_defaults.h"
#include "ui/services/printer_setup.h"
#include "ui/services/setting_file_ui.h"

namespace {

// Only the address matters: it lies inside this module, which lets SheetModule find the module
// handle without a stored HINSTANCE.
int g_anchor = 0;

// Merge flags of the sheets' INIT.
constexpr uint32_t kMergeDocument = 0x2000000;
// Equals kMergeDocument plus bit 0x400000, so the notify variant still carries the plain document
// merge bit.
constexpr uint32_t kMergeDocumentNotify = 0x2400000;
// fMode bits the document sheet reads.
constexpr uint32_t kModeNoPermission = DM_NOPERMISSION;
constexpr uint32_t kModeUserDefault = DM_USER_DEFAULT;
// Either bit is enough for DocumentDestroy to save after OK; with neither, OK still reports
// success but nothing is saved there.
constexpr uint32_t kModeWrites = kSheetModeUpdate | kSheetModeOutput;
// Companions whose installation the private flags record.
constexpr int kCompanionJobBinding = 2;
constexpr int kCompanionPreview = 8;
// Job-control item masks of the closing exchange.
constexpr uint32_t kJobItemsDocumentClose = 158;
constexpr uint32_t kJobItemsPassword = 4096;
constexpr uint32_t kJobItemsDevice = 8192;
constexpr uint32_t kJobNotifyUserName = 9;
// The write probe of the default presets before Windows 2000 SP4.
constexpr uint32_t kPresetProbeItem = Item::zdmSourceOptionTypeDuplex;

HMODULE SheetModule() { return HostModuleFromAddress(&g_anchor); }

void SetFlag(SettingsInstance* inst, uint32_t id, uint64_t value) { ItemSetValue(inst, id, value); }

// An item missing from the instance is skipped silently, so callers need not check that the model
// has it.
void SetEmptyText(SettingsInstance* inst, uint32_t id) {
  if (SettingItem* item = ItemFind(inst, id)) ItemSetString(inst, item, u"");
}

// The bidirectional flag: the INI section's flag for a printer that is not a
// remote connection and whose section holds it, else printer data.
int BidiFlag(SettingsInstance* inst) {
  if (PrnIsRemote(inst) == 0 && BidiIniHasFlag(inst) != 0) return BidiIniFlagIsSet(inst) != 0 ? 1 : 0;
  return BidiPrinterFlagIsSet(inst->printer, inst) != 0 ? 1 : 0;
}

// Clearing the pointer makes a repeated call harmless. DocumentDestroy relies on this, because its
// cancel path frees the snapshot and the common tail calls this again.
void FreeSaved(InstanceState* state) {
  if (state == nullptr || state->savedSettings == nullptr) return;
  MemFree(state->savedSettings);
  state->savedSettings = nullptr;
}

// Frees what INIT made and releases the instance.
LONG FailInit(SettingsInstance* inst, uint8_t* saved) {
  // During INIT the snapshot is still a local of DocumentInit and not yet in state->savedSettings,
  // so releasing the instance would not free it.
  if (saved != nullptr) MemFree(saved);
  InstRelease(inst);
  return -1;
}

// A level 7 SetPrinter call with DSPRINT_UPDATE asks the spooler to refresh the printer's
// published directory entry. The return value is ignored, so a printer that is not published or a
// caller without rights does not stop the sheet.
void RefreshDirectoryCopy(HANDLE printer) {
  PRINTER_INFO_7W publish{};
  publish.pszObjectGUID = nullptr;
  publish.dwAction = DSPRINT_UPDATE;
  SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
}

LONG SetResultOne(PROPSHEETUI_INFO* info, SettingsInstance* inst) {
  // The result is delivered twice: in the info block for this callback, and through
  // CPSFUNC_SET_RESULT when the UI callback is known. It must therefore run before the destroy
  // functions clear pfnComPropSheet.
  info->Result = 1;
  InstanceState* state = inst->state;
  if (state->pfnComPropSheet != nullptr) state->pfnComPropSheet(state->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
  return 1;
}

// For GET_INFO_HEADER, lParam points to the header to fill. The title is stored as a pointer, not
// copied, so printerName has to stay valid while the UI uses it.
void FillInfoHeader(LPARAM lParam, LPWSTR printerName) {
  auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
  if (header == nullptr) return;
  header->Flags = kSheetHeaderFlags;
  header->pTitle = printerName;
  header->hInst = SheetModule();
  header->IconID = kSheetIconId;
}

void CopySetResult(PROPSHEETUI_INFO* info, LPARAM lParam) {
  const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
  if (set != nullptr) info->Result = static_cast<ULONG_PTR>(set->Result);
}

// The install defaults of "zeltdefs.ini" in the shared settings folder.
void ApplyInstallDefaults(SettingsInstance* inst) {
  WCHAR path[MAX_PATH] = {};
  // Each missing piece (path, file or driver section) ends the function quietly, leaving the
  // instance's settings as they were.
  if (PathBuildSettingsFile(path, MAX_PATH, u"zeltdefs.ini", inst) == nullptr || path[0] == 0) return;
  if (PathFileExists(path) == 0) return;
  WCHAR section[MAX_PATH] = {};
  if (IniGetDriverSectionForPrinter(inst->printer, section, MAX_PATH) == nullptr || section[0] == 0) return;
  // The default of -1 keeps an absent key apart from a stored 0: absent does nothing, 0 applies
  // the section's defaults, and 1 takes over only the display language.
  const int done = static_cast<int>(GetPrivateProfileIntW(section, u"ZeltInstDone", -1, path));
  if (done == 1) {
    const UINT language = GetPrivateProfileIntW(section, u"DispLang", 0, path);
    // Only the low byte is kept, so a DispLang of 0x0409 would store 0x09.
    SetFlag(inst, Item::zdmLanguageID, language & 0xFF);
  } else if (done == 0) {
    InstallApplyDefaultsIni(section, inst);
  }
}

// ---- Document sheet --------------------------------------------------------

LONG DocumentInit(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* header, EntryPreamble& pre) {
  // Builds the instance in a fixed order: defaults and printer data first, then the caller's
  // devmode merged over them, then the flags the merge must not decide, and the pages last. A
  // return of -1 means the instance has already been given up.
  SettingsInstance* inst =
      InstCreateWithKind(header->hPrinter, header->hPrinter, nullptr, kInstKindInterface, pre.PrinterInfo(),
                         pre.DriverInfo());
  if (inst == nullptr) return -1;
  // A half-built instance is destroyed outright here, while later failures go through InstRelease.
  if (inst->buffer == nullptr || inst->state == nullptr) {
    InstDestroy(inst, kInstReleaseDestroy);
    return -1;
  }
  SheetResetRunState(inst);
  SheetCheckInstanceDevmode(inst);
  // The instance must take on the printer's new name before the postponed catch-up runs, which is
  // why the preamble left it pending.
  if (pre.CatchUpPending()) {
    InstallSyncRenamedPrinter(inst);
    if (pre.CatchUp() == 0) return FailInit(inst, nullptr);
  }
  ApplyInstallDefaults(inst);
  SetFlag(inst, Item::zdmTSE, static_cast<uint64_t>(EnvIsTerminalServerWithInfo(header->hPrinter, pre.DriverInfo())));
  SetFlag(inst, Item::zdmAdmin, static_cast<uint64_t>(EnvCheckAdministrator(inst)));

  uint32_t merge = kMergeDocument;
  // The notification capabilities are loaded only when zdmPresentUIMode is 0, and the merge flag
  // changes with it so that both steps agree.
  if (ItemGetValue(inst, Item::zdmPresentUIMode) == 0) {
    BidiLoadNotificationCaps(inst, 1);
    merge = kMergeDocumentNotify;
  }
  if (PrnIsRemote(inst) == 0 && BidiIniFlagIsSet(inst) != 0) BidiLoadIniSection(inst);
  BidiSetupAtOpen(inst, nullptr);

  const bool firstOpen = SheetFirstOpenDefaultsApply(inst);
  uint8_t* saved = nullptr;
  // The snapshot buffer is allocated before the merge but filled only after it. Running out of
  // memory thus fails INIT early, before any page exists.
  if (firstOpen) {
    BidiApplyDefaultTraysUi(inst);
    saved = static_cast<uint8_t*>(MemAllocZeroed(SettingsBufferSize()));
    if (saved == nullptr) return FailInit(inst, nullptr);
  }

  const uint32_t mode = header->fMode;
  SheetSetCallSource(inst, mode);
  SetFlag(inst, Item::zdmPropertyType, 0);
  const uint64_t noPermission = (mode & kModeNoPermission) != 0 ? 1 : 0;
  SetFlag(inst, Item::zdmNoPermission, noPermission);
  // These values are kept in locals as well as in the items, because the merge below can bring in
  // other values from the incoming devmode. SheetRestoreOwnFlags writes them back afterwards.
  const int jobBinding = PrnIsCompanionInstalled(kCompanionJobBinding, inst);
  const int preview = PrnIsCompanionInstalled(kCompanionPreview, inst);
  SetFlag(inst, Item::zdmPYInstalled, static_cast<uint64_t>(jobBinding));
  SetFlag(inst, Item::zdmKEInstalled, static_cast<uint64_t>(preview));
  const uint64_t userCodeGet = ItemGetValue(inst, Item::zdmUserCodeGet);

  // On these older systems the right to store presets is tested by really writing one item to
  // printer data; the presets are installed only if that write succeeds. Other systems go by the
  // call source and the permission flag instead.
  if (EnvIsWin2000PreSp4() != 0) {
    SettingItem* probe = ItemFind(inst, kPresetProbeItem);
    if (noPermission == 0 && probe != nullptr && PrnWriteItemToData(inst->printer, inst, probe) != 0)
      InstallDefaultPresetsOnce(inst, 0);
  } else if (ItemGetValue(inst, Item::zdmCallSrc) == 1 && noPermission == 0) {
    InstallDefaultPresetsOnce(inst, 0);
  }

  const DEVMODEW* in = header->pdmIn;
  // A devmode's full length is its public part plus the driver's private part: dmSize 220 with
  // dmDriverExtra 1000 gives 1220 bytes. A null devmode gives length 0.
  const size_t inLength = in != nullptr ? static_cast<size_t>(in->dmSize) + in->dmDriverExtra : 0;
  if (DevmodeMergeIncomingUi(inst, reinterpret_cast<const uint8_t*>(in), inLength, merge | mode) != 1)
    return FailInit(inst, saved);
  SheetRestoreOwnFlags(inst, jobBinding, preview, userCodeGet);
  // Stored only once the last step that can fail is past, so a failed INIT never leaves a released
  // instance in UserData.
  info->UserData = reinterpret_cast<ULONG_PTR>(inst);
  DevmodeApplyRegionDefaults(inst);
  // The trays are applied a second time because the merge ran in between. The copy then holds the
  // merged settings with the default trays on top, which is what a cancelled first opening will
  // save.
  if (firstOpen) {
    BidiApplyDefaultTraysUi(inst);
    std::memcpy(saved, inst->buffer, SettingsBufferSize());
  }

  InstanceState* state = inst->state;
  // These are the caller's own buffers, remembered by address until DESTROY, so they must outlive
  // the sheet.
  state->sheetPdmIn = header->pdmIn;
  state->sheetPdmOut = header->pdmOut;
  state->sheetMode = mode;
  state->pfnComPropSheet = info->pfnComPropSheet;
  state->hComPropSheet = info->hComPropSheet;
  state->sheetApplied = 0;
  state->sheetKind = kSheetKindDocument;
  // Ownership of the snapshot passes to the state here; from now on FreeSaved releases it. It is
  // null when this is not a first opening.
  state->savedSettings = saved;
  // Must follow the assignments above, since SheetAddPages adds nothing while the callback or its
  // handle is null. The number of pages added is not checked, so INIT succeeds even with none.
  SheetAddPages(inst, kSheetPagesDocument);
  return 1;
}

// Exchanges the job-control items with the plug-in between one open and one close. In the presence
// mask, bit 1 stands for the user name and bit 2 for the password; a mask of 1 therefore keeps the
// name and blanks the password.
void DocumentJobExchange(SettingsInstance* inst) {
  PluginJobOpen(inst);
  PluginExportJobItems(inst, kJobItemsDocumentClose);
  const uint16_t present = ItemAuthFieldsPresent(inst, 3);
  if ((present & 1) == 0) {
    PluginJobNotify(inst, kJobNotifyUserName);
    SetEmptyText(inst, Item::wdmAuthenticationUserName);
  }
  // The password goes out in a separate export because its mask, 4096, is not among the bits of
  // 158 (128+16+8+4+2) exported above. It is blanked first so the exported item is the empty one.
  if ((present & 2) == 0) {
    SetEmptyText(inst, Item::wdmAuthenticationPassword);
    PluginExportJobItems(inst, kJobItemsPassword);
  }
  PluginImportJobItems(inst, 1);
  PluginJobClose(inst);
}

// Does nothing unless the environment enables saving the device setup; both sheets call it only
// after OK.
void SaveDeviceSetup(SettingsInstance* inst) {
  if (EnvSaveDeviceSetupEnabled(inst) == 0) return;
  SetFileSaveDeviceSetup(inst);
  SetFileWriteDefaults(nullptr, 8, inst);
}

void DocumentDestroy(PROPSHEETUI_INFO* info, SettingsInstance* inst, bool firstOpen) {
  // OK is tested first, then Apply, then cancel. Pressing Apply and then Cancel leaves okPressed
  // at 0 and sheetApplied at 1, so on NT 5 or later the result is still 1.
  InstanceState* state = inst->state;
  if (state->okPressed == 1) {
    DocumentJobExchange(inst);
    // The job exchange has to come before the save, because it can blank the user name and
    // password items.
    if ((state->sheetMode & kModeWrites) != 0) SheetSaveDocument(inst);
    if (firstOpen) BidiSetExFlagDone(inst);
    SaveDeviceSetup(inst);
    SetResultOne(info, inst);
  } else if (EnvIsNt5OrLater() != 0 && state->sheetApplied == 1) {
    // The applied settings already reached the output devmode.
    if (firstOpen) BidiSetExFlagDone(inst);
    SetResultOne(info, inst);
  } else if (!firstOpen || state->savedSettings == nullptr) {
    // A plain cancel: either the defaults were already taken on an earlier opening or no snapshot
    // exists, so nothing is saved and the caller sees 0.
    info->Result = 0;
  } else {
    // First opening: the device defaults taken at INIT are kept even though
    // the user cancelled.
    std::memcpy(inst->buffer, state->savedSettings, SettingsBufferSize());
    FreeSaved(state);
    // Saves the restored snapshot, not the user's edits, and without testing the mode bits as the
    // OK path does. The done flag set next keeps later openings from counting as the first.
    SheetSaveDocument(inst);
    BidiSetExFlagDone(inst);
    SetResultOne(info, inst);
  }
  FreeSaved(state);
  // The release of the instance comes last because the steps before it still use the instance and
  // its state. The callback pointers are cleared first, which makes SheetAddPages and SetResultOne
  // treat the sheet as gone.
  PluginTintBlockRelease(inst);
  state->pfnComPropSheet = nullptr;
  state->hComPropSheet = nullptr;
  InstRelease(inst);
}

// ---- Device sheet ------------------------------------------------------------

SettingsInstance* DeviceInit(DEVICEPROPERTYHEADER* header, EntryPreamble& pre) {
  // Returns a fully merged instance, or null after giving up whatever it had built. Unlike the
  // document sheet it has no caller's devmode, and it leaves UserData, the callback pointers and
  // the pages to DevicePropertySheetsImpl.
  SettingsInstance* inst = InstCreateWithKind(header->hPrinter, header->hPrinter, nullptr, kInstKindInterface,
                                              pre.PrinterInfo(), pre.DriverInfo());
  if (inst == nullptr) return nullptr;
  if (inst->buffer == nullptr || inst->state == nullptr) {
    InstDestroy(inst, kInstReleaseDestroy);
    return nullptr;
  }
  SheetResetRunState(inst);
  SheetCheckInstanceDevmode(inst);
  // Same order as in DocumentInit: sync the name first, then catch up, because the catch-up
  // depends on the renamed instance.
  if (pre.CatchUpPending()) {
    InstallSyncRenamedPrinter(inst);
    if (pre.CatchUp() == 0) {
      InstRelease(inst);
      return nullptr;
    }
  }
  ApplyInstallDefaults(inst);
  SetFlag(inst, Item::zdmTSE, static_cast<uint64_t>(EnvIsTerminalServerWithInfo(header->hPrinter, pre.DriverInfo())));
  SetFlag(inst, Item::zdmAdmin, static_cast<uint64_t>(EnvCheckAdministrator(inst)));
  if (PrnIsRemote(inst) == 0 && BidiIniFlagIsSet(inst) != 0) BidiLoadIniSection(inst);
  BidiAskModules(inst, nullptr);
  const uint64_t noPermission = (header->Flags & DPS_NOPERMISSION) != 0 ? 1 : 0;
  // The device sheet fixes call source and property type at 1 instead of deriving them from a
  // mode, as it has no fMode.
  SetFlag(inst, Item::zdmOSKind, EnvIsNt5OrLater() != 0 ? 2 : 1);
  SetFlag(inst, Item::zdmCallSrc, 1);
  SetFlag(inst, Item::zdmPropertyType, 1);
  SetFlag(inst, Item::zdmNoPermission, noPermission);
  SetFlag(inst, Item::zdmPYInstalled, static_cast<uint64_t>(PrnIsCompanionInstalled(kCompanionJobBinding, inst)));
  SetFlag(inst, Item::zdmKEInstalled, static_cast<uint64_t>(PrnIsCompanionInstalled(kCompanionPreview, inst)));
  PluginJobFetchOnce(inst, kJobItemsDevice);
  // Presets are written only by a user with permission, and only while zdmBiDirect is 0.
  if (noPermission == 0 && ItemGetValue(inst, Item::zdmBiDirect) == 0) InstallDefaultPresetsOnce(inst, 2);
  // Null with length 0 stands for no incoming devmode, so the merge works from the instance and
  // the device-sheet flag alone.
  if (DevmodeMergeIncomingUi(inst, nullptr, 0, kMergeDeviceSheet) != 1) {
    InstRelease(inst);
    return nullptr;
  }
  return inst;
}

void DeviceJobExchange(SettingsInstance* inst) {
  // Bit 4 of the mask tells whether the network key is to be kept. The device items are exported
  // in both cases; without the bit the key is blanked beforehand, so the export carries an empty
  // key.
  const uint16_t present = ItemAuthFieldsPresent(inst, 4);
  PluginJobOpen(inst);
  if ((present & 4) != 0) {
    PluginExportJobItems(inst, kJobItemsDevice);
  } else {
    SetEmptyText(inst, Item::wdmAuthenticationNetworkKey);
    PluginExportJobItems(inst, kJobItemsDevice);
    // The key is also wiped from the edit control if its page was ever created; a page that was
    // never shown has no window, hence the null checks.
    if (DialogDescriptor* page = DialogFindById(inst, kAdvancedPageId)) {
      ControlDescriptor* key = DialogFindControlById(inst, page, kNetworkKeyControlId);
      if (key != nullptr && key->hwnd != nullptr) SetWindowTextW(key->hwnd, u"");
    }
  }
  // With the authentication mode at 0, the secure mode is forced to 0 too, so the pair cannot stay
  // inconsistent.
  if (ItemGetValue(inst, Item::zdmPrnFuncAuthenticationMode) == 0)
    SetFlag(inst, Item::zdmPrnFuncAuthenticationSecureMode, 0);
  PluginJobClose(inst);
}

void DeviceDestroy(PROPSHEETUI_INFO* info, SettingsInstance* inst) {
  InstanceState* state = inst->state;
  // Only OK saves here; sheetApplied is not consulted, unlike in DocumentDestroy. The
  // authentication items are settled by the job exchange before SheetSavePrinter stores them.
  if (state->okPressed == 1) {
    DeviceJobExchange(inst);
    SheetSavePrinter(inst);
    SaveDeviceSetup(inst);
    InstallDefaultPresetsOnce(inst, 1);
    // The INI section is removed only when the printer flag can be written. BidiFlag prefers the
    // INI value for a local printer, so a section left behind would keep overriding printer data.
    if (BidiCanWritePrinterFlag(inst) != 0) BidiDeleteIniSection(inst);
    SetResultOne(info, inst);
  } else {
    info->Result = 0;
  }
  FreeSaved(state);
  PluginTintBlockRelease(inst);
  state->pfnComPropSheet = nullptr;
  state->hComPropSheet = nullptr;
  InstRelease(inst);
}

}  // namespace

// ---- Shared steps ----------------------------------------------------------------

void SheetSetCallSource(SettingsInstance* inst, uint32_t mode) {
  // Before Windows 2000 SP4 the mode is not consulted at all: call source is 1 and the OS kind is
  // 2 whatever the caller passed.
  if (EnvIsWin2000PreSp4() != 0) {
    ItemSetValue(inst, Item::zdmCallSrc, 1);
    ItemSetValue(inst, Item::zdmOSKind, 2);
    return;
  }
  int callSrc = (mode & kModeUserDefault) != 0 ? 1 : 0;
  // On Windows 2000 SP4, DM_USER_DEFAULT counts only when the host process is Explorer. The same
  // mode from another program gives call source 0, and DocumentInit then skips the default
  // presets.
  if (callSrc == 1 && EnvIsWin2000Sp4() != 0 && EnvIsExplorerHost() == FALSE) callSrc = 0;
  ItemSetValue(inst, Item::zdmCallSrc, static_cast<uint64_t>(callSrc));
  ItemSetValue(inst, Item::zdmOSKind, EnvIsNt5OrLater() != 0 ? 2 : 1);
}

void SheetRestoreOwnFlags(SettingsInstance* inst, int jobBinding, int preview, uint64_t userCodeGet) {
  ItemSetValue(inst, Item::zdmPYInstalled, static_cast<uint64_t>(jobBinding));
  ItemSetValue(inst, Item::zdmKEInstalled, static_cast<uint64_t>(preview));
  // Anything but 1 is normalised to 0, and both user-code items get the same value: an earlier 2
  // leaves both at 0.
  const uint64_t userCode = userCodeGet == 1 ? 1 : 0;
  ItemSetValue(inst, Item::zdmUserCodeGet, userCode);
  ItemSetValue(inst, Item::zdmUserCodeDLL, userCode);
}

bool SheetFirstOpenDefaultsApply(SettingsInstance* instance) {
  // True only while the done flag is unset and the bidirectional flag is 1. The answer changes
  // once BidiSetExFlagDone has run, so callers take it before saving and pass it on.
  if (instance == nullptr) return false;
  return BidiExFlagSet(instance) == 0 && BidiFlag(instance) == 1;
}

void SheetCheckInstanceDevmode(SettingsInstance* instance) {
  if (instance == nullptr || instance->buffer == nullptr) return;
  const uint8_t* buffer = instance->buffer;
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(buffer);
  const uint32_t total = static_cast<uint32_t>(devmode->dmSize) + devmode->dmDriverExtra;
  // Marks a devmode of this same model whose data version is older; such a block can be upgraded
  // instead of thrown away.
  const bool olderSameModel = DevmodeIsSameModel(buffer) != 0 && DevmodeCompareDataVersion(buffer) == 1;
  // A wrong total size always forces a rebuild, even for an older devmode of the same model. With
  // the right size, an invalid private part is tolerated only if it can be upgraded. After a
  // rebuild, the font items are freed and the saved bidirectional results put back, since they
  // belonged to the discarded settings.
  if (total != DevmodeTotalSize() || (DevmodeIsPrivateValid(buffer) == 0 && !olderSameModel)) {
    DevmodeBuildDefaults(instance);
    PrnFreeFontItems(instance);
    BidiRestoreSavedResults(instance);
  } else if (olderSameModel) {
    DevmodeUpgradePrivate(buffer, instance);
  }
}

// Clears window handles and run marks left from an earlier sheet, so no code acts on destroyed
// windows. It leaves the callback pointers, the sheet mode and the snapshot alone; INIT sets those
// later.
void SheetResetRunState(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  for (uint32_t d = 0; instance->dialogs != nullptr && d < instance->dialogCount; ++d) {
    DialogDescriptor& page = instance->dialogs[d];
    page.hwnd = nullptr;
    for (int c = 0; page.controls != nullptr && c < page.controlCount; ++c) page.controls[c].hwnd = nullptr;
  }
  InstanceState* state = instance->state;
  state->firstPageId = 0;
  state->lastCommandId = 0;
  state->okPressed = 0;
  state->pageInitPending = 0;
  state->refreshRunning = 0;
  state->applyRunning = 0;
  state->ruleDialogGuard = 0;
  state->ruleDialogFeature = nullptr;
  state->tipWindow = nullptr;
  state->tipControlId = 0;
  state->tipKey = 0;
  state->tipTimer = 0;
  state->tipTarget = nullptr;
}

// Adds the pages whose kind bits overlap kindMask, in table order, and returns how many the UI
// accepted. Hidden pages and pages that cannot be created are skipped without stopping the rest.
int SheetAddPages(SettingsInstance* instance, uint32_t kindMask) {
  if (instance == nullptr || instance->state == nullptr) return 0;
  InstanceState* state = instance->state;
  if (state->pfnComPropSheet == nullptr || state->hComPropSheet == nullptr) return 0;
  state->okPressed = 0;
  HMODULE resources = ResLoadLibrary(instance);
  int added = 0;
  for (uint32_t d = 0; instance->dialogs != nullptr && d < instance->dialogCount; ++d) {
    const DialogDescriptor& row = instance->dialogs[d];
    if ((row.kindFlags & kindMask) == 0) continue;
    if (InstIsKeywordFeatureHidden(instance, static_cast<uint16_t>(row.keywordId)) != 0) continue;
    PROPSHEETPAGEW page{};
    page.dwSize = kSheetPageRecordSize;
    page.dwFlags = PSP_HASHELP;
    page.hInstance = resources;
    page.pszTemplate = MAKEINTRESOURCEW(row.dialogId);
    page.pfnDlgProc = PageSheetDialogProc;
    // Each page receives the bare instance pointer, so the instance has to outlive the pages; it
    // is released only at DESTROY.
    page.lParam = reinterpret_cast<LPARAM>(instance);
    page.pfnCallback = SheetPageCallback;
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
    if (handle == nullptr) continue;
    // A nonzero answer means the UI has taken over the page handle. On 0 it still belongs to this
    // function and must be destroyed here, or it would leak.
    if (state->pfnComPropSheet(state->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle),
                               0) != 0)
      ++added;
    else
      DestroyPropertySheetPage(handle);
  }
  return added;
}

UINT SheetPageCallback(HWND, UINT message, PROPSHEETPAGEW*) { return message == 6 ? 3 : 0; }

LONG SheetRunCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI function, LPARAM lParam, ULONG_PTR* result) {
  // The library is loaded at run time, and a missing DLL or export gives -1 with result untouched.
  // It may be freed right after the call because CommonPropertySheetUIW returns only when the
  // sheet has closed.
  HMODULE service = LoadLibraryA("compstui.dll");
  if (service == nullptr) return -1;
  using RunFn = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, ULONG_PTR*);
  auto run = reinterpret_cast<RunFn>(GetProcAddress(service, "CommonPropertySheetUIW"));
  LONG answer = -1;
  if (run != nullptr) answer = run(parent, function, lParam, result);
  FreeLibrary(service);
  return answer;
}

// ---- The sheet functions ---------------------------------------------------------

LONG DocumentPropertySheetsImpl(PROPSHEETUI_INFO* info, LPARAM lParam) {
  // With no info block, lParam itself is the document header; otherwise the header comes from
  // lParamInit, as lParam then depends on the reason.
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info != nullptr ? info->lParamInit : lParam);
  if (header == nullptr) return -1;
  // Mode 0 or a null output devmode needs no printer details, so it is answered before the
  // preamble runs.
  if (info == nullptr && (header->fMode == 0 || header->pdmOut == nullptr))
    return ConvertDocumentDevmode(header, nullptr, nullptr, 0);
  EntryPreamble pre(header->hPrinter, EntryKind::Sheet);
  if (!pre.Proceed()) return -1;
  if (info == nullptr) {
    // A renamed printer: the merge syncs the name and catches up itself.
    return ConvertDocumentDevmode(header, pre.PrinterInfo(), pre.DriverInfo(), pre.Renamed() ? 1 : 0);
  }
  // A renamed printer's catch-up waits at INIT until the instance synced the
  // name; the later reasons run it at once.
  if (info->Reason == PROPSHEETUI_REASON_INIT) return DocumentInit(info, header, pre);
  // From here on an instance is required; a callback arriving after a failed INIT or a finished
  // DESTROY is turned away with -1.
  if (pre.CatchUpPending() && pre.CatchUp() == 0) return -1;
  auto* inst = reinterpret_cast<SettingsInstance*>(info->UserData);
  if (inst == nullptr || inst->state == nullptr) return -1;
  // Taken before the switch because DocumentDestroy may set the done flag, after which the test
  // would answer false.
  const bool firstOpen = SheetFirstOpenDefaultsApply(inst);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      FillInfoHeader(lParam, header->pszPrinterName);
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      CopySetResult(info, lParam);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    case PROPSHEETUI_REASON_DESTROY:
      DocumentDestroy(info, inst, firstOpen);
      // The instance has been released, so the pointer is cleared to make any later callback fail
      // the null check above.
      info->UserData = 0;
      return 1;
    default:
      return 1;
  }
}

LONG DevicePropertySheetsImpl(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info == nullptr) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr) return -1;
  // Handled ahead of the preamble, so a preamble that refuses to proceed cannot keep the instance
  // from being saved and released.
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    auto* inst = reinterpret_cast<SettingsInstance*>(info->UserData);
    if (inst == nullptr || inst->state == nullptr) return -1;
    RefreshDirectoryCopy(header->hPrinter);
    DeviceDestroy(info, inst);
    info->UserData = 0;
    return 1;
  }
  EntryPreamble pre(header->hPrinter, EntryKind::Sheet);
  if (!pre.Proceed()) return -1;
  auto* inst = reinterpret_cast<SettingsInstance*>(info->UserData);
  // INIT is the only reason that may arrive without an instance. DeviceInit runs the pending
  // catch-up itself, so only the other reasons do it here.
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    inst = DeviceInit(header, pre);
    if (inst == nullptr) return -1;
    info->UserData = reinterpret_cast<ULONG_PTR>(inst);
  } else {
    if (inst == nullptr || inst->state == nullptr) return -1;
    if (pre.CatchUpPending() && pre.CatchUp() == 0) return -1;
  }
  RefreshDirectoryCopy(header->hPrinter);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      // The flags DeviceInit set before its merge are written again, as the merge may have
      // replaced them with stored values.
      const bool noPermission = (header->Flags & DPS_NOPERMISSION) != 0;
      DevmodeApplyRegionDefaults(inst);
      SetFlag(inst, Item::zdmCallSrc, 1);
      SetFlag(inst, Item::zdmPropertyType, 1);
      SetFlag(inst, Item::zdmNoPermission, noPermission ? 1 : 0);
      InstanceState* state = inst->state;
      state->devicePermitted = noPermission ? 0 : 1;
      // The callback pair must be in place before the page calls below, which hand their pages to
      // the UI through it.
      state->pfnComPropSheet = info->pfnComPropSheet;
      state->hComPropSheet = info->hComPropSheet;
      state->sheetApplied = 0;
      state->sheetKind = kSheetKindDevice;
      SheetAddPages(inst, kSheetPagesDevice);
      // The tint-block plug-in's page, when the printer has one, comes last.
      PluginTintBlockAddPage(inst);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      FillInfoHeader(lParam, header->pszPrinterName);
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      CopySetResult(info, lParam);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    default:
      return 1;
  }
}

/*
 * Installs the presets, quality files, free sizes and stamps that a settings package lists, and
 * records that this was done. The package's name is read from an INI, made absolute and checked,
 * then its printer items are loaded before its presets and quality files; the outcome goes to the
 * INI marks, an item and the job-merge keys. Free sizes and stamps pass one by one through the
 * instance's current items into the stored lists, so loading and saving must alternate. Rebuilding
 * the default presets is separate and runs until a "PresetRefresh" mark is found in the settings
 * INI. Many functions return 1 even when they had nothing to do, so that answer does not prove an
 * installation.
 */
#include "ui/services/default_package.h"

#include "platform/text.h"
#include "platform/user.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/install_mark.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/message_boxes.h"
#include "ui/services/batch_install.h"
#include "ui/services/driver_paths.h"
#include "ui/services/instance_guards.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/setting_file_ui.h"
#include "ui/services/ui_lists.h"

namespace {

// Stands for a missing count key when the number of quality files is read. A package that really
// states 65535 is treated the same way, as having none.
constexpr uint32_t kCountNone = 0xFFFF;
constexpr int kSectionChars = 64;
constexpr int kFreeSizeSlots = 10;
constexpr uint32_t kModeSubDialog = 4;

// The guard before any access to inst->state; both the instance and its state may be missing.
bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }

// The language code (the language-code section) copied; false when unknown.
bool Language(SettingsInstance* inst, WCHAR (&out)[kSectionChars]) {
  // The buffer is cleared first, so it holds a terminated string on failure too. The code is
  // copied so that callers do not depend on how long the returned pointer stays valid.
  out[0] = 0;
  const WCHAR* code = IniGetLanguageSection(inst);
  return code != nullptr && code[0] != 0 && StrCopyW(out, kSectionChars, code);
}

// The settings INI and printer section; false when either is unknown.
bool SettingsPlace(SettingsInstance* inst, WCHAR (&ini)[MAX_PATH], WCHAR (&section)[kInstNameChars]) {
  // A missing or empty path or printer name, or one that does not fit its buffer, counts as
  // unknown.
  ini[0] = 0;
  section[0] = 0;
  const WCHAR* path = PathGetSettingsIni(inst);
  const WCHAR* printer = IniGetPrinterSection(inst);
  return path != nullptr && path[0] != 0 && StrCopyW(ini, MAX_PATH, path) && printer != nullptr &&
         printer[0] != 0 && StrCopyW(section, kInstNameChars, printer);
}

// A "DefaultYst" value of file's section, on the terms of every reader: the
// INI lies on a drive and the value is not empty.
BOOL ReadDefaultYst(const WCHAR* file, const WCHAR* section, WCHAR* buffer) {
  // The buffer must hold MAX_PATH characters, as the read below assumes that size. It is cleared
  // before the other tests, so FALSE comes with an empty string.
  if (buffer == nullptr) return FALSE;
  buffer[0] = 0;
  if (!PathHasDrive(file) || section == nullptr || section[0] == 0) return FALSE;
  IniReadString(section, u"DefaultYst", u"", buffer, MAX_PATH, file);
  return buffer[0] != 0 ? TRUE : FALSE;
}

// The section name "<prefix><index><language>", empty when it does not fit.
void NumberedSection(WCHAR (&out)[kInstNameChars], const WCHAR* prefix, int index, const WCHAR* language) {
  // For example "FreeSize", 3 and "EN" give "FreeSize3EN". The text is built in a local buffer and
  // copied after formatting succeeded, so a cut-off name, which could match another section, is
  // not handed out.
  out[0] = 0;
  if (language == nullptr) return;
  WCHAR name[kInstNameChars];
  if (StrFormatW(name, kInstNameChars, u"%s%d%s", prefix, index, language) > 0) StrCopyW(out, kInstNameChars, name);
}

// Given to the preset rebuild as its confirmation step; any answer but OK counts as a refusal.
int AskBeforeDropping(SettingsInstance* inst) { return DlgMessageOkCancel(inst, nullptr, kMsgPresetsDropped) == IDOK; }

// Writes the 4-byte printer-data value.
void WriteDataOne(SettingsInstance* inst, const WCHAR* name) {
  const uint32_t one = 1;
  PrnWriteData(inst->printer, &one, sizeof one, name);
}

}  // namespace

// ---- Reading the package's name ------------------------------------------------

BOOL ModelInfoReadDefaultYstWithInfo(WCHAR* buffer, SettingsInstance* inst, const DRIVER_INFO_3W* driver) {
  // Clearing comes before the instance test, so a caller that ignores the result still finds an
  // empty name. The section read is the language code, while SettingsReadDefaultYst uses the
  // printer's section.
  if (buffer != nullptr) buffer[0] = 0;
  if (!Ready(inst) || buffer == nullptr) return FALSE;
  WCHAR language[kSectionChars];
  WCHAR ini[MAX_PATH];
  const WCHAR* info = PathGetModelInfoIniWithInfo(inst, driver);
  if (!Language(inst, language) || info == nullptr || !StrCopyW(ini, MAX_PATH, info)) return FALSE;
  return ReadDefaultYst(ini, language, buffer);
}

BOOL ModelInfoReadDefaultYst(WCHAR* buffer, SettingsInstance* inst) {
  // The state is tested before its driver information is read. An instance that is not ready
  // passes null and is then refused by the called function.
  return ModelInfoReadDefaultYstWithInfo(buffer, inst, Ready(inst) ? inst->state->driverInfo : nullptr);
}

BOOL SettingsReadDefaultYst(WCHAR* buffer, SettingsInstance* inst) {
  if (buffer != nullptr) buffer[0] = 0;
  if (!Ready(inst) || buffer == nullptr) return FALSE;
  WCHAR ini[MAX_PATH];
  WCHAR section[kInstNameChars];
  if (!SettingsPlace(inst, ini, section)) return FALSE;
  return ReadDefaultYst(ini, section, buffer);
}

BOOL PathIsPackageFile(const WCHAR* path) {
  if (path == nullptr || !PathHasShortExtension(path)) return FALSE;
  int length = 0;
  const WCHAR* ext = PathGetExtension(path, &length);
  // Exactly three letters are required, in any case: "a.YSB" passes and "a.ysbx" does not. The
  // disk is asked last, for names that already have the right form.
  if (length != 3 || !StrEqualIW(ext, u"ysb")) return FALSE;
  return PathFileExists(path) ? TRUE : FALSE;
}

// ---- Applying a package ----------------------------------------------------------

int ApplyDriverDefaultPackage(uint32_t flags, int32_t kind, SettingsInstance* inst) {
  // The answer is 1 on all paths; whether the package was installed shows in the done marks and in
  // zdmBatchInst.
  if (!Ready(inst)) return 1;
  WCHAR language[kSectionChars];
  WCHAR package[MAX_PATH];
  if (Language(inst, language) && ModelInfoReadDefaultYstWithInfo(package, inst, inst->state->driverInfo)) {
    // The INI may name the file relative to the driver's files, so the path is completed before
    // the test for an existing package.
    PathMakeDriverFileAbsoluteWithInfo(package, MAX_PATH, inst, inst->state->driverInfo);
    if (PathIsPackageFile(package)) {
      WCHAR ini[MAX_PATH];
      WCHAR section[kInstNameChars];
      SettingsPlace(inst, ini, section);
      // A failed installation is recorded as 0 in the same places as a success, which replaces an
      // older 1.
      const int done = InstallPackageDefaults(package, language, flags, inst) ? 1 : 0;
      InstallSetBatchDoneEverywhere(ini, section, done, kind != 2 ? TRUE : FALSE, inst);
      ItemSetValue(inst, Item::zdmBatchInst, static_cast<uint64_t>(done));
      InstallCopyJobMergeKeys(inst, kJobMergeDefaultPackage, package);
    }
  }
  // A batch package named before is applied or given up now: its marks go.
  InstallCopyJobMergeKeys(inst, kJobMergeBatchPackage, nullptr);
  // This part runs whether or not a default package was found above.
  WCHAR batch[MAX_PATH] = {};
  const WCHAR* printer = IniGetPrinterSection(inst);
  if (PathBuildBatchInstallIni(batch, MAX_PATH) != nullptr && batch[0] != 0 && printer != nullptr && printer[0] != 0) {
    // A null value removes the key instead of storing an empty one.
    IniWriteString(printer, u"DefaultYstName", nullptr, batch);
    IniWriteString(printer, u"BatchInstallDone", nullptr, batch);
  }
  return 1;
}

BOOL InstallPackageDefaults(const WCHAR* package, const WCHAR* section, uint32_t flags, SettingsInstance* inst) {
  if (!Ready(inst) || package == nullptr || section == nullptr) return FALSE;
  // The printer items are loaded first, so presets and quality files are installed with the
  // package's values in place.
  SetFileLoadPrinterItems(package, kSetFileModel, inst);
  const int presets = SetFileInstallDefaults(package, section, flags | kInstallRegister, inst, 0, nullptr);
  // Both installations run before either result is looked at, so a failure with the presets does
  // not keep the quality files out. The register flag is added whatever the caller passed, which
  // also makes the quality list start anew.
  const BOOL qualities = AddDefaultQualityFiles(package, section, flags | kInstallRegister, inst);
  return presets != 0 && qualities != 0 ? TRUE : FALSE;
}

int SetFileLoadPackageSettings(const WCHAR* package, const WCHAR* section, SettingsInstance* inst) {
  (void)section;
  if (!Ready(inst) || package == nullptr) return 1;
  SetFileLoadUi(inst->printer, package, kSetFileModel, inst);
  SetFileLoadPrinterItems(package, kSetFileModel, inst);
  // Read after both loads, so it works on the value they leave, and any non-zero value becomes 1.
  ItemSetValue(inst, Item::zdmPresentUIMode, ItemGetValue(inst, Item::zdmUIModeChange) != 0 ? 1 : 0);
  return 1;
}

// ---- Free sizes and stamps of a file -------------------------------------------------

int ListReadFreeSizeCount(const WCHAR* file, const WCHAR* section) {
  // A missing key gives 0. The number is returned as the file states it, so callers must limit it
  // to their slots themselves.
  if (file == nullptr || section == nullptr) return 0;
  return static_cast<int>(IniReadInt(section, u"FreeSizeCount", 0, file));
}

BOOL ListLoadFreeSizeSectionFromFile(const WCHAR* file, const WCHAR* section, const WCHAR* sectionName,
                                     SettingsInstance* inst) {
  (void)section;
  if (!Ready(inst) || file == nullptr || file[0] == 0) return FALSE;
  // The swap must hold during the item writes and the load, and it ends when the function returns.
  // If it did not succeed, no item is touched.
  SectionSwap swap(inst, sectionName);
  if (!swap.ok()) return FALSE;
  for (uint32_t id : {Item::wdmFreeSizeName, Item::wdmFreeSizeWidth, Item::wdmFreeSizeLength, Item::wdmFreeSizeTray,
                      Item::wdmFreeSizeOrient}) {
    // Items the instance lacks are skipped. The others are written before the load, so what the
    // file supplies comes on top.
    if (SettingItem* item = ItemFind(inst, id)) ItemWriteCurrent(inst, item, 0);
  }
  return SetFileLoadUi(inst->printer, file, kSetFileFreeSize, inst) != 0 ? TRUE : FALSE;
}

BOOL ListLoadFreeSizeFromFile(const WCHAR* file, const WCHAR* section, int index, SettingsInstance* inst) {
  WCHAR name[kInstNameChars];
  NumberedSection(name, u"FreeSize", index, section);
  // A name that does not fit is empty and gives FALSE without a load, so the caller saves nothing
  // for that index.
  return name[0] != 0 ? ListLoadFreeSizeSectionFromFile(file, section, name, inst) : FALSE;
}

int ListLoadFreeSizesFromFile(const WCHAR* file, const WCHAR* section, SettingsInstance* inst) {
  if (!Ready(inst)) return 1;
  const int count = ListReadFreeSizeCount(file, section);
  // The list has ten slots; a larger count in a file names no slot.
  for (int i = 0; i < count && i < kFreeSizeSlots; ++i) {
    // The load fills the current items and the save moves them to slot i, so the two must stay
    // paired. After a failed load the slot keeps what it had. A count of 12 fills slots 0 to 9,
    // and a count of 0 or less fills none.
    if (ListLoadFreeSizeFromFile(file, section, i, inst)) ListSaveFreeSize(inst, i);
  }
  return 1;
}

int ListLoadStampsFromFile(const WCHAR* file, const WCHAR* section, SettingsInstance* inst) {
  if (!Ready(inst) || file == nullptr || section == nullptr) return 1;
  // The file's count is held to the watermark list's size, as the stored
  // count is: each stamp saved rewrites the settings INI.
  const int count = static_cast<int>(ListStampRowsOf(ListReadStampCount(file, section, nullptr)));
  // The stored count is raised but not lowered: with 6 stored stamps and 3 in the file, the first
  // three are replaced and the count stays 6.
  if (static_cast<int>(ListGetStampRows(inst)) < count) ListSetStampCount(inst, count);
  // The loop uses the instance's current items as its work area, so the selected watermark is kept
  // here and set again after the last stamp.
  const uint64_t selected = ItemGetValue(inst, Item::zdmWmID);
  for (int i = 0; i < count; ++i) {
    WCHAR name[kInstNameChars];
    NumberedSection(name, u"Stamp", i, section);
    // An index without a usable section name is passed over, and its slot is left alone.
    if (name[0] == 0) continue;
    ListLoadStampSectionFromFile(file, nullptr, name, inst);
    ListSaveStamp(inst, i);
  }
  ItemSetValue(inst, Item::zdmWmID, selected);
  return 1;
}

// ---- Default quality files ------------------------------------------------------------

BOOL AddDefaultQualityFiles(const WCHAR* package, const WCHAR* section, uint32_t flags, SettingsInstance* inst) {
  if (!Ready(inst) || package == nullptr || section == nullptr) return FALSE;
  // The reset comes before the package's count is read, so registering a package without quality
  // files leaves the list empty.
  if ((flags & kInstallRegister) != 0) ListResetQualityCount(inst);
  const uint32_t count = IniReadInt(section, u"NumDefqualityfiles", static_cast<int>(kCountNone), package);
  // Nothing to install counts as success, which InstallPackageDefaults needs in order to accept a
  // package with presets alone.
  if (count == kCountNone || count == 0) return TRUE;
  const WCHAR* settingsIni = PathGetSettingsIni(inst);
  if (!PathHasDrive(settingsIni)) return FALSE;

  int result = 1;
  // The package's count is held to the quality list's eight entries: a file
  // listed past them would have no entry to be chosen by, and a count from
  // outside must not set how many keys are read.
  const uint32_t keys = count < kQualityListMax ? count : kQualityListMax;
  // The keys count from 1, so a count of 3 reads "Defqualityfiles1" to "Defqualityfiles3".
  for (uint32_t i = 1; i <= keys; ++i) {
    WCHAR key[32];
    StrFormatW(key, 32, u"Defqualityfiles%u", i);
    WCHAR listed[MAX_PATH];
    IniReadString(section, key, u"", listed, MAX_PATH, package);
    // An entry that is empty, cannot be resolved or is not accepted is skipped without turning the
    // result into a failure.
    if (listed[0] == 0 || !PathResolveFileRef(listed, MAX_PATH, inst)) continue;
    WCHAR local[MAX_PATH] = {};
    if (!PathBuildLocalSettingFile(local, listed, MAX_PATH, inst) || local[0] == 0) continue;
    if (!ListAcceptPresetFile(local, inst)) continue;
    if ((flags & kInstallRegister) != 0) {
      WCHAR name[MAX_PATH];
      // The display name is read from the listed file, because the local copy may not exist until
      // the copy step below.
      ListReadQualityName(listed, section, name);
      ListAppendQualityNamed(nullptr, local, name[0] != 0 ? name : nullptr, nullptr, inst);
      if ((flags & kInstallImport) != 0) SetFileImport(local, listed, kSetFileQuality, inst);
    }
    if ((flags & kInstallCopy) != 0) result = SetFileInstallListedCopy(listed, local, flags, inst);
    if ((flags & kInstallDeleteLocal) != 0) PathDeleteFile(local);
  }
  // The mark goes into the package's own INI section and is left out after a failed result. This
  // call takes the file first and the key last, unlike the reads above.
  if ((flags & kInstallSetup) != 0 && result != 0) IniWriteInt(package, section, 1, u"DrvInstQualityDone");
  return result != 0 ? TRUE : FALSE;
}

// ---- Default presets ---------------------------------------------------------------------

int SetFileCheckConstraints(const WCHAR* file, SettingsInstance* inst) { return ListPresetPassesAlert(file, inst); }

// The constraint test is part of the rebuild in both cases; askUser merely decides whether the
// question before dropping presets is added to the steps.
BOOL InstallDefaultPresets(SettingsInstance* inst, uint8_t askUser) {
  PresetRebuildSteps steps;
  steps.otherTest = SetFileCheckConstraints;
  if (askUser != 0) steps.confirmDrops = AskBeforeDropping;
  return ListRebuildPresetsWithSteps(inst, &steps) != 0 ? TRUE : FALSE;
}

int InstallDefaultPresetsOnce(SettingsInstance* inst, int mode) {
  if (!Ready(inst)) return 1;
  WCHAR ini[MAX_PATH];
  WCHAR section[kInstNameChars];
  if (!SettingsPlace(inst, ini, section)) return 1;
  // Mode 0 asks the user first, mode 1 rebuilds silently and mode 2 shows a notice and then
  // rebuilds. An installed pack ends mode 2 at once but turns mode 0 into mode 1, as does a
  // zdmBiDirect value of 1.
  const uint32_t packDone = IniReadInt(section, u"PackInstallDone", 0, ini);
  if (mode == 2 && packDone == 1) return 1;
  if (mode == 0 && (ItemGetValue(inst, Item::zdmBiDirect) == 1 || packDone == 1)) mode = 1;
  if (IniReadInt(section, u"PresetRefresh", 0, ini) != 0) return 1;

  // On a terminal server modes 0 and 2 fall through to the return below without a rebuild or a
  // mark; mode 1 still rebuilds there.
  const bool workstation = EnvIsTerminalServer(inst->printer) == 0;
  if (mode == 0 && workstation) {
    DlgMessageStyled(inst, nullptr, kMsgPresetRefresh, MB_ICONINFORMATION, MB_OK);
    InstanceState& st = *inst->state;
    // Cleared before the dialog opens, so an OK from an earlier dialog cannot count as consent.
    // The first-run flag is set for this one dialog and taken back right after it.
    st.okPressed = 0;
    st.firstRunOptions = 1;
    DlgOpen(inst, kModeSubDialog, kDialogFirstUseOptions, nullptr);
    st.firstRunOptions = 0;
    // Without OK no mark is written, so a later call asks again.
    if (st.okPressed != 1) return 1;
    // The choices made in the dialog are saved before the rebuild starts.
    PrnSaveItems(inst->printer, inst, 2, 0);
  } else if (mode == 2 && workstation) {
    DlgMessageStyled(inst, nullptr, kMsgPresetRefresh, MB_ICONINFORMATION, MB_OK);
  } else if (mode != 1) {
    return 1;
  }
  InstallDefaultPresets(inst, 0);
  // The mark follows the rebuild, so a run that breaks off earlier is repeated next time. It is
  // stored in the settings INI, where the test above reads it, and also in the printer data.
  IniWriteString(section, u"PresetRefresh", u"1", ini);
  WriteDataOne(inst, u"PresetRefresh");
  return 1;
}

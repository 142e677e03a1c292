#include "ui/services/list_defaults.h"

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/devmode/cmm_module.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/default_package.h"
#include "ui/services/driver_paths.h"
#include "ui/services/instance_access.h"
#include "ui/services/instance_guards.h"
#include "ui/services/shared_root.h"
#include "ui/services/ui_lists.h"

const uint32_t kStampListItems[27] = {
    Item::zdmWmKind,      Item::wdmWmOpaque,    Item::wdmWmUnit,      Item::wdmWmDensity,     Item::wdmWmEffect,
    Item::wdmWmPosi,      Item::wdmWmPosiTile,  Item::wdmWmPage,      Item::wdmWmStartPage,   Item::wdmWmEndPage,
    Item::wdmWmAngle,     Item::zdmWmID,        Item::wdmWmFontName,  Item::wdmWmFontPoint,   Item::wdmWmColor,
    Item::wdmWmColorR,    Item::wdmWmColorG,    Item::wdmWmColorB,    Item::wdmWmFontStyle,   Item::wdmWmFontScale,
    Item::wdmWmChar,      Item::wdmWmImage,     Item::wdmWmCharName,  Item::wdmWmImageName,   Item::wdmWmFont,
    Item::wdmWMPrinterStamp2PlanePrint,         Item::wdmWMFuncSelectOrder,
};

namespace {

constexpr int kSectionChars = 64;
constexpr int kValueChars = 1025;
constexpr int kFreeSizeSlots = 10;
constexpr uint32_t kCallerSetup = 0x80000000;
constexpr uint32_t kVersionMissing = 0xFFFF;
constexpr uint64_t kDataVersion = 322;

constexpr uint32_t kFreeSizeItems[] = {Item::wdmFreeSizeName, Item::wdmFreeSizeWidth, Item::wdmFreeSizeLength,
                                       Item::wdmFreeSizeTray, Item::wdmFreeSizeOrient};

// The language keys copied with the lists.
constexpr const WCHAR* kLanguageKeys[] = {u"YstVersion", u"bIsBIDISupportForZELTModel", u"bIsBIDISupportForZELTFont",
                                          u"bIsBIDISupportForZELT"};

bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }

bool Language(SettingsInstance* inst, WCHAR (&out)[kSectionChars]) {
  out[0] = 0;
  const WCHAR* code = IniGetLanguageSection(inst);
  return code != nullptr && code[0] != 0 && StrCopyW(out, kSectionChars, code);
}

bool CopyPath(WCHAR (&out)[MAX_PATH], const WCHAR* path) {
  out[0] = 0;
  return path != nullptr && path[0] != 0 && StrCopyW(out, MAX_PATH, path);
}

void NumberedSection(WCHAR (&out)[kInstNameChars], const WCHAR* prefix, int index, const WCHAR* language) {
  out[0] = 0;
  WCHAR name[kInstNameChars];
  if (StrFormatW(name, kInstNameChars, u"%s%d%s", prefix, index, language) > 0) StrCopyW(out, kInstNameChars, name);
}

// Copies one key from source to target (an empty value too unless
// skipEmpty).
void CopyKey(const WCHAR* section, const WCHAR* key, const WCHAR* source, const WCHAR* target, bool skipEmpty) {
  if (key == nullptr || key[0] == 0) return;
  WCHAR value[kValueChars];
  IniReadString(section, key, u"", value, kValueChars, source);
  if (skipEmpty && value[0] == 0) return;
  IniWriteString(section, key, value, target);
}

// "<count key>" of the language section, then each numbered section's
// "YstVersion" (when not empty) and item keys. A source that names no count
// has no list to give: the target keeps its own count and sections.
void CopyNumberedSections(SettingsInstance* inst, const WCHAR* language, const WCHAR* countKey, const WCHAR* prefix,
                          const uint32_t* items, size_t itemCount, const WCHAR* source, const WCHAR* target) {
  CopyKey(language, countKey, source, target, true);
  const int count = static_cast<int>(ListRowsOfCount(countKey, IniReadInt(language, countKey, 0, source)));
  for (int i = 0; i < count; ++i) {
    WCHAR section[kInstNameChars];
    NumberedSection(section, prefix, i, language);
    if (section[0] == 0) continue;
    CopyKey(section, u"YstVersion", source, target, true);
    for (size_t k = 0; k < itemCount; ++k) CopyKey(section, ItemKeyName(inst, items[k]), source, target, false);
  }
}

void SendListsCopied(SettingsInstance* inst, const WCHAR* source, const WCHAR* target, uint64_t kept) {
  UcfCmmCopyLimitsData data{source, target, kept};
  UcfSendEvent(inst, kUcfEventListSectionsCopied, &data);
}

// 1 when a key of an item is empty in the section of the settings INI.
bool KeyEmpty(SettingsInstance* inst, const WCHAR* section, uint32_t id, const WCHAR* ini) {
  const WCHAR* key = ItemKeyName(inst, id);
  if (key == nullptr || key[0] == 0) return false;
  WCHAR value[kValueChars];
  IniReadString(section, key, u"", value, kValueChars, ini);
  return value[0] == 0;
}

bool FreeSizesBroken(SettingsInstance* inst, const WCHAR* ini, const WCHAR* language, int count, int defaults) {
  if (count == 0 || (defaults != 0 && defaults != count)) return true;
  for (int i = 0; i < count && i < kFreeSizeSlots; ++i) {
    WCHAR section[kInstNameChars];
    NumberedSection(section, u"FreeSize", i, language);
    for (uint32_t id : kFreeSizeItems) {
      if (id != Item::wdmFreeSizeName && KeyEmpty(inst, section, id, ini)) return true;
    }
  }
  return false;
}

// A stamp's text keys count for a character stamp (kind 1), its image keys
// for an image stamp (kind 2); every other key always.
bool StampKeyCounts(uint32_t id, uint32_t kind) {
  if (id == Item::wdmWmChar || id == Item::wdmWmCharName) return kind == 1;
  if (id == Item::wdmWmImage || id == Item::wdmWmImageName) return kind == 2;
  return true;
}

bool StampsBroken(SettingsInstance* inst, const WCHAR* ini, const WCHAR* language, int count) {
  if (count <= 0) return true;
  for (int i = 0; i < count; ++i) {
    WCHAR section[kInstNameChars];
    NumberedSection(section, u"Stamp", i, language);
    const WCHAR* kindKey = ItemKeyName(inst, Item::zdmWmKind);
    const uint32_t kind = kindKey != nullptr ? IniReadInt(section, kindKey, 0, ini) : 0;
    for (uint32_t id : kStampListItems) {
      if (StampKeyCounts(id, kind) && KeyEmpty(inst, section, id, ini)) return true;
    }
  }
  return false;
}

}  // namespace

int ListCopyDriverDefaults(HANDLE printer, int reserved, int mode, SettingsInstance* inst,
                           const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  return InstallListsFromModelIni(printer, reserved, mode, inst, 0, info, driver);
}

BOOL InstallListsFromModelIni(HANDLE printer, int reserved, int mode, SettingsInstance* inst, int16_t perUser,
                              const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  SharedLockHold lock(nullptr);
  if (!lock.held()) return FALSE;
  SettingsInstance* own = nullptr;
  if (inst == nullptr) {
    WCHAR modelInfo[MAX_PATH] = {};
    PathGetModelInfoIniForPrinter(printer, modelInfo, MAX_PATH);
    if (mode == 1 && modelInfo[0] != 0) {
      WCHAR mark[8];
      IniReadString(u"BatchInstallDone", u"BatchInstallDone", u"", mark, 8, modelInfo);
      if (mark[0] != 0) return TRUE;
    }
    own = InstCreateWithKindNoDriverInfo(printer, printer, nullptr, kCallerSetup, info);
    if (own == nullptr) return FALSE;
    inst = own;
  }
  const BOOL result = WritePrinterInformation(printer, reserved, mode, inst, perUser, info, driver);
  if (own != nullptr) InstDestroyAs(own, 0);
  return result;
}

BOOL WritePrinterInformation(HANDLE printer, int, int mode, SettingsInstance* inst, int16_t perUser,
                             const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  if (!Ready(inst)) return FALSE;
  WCHAR source[MAX_PATH];
  WCHAR target[MAX_PATH] = {};
  if (!CopyPath(source, PathGetModelInfoIniWithInfo(inst, driver))) return FALSE;
  if (perUser == 1) {
    if (!CopyPath(target, PathGetSettingsIni(inst))) return FALSE;
  } else if (!PathGetSettingsIniForPrinterWithInfo(target, MAX_PATH, 0, printer, info) || target[0] == 0) {
    return FALSE;
  }
  if (mode != 0) {
    InstallCopySettingsVersion(target, source, inst);
  } else {
    InstallCopyListSections(target, source, inst, info);
  }
  CopyKey(u"PrinterInformation", u"VARKOINFO", source, target, false);
  InstallMarkBatchDone(target, source, inst, driver, 1);
  return TRUE;
}

BOOL InstallSettingsVersionDiffers(const WCHAR* file, const WCHAR* section, int32_t* missing, SettingsInstance* inst) {
  if (missing != nullptr) *missing = 0;
  const uint32_t version = IniReadInt(section, u"YstVersion", static_cast<int>(kVersionMissing), file);
  if (version == kVersionMissing) {
    if (missing != nullptr) *missing = 1;
    return TRUE;
  }
  const uint64_t model = inst != nullptr && inst->model != nullptr ? inst->model->dataVersion : kDataVersion;
  return version / 100 != model / 100 ? TRUE : FALSE;
}

BOOL InstallCopySettingsVersion(const WCHAR* target, const WCHAR* source, SettingsInstance* inst) {
  WCHAR language[kSectionChars];
  if (target == nullptr || source == nullptr || !Language(inst, language)) return FALSE;
  CopyKey(language, u"YstVersion", source, target, false);
  return TRUE;
}

BOOL InstallCopyListSections(const WCHAR* target, const WCHAR* source, SettingsInstance* inst,
                             const PRINTER_INFO_2W* info) {
  WCHAR language[kSectionChars];
  if (!Ready(inst) || target == nullptr || source == nullptr || !Language(inst, language)) return FALSE;
  const WCHAR* printer = InstGetPrinterSectionWithInfo(inst, info);
  if (printer == nullptr || printer[0] == 0) return FALSE;
  int32_t missing = 0;
  if (PathFileExists(target) && !InstallSettingsVersionDiffers(target, language, &missing, inst)) {
    SendListsCopied(inst, source, target, 1);
    return TRUE;
  }
  CopyNumberedSections(inst, language, u"FreeSizeCount", u"FreeSize", kFreeSizeItems,
                       sizeof kFreeSizeItems / sizeof kFreeSizeItems[0], source, target);
  CopyNumberedSections(inst, language, u"StampCount", u"Stamp", kStampListItems,
                       sizeof kStampListItems / sizeof kStampListItems[0], source, target);
  SendListsCopied(inst, source, target, 0);
  for (const WCHAR* key : kLanguageKeys) CopyKey(language, key, source, target, false);
  return TRUE;
}

BOOL InstallMarkBatchDone(const WCHAR* target, const WCHAR* modelInfoIni, SettingsInstance* inst,
                          const DRIVER_INFO_3W* driver, int mode) {
  WCHAR language[kSectionChars];
  WCHAR package[MAX_PATH];
  if (!Ready(inst) || target == nullptr || modelInfoIni == nullptr || !Language(inst, language) ||
      !ModelInfoReadDefaultYstWithInfo(package, inst, driver))
    return FALSE;
  PathMakeDriverFileAbsoluteWithInfo(package, MAX_PATH, inst, driver);
  const int count = static_cast<int>(IniReadInt(language, u"FreeSizeCount", 0, modelInfoIni));
  for (int i = 0; i < count; ++i) {
    WCHAR section[kInstNameChars];
    NumberedSection(section, u"FreeSize", i, language);
    if (section[0] == 0) continue;
    for (uint32_t id : kFreeSizeItems) CopyKey(section, ItemKeyName(inst, id), package, target, true);
  }
  if (!WriteKeyKeepTime(u"BatchInstallDone", u"BatchInstallDone", u"1", modelInfoIni, mode == 1 ? 1 : 0) && mode == 1)
    return FALSE;
  return TRUE;
}

BOOL InstallRepairLists(SettingsInstance* inst) {
  if (!Ready(inst)) return FALSE;
  WCHAR modelInfo[MAX_PATH];
  WCHAR ini[MAX_PATH];
  WCHAR language[kSectionChars];
  const WCHAR* printer = IniGetPrinterSection(inst);
  if (!CopyPath(modelInfo, PathGetModelInfoIniWithInfo(inst, inst->state->driverInfo)) ||
      !CopyPath(ini, PathGetSettingsIni(inst)) || printer == nullptr || printer[0] == 0 || !Language(inst, language))
    return FALSE;

  const int freeSizes = static_cast<int>(ListRowsOfCount(u"FreeSizeCount", IniReadInt(language, u"FreeSizeCount", 0, ini)));
  const int freeDefaults = static_cast<int>(ListRowsOfCount(u"FreeSizeCount", ListGetDefaultFreeSizeCount(inst)));
  if (FreeSizesBroken(inst, ini, language, freeSizes, freeDefaults)) {
    UndoPoint undo(inst);
    ListSetFreeSizeCount(inst, freeDefaults);
    for (int i = 0; i < freeDefaults; ++i) {
      ListLoadDefaultFreeSize(inst, i);
      ListSaveFreeSize(inst, i);
    }
  }

  int stamps = static_cast<int>(ListRowsOfCount(u"StampCount", IniReadInt(language, u"StampCount", 0, ini)));
  const int stampDefaults = static_cast<int>(ListRowsOfCount(u"StampCount", ListGetDefaultStampCount(inst)));
  if (StampsBroken(inst, ini, language, stamps)) {
    UndoPoint undo(inst);
    if (stamps < stampDefaults) {
      ListSetStampCount(inst, stampDefaults);
      stamps = stampDefaults;
    }
    for (int i = 0; i < stamps; ++i) {
      ListLoadDefaultStamp(inst, i < stampDefaults ? i : 0);
      ListLoadStamp(inst, i);
      ListSaveStamp(inst, i);
    }
  }
  return TRUE;
}

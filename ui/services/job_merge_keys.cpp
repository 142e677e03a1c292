#include "ui/services/job_merge_keys.h"

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "ui/services/driver_paths.h"

namespace {

struct KeyRow {
  uint8_t kind;
  const WCHAR* key;
  bool pathKey;  // read from the model-info INI with the system's suffix
};

// The key table in its order; the kind says which mode writes the row.
constexpr KeyRow kKeyRows[] = {
    {0, u"MergeKey", false},
    {0, u"MergeSubKey", false},
    {0, u"MergeFilePath", false},
    {0, u"MergeFileName", false},
    {0, u"DrvDefJobMergeFileName", false},
    {0, u"DrvDefJobMergeFileExt", false},
    {0, u"DrvDefJobMergePath", true},
    {0, u"APIJobMergeFileName", false},
    {0, u"APIJobMergePath", false},
    {0, u"APIUseFlag", false},
    {0, u"DriverJobMergeFileName", false},
    {0, u"DriverJobMergePath", false},
    {0, u"SAVEPrnMethod", false},
    {0, u"SAVEACT_FILEMERGEPRINT", false},
    {0, u"APIAPLName", false},
    {0, u"APIAPLInfo", false},
    {1, u"DefaultYst", false},
    {2, u"PresetRefresh", false},
    {3, u"DefaultYst", false},
    {3, u"BatchInstYst", false},
    {4, u"BatchInstYst", false},
    {0, u"DrvDefPreviewPath", true},
};
static_assert(sizeof kKeyRows / sizeof kKeyRows[0] == 22);

constexpr int kValueChars = 260;
constexpr int kKeyChars = 64;

// The settings-INI value of the kind-2 row in mode 0: the printer data's
// 4-byte "PresetRefresh" not zero.
const WCHAR* PresetRefreshText(SettingsInstance* inst) {
  uint32_t value = 0;
  if (!PrnReadData(inst->printer, &value, sizeof value, u"PresetRefresh")) value = 0;
  return value != 0 ? u"1" : u"0";
}

}  // namespace

int InstallCopyJobMergeKeys(SettingsInstance* inst, uint32_t mode, const WCHAR* value) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  WCHAR ini[MAX_PATH];
  WCHAR section[kInstNameChars];
  const WCHAR* path = PathGetSettingsIni(inst);
  const WCHAR* printer = IniGetPrinterSection(inst);
  if (path == nullptr || path[0] == 0 || !StrCopyW(ini, MAX_PATH, path) || printer == nullptr || printer[0] == 0 ||
      !StrCopyW(section, kInstNameChars, printer))
    return 0;

  if (mode == kJobMergeSetup || mode == kJobMergeReset) {
    WCHAR language[kKeyChars];
    WCHAR info[MAX_PATH];
    const WCHAR* code = IniGetLanguageSection(inst);
    const WCHAR* infoPath = PathGetModelInfoIniWithInfo(inst, inst->state->driverInfo);
    if (code == nullptr || code[0] == 0 || !StrCopyW(language, kKeyChars, code) || infoPath == nullptr ||
        infoPath[0] == 0 || !StrCopyW(info, MAX_PATH, infoPath))
      return 0;
    const WCHAR* suffix = EnvIsNt5OrLater() ? u"2k" : u"nt";
    for (const KeyRow& row : kKeyRows) {
      if (row.kind == 0) {
        WCHAR key[kKeyChars];
        if (!StrCopyW(key, kKeyChars, row.key) || (row.pathKey && !StrCatW(key, kKeyChars, suffix))) continue;
        WCHAR text[kValueChars];
        IniReadString(language, key, u"", text, kValueChars, info);
        if (mode == kJobMergeSetup || text[0] == 0) IniWriteString(section, row.key, text, ini);
      } else if (row.kind == 2) {
        IniWriteString(section, row.key, mode == kJobMergeReset ? u"1" : PresetRefreshText(inst), ini);
      }
    }
    PrnSaveSettings(inst->printer, inst);
    return 1;
  }
  if (mode == kJobMergeDefaultPackage && value == nullptr) return 0;
  for (const KeyRow& row : kKeyRows) {
    if (row.kind == mode && mode != 0 && mode != 2) IniWriteString(section, row.key, value, ini);
  }
  return 1;
}

BOOL InstallWriteJobMergeDefaults(HANDLE printer) {
  WCHAR ini[MAX_PATH] = {};
  if (!PathGetExcIniFile(ini, 1, printer) || !PathHasDrive(ini)) return FALSE;
  WCHAR section[MAX_PATH] = {};
  const WCHAR* name = IniGetPrinterSectionByHandle(printer, section, MAX_PATH);
  if (name == nullptr || section[0] == 0) return FALSE;
  // The per-user folder is the folder of the per-user settings INI.
  WCHAR folder[MAX_PATH];
  StrCopyW(folder, MAX_PATH, ini);
  const WCHAR* file = PathGetFileName(folder);
  folder[file - folder] = 0;
  WCHAR merge[MAX_PATH], preview[MAX_PATH];
  if (!StrCopyW(merge, MAX_PATH, folder) || !StrCatW(merge, MAX_PATH, u"YMP") || !StrCopyW(preview, MAX_PATH, folder) ||
      !StrCatW(preview, MAX_PATH, u"PREVIEW"))
    return FALSE;
  const int a = IniWriteString(section, u"DrvDefJobMergePath", merge, ini);
  const int b = IniWriteString(section, u"DrvDefPreviewPath", preview, ini);
  return a != 0 && b != 0 ? TRUE : FALSE;
}

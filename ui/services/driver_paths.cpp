/*
 * Builds the paths, ini section names and language codes that the printer-interface DLL needs.
 * Functions taking a settings instance mostly write into buffers inside its state and return
 * pointers to them, while those taking a printer handle fill the caller's buffer. The driverDir
 * buffer is shared: the help-file and bitmap-library functions append a file name to it, and other
 * lookups refill it, so a returned pointer is good only until the next such call. Joined paths
 * that don't fit are emptied rather than cut short.
 */
#include "ui/services/driver_paths.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/language_codes.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/resource_strings.h"
#include "ui/services/resource_language_pending.h"

namespace {

bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }

// The instance's own model record comes first; the module-wide one serves when there is no
// instance or it has none.
const ModelRecord* RecordOf(const SettingsInstance* inst) {
  return (inst != nullptr && inst->model != nullptr) ? inst->model : ModelGetRecord();
}

// The bound is one above MAX_PATH, so an overlong text still measures as too long in Join.
size_t Length(const WCHAR* text) { return StrLenW(text, MAX_PATH + 1); }

// Appends text to a MAX_PATH buffer that already holds a path; the buffer is
// emptied when the whole would not fit. True when it fit.
bool AppendWhole(WCHAR* buffer, const WCHAR* text) {
  // A null text counts as a failure as well, so the caller never gets the bare folder as if it
  // were the file.
  if (text == nullptr || !StrCatW(buffer, MAX_PATH, text)) {
    buffer[0] = 0;
    return false;
  }
  return true;
}

// folder + (a backslash when asked) + name into buffer of capacity; emptied
// when it does not fit.
void Join(WCHAR* buffer, size_t capacity, const WCHAR* folder, bool backslash, const WCHAR* name) {
  // Counts the terminator: folder "C:\a" with a backslash and "b.ini" needs 4 + 1 + 5 + 1 = 11.
  // The check comes before any copy, and MAX_PATH limits the result even when the capacity is
  // larger.
  const size_t need = Length(folder) + (backslash ? 1 : 0) + Length(name) + 1;
  if (need > capacity || need > static_cast<size_t>(MAX_PATH)) {
    buffer[0] = 0;
    return;
  }
  StrCopyW(buffer, capacity, folder);
  if (backslash) StrCatW(buffer, capacity, u"\\");
  StrCatW(buffer, capacity, name);
}

// Replaces the last n characters of path by text (n characters); a shorter
// path stays.
void PatchTail(WCHAR* path, const WCHAR* text, size_t n) {
  // The new text replaces the same number of characters, so the terminator stays where it is.
  const size_t length = Length(path);
  if (length < n) return;
  for (size_t i = 0; i < n; ++i) path[length - n + i] = text[i];
}

}  // namespace

int PathGetSettingsFolderForPrinterWithInfo(WCHAR* buffer, int capacity, HANDLE printer, const PRINTER_INFO_2W* info) {
  if (buffer == nullptr || capacity <= 0) return 0;
  if (EnvIsNt5OrLater()) return PathGetSharedRootForPrinterWithInfo(printer, buffer, capacity, info);
  buffer[0] = 0;
  const UINT n = GetSystemDirectoryW(buffer, static_cast<UINT>(capacity));
  // When the buffer is too small, GetSystemDirectoryW returns the size it needs, so a result at or
  // above the capacity is a failure, not a length.
  if (n == 0 || n >= static_cast<UINT>(capacity)) {
    buffer[0] = 0;
    return 0;
  }
  return static_cast<int>(n);
}

// Only perUser 1 chooses the user's folder; any other value takes the settings folder. The
// capacity is ignored, so the buffer must hold MAX_PATH characters. Returns 1 with a full path, or
// 0 with an empty buffer.
int PathGetSettingsIniForPrinterWithInfo(WCHAR* buffer, int /*capacity*/, int16_t perUser, HANDLE printer,
                                         const PRINTER_INFO_2W* info) {
  if (buffer == nullptr) return 0;
  WCHAR folder[MAX_PATH] = {};
  const int n = perUser == 1 ? PathGetUserFolderForPrinterWithInfo(printer, folder, MAX_PATH, info)
                             : PathGetSettingsFolderForPrinterWithInfo(folder, MAX_PATH, printer, info);
  buffer[0] = 0;
  const WCHAR* name = ModelGetRecord()->settingsIniName;
  if (n <= 0 || name == nullptr) return 0;
  Join(buffer, MAX_PATH, folder, true, name);
  return buffer[0] != 0 ? 1 : 0;
}

// With a null name the buffer is left untouched; a missing folder or a path that doesn't fit
// leaves it empty.
WCHAR* PathBuildUserFileForPrinter(WCHAR* buffer, int capacity, const WCHAR* name, HANDLE printer) {
  if (buffer == nullptr || name == nullptr || capacity <= 0) return buffer;
  WCHAR folder[MAX_PATH] = {};
  if (PathGetUserFolderForPrinter(printer, folder, MAX_PATH) <= 0) {
    buffer[0] = 0;
    return buffer;
  }
  Join(buffer, static_cast<size_t>(capacity), folder, true, name);
  return buffer;
}

WCHAR* PathMakeDriverFileAbsolute(WCHAR* path, int capacity, SettingsInstance* inst) {
  return PathMakeDriverFileAbsoluteWithInfo(path, capacity, inst, nullptr);
}

WCHAR* PathMakeDriverFileAbsoluteWithInfo(WCHAR* path, int /*capacity*/, SettingsInstance* inst,
                                          const DRIVER_INFO_3W* driver) {
  // A colon in second place marks a path that already has a drive and is left alone.
  if (path == nullptr || inst == nullptr || path[0] == 0 || path[1] == u':') return path;
  // The path is both the source name and the destination, so the result is built aside. If
  // building gives nothing, the caller keeps the original name. The path buffer must hold MAX_PATH
  // characters.
  WCHAR built[MAX_PATH] = {};
  if (driver != nullptr)
    PathBuildDriverFileWithInfo(built, MAX_PATH, path, inst->printer, driver);
  else
    PathBuildDriverFile(built, MAX_PATH, path, inst->printer);
  if (built[0] != 0) StrCopyW(path, MAX_PATH, built);
  return path;
}

int PathExpandRelativeRef(WCHAR* path, int capacity, SettingsInstance* inst) {
  return PathExpandFileRef(path, capacity, 0, inst);
}

WCHAR* PathGetDriverDirWithInfo(SettingsInstance* inst, const DRIVER_INFO_3W* driver) {
  if (!Ready(inst)) return nullptr;
  // The lookup's result isn't passed on; callers must check for an empty directory instead.
  PathGetDriverDirForPrinterWithInfo(inst->printer, inst->state->driverDir, driver);
  return inst->state->driverDir;
}

WCHAR* PathGetModelInfoIniWithInfo(SettingsInstance* inst, const DRIVER_INFO_3W* driver) {
  if (!Ready(inst)) return nullptr;
  WCHAR* out = inst->state->modelInfoIniPath;
  out[0] = 0;
  const WCHAR* name = RecordOf(inst)->modelInfoIniName;
  if (name == nullptr) return out;
  // A model name with a drive is taken as it is. Otherwise it is joined to the driver directory
  // without a separator, so that directory must already end in one.
  if (PathHasDrive(name)) {
    if (!StrCopyW(out, MAX_PATH, name)) out[0] = 0;
    return out;
  }
  const WCHAR* dir = PathGetDriverDirWithInfo(inst, driver);
  if (dir[0] != 0) Join(out, MAX_PATH, dir, false, name);
  return out;
}

// Works like the instance variant but uses the module-wide model record and leaves the state
// alone. The buffer must hold MAX_PATH characters.
WCHAR* PathGetModelInfoIniForPrinter(HANDLE printer, WCHAR* buffer, int /*capacity*/) {
  if (buffer == nullptr) return buffer;
  buffer[0] = 0;
  const WCHAR* name = ModelGetRecord()->modelInfoIniName;
  if (name == nullptr) return buffer;
  if (PathHasDrive(name)) {
    if (!StrCopyW(buffer, MAX_PATH, name)) buffer[0] = 0;
    return buffer;
  }
  if (PathGetDriverDirForPrinter(printer, buffer) > 0) AppendWhole(buffer, name);
  return buffer;
}

WCHAR* PathGetInstallerIni(SettingsInstance* inst) {
  if (!Ready(inst)) return nullptr;
  WCHAR* out = inst->state->installerIniPath;
  out[0] = 0;
  const WCHAR* name = RecordOf(inst)->installerIniName;
  if (name == nullptr || PathGetDriverDir(inst) <= 0) return out;
  // Unlike the model-info name, this one is always joined to the driver directory, even if it has
  // a drive.
  Join(out, MAX_PATH, inst->state->driverDir, false, name);
  return out;
}

WCHAR* PathBuildDriverFileForPrinter(HANDLE printer, WCHAR* buffer, const WCHAR* name) {
  if (buffer == nullptr) return buffer;
  // A null name leaves just the driver directory in the buffer.
  if (PathGetDriverDirForPrinter(printer, buffer) > 0 && name != nullptr) AppendWhole(buffer, name);
  return buffer;
}

WCHAR* PathGetHelpFile(SettingsInstance* inst) {
  if (!Ready(inst)) return nullptr;
  WCHAR* dir = inst->state->driverDir;
  if (PathGetDriverDir(inst) <= 0) return dir;
  WCHAR name[MAX_PATH] = {};
  // The size is passed in bytes, not characters.
  if (PrnReadHelpFileName(name, sizeof name, inst) && name[0] != 0) {
    AppendWhole(dir, name);
    return dir;
  }
  WCHAR* library = ResGetLibraryPath(inst);
  if (library == nullptr || library[0] == 0) return library;
  // Without a registered help file the resource library's path serves, so "x.dll" becomes "x.hlp".
  // The change is made in the very buffer ResGetLibraryPath returned, so anyone else holding that
  // pointer sees it too.
  PatchTail(library, u"hlp", 3);
  return library;
}

WCHAR* ResGetBitmapLibraryPath(SettingsInstance* inst) {
  if (!Ready(inst)) return nullptr;
  WCHAR* path = inst->state->driverDir;
  if (PathGetDriverDir(inst) <= 0) return path;
  const WCHAR* name = ModelUiResDllName(inst);
  if (name == nullptr || !AppendWhole(path, name)) return path;
  const size_t length = Length(path);
  // Turns the UI resource name into the bitmap library's by position from the end: "ABCDEFGH.DLL"
  // becomes "ABCDCFXX.DLL", with the F kept. The guard stops length - 8 from wrapping below zero.
  if (length >= 8) {
    path[length - 8] = u'C';
    path[length - 6] = u'X';
    path[length - 5] = u'X';
  }
  return path;
}

WCHAR* ResGetLanguageCode(SettingsInstance* inst) {
  if (!Ready(inst)) return nullptr;
  // Mode 1 takes the code from the resource variant, every other mode from the general one. A code
  // that doesn't fit leaves an empty text.
  const WCHAR* code = inst->state->mode == 1 ? ResLanguageCodeFromHelpFile(inst) : LangCodeFromHelpFile(inst);
  if (!StrCopyW(inst->state->languageCode, kInstNameChars, code)) inst->state->languageCode[0] = 0;
  return inst->state->languageCode;
}

const WCHAR* InstGetLanguageCodeUi(SettingsInstance* inst) { return LangCodeOfSetting(inst); }

// Returns 1 in every case, so the result says nothing about whether the buffer was filled.
int EnvGetWindowsDirectory(WCHAR* buffer, int capacity) {
  if (buffer != nullptr && capacity > 0) GetSystemWindowsDirectoryW(buffer, static_cast<UINT>(capacity));
  return 1;
}

WCHAR* IniGetPrinterSectionForPrinter(HANDLE printer, WCHAR* buffer, int capacity, const PRINTER_INFO_2W* info) {
  if (buffer == nullptr || capacity <= 0 || info == nullptr || info->pPrinterName == nullptr) return buffer;
  // The name must leave room for the terminator: a capacity of 32 admits 31 characters. The
  // server-name rebuild runs on the buffer either way.
  if (StrLenW(info->pPrinterName, static_cast<size_t>(capacity)) < static_cast<size_t>(capacity))
    StrCopyW(buffer, static_cast<size_t>(capacity), info->pPrinterName);
  IniRebuildServerPrinterName(printer, buffer, capacity);
  return buffer;
}

WCHAR* IniGetPrinterSectionByHandle(HANDLE printer, WCHAR* buffer, int capacity) {
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return buffer;
  IniGetPrinterSectionForPrinter(printer, buffer, capacity, info);
  // The name points into this block, so it is freed only after the copy.
  GlobalFree(info);
  return buffer;
}

WCHAR* IniGetDriverSectionForPrinter(HANDLE printer, WCHAR* buffer, int /*capacity*/) {
  if (buffer == nullptr) return buffer;
  buffer[0] = 0;
  if (PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2)) {
    if (info->pDriverName != nullptr && !StrCopyW(buffer, MAX_PATH, info->pDriverName)) buffer[0] = 0;
    GlobalFree(info);
  }
  // The model's region code stands in when the printer can't be queried or its driver name is
  // missing or too long.
  const WCHAR* fallback = ModelGetRecord()->regionCode;
  if (buffer[0] == 0 && fallback != nullptr) StrCopyW(buffer, MAX_PATH, fallback);
  return buffer;
}

// Uses the printer info already held in the state instead of querying the spooler here.
WCHAR* InstGetPrinterSectionCached(void* /*unused*/, SettingsInstance* inst) {
  return Ready(inst) ? IniGetPrinterSectionWithInfo(inst, inst->state->printerInfo) : nullptr;
}

WCHAR* InstGetPrinterSectionWithInfo(SettingsInstance* inst, const PRINTER_INFO_2W* info) {
  return IniGetPrinterSectionWithInfo(inst, info);
}

const WCHAR* IniKeyBatchInstallDone() { return u"BatchInstallDone"; }

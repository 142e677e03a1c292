// Install files, default package and folder locations of set-up.
#include "ui/services/install_folders.h"

#include <memory>
#include <new>
#include <string>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/batch_install.h"
#include "ui/services/driver_paths.h"
#include "ui/services/environment_values.h"
#include "ui/services/file_helpers.h"
#include "ui/services/default_package.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/packages.h"
#include "ui/services/shared_root.h"

namespace {

// Read fallback that keeps three cases apart: "*" means the key is absent and the stored setting
// stays, an empty value can clear it, and anything else is a folder.
constexpr WCHAR kNotGiven[] = u"*";
constexpr WCHAR kSpoolKey[] = u"SpoolDirectory";
constexpr WCHAR kSpoolAllKey[] = u"SpoolDirectoryAll";
constexpr WCHAR kRootKey[] = u"ZELTDirectory";
constexpr WCHAR kClientRootKey[] = u"ZELTDirectoryClient";
constexpr WCHAR kRootValue[] = u"_ZELTDirectory";
constexpr WCHAR kClientRootValue[] = u"_ZELTDirectoryClient";
constexpr WCHAR kRootFolder[] = u"_zelt";
// Room the callers of the root and the spool directory need after them.
constexpr int kRootRoom = 46;
constexpr int kSpoolRoom = 21;
// One below kNoInstallFiles, the value that stands for an absent count.
constexpr uint32_t kMaxInstallFiles = 0xFFFE;
constexpr uint32_t kNoInstallFiles = 0xFFFF;

// Folds only the letters a to z, whatever the locale. A text shorter than the prefix fails at its
// own terminator, so nothing beyond it is read. length is set only on a match:
// "%SystemDrive%\spool" gives 13.
bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix, int* length) {
  int n = 0;
  for (; prefix[n] != 0; ++n) {
    WCHAR a = text[n], b = prefix[n];
    if (a >= u'a' && a <= u'z') a = static_cast<WCHAR>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<WCHAR>(b - 32);
    if (a != b) return false;
  }
  *length = n;
  return true;
}

// An existing folder (FindFirstFileW finds it; a trailing backslash is not
// part of the name looked up).
bool FolderExists(const WCHAR* path) {
  // "C:\spool\" is looked up as "C:\spool"; names of three characters or fewer, such as "C:\",
  // keep their backslash.
  std::u16string name(path);
  while (name.size() > 3 && name.back() == u'\\') name.pop_back();
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(name.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Registry text is stored with its terminator, so a path of 4 characters counts as 10 bytes.
DWORD TextBytes(const WCHAR* text) { return static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)); }

int WritePrinterText(HANDLE printer, const WCHAR* valueName, const WCHAR* text) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), REG_SZ,
                         reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(text)), TextBytes(text)) == ERROR_SUCCESS
             ? 1
             : 0;
}

// Whether the section of the file holds the key: a key that is there
// answers its own value to both reads, whatever their fallbacks.
bool KeyPresent(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  WCHAR first[4] = {};
  WCHAR second[4] = {};
  IniReadString(section, key, u"0", first, 4, file);
  if (lstrcmpW(first, u"0") != 0) return true;
  // The second read settles a key that really holds "0": it answers "0" again instead of the
  // fallback "1". An absent key gives "0" and then "1". Four characters are enough, since a longer
  // value that is cut still differs from both.
  IniReadString(section, key, u"1", second, 4, file);
  return lstrcmpW(second, u"1") != 0;
}

// A consumed key goes; a file that is not there is not made by it. A key
// that is not there leaves nothing to delete, and the file and its time
// stay as they are.
void DeleteKey(const WCHAR* file, const WCHAR* section, const WCHAR* key, int mode) {
  if (!KeyPresent(file, section, key)) return;
  // The null value is what removes the key; mode decides how the file's time is treated.
  if (PathFileExists(file)) WriteKeyKeepTime(section, key, nullptr, file, mode);
}

// A file the model-info INI names put where set-up reads it: an absolute
// name is refreshed from the driver directory and used as it is; a relative
// one is used in the driver directory (before Windows 2000: copied to the
// system directory and used there). Empty when it cannot be placed.
void PlaceDriverFile(const WCHAR* name, WCHAR* out, SettingsInstance* inst) {
  // Emptied first, so the callers can test out[0] alone to see whether there is a file to read.
  out[0] = 0;
  if (name == nullptr || name[0] == 0) return;
  if (PathHasDrive(name)) {
    PathCopyDriverFile(name, nullptr, 2, inst);
    lstrcpynW(out, name, MAX_PATH);
  } else if (EnvIsNt5OrLater()) {
    lstrcpynW(out, name, MAX_PATH);
    PathMakeDriverFileAbsolute(out, MAX_PATH, inst);
    // Without a drive the name was not resolved to the driver directory, and a relative one would
    // depend on the current directory.
    if (!PathHasDrive(out)) out[0] = 0;
  } else {
    PathCopyDriverFileToSystem(name, nullptr, 2, inst);
    PathBuildSystemFile(out, MAX_PATH, name);
  }
}

}  // namespace

// Expands a leading variable only, and %SYSTEMROOT% only when root is set; other text passes
// unchanged. Returns 0 with an empty out when the result does not fit.
int PathExpandSystemFolder(const WCHAR* value, WCHAR* out, int capacity, bool root) {
  if (value == nullptr || out == nullptr || capacity <= 0) return 0;
  // out is cleared before value is read, so the two must not be the same buffer.
  out[0] = 0;
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::u16string text(value);
  int n = 0;
  if (StartsWithNoCase(value, u"%SYSTEMDRIVE%", &n)) {
    // The drive is the first two characters of the Windows directory: with "C:\Windows",
    // "%SystemDrive%\spool" becomes "C:\spool". The length test covers an empty answer from
    // GetWindowsDirectoryW.
    text = std::u16string(windows, lstrlenW(windows) < 2 ? lstrlenW(windows) : 2) + text.substr(n);
  } else if (root && StartsWithNoCase(value, u"%SYSTEMROOT%", &n)) {
    text = std::u16string(windows) + text.substr(n);
  }
  // Refuses rather than cuts, because a shortened path could name a different folder. With
  // MAX_PATH the longest result is 259 characters.
  if (static_cast<int>(text.size()) >= capacity) return 0;
  lstrcpynW(out, text.c_str(), capacity);
  return 1;
}

// Returns 0 only when memory runs out; a missing file, section or count is simply nothing to do.
int InstallApplyInstallFiles(const WCHAR* file, const WCHAR* section, SettingsInstance* inst) {
  std::unique_ptr<WCHAR[]> target(new (std::nothrow) WCHAR[MAX_PATH]());
  if (target == nullptr) return 0;
  if (file == nullptr || section == nullptr) return 1;
  const uint32_t count = IniReadInt(section, u"NumInstallfiles", static_cast<int>(kNoInstallFiles), file);
  if (count == 0 || count == kNoInstallFiles) return 1;
  // Keys are numbered from 1, as in "Installfiles1". The second bound ends the loop at 0xFFFE
  // however large the count in the INI is.
  for (uint32_t i = 1; i <= count && i <= kMaxInstallFiles; ++i) {
    std::u16string key = u"Installfiles";
    for (const char digit : std::to_string(i)) key += static_cast<char16_t>(digit);
    target[0] = 0;
    IniReadString(section, key.c_str(), u"", target.get(), MAX_PATH, file);
    // A gap in the numbering or a name that cannot be expanded skips that entry only; the later
    // ones are still copied.
    if (target[0] == 0 || !PathExpandRelativeRef(target.get(), MAX_PATH, inst)) continue;
    PathCopyDriverFileTimed(target.get(), nullptr, 2, inst, 1);
  }
  return 1;
}

int InstallApplyInstallIni(SettingsInstance* inst, DWORD flags) {
  std::unique_ptr<WCHAR[]> ini(new (std::nothrow) WCHAR[MAX_PATH]());
  std::unique_ptr<WCHAR[]> package(new (std::nothrow) WCHAR[MAX_PATH]());
  if (ini == nullptr || package == nullptr) return 0;
  if (inst == nullptr || inst->state == nullptr) return 1;
  PkgCopyDefaultSections(inst);
  WCHAR language[kInstNameChars] = {};
  // The language code serves as the section name in both files below. Without one, neither the
  // install files nor the package is applied, and the function still returns 1.
  if (const WCHAR* code = IniCopyLanguageCode(inst)) lstrcpynW(language, code, kInstNameChars);

  // An instance without its own model falls back to the general record.
  const ModelRecord* record = inst->model != nullptr ? inst->model : ModelGetRecord();
  PlaceDriverFile(record->modelInfoIniName, ini.get(), inst);
  if (ini[0] != 0 && language[0] != 0) InstallApplyInstallFiles(ini.get(), language, inst);

  WCHAR named[MAX_PATH] = {};
  if (ModelInfoReadDefaultYst(named, inst)) {
    PlaceDriverFile(named, package.get(), inst);
    if (package[0] != 0 && language[0] != 0) {
      // kInstallCopy is added to whatever flags the caller passed, here and for the quality files
      // of the same package.
      SetFileInstallDefaults(package.get(), language, flags | kInstallCopy, inst, 0, nullptr);
      AddDefaultQualityFiles(package.get(), language, flags | kInstallCopy, inst);
    }
  }
  return 1;
}

int InstallApplySpoolDirectory(const WCHAR* file, const WCHAR* section, SettingsInstance* inst, int mode) {
  std::unique_ptr<WCHAR[]> value(new (std::nothrow) WCHAR[MAX_PATH]());
  std::unique_ptr<WCHAR[]> path(new (std::nothrow) WCHAR[MAX_PATH]());
  if (value == nullptr || path == nullptr) return 0;
  if (file == nullptr || section == nullptr) return 1;
  // Held until the function returns, so the reads, the store and the removal of the keys happen
  // under one lock.
  SharedLockHold hold(nullptr);
  WCHAR all[32] = {};
  IniReadString(section, kSpoolKey, kNotGiven, value.get(), MAX_PATH, file);
  IniReadString(section, kSpoolAllKey, u"OFF", all, 32, file);
  // Only the exact text "ON" selects the driver key; "on" or an absent key leaves the value with
  // the printer.
  const bool toRegistry = lstrcmpW(all, u"ON") == 0;
  if (value[0] != 0 && lstrcmpW(value.get(), kNotGiven) != 0) {
    // The folder must exist and leave kSpoolRoom characters for what is appended later: 238 + 21
    // is 259 and passes, 239 does not. A folder that fails is not stored, and the earlier setting
    // stays.
    if (PathExpandSystemFolder(value.get(), path.get(), MAX_PATH, false) && FolderExists(path.get()) &&
        lstrlenW(path.get()) + kSpoolRoom < MAX_PATH) {
      if (!toRegistry) {
        if (inst != nullptr) WritePrinterText(inst->printer, kSpoolKey, path.get());
      } else {
        EnvWriteDriverKey(kSpoolKey, path.get(), TextBytes(path.get()));
      }
    }
  } else if (value[0] == 0 && toRegistry) {
    // An empty value clears the driver-wide setting only; without "ON" the printer's own value is
    // left as it is.
    EnvWriteDriverKey(kSpoolKey, u"", sizeof(WCHAR));
  }
  // Both keys go even when the folder was refused, so the same entry is not tried again at the
  // next set-up.
  DeleteKey(file, section, kSpoolKey, mode);
  DeleteKey(file, section, kSpoolAllKey, mode);
  return 1;
}

int InstallApplyZeltDirectory(HANDLE printer, const WCHAR* section, const WCHAR* file, const PRINTER_INFO_2W* info,
                              int mode) {
  std::unique_ptr<WCHAR[]> value(new (std::nothrow) WCHAR[MAX_PATH]());
  std::unique_ptr<WCHAR[]> path(new (std::nothrow) WCHAR[MAX_PATH]());
  if (value == nullptr || path == nullptr) return 0;
  if (file == nullptr || section == nullptr) return 1;
  SharedLockHold hold(nullptr);
  IniReadString(section, kRootKey, kNotGiven, value.get(), MAX_PATH, file);
  if (value[0] != 0 && lstrcmpW(value.get(), kNotGiven) != 0) {
    if (PathExpandSystemFolder(value.get(), path.get(), MAX_PATH, true) && FolderExists(path.get())) {
      int n = lstrlenW(path.get());
      // n is at least 1 here, because FolderExists does not accept an empty path.
      if (path[n - 1] != u'\\' && n + 1 < MAX_PATH) {
        path[n++] = u'\\';
        path[n] = 0;
      }
      // "D:\data" becomes "D:\data\" with 8 characters; 8 + 46 is below MAX_PATH, so
      // "D:\data\_zelt" is stored. The room is checked before the folder name is added, which
      // itself takes 5 of the 46.
      if (n + kRootRoom < MAX_PATH) {
        lstrcpynW(path.get() + n, kRootFolder, MAX_PATH - n);
        EnvWriteDriverKey(kRootValue, path.get(), TextBytes(path.get()));
      }
    }
  } else if (value[0] == 0) {
    EnvWriteDriverKey(kRootValue, u"", sizeof(WCHAR));
  }
  DeleteKey(file, section, kRootKey, mode);

  // Uses the printer info the caller already has and asks the printer only without it.
  const bool local = info != nullptr ? PrnIsLocalWithInfo(info) != 0 : PrnIsLocalForPrinter(printer) != 0;
  if (local) {
    IniReadString(section, kClientRootKey, kNotGiven, value.get(), MAX_PATH, file);
    // Stored as given, with neither expansion nor a folder check, unlike the root above. An empty
    // or absent value leaves the printer's setting alone.
    if (value[0] != 0 && lstrcmpW(value.get(), kNotGiven) != 0) WritePrinterText(printer, kClientRootValue, value.get());
  }
  // Removed for printers that are not local as well, although their value was never read.
  DeleteKey(file, section, kClientRootKey, mode);
  return 1;
}

int InstallApplyDirsFromModelIni(HANDLE printer, const WCHAR* section, SettingsInstance* inst,
                                 const PRINTER_INFO_2W* info) {
  std::unique_ptr<WCHAR[]> ini(new (std::nothrow) WCHAR[MAX_PATH]());
  if (ini == nullptr) return 1;
  // The INI found through the printer handle comes first; the instance's model is the fallback.
  // With neither there is nothing to apply, which counts as success.
  if (PathGetModelInfoIniForPrinter(printer, ini.get(), MAX_PATH) == nullptr || ini[0] == 0) {
    if (const WCHAR* model = PathGetModelInfoIni(inst)) lstrcpynW(ini.get(), model, MAX_PATH);
  }
  if (ini[0] == 0) return 1;
  // The model INI keeps its file time when the keys are removed; the batch INI below is changed
  // with a plain delete.
  return InstallApplyZeltDirectory(printer, section, ini.get(), info, kKeyDeleteKeepTime);
}

int InstallApplyDirsFromBatchIni(HANDLE printer, const WCHAR* section, const PRINTER_INFO_2W* info) {
  WCHAR ini[MAX_PATH] = {};
  BatchInstallIni(ini, MAX_PATH);
  if (ini[0] == 0) return 1;
  return InstallApplyZeltDirectory(printer, section, ini, info, kKeyDeletePlain);
}

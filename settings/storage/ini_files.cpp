/*
 * Puts one rule for section names in front of the Win32 profile calls and brings driver files to a
 * target that is missing or out of date. Each INI access first builds a SectionName; a name that
 * does not fit ends the access before the profile call for the section is made. IniWriteInt only
 * formats its number and leaves the rest to IniWriteString. The driver copy functions build full
 * paths and hand them to CopyWhenNeeded, which decides by existence or last-write time and uses
 * the Path helpers for the work.
 */
#include "settings/storage/ini_files.h"

#include <string>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"

namespace {

// The normalised copy of a section name. ok is false when the name does not
// fit (it would be cut into another section's name).
struct SectionName {
  WCHAR text[kIniSectionMaxChars + 1];
  const WCHAR* name = nullptr;  // text, or null for a null section
  bool ok = true;

  // A null section must stay null, because the profile calls treat null differently from an empty
  // name.
  explicit SectionName(const WCHAR* section) {
    text[0] = 0;
    if (section == nullptr) return;
    if (!StrCopyW(text, kIniSectionMaxChars + 1, section)) {
      text[0] = 0;
      ok = false;
      return;
    }
    IniNormalizeSection(text);
    name = text;
  }
};

// Closes the handle on every return path. Keep it a local and do not copy it: each copy would
// close the same handle.
struct FileHandle {
  HANDLE handle;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  bool valid() const { return handle != INVALID_HANDLE_VALUE; }
};

// Access 0 is enough to query the times. The two 32-bit halves are joined so that a plain compare
// orders them; on failure *time is left alone.
int LastWriteTime(const WCHAR* path, uint64_t* time) {
  FileHandle file{CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
  if (!file.valid()) return 0;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.handle, &info)) return 0;
  *time = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return 1;
}

}  // namespace

uint32_t IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* file) {
  SectionName name(section);
  if (!name.ok) return static_cast<uint32_t>(defaultValue);
  return GetPrivateProfileIntW(name.name, key, defaultValue, file);
}

DWORD IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                    const WCHAR* file) {
  SectionName name(section);
  if (!name.ok) {
    // Does what the profile call would do with a missing key: with size 8 the default "dflt-long"
    // is cut to "dflt-lo" and 7 is returned. A null default leaves an empty string.
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = 0;
    if (defaultValue != nullptr) StrCopyW(buffer, size, defaultValue);
    return static_cast<DWORD>(StrLenW(buffer, size));
  }
  return GetPrivateProfileStringW(name.name, key, defaultValue, buffer, size, file);
}

int IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  SectionName name(section);
  if (!name.ok) return 0;
  // A value stays on its line: a line break inside it would add keys.
  std::u16string oneLine;
  if (value != nullptr) {
    for (const WCHAR* p = value; *p != 0; ++p) {
      if (*p == u'\r' || *p == u'\n') {
        try {
          // The copy is made only at the first line break, and the caller's text is never changed.
          // "a\r\nb" is written as "a", two spaces, "b". oneLine is declared outside the loop
          // because value points into it until the write.
          oneLine.assign(value);
        } catch (...) {
          return 0;
        }
        for (char16_t& c : oneLine) {
          if (c == u'\r' || c == u'\n') c = u' ';
        }
        value = oneLine.c_str();
        break;
      }
    }
  }
  BOOL written = WritePrivateProfileStringW(name.name, key, value, file);
  // Three nulls ask the system to flush its cached copy of the file. The result is not used, so
  // the return value speaks for the write alone.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  return written ? 1 : 0;
}

int IniWriteInt(const WCHAR* file, const WCHAR* section, int32_t value, const WCHAR* key) {
  WCHAR text[16];
  if (StrFormatW(text, 16, u"%d", value) < 0) return 0;
  return IniWriteString(section, key, text, file);
}

int PathFileExists(const WCHAR* path) {
  if (path == nullptr) return 0;
  // A directory cannot be opened this way and counts as missing, as does a file that another
  // handle holds open for writing.
  FileHandle file{CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
  return file.valid() ? 1 : 0;
}

int PathDeleteFile(const WCHAR* path) {
  if (path == nullptr) return 0;
  // DeleteFileW refuses a read-only file, so the attributes go first. A missing file already fails
  // here.
  if (!SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return 0;
  return DeleteFileW(path) ? 1 : 0;
}

int PathCopyFile(const WCHAR* source, const WCHAR* target, BOOL failIfExists) {
  if (source == nullptr || target == nullptr) return 0;
  if (!CopyFileW(source, target, failIfExists)) return 0;
  // A failure from here on gives 0 although the target is already on disk.
  if (!SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL)) return 0;
  return SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE) ? 1 : 0;
}

int PathCompareFileTimes(const WCHAR* fileA, const WCHAR* fileB, int mode) {
  if (fileA == nullptr || fileB == nullptr || (mode != 0 && mode != 1)) return 0;
  uint64_t a = 0;
  uint64_t b = 0;
  // 0 means "no" as well as "could not tell"; CopyWhenNeeded relies on this to copy when the
  // target is missing.
  if (!LastWriteTime(fileA, &a) || !LastWriteTime(fileB, &b)) return 0;
  return mode == 0 ? (a == b ? 1 : 0) : (b >= a ? 1 : 0);
}

int FileRead(HANDLE file, void* buffer, DWORD count) {
  DWORD got = 0;
  if (!ReadFile(file, buffer, count, &got, nullptr) || got != count) return -1;
  return static_cast<int>(count);
}

// ---- Files brought over from the driver directory -----------------------------

namespace {

const DRIVER_INFO_3W* CachedDriver(const SettingsInstance* inst) {
  return inst->state != nullptr ? inst->state->driverInfo : nullptr;
}

int CopyWhenNeeded(const WCHAR* source, const WCHAR* target, int mode, int timeMode) {
  // Must come before the delete below, which with equal paths could remove the source itself.
  if (StrEqualIW(source, target)) return 1;
  if (mode == 1) {
    if (!PathFileExists(source)) return 0;
    if (PathFileExists(target)) return 1;
    return PathCopyFile(source, target, FALSE);
  }
  // With source time 200 and target time 300, timeMode 1 keeps the target, while timeMode 0 sees a
  // difference and replaces the newer file.
  if (!PathFileExists(source) || PathCompareFileTimes(source, target, timeMode) != 0) return 0;
  if (PathFileExists(target)) PathDeleteFile(target);
  return PathCopyFile(source, target, FALSE);
}

}  // namespace

int PathCopyDriverFileToSystem(const WCHAR* fileName, const WCHAR* sourceName, int mode, SettingsInstance* inst) {
  if (fileName == nullptr || inst == nullptr) return 0;
  WCHAR source[MAX_PATH] = {};
  WCHAR target[MAX_PATH] = {};
  PathBuildDriverFileWithInfo(source, MAX_PATH, sourceName != nullptr ? sourceName : fileName, inst->printer,
                              CachedDriver(inst));
  PathBuildSystemFile(target, MAX_PATH, fileName);
  if (source[0] == 0 || target[0] == 0) return 0;
  // Time mode 1 is fixed here, so a system copy of the same age or newer stays.
  return CopyWhenNeeded(source, target, mode, 1);
}

int PathCopyDriverFileEx(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsInstance* inst,
                         int timeMode) {
  if (target == nullptr || inst == nullptr) return 0;
  if (!PathHasDrive(target)) return PathCopyDriverFileToSystem(target, sourceName, mode, inst);
  WCHAR source[MAX_PATH] = {};
  PathBuildDriverFileWithInfo(source, MAX_PATH, sourceName != nullptr ? sourceName : PathGetFileName(target),
                              inst->printer, CachedDriver(inst));
  if (source[0] == 0) return 0;
  return CopyWhenNeeded(source, target, mode, timeMode);
}

int PathCopyDriverFile(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsInstance* inst) {
  // Time mode 0 applies to a target with a drive: any difference in time, in either direction,
  // leads to a copy.
  return PathCopyDriverFileEx(target, sourceName, mode, inst, 0);
}

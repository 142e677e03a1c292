/*
 * Deletes files by pattern, clears read-only attributes and copies files under a time or existence
 * rule. The functions share no state and answer 1 or 0.
 */
#include "ui/services/file_helpers.h"

#include "platform/files.h"
#include "platform/text.h"
#include "settings/storage/ini_files.h"

namespace {

bool IsAbsolute(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

bool IsDotEntry(const WCHAR* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

}  // namespace

int PathDeleteMatching(const WCHAR* pattern) {
  if (pattern == nullptr) return 0;
  const size_t length = StrLenW(pattern, MAX_PATH);
  if (length >= MAX_PATH) return 0;
  // Ends just past the last backslash: "C:\t\*.tmp" gives 5, and cutting there leaves "C:\t\" for
  // each found name to be appended.
  size_t folderEnd = length;
  while (folderEnd > 0 && pattern[folderEnd - 1] != u'\\') --folderEnd;
  if (folderEnd == 0) return 0;
  WIN32_FIND_DATAW found{};
  HANDLE walk = FindFirstFileW(pattern, &found);
  if (walk == INVALID_HANDLE_VALUE) return 0;
  int deleted = 0;
  do {
    if (IsDotEntry(found.cFileName)) continue;
    // Folders and links are left alone: a link could lead anywhere.
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    WCHAR path[MAX_PATH];
    if (!StrCopyW(path, MAX_PATH, pattern)) continue;
    path[folderEnd] = 0;
    if (!StrCatW(path, MAX_PATH, found.cFileName)) continue;
    // Windows refuses to delete a read-only file, so the attributes are reset first.
    if (SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) {
      DeleteFileW(path);
      deleted = 1;
    }
  } while (FindNextFileW(walk, &found));
  FindClose(walk);
  return deleted;
}

int PathClearReadOnly(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  // The failure value has every bit set, so without the first test a missing file would look
  // read-only.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  return 1;
}

int PathCopyDriverFileTimed(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsInstance* inst,
                            int timeMode) {
  return PathCopyDriverFileEx(target, sourceName, mode, inst, timeMode);
}

int PathCopyIfNeeded(const WCHAR* target, const WCHAR* source, uint16_t mode) {
  if (!IsAbsolute(target) || !IsAbsolute(source)) return 0;
  // Tested before existence and times: equal paths give 1 even without a file, and no later step
  // can delete the source as its own target.
  if (StrEqualIW(target, source)) return 1;
  if (!PathFileExists(source)) return 0;
  if (mode == 1) {
    if (PathFileExists(target)) return 1;
  } else {
    if (PathCompareFileTimes(source, target, 0)) return 0;
    if (PathFileExists(target)) PathDeleteFile(target);
  }
  return PathCopyFile(source, target, FALSE);
}

/*
 * Wraps printer data and HKEY_LOCAL_MACHINE values in calls that turn a system error into 0, and
 * builds the folder lookup and the stored devmode load on top of them. PrnReadData hands back raw
 * bytes, so the functions that read text through it place the terminator themselves from the byte
 * count. The folder lookup reads its value that way, expands a leading %USERPROFILE% or
 * %SYSTEMROOT% and, except for the per-user folder, checks the path before adding the subfolder.
 * Both devmode functions share one copy helper that checks sizes first; one writes straight to the
 * settings buffer, the other goes through a local copy it can still reject.
 */
#include "settings/storage/registry_helpers.h"

#include <array>
#include <cstring>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/upcalls.h"
#include "settings/storage/env.h"
#include "platform/spooler.h"
#include "settings/model/settings_instance.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/storage/paths.h"

namespace {

constexpr char16_t kDriverKey[] = u"SOFTWARE\\VARKO\\ZeltDrv";

// Closes the key on every way out of the function that opened it; a null key means there is
// nothing to close.
struct KeyCloser {
  HKEY key = nullptr;
  ~KeyCloser() {
    if (key != nullptr) RegCloseKey(key);
  }
};

}  // namespace

int PrnReadData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD* readBytes) {
  // Cleared before any check, so a failed read never leaves an old count with the caller.
  if (readBytes != nullptr) *readBytes = 0;
  if (buffer == nullptr || size == 0 || valueName == nullptr) return 0;
  DWORD type = 0;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), size,
                             &needed);
  // The count is passed on only after this test, so callers may use it as an index bound: it is
  // never larger than size.
  if (rc != ERROR_SUCCESS || needed > size) return 0;
  if (readBytes != nullptr) *readBytes = needed;
  return 1;
}

int PrnWriteDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName) {
  if (data == nullptr || valueName == nullptr) return 0;
  DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), type,
                             static_cast<LPBYTE>(const_cast<void*>(data)), size);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

int PrnWriteData(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName) {
  return PrnWriteDataTyped(printer, data, size, REG_BINARY, valueName);
}

int PrnReadHelpFileName(WCHAR* buffer, DWORD size, SettingsInstance* inst) {
  if (buffer == nullptr || size < sizeof(WCHAR) || inst == nullptr) return 0;
  // Rounds an odd byte size down to whole characters: 25 bytes give 12 characters, and at most 24
  // bytes are read.
  DWORD chars = size / sizeof(WCHAR);
  DWORD got = 0;
  buffer[0] = 0;
  if (!PrnReadData(inst->printer, buffer, chars * sizeof(WCHAR), u"HelpFileName", &got)) {
    buffer[0] = 0;
    return 0;
  }
  // A stored text need not carry its terminator.
  DWORD end = got / sizeof(WCHAR);
  // Ends the text after the bytes received. With 24 bytes in a 32-character buffer the terminator
  // goes to index 12; in a 12-character buffer it goes to index 11 and replaces the last
  // character.
  buffer[end < chars ? end : chars - 1] = 0;
  buffer[chars - 1] = 0;
  return 1;
}

int PrnReadMachineValue(const WCHAR* subkey, const WCHAR* valueName, void* buffer, DWORD size) {
  if (subkey == nullptr || buffer == nullptr) return 0;
  KeyCloser key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key.key) != ERROR_SUCCESS) {
    // Keeps the destructor from closing a handle that was never opened.
    key.key = nullptr;
    return 0;
  }
  DWORD type = 0;
  // Holds the capacity on entry and the value's size on return. A value larger than the buffer
  // makes the query fail, which gives 0. The registry type is not checked, so callers must know
  // what they asked for.
  DWORD bytes = size;
  return RegQueryValueExW(key.key, valueName, nullptr, &type, static_cast<LPBYTE>(buffer), &bytes) == ERROR_SUCCESS
             ? 1
             : 0;
}

int PrnReadDriverKey(const WCHAR* valueName, void* buffer, DWORD size) {
  return PrnReadMachineValue(kDriverKey, valueName, buffer, size);
}

int PrnIsCompanionInstalled(int which, SettingsInstance* inst) {
  (void)inst;
  const WCHAR* subkey = nullptr;
  const WCHAR* value = nullptr;
  if (which == 2) {
    subkey = u"Software\\VARKO\\Quorlane\\Plyfold";
    value = u"INSTALL_COUNT";
  } else if (which == 8) {
    subkey = u"Software\\VARKO\\Quorlane\\Preview";
    value = u"VERSION";
  } else {
    return 0;
  }
  // Starts at zero so that a value shorter than 4 bytes leaves the remaining bytes defined.
  DWORD data = 0;
  if (!PrnReadMachineValue(subkey, value, &data, sizeof(data))) return 0;
  return data != 0 ? 1 : 0;
}

// ---- Folder held in printer data ------------------------------------------

namespace {

// Compares without regard to case and sets rest to the text after the prefix, only on a match. The
// test for the end of text comes first, so a text shorter than the prefix is not read past its
// terminator.
bool StartsWithI(const WCHAR* text, const char16_t* prefix, const WCHAR** rest) {
  int i = 0;
  for (; prefix[i] != 0; ++i)
    if (text[i] == 0 || StrFoldW(text[i]) != StrFoldW(prefix[i])) return false;
  *rest = text + i;
  return true;
}

// A folder taken from a print server's data is used only when it is a local
// drive path ("X:\...") that does not climb with "..": never a share, which
// the existence probe would reach over the network.
bool IsLocalFolder(const WCHAR* path) {
  bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
  // The order matters for short texts: each character is looked at only when the one before it
  // matched, so "C" stops at its terminator.
  if (!letter || path[1] != u':' || path[2] != u'\\') return false;
  // Starts at the backslash after the colon, so "C:\..\x" is refused too. Only a whole component
  // of two dots counts: "C:\a..b" and "C:\..x" pass.
  for (const WCHAR* p = path + 2; *p != 0; ++p) {
    if (*p != u'\\') continue;
    if (p[1] == u'.' && p[2] == u'.' && (p[3] == 0 || p[3] == u'\\')) return false;
  }
  return true;
}

bool FolderExists(const WCHAR* path) {
  // The search takes the folder without a trailing backslash.
  WCHAR probe[MAX_PATH];
  StrCopyW(probe, MAX_PATH, path);
  size_t n = StrLenW(probe, MAX_PATH);
  // The length test keeps the backslash of a drive root: "C:\" has 3 characters and stays as it
  // is, while "C:\tmp\" becomes "C:\tmp".
  if (n > 3 && probe[n - 1] == u'\\') probe[n - 1] = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(probe, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

}  // namespace

int PrnResolveFolderValueWithInfo(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, int size,
                                  const PRINTER_INFO_2W* info) {
  if (valueName == nullptr || buffer == nullptr || size <= 0) return 0;
  WCHAR value[MAX_PATH + 1] = {};
  DWORD got = 0;
  if (!PrnReadData(printer, value, MAX_PATH * sizeof(WCHAR), valueName, &got)) return 0;
  // The array has one character more than the read can fill. A value of 520 bytes puts the
  // terminator at index 260, the extra place; one of 10 bytes puts it at index 5.
  value[got / sizeof(WCHAR) < MAX_PATH ? got / sizeof(WCHAR) : MAX_PATH] = 0;
  if (value[0] == 0) return 0;

  WCHAR folder[MAX_PATH];
  const WCHAR* rest = nullptr;
  if (StartsWithI(value, u"%USERPROFILE%", &rest)) {
    // The per-user folder is used as the helper returns it: the text after the prefix is not
    // appended, and the checks and suffix of the other branch do not apply.
    int n = info != nullptr ? PathGetUserFolderForPrinterWithInfo(printer, folder, MAX_PATH, info)
                            : PathGetUserFolderForPrinter(printer, folder, MAX_PATH);
    if (n == 0) return -1;
    if (n + 41 >= MAX_PATH) return 0;
  } else {
    if (StartsWithI(value, u"%SYSTEMROOT%", &rest)) {
      UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
      // On a buffer that is too small GetWindowsDirectoryW returns the size it needs, so a result
      // of MAX_PATH or more means folder holds no usable path.
      if (n == 0 || n >= MAX_PATH) return 0;
      if (static_cast<int>(n + StrLenW(rest, MAX_PATH + 1)) >= MAX_PATH) return 0;
      StrCatW(folder, MAX_PATH, rest);
    } else {
      StrCopyW(folder, MAX_PATH, value);
    }
    int n = static_cast<int>(StrLenW(folder, MAX_PATH));
    // Accepts at most 212 characters. The backslash and "_zelt" add up to 6, which gives 218, the
    // same longest result the per-user branch lets through with its 41.
    if (n + 47 >= MAX_PATH) return 0;
    // The local check must come first, because the probe touches the path. It also guarantees at
    // least three characters, so folder[n - 1] below is valid. Existence is tested for the named
    // folder, not for the "_zelt" under it.
    if (!IsLocalFolder(folder) || !FolderExists(folder)) return 0;
    if (folder[n - 1] != u'\\') StrCatW(folder, MAX_PATH, u"\\");
    StrCatW(folder, MAX_PATH, u"_zelt");
  }
  // size counts characters here, not bytes. If the copy fails, the caller gets an empty text
  // instead of part of a path.
  if (!StrCopyW(buffer, static_cast<size_t>(size), folder)) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

int PrnResolveFolderValue(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, int size) {
  return PrnResolveFolderValueWithInfo(printer, valueName, buffer, size, nullptr);
}

// ---- Stored default devmode -------------------------------------------------

namespace {

// Copies the printer's stored devmode into dest (the driver devmode's size)
// when its version and sizes are the driver's, with the driver's own region
// bases whatever the stored bytes say: items are found through them.
int CopyStoredDevmodeInto(HANDLE printer, uint8_t* dest) {
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return 0;
  int copied = 0;
  const DEVMODEW* dm = info->pDevMode;
  // The copy below uses the driver's total size, not one taken from the stored data, so both
  // stored sizes must match before it runs.
  if (dm != nullptr && kSettingsUpcalls.DevmodeSpecVersion(dm) != 0 && dm->dmSize == DevmodePublicSize() &&
      dm->dmDriverExtra == DevmodePrivateSize()) {
    std::memcpy(dest, dm, DevmodeTotalSize());
    for (int region = 1; region <= 3; ++region) {
      uint16_t base = static_cast<uint16_t>(kItemRegionBase[region]);
      // Low byte first, whatever the byte order of the machine: a base of 0x0102 is stored as 02
      // 01.
      uint8_t bytes[2] = {static_cast<uint8_t>(base & 0xFF), static_cast<uint8_t>(base >> 8)};
      std::memcpy(dest + kItemRegionBaseWordOffset[region], bytes, 2);
    }
    copied = 1;
  }
  // dm is reached through info, so nothing may use it after this point.
  GlobalFree(info);
  return copied;
}

}  // namespace

int PrnCopyStoredDevmode(SettingsInstance* inst) {
  if (inst == nullptr || inst->buffer == nullptr) return 0;
  // Writes directly into the settings and does not ask whether the private part is usable;
  // PrnLoadStoredDevmode makes that check.
  return CopyStoredDevmodeInto(inst->printer, inst->buffer);
}

int PrnLoadStoredDevmode(SettingsInstance* inst) {
  if (inst == nullptr || inst->buffer == nullptr) return 0;
  // The stored devmode is checked before it reaches the settings: one that
  // belongs to another model family must not replace them.
  std::array<uint8_t, kDriverDevmodeSize> stored{};
  if (!CopyStoredDevmodeInto(inst->printer, stored.data())) return 0;
  // Runs on the local copy after its region bases were replaced, so it sees the driver's bases and
  // not the stored ones.
  if (!kSettingsUpcalls.DevmodeIsPrivateUsable(stored.data())) return 0;
  std::memcpy(inst->buffer, stored.data(), stored.size());
  return 1;
}

/*
 * Removes what printers named "\\CSR|..." have left behind: INI sections whose header starts with
 * that prefix, and values with such names under the job-code registry keys.
 * InstallCleanupConnection chooses by kind which files and hives are treated; its file steps end
 * in InstallStripCsrSections, which rewrites a file only when a section was dropped.
 * InstallCorrectCsrFiles can leave the entry CSRIniCorrectDone in the settings INI, and
 * InstallCsrFixState reads it to tell whether the work is still due. InstallCleanupUnderMutex runs
 * the cleanup with the shared lock held.
 */
#include "ui/services/csr_cleanup.h"

#include <cstring>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/model_tables.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/install_mark.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/driver_paths.h"
#include "ui/services/printer_info_hold.h"

namespace {

constexpr char kPrefix[] = "[\\\\CSR|";  // a header's '[' and the six prefix bytes
constexpr size_t kPrefixBytes = 7;
constexpr char16_t kJobCodeKey[] = u"SOFTWARE\\VARKO\\JOBCODE\\";
// The order counts: DeletePrefixedValues stops at the first key it cannot open, so the place of a
// name decides whether it is still reached.
constexpr const char16_t* kUserKeys[] = {u"JCBillingCode", u"JCDocBoxPassword", u"JCInfo1",  u"JCJobID",
                                         u"JCOwnerID",     u"JCPrintPassword",  u"JCUserID", u"JCUserName"};
constexpr const char16_t* kMachineKeys[] = {u"JCDriverLanguage", u"JCDriverPDL", u"JCDriverVersion"};

bool LineStart(const std::string& text, size_t at) {
  return at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n';
}

bool IsHeader(const std::string& text, size_t at) { return text[at] == '[' && LineStart(text, at); }

// Case counts here, unlike in InstallIsCsrPrinter, and a text that ends within the prefix compares
// as unequal.
bool IsCsrHeader(const std::string& text, size_t at) {
  return IsHeader(text, at) && text.compare(at, kPrefixBytes, kPrefix, kPrefixBytes) == 0;
}

std::string HeaderName(const std::string& text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && text[end] != ']' && text[end] != '\r' && text[end] != '\n') ++end;
  return text.substr(at + 1, end - at - 1);
}

// Reads the whole file or fails: a size beyond 32 bits or a short read gives false, so that a
// rewrite cannot cut a file down to the part that was read.
bool ReadWhole(const WCHAR* path, std::string* text) {
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  bool ok = size != INVALID_FILE_SIZE && high == 0;
  if (ok) {
    text->assign(size, '\0');
    DWORD read = 0;
    ok = size == 0 || (ReadFile(file, text->data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  return ok;
}

// Writes text into a new file beside path that carries path's owner, group
// and access list, then puts it in path's place.
bool ReplaceWhole(const WCHAR* path, const std::string& text) {
  // The temporary file lies in the same folder, so the final move is a rename within it. If a step
  // before the move fails, path still has its old text and the temporary file is deleted.
  WCHAR temp[MAX_PATH];
  if (!StrCopyW(temp, MAX_PATH, path) || !StrCatW(temp, MAX_PATH, u".csr~")) return false;
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                                   written == text.size());
  // Must come before the move: the handle was opened with share mode 0, and the file cannot be
  // renamed while it is open.
  CloseHandle(file);
  if (ok) {
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                       DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityW(path, parts, nullptr, 0, &needed);
    if (needed > 0) {
      std::vector<BYTE> sd(needed);
      if (GetFileSecurityW(path, parts, sd.data(), needed, &needed)) SetFileSecurityW(temp, parts, sd.data());
    }
    if (MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING)) return true;
  }
  DeleteFileW(temp);
  return false;
}

// The job-code key of one name.
bool KeyPath(WCHAR (&out)[MAX_PATH], const char16_t* name) {
  return StrCopyW(out, MAX_PATH, kJobCodeKey) && StrCatW(out, MAX_PATH, name);
}

// Deletes the values whose ANSI names begin with the prefix under each key
// in order; the walk ends at the first key that cannot be opened or sized.
template <size_t N>
void DeletePrefixedValues(HKEY hive, const char16_t* const (&keys)[N]) {
  for (const char16_t* name : keys) {
    WCHAR path[MAX_PATH];
    HKEY key = nullptr;
    if (!KeyPath(path, name) || RegOpenKeyExW(hive, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
      RegCloseKey(key);
      return;
    }
    std::vector<WCHAR> wide(longest + 1);
    // Two bytes for a character and one for a terminator: a longest name of 10 gives 11 wide
    // characters and 23 bytes.
    std::vector<char> ansi(2 * (longest + 1) + 1);
    for (DWORD index = 0;;) {
      // RegEnumValueW replaces this with the length of the name found, so it has to be set to the
      // full size again before the next call.
      DWORD chars = longest + 1;
      if (RegEnumValueW(key, index, wide.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // The conversion is given a length and so writes no terminator; without the zeros the tail
      // of a longer earlier name would stay.
      std::fill(ansi.begin(), ansi.end(), '\0');
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(chars), ansi.data(),
                          static_cast<int>(ansi.size() - 1), nullptr, nullptr);
      if (std::strncmp(ansi.data(), kPrefix + 1, kPrefixBytes - 1) == 0) {
        // A value that cannot be deleted ends the walk of this key, since a restart at 0 would
        // meet it again for ever.
        if (RegDeleteValueW(key, wide.data()) != ERROR_SUCCESS) break;
        // Deleting shifts the indexes of the remaining values, so counting on would skip some.
        index = 0;
      } else {
        ++index;
      }
    }
    RegCloseKey(key);
  }
}

// Deletes the value named name under every key that can be opened.
template <size_t N>
void DeleteNamedValues(HKEY hive, const char16_t* const (&keys)[N], const WCHAR* valueName) {
  // RegDeleteValueW with a null name would delete the key's default value.
  if (valueName == nullptr) return;
  for (const char16_t* name : keys) {
    WCHAR path[MAX_PATH];
    HKEY key = nullptr;
    if (!KeyPath(path, name) || RegOpenKeyExW(hive, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    RegDeleteValueW(key, valueName);
    RegCloseKey(key);
  }
}

// The settings INI of the printer and its folder with a trailing backslash.
bool SettingsIniAndFolder(HANDLE printer, const PRINTER_INFO_2W* info, int16_t perUser, WCHAR (&ini)[MAX_PATH],
                          WCHAR (&folder)[MAX_PATH]) {
  ini[0] = folder[0] = 0;
  if (!PathGetSettingsIniForPrinterWithInfo(ini, MAX_PATH, perUser, printer, info) || ini[0] == 0) return false;
  const int length = perUser == 1 ? PathGetUserFolderForPrinterWithInfo(printer, folder, MAX_PATH, info)
                                  : PathGetSettingsFolderForPrinterWithInfo(folder, MAX_PATH, printer, info);
  if (length <= 0 || folder[0] == 0) return false;
  const size_t n = StrLenW(folder, MAX_PATH);
  return folder[n - 1] == u'\\' || StrCatW(folder, MAX_PATH, u"\\");
}

}  // namespace

// Cuts the text at its headers and copies the kept pieces byte for byte. Text before the first
// header is a section with an empty name and stays. The lines a=1, [\\CSR|x], b=2 and [p], with
// one line feed each, make sections of 4, 14 and 4 bytes, of which 8 bytes are kept.
std::string CsrStripText(const std::string& text, std::vector<CsrSection>* sections) {
  std::string kept;
  kept.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    // One section: from its header (or the text's start) to the next header.
    size_t end = at + 1;
    while (end < text.size() && !IsHeader(text, end)) ++end;
    const bool drop = IsCsrHeader(text, at);
    if (sections != nullptr) {
      sections->push_back({IsHeader(text, at) ? HeaderName(text, at) : std::string(), end - at, drop});
    }
    if (!drop) kept.append(text, at, end - at);
    at = end;
  }
  return kept;
}

BOOL InstallStripCsrSections(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return FALSE;
  std::string text;
  if (!ReadWhole(path, &text)) return FALSE;
  const std::string kept = CsrStripText(text, nullptr);
  // Text is only removed, so an equal size means that no section was dropped and the file need not
  // be written.
  if (kept.size() == text.size()) return TRUE;
  return ReplaceWhole(path, kept) ? TRUE : FALSE;
}

int PrnDsNameMissing(HANDLE printer) {
  if (printer == nullptr || !EnvIsNt6OrLater()) return 0;
  BYTE name[520] = {};
  DWORD type = 0;
  DWORD needed = 0;
  // Any status other than success counts as missing, so 1 can also mean that the query itself
  // failed.
  return GetPrinterDataExW(printer, u"DsSpooler", u"printerName", &type, name, sizeof(name), &needed) == 0 ? 0 : 1;
}

int InstallIsCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (printer == nullptr || !EnvIsNt6OrLater()) return 0;
  PrinterInfoHold record(printer, info);
  const WCHAR* name = record.get() != nullptr ? record.get()->pPrinterName : nullptr;
  if (name == nullptr) return 0;
  static constexpr char16_t kWide[] = u"\\\\CSR|";
  // A name shorter than the prefix differs at its terminator, so the loop stops before it reads
  // past the end.
  for (int i = 0; i < 6; ++i) {
    if (StrFoldW(name[i]) != StrFoldW(kWide[i])) return 0;
  }
  return 1;
}

// Answers 1 when no settings INI path can be formed, 2 when the file is there without the mark,
// and 0 when nothing is due: no file, or any text in CSRIniCorrectDone.
uint8_t InstallCsrFixState(HANDLE printer, const PRINTER_INFO_2W* info, int16_t perUser) {
  PrinterInfoHold record(printer, info);
  WCHAR ini[MAX_PATH] = {};
  if (!PathGetSettingsIniForPrinterWithInfo(ini, MAX_PATH, perUser, printer, record.get()) || ini[0] == 0) return 1;
  if (!PathFileExists(ini)) return 0;
  WCHAR mark[8];
  IniReadString(u"COMMON", u"CSRIniCorrectDone", u"", mark, 8, ini);
  return mark[0] == 0 ? 2 : 0;
}

// Treats the settings INI first, then the .ysr files in its folder that share the first four
// letters of its name: abcdef.ini leads to abcd*.ysr. 1 means that a path could not be formed; a
// file that could not be stripped still gives 0 but leaves the mark as it was.
int InstallCorrectCsrFiles(HANDLE printer, const PRINTER_INFO_2W* info, int16_t perUser, int markDone) {
  PrinterInfoHold record(printer, info);
  WCHAR ini[MAX_PATH], folder[MAX_PATH];
  if (!SettingsIniAndFolder(printer, record.get(), perUser, ini, folder)) return 1;
  if (!InstallStripCsrSections(ini)) return 0;
  // The setting files of this settings INI: its name's first four letters.
  WCHAR pattern[MAX_PATH];
  const WCHAR* name = PathGetFileName(ini);
  WCHAR stem[5] = {};
  for (int i = 0; i < 4 && name[i] != 0; ++i) stem[i] = name[i];
  if (!StrCopyW(pattern, MAX_PATH, folder) || !StrCatW(pattern, MAX_PATH, stem) ||
      !StrCatW(pattern, MAX_PATH, u"*.ysr"))
    return 1;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  bool all = true;
  do {
    // In a do loop continue goes to the condition, so the search still moves on to the next file.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    WCHAR file[MAX_PATH];
    if (!StrCopyW(file, MAX_PATH, folder) || !StrCatW(file, MAX_PATH, found.cFileName) ||
        !InstallStripCsrSections(file)) {
      all = false;
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  if (all) IniWriteString(u"COMMON", u"CSRIniCorrectDone", markDone != 0 ? u"1" : nullptr, ini);
  return 0;
}

// A batch value other than 0 takes the batch install INI and uses neither printer nor info. The
// strip result is not passed on: 1 means that no path was formed, and a missing file gives 0.
int InstallCorrectCsrDefaults(HANDLE printer, const PRINTER_INFO_2W* info, int16_t batch) {
  WCHAR path[MAX_PATH] = {};
  if (batch != 0) {
    if (PathBuildBatchInstallIni(path, MAX_PATH) == nullptr || path[0] == 0) return 1;
  } else {
    PrinterInfoHold record(printer, info);
    if (PathGetSettingsFolderForPrinterWithInfo(path, MAX_PATH, printer, record.get()) <= 0 || path[0] == 0 ||
        !StrCatW(path, MAX_PATH, u"\\zeltdefs.ini"))
      return 1;
  }
  InstallStripCsrSections(path);
  return 0;
}

// The results of the steps are dropped: 0 says that the printer's record was found, not that the
// steps worked. An unknown kind does nothing and also gives 0.
int InstallCleanupConnection(HANDLE printer, const PRINTER_INFO_2W* info, int markDone, int kind) {
  if (printer == nullptr) return 1;
  PrinterInfoHold record(printer, info);
  const PRINTER_INFO_2W* p = record.get();
  if (p == nullptr) return 1;
  const auto filesCommon = [&] { InstallCorrectCsrFiles(printer, p, 0, markDone); };
  const auto filesUser = [&] { InstallCorrectCsrFiles(printer, p, 1, markDone); };
  const auto defaults = [&] {
    InstallCorrectCsrDefaults(printer, p, 0);
    InstallCorrectCsrDefaults(printer, p, 1);
  };
  switch (kind) {
    case kCsrCleanupInitialize:
      filesCommon();
      defaults();
      DeletePrefixedValues(HKEY_LOCAL_MACHINE, kMachineKeys);
      break;
    case kCsrCleanupConnection:
      filesCommon();
      filesUser();
      DeletePrefixedValues(HKEY_LOCAL_MACHINE, kMachineKeys);
      DeletePrefixedValues(HKEY_CURRENT_USER, kUserKeys);
      break;
    case kCsrCleanupUpgrade:
    case kCsrCleanupConversion:
    case kCsrCleanupNoDsName:
      filesCommon();
      filesUser();
      defaults();
      DeletePrefixedValues(HKEY_LOCAL_MACHINE, kMachineKeys);
      DeletePrefixedValues(HKEY_CURRENT_USER, kUserKeys);
      break;
    // Values with this printer's full name go, not those that merely share the prefix, and no file
    // is touched.
    case kCsrCleanupCsrCopy:
      DeleteNamedValues(HKEY_LOCAL_MACHINE, kMachineKeys, p->pPrinterName);
      DeleteNamedValues(HKEY_CURRENT_USER, kUserKeys, p->pPrinterName);
      break;
    default:
      break;
  }
  return 0;
}

// The lock is held until the cleanup has returned, because hold is destroyed after the return
// value is computed. Without the lock the answer is 1 and nothing has been done.
int InstallCleanupUnderMutex(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (printer == nullptr) return 1;
  // Its file steps rewrite shared INIs: never without the mutex.
  SharedLockHold hold(nullptr);
  if (!hold.held()) return 1;
  return InstallCleanupConnection(printer, info, 0, kCsrCleanupNoDsName);
}

// Takes no lock: this kind deletes registry values and rewrites no INI.
int InstallCleanupCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
  return InstallCleanupConnection(printer, info, 0, kCsrCleanupCsrCopy);
}

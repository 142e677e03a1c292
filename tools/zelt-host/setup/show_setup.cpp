/*
 * Runs one set-up on the sample printer and reports its effect as the difference between two
 * snapshots. HostShowSetup opens the printer, takes a snapshot, starts the set-up through a DLL
 * export or through InstallSetupPrinter, takes a second snapshot and prints the two group by
 * group. The readers flatten printer data, registry values, INI keys and the settings folder into
 * maps of text, so one comparison serves all four groups. The install mark has to be cleared
 * before the first snapshot, or its removal would be listed among the set-up's own changes.
 */
#include "tools/zelt-host/setup/show_setup.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "settings/instance/instance_create.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "tools/zelt-host/common/ini_listing.h"
#include "ui/services/batch_install.h"
#include "ui/services/driver_paths.h"
#include "ui/services/printer_setup.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

using PrinterEventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);

constexpr size_t kShownBytes = 16;

// Everything the set-up may touch, one group after the other; each entry is
// a name and its value as text.
struct Snapshot {
  // The maps keep their entries sorted by name, which PrintChanges relies on to walk two of them
  // side by side.
  std::map<std::string, std::string> printerData, registry, ini, files;
};

// Strings come out in quotes, a four-byte REG_DWORD as an unsigned decimal and the rest as a byte
// count with the leading bytes in hex: the binary bytes 01 00 AB become "3 bytes 01.00.AB".
std::string ValueText(DWORD type, const BYTE* data, DWORD size) {
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && size >= 2) {
    // The size is in bytes and may count the closing null, so it is halved and trailing nulls are
    // dropped before quoting.
    std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
    while (!text.empty() && text.back() == 0) text.pop_back();
    return "\"" + HostToUtf8(text) + "\"";
  }
  // The lowest byte comes first: 02 01 00 00 gives 258. A REG_DWORD of another size falls through
  // to the hex form.
  if (type == REG_DWORD && size == 4)
    return std::to_string(static_cast<unsigned>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24));
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = std::to_string(size) + " bytes";
  for (DWORD i = 0; i < size && i < kShownBytes; ++i) {
    text += i == 0 ? " " : ".";
    text += kHex[data[i] >> 4];
    text += kHex[data[i] & 15];
  }
  if (size > kShownBytes) text += "...";
  return text;
}

void ReadPrinterData(HANDLE printer, std::map<std::string, std::string>& out) {
  for (DWORD index = 0;; ++index) {
    WCHAR name[512] = {};
    DWORD nameBytes = 0, type = 0, dataBytes = 0;
    std::vector<BYTE> data(1 << 16);
    if (EnumPrinterDataW(printer, index, name, sizeof name, &nameBytes, &type, data.data(),
                         static_cast<DWORD>(data.size()), &dataBytes) != ERROR_SUCCESS)
      break;
    out[HostToUtf8(name)] = ValueText(type, data.data(), dataBytes);
  }
}

// Adds the values of the key and, by recursion, of its subkeys, under names such as
// "HKLM\SOFTWARE\VARKO\PrintLog : LogFileDirectory". A key that cannot be opened adds nothing, so
// the values of a key the set-up creates show up as additions.
void ReadRegistry(HKEY root, const std::u16string& path, const std::string& shown,
                  std::map<std::string, std::string>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    WCHAR name[512] = {};
    // The call overwrites both sizes with the lengths it returned, so they are set afresh for each
    // value.
    DWORD nameChars = 512, type = 0, dataBytes = 1 << 16;
    std::vector<BYTE> data(dataBytes);
    if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type, data.data(), &dataBytes) != ERROR_SUCCESS) break;
    out[shown + "\\" + HostToUtf8(path) + " : " + HostToUtf8(name)] = ValueText(type, data.data(), dataBytes);
  }
  // Subkey names are gathered first so that the key is closed before the recursion, which then
  // holds one open key at a time.
  std::vector<std::u16string> subkeys;
  for (DWORD index = 0;; ++index) {
    WCHAR name[512] = {};
    DWORD nameChars = 512;
    if (RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(name);
  }
  RegCloseKey(key);
  for (const std::u16string& sub : subkeys) ReadRegistry(root, path + u"\\" + sub, shown, out);
}

void ReadIni(const std::string& shown, const std::u16string& file, std::map<std::string, std::string>& out) {
  for (const auto& [section, keys] : HostReadIniSections(file)) {
    for (const auto& [key, value] : keys) out[shown + " [" + section + "] " + key] = "\"" + value + "\"";
  }
}

// Lists the folder and its subfolders. A folder's entry ends in a backslash, so an empty new
// folder still shows as an addition; a file is represented by its size, not its contents.
void ReadFiles(const std::u16string& folder, const std::string& shown, std::map<std::string, std::string>& out) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::u16string> folders;
  do {
    const std::u16string name(found.cFileName);
    // Following these two entries would send the recursion back into the same folder or its
    // parent.
    if (name == u"." || name == u"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[shown + "\\" + HostToUtf8(name) + "\\"] = "folder";
      folders.push_back(name);
    } else {
      const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      out[shown + "\\" + HostToUtf8(name)] = std::to_string(size) + " bytes";
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::u16string& sub : folders) ReadFiles(folder + u"\\" + sub, shown + "\\" + HostToUtf8(sub), out);
}

// An unknown folder gives an empty path instead of one starting at the root of the drive.
std::u16string InFolder(const WCHAR* folder, const char16_t* name) {
  return folder[0] != 0 ? std::u16string(folder) + u"\\" + name : std::u16string();
}

// Entries of two snapshots are paired by name alone, so the prefixes used here ("settings",
// "bidi", "HKLM") must stay the same for both and distinct within a group.
Snapshot Take(HANDLE printer) {
  Snapshot s;
  ReadPrinterData(printer, s.printerData);
  ReadRegistry(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO", "HKLM", s.registry);
  ReadRegistry(HKEY_CURRENT_USER, u"Software\\VARKO", "HKCU", s.registry);
  WCHAR folder[MAX_PATH] = {}, settings[MAX_PATH] = {}, model[MAX_PATH] = {}, batch[MAX_PATH] = {};
  PathGetSettingsFolderForPrinterWithInfo(folder, MAX_PATH, printer, nullptr);
  PathGetSettingsIniForPrinterWithInfo(settings, MAX_PATH, 0, printer, nullptr);
  PathGetModelInfoIniForPrinter(printer, model, MAX_PATH);
  BatchInstallIni(batch, MAX_PATH);
  ReadIni("settings", settings, s.ini);
  ReadIni("bidi", InFolder(folder, u"zeltbidi.ini"), s.ini);
  ReadIni("model-info", model, s.ini);
  ReadIni("batch", batch, s.ini);
  ReadIni("defaults", InFolder(folder, u"zeltdefs.ini"), s.ini);
  if (folder[0] != 0) ReadFiles(folder, HostToUtf8(folder), s.files);
  return s;
}

// Prints the group's additions, changes and removals, in name order.
void PrintChanges(FILE* out, const char* title, const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after) {
  std::fprintf(out, "%s:\n", title);
  int changes = 0;
  // Merges the two sorted maps. With A=1, B=2 before and B=3, C=4 after, it prints A as removed, B
  // as changed from 2 to 3 and C as added.
  auto b = before.begin();
  auto a = after.begin();
  while (b != before.end() || a != after.end()) {
    // The end tests come first because an iterator at its end must not be read. A name that is
    // smaller on the before side cannot occur later on the after side, so it was removed.
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      std::fprintf(out, "  - %s (was %s)\n", b->first.c_str(), b->second.c_str());
      ++b;
    } else if (b == before.end() || a->first < b->first) {
      std::fprintf(out, "  + %s = %s\n", a->first.c_str(), a->second.c_str());
      ++a;
    } else {
      // An equal pair takes one off the count to cancel the increment at the end of the loop,
      // leaving the number of lines printed; zero means the group is unchanged.
      if (a->second != b->second)
        std::fprintf(out, "  ~ %s = %s (was %s)\n", a->first.c_str(), a->second.c_str(), b->second.c_str());
      else
        --changes;
      ++a;
      ++b;
    }
    ++changes;
  }
  if (changes == 0) std::fprintf(out, "  (unchanged)\n");
}

// The kinds an export starts, as the spooler calls it.
BOOL RunThroughExport(int kind, HMODULE dll, std::u16string name, FILE* out) {
  if (kind == SetupKind::kDefault) {
    auto convert = reinterpret_cast<ConvertFn>(GetProcAddress(dll, "DrvConvertDevMode"));
    // Tells the caller that the export is missing, as distinct from the TRUE or FALSE of a set-up
    // that ran.
    if (convert == nullptr) return -1;
    // The buffer starts zeroed, so a call that writes no devmode prints its sizes as 0 + 0.
    std::vector<BYTE> devmode(1236, 0);
    LONG size = static_cast<LONG>(devmode.size());
    // Clears any earlier error, so that the label printed below does not show one left from before
    // the call.
    SetLastError(0);
    const BOOL answer =
        convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), &size, CDM_DRIVER_DEFAULT);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    std::fprintf(out, "DrvConvertDevMode CDM_DRIVER_DEFAULT: %s (error %s), devmode %u + %u bytes\n",
                 answer ? "TRUE" : "FALSE", HostErrorLabel(GetLastError()).c_str(), dm->dmSize, dm->dmDriverExtra);
    return answer;
  }
  auto event = reinterpret_cast<PrinterEventFn>(GetProcAddress(dll, "DrvPrinterEvent"));
  if (event == nullptr) return -1;
  const bool initialize = kind == SetupKind::kInitialize;
  SetLastError(0);
  const BOOL answer =
      event(name.data(), initialize ? PRINTER_EVENT_INITIALIZE : PRINTER_EVENT_ADD_CONNECTION, 0, 0);
  std::fprintf(out, "DrvPrinterEvent %s: %s (error %s)\n",
               initialize ? "PRINTER_EVENT_INITIALIZE" : "PRINTER_EVENT_ADD_CONNECTION", answer ? "TRUE" : "FALSE",
               HostErrorLabel(GetLastError()).c_str());
  return answer;
}

}  // namespace

// The range is checked on the long before the cast to int, so a large number cannot wrap into a
// valid kind. An empty word fails because nothing was read, and "1x" because text is left over.
int HostParseSetupKind(const char* text) {
  char* end = nullptr;
  const long kind = std::strtol(text, &end, 10);
  return end != text && *end == 0 && kind >= 0 && kind <= SetupKind::kFirstUse ? static_cast<int>(kind) : -1;
}

int HostShowSetup(int kind, const std::u16string& dllPath, FILE* out) {
  if (kind < 0 || kind > SetupKind::kFirstUse) {
    std::fprintf(out, "setup: the kind must be 0 to 7\n");
    return 2;
  }
  std::u16string name(kHostSamplePrinterName);
  // Administrative access is needed to delete the install mark below.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) {
    std::fprintf(out, "setup: cannot open %s\n", HostToUtf8(name).c_str());
    return 1;
  }
  const bool throughExport =
      kind == SetupKind::kDefault || kind == SetupKind::kInitialize || kind == SetupKind::kConnection;
  // Stays null for the kinds run directly; the clean-up at the end frees the DLL only when it was
  // loaded.
  HMODULE dll = nullptr;
  if (throughExport) {
    dll = LoadLibraryW(dllPath.c_str());
    if (dll == nullptr) {
      std::fprintf(out, "setup: cannot load ZELTUI.DLL (error %s)\n", HostErrorLabel(GetLastError()).c_str());
      ClosePrinter(printer);
      return 1;
    }
    // As on a new printer: the entries skip the set-up of a printer marked
    // as installed.
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"BatchInstallDone"));
  }
  // Taken after the mark is cleared, so a set-up that writes the mark again shows it as an
  // addition.
  const Snapshot before = Take(printer);
  std::fprintf(out, "set-up kind %d of %s\n", kind, HostToUtf8(name).c_str());
  BOOL answer = FALSE;
  if (throughExport) {
    answer = RunThroughExport(kind, dll, name, out);
    if (answer == -1) {
      std::fprintf(out, "setup: ZELTUI.DLL lacks the export\n");
      FreeLibrary(dll);
      ClosePrinter(printer);
      return 1;
    }
  } else {
    // Both blocks belong to this function and must outlive the set-up call, so they are freed only
    // after it returns.
    PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
    DRIVER_INFO_3W* driver = PrnGetDriverInfo(printer, 3);
    // The conversion and the install-state check set the set-up flag
    // around their set-ups.
    const bool flag = kind == SetupKind::kBatch || kind == SetupKind::kFirstUse;
    if (flag) InstSetInterfaceMark(1);
    answer = InstallSetupPrinter(printer, nullptr, kind, info, driver);
    // The mark is reset as soon as the call returns, so it does not carry over into the second
    // snapshot.
    if (flag) InstSetInterfaceMark(0);
    std::fprintf(out, "InstallSetupPrinter: %s\n", answer ? "TRUE" : "FALSE");
    GlobalFree(driver);
    GlobalFree(info);
  }
  const Snapshot after = Take(printer);
  PrintChanges(out, "printer data", before.printerData, after.printerData);
  PrintChanges(out, "registry", before.registry, after.registry);
  PrintChanges(out, "INI keys", before.ini, after.ini);
  PrintChanges(out, "files of the shared root", before.files, after.files);
  if (dll != nullptr) FreeLibrary(dll);
  ClosePrinter(printer);
  // A set-up that answered FALSE still gives 0, since the job itself ran; the answer is found only
  // in the printed text.
  return 0;
}

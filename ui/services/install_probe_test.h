// What the install-state step and the two exit clean-ups of an entry leave
// behind, for the tests of the entries (in this process or through the
// loaded DLL, which share the host's files and registry):
//  - the step ran: on NT 6 its client-side-rendering fix-up strips a
//    "\\CSR|" section from the printer's common settings INI;
//  - the step stops: the common settings INI path cannot be built (the
//    machine's settings root is too long for it);
//  - the clean-up under the mutex deletes every "\\CSR|" value under the
//    job-code keys, the copy's clean-up only the value named after the
//    printer.
#pragma once

#include <string>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/services/driver_paths.h"

namespace install_probe {

inline constexpr char16_t kSection[] = u"\\\\CSR|probe";
inline constexpr char16_t kPrefixedValue[] = u"\\\\CSR|probe";
inline constexpr char16_t kJobCodeKey[] = u"SOFTWARE\\VARKO\\JOBCODE\\JCDriverLanguage";

inline std::u16string CommonIni(HANDLE printer) {
  WCHAR path[MAX_PATH] = {};
  PathGetSettingsIniForPrinterWithInfo(path, MAX_PATH, 0, printer, nullptr);
  return path;
}

// A section the next run of the step strips.
inline bool Arm(HANDLE printer) {
  const std::u16string ini = CommonIni(printer);
  return !ini.empty() && WritePrivateProfileStringW(kSection, u"probe", u"1", ini.c_str());
}

// The step ran since the last Arm.
inline bool Ran(HANDLE printer) {
  WCHAR value[8] = {};
  GetPrivateProfileStringW(kSection, u"probe", u"", value, 8, CommonIni(printer).c_str());
  return value[0] == 0;
}

// The next runs of the step stop: the settings root is a 250-character folder.
inline bool MakeStop() {
  std::u16string root = u"C:\\";
  root.append(247, u'r');
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, u"_ZELTDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                                 static_cast<DWORD>((root.size() + 1) * 2)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

inline void Unstop() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, u"_ZELTDirectory");
  RegCloseKey(key);
}

// Which exit clean-up ran.
enum class Cleanup { None, UnderMutex, CsrCopy };

inline void SetJobCode(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kJobCodeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  const char16_t data[] = u"1";
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data);
  RegCloseKey(key);
}

inline bool HasJobCode(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJobCodeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool found = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// Job-code values for both clean-ups: one with the prefix, one named after
// the printer.
inline void ArmCleanups(const std::u16string& printerName) {
  SetJobCode(kPrefixedValue);
  SetJobCode(printerName);
}

inline Cleanup CleanupSeen(const std::u16string& printerName) {
  if (!HasJobCode(kPrefixedValue)) return Cleanup::UnderMutex;
  return HasJobCode(printerName) ? Cleanup::None : Cleanup::CsrCopy;
}

}  // namespace install_probe

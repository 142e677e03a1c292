// DocumentPropertiesW as the spooler serves it: the printer driver's
// configuration module is loaded into the caller's process for the call and
// answers through its DrvDocumentPropertySheets.
#include <cstring>
#include <vector>

#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"

namespace {

// The configuration module of the printer's driver, or empty (last error set).
bool ConfigFileOf(HANDLE printer, std::u16string& file) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> block(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) return false;
  DRIVER_INFO_3W info;
  std::memcpy(&info, block.data(), sizeof info);
  if (info.pConfigFile == nullptr || info.pConfigFile[0] == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  file = info.pConfigFile;
  return true;
}

}  // namespace

extern "C" LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                    PDEVMODEW pDevModeInput, DWORD fMode) {
  if (hPrinter == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  std::u16string config;
  if (!ConfigFileOf(hPrinter, config)) {
    if (GetLastError() == 0) SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  HMODULE module = LoadLibraryW(config.c_str());
  if (module == nullptr) return -1;
  auto entry = reinterpret_cast<PFN_DrvDocumentPropertySheets>(GetProcAddress(module, "DrvDocumentPropertySheets"));
  if (entry == nullptr) {
    FreeLibrary(module);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return -1;
  }
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = hPrinter;
  header.pszPrinterName = pDeviceName;
  header.pdmIn = (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr;
  LONG result;
  if (fMode == 0 || pDevModeOutput == nullptr || !(fMode & DM_OUT_BUFFER)) {
    // The size of the driver's devmode.
    header.fMode = 0;
    result = entry(nullptr, reinterpret_cast<LPARAM>(&header));
  } else {
    // The module is asked for its size first; the output buffer is taken
    // to hold that many bytes, as an application sized it by the same call.
    header.fMode = 0;
    LONG size = entry(nullptr, reinterpret_cast<LPARAM>(&header));
    if (size <= 0) {
      result = -1;
    } else {
      header.pdmOut = pDevModeOutput;
      header.cbOut = static_cast<DWORD>(size);
      header.fMode = fMode;
      result = entry(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? 1 : -1;
    }
  }
  const DWORD error = GetLastError();
  FreeLibrary(module);
  SetLastError(error);
  return result;
}

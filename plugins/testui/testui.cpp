// Stand-in for the printer-interface DLL, installed as the sample printer's
// configuration module ZELTUI.DLL: its document-properties entry answers the
// devmode size and fills a devmode header, as far as a caller of
// DocumentPropertiesW sees it. Host facts steer it: "testui.fail" = 1 makes
// every call fail with ERROR_INVALID_DATA, "testui.size" replaces the size it
// answers (1236 by default); "testui.calls" counts the calls.
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/types.h"
#include "platform/winddiui.h"

namespace {

constexpr LONG kDevmodeSize = 1236;
constexpr WORD kPrivateSize = 1016;

}  // namespace

ZELT_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) {
  HostSetFact("testui.calls", std::to_string(HostGetFactInt("testui.calls", 0) + 1));
  if (HostGetFactInt("testui.fail", 0) != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  if (pPSUIInfo != nullptr || lParam == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  DOCUMENTPROPERTYHEADER header;
  std::memcpy(&header, reinterpret_cast<const void*>(lParam), sizeof header);
  const LONG size = static_cast<LONG>(HostGetFactInt("testui.size", kDevmodeSize));
  if (header.fMode == 0 || header.pdmOut == nullptr) return size;
  if (header.cbOut < sizeof(DEVMODEW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  DEVMODEW dm{};
  if (header.pszPrinterName != nullptr) {
    for (int i = 0; i < CCHDEVICENAME - 1 && header.pszPrinterName[i] != 0; ++i)
      dm.dmDeviceName[i] = header.pszPrinterName[i];
  }
  dm.dmSpecVersion = 0x401;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = header.cbOut >= kDevmodeSize ? kPrivateSize : 0;
  std::memset(header.pdmOut, 0, header.cbOut);
  std::memcpy(header.pdmOut, &dm, sizeof dm);
  return 1;
}

// Stand-ins until the property sheets, printer events and
// devmode conversion land with their own code. The sheet service's run
// loads "compstui.dll" as the real one does, then records the call and
// answers the result a test put in host fact "standin.sheet_result"
// (default 1) instead of running pages that do not exist yet; the
// document merge records its call and answers "standin.convert_result"
// (default 1). The counts live in host facts so that tests see what the
// copy inside a loaded DLL did.
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "ui/engine/entry_bodies.h"
#include "ui/services/devmode_convert_ui.h"

namespace {
// Recorded only while the environment variable ZELT_STANDIN_RECORD is set.
bool Recording() { return std::getenv("ZELT_STANDIN_RECORD") != nullptr; }
void Count(const char* fact) { HostSetFact(fact, std::to_string(HostGetFactInt(fact, 0) + 1)); }
}  // namespace

LONG DocumentPropertySheetsImpl(PROPSHEETUI_INFO*, LPARAM) { return -1; }
LONG DevicePropertySheetsImpl(PROPSHEETUI_INFO*, LPARAM) { return -1; }

BOOL PrinterEventImpl(LPWSTR, INT, DWORD, LPARAM) { return TRUE; }
BOOL UpgradePrinterImpl(DWORD, LPBYTE) { return TRUE; }

BOOL ConvertDevModeImpl(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode) {
  if (size == nullptr) return DevmodeConvert(printerName, in, out, nullptr, mode) == 1 ? TRUE : FALSE;
  DWORD bytes = static_cast<DWORD>(*size);
  const int rc = DevmodeConvert(printerName, in, out, &bytes, mode);
  *size = static_cast<LONG>(bytes);
  return rc == 1 ? TRUE : FALSE;
}

LONG SheetRunCommonPropertySheetUI(HWND, PFNPROPSHEETUI function, LPARAM lParam, ULONG_PTR* result) {
  HMODULE service = LoadLibraryA("compstui.dll");
  if (service == nullptr) return -1;
  const bool known = GetProcAddress(service, "CommonPropertySheetUIW") != nullptr;
  FreeLibrary(service);
  if (!known) return -1;
  if (!Recording()) {
    if (result != nullptr) *result = 1;
    return 1;
  }
  Count("standin.sheet_calls");
  if (function == DocumentPropertySheetsImpl) {
    const auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(lParam);
    HostSetFact("standin.sheet_kind", "document");
    HostSetFact("standin.sheet_mode", std::to_string(header->fMode));
    HostSetFact("standin.sheet_header_size", std::to_string(header->cbSize));
  } else if (function == DevicePropertySheetsImpl) {
    const auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(lParam);
    HostSetFact("standin.sheet_kind", "device");
    HostSetFact("standin.sheet_flags", std::to_string(header->Flags));
    HostSetFact("standin.sheet_header_size", std::to_string(header->cbSize));
  }
  if (result != nullptr)
    *result = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(HostGetFactInt("standin.sheet_result", 1)));
  return 1;
}

LONG ConvertDocumentDevmode(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*,
                            int renamed) {
  if (!Recording()) return 1;
  Count("standin.convert_calls");
  HostSetFact("standin.convert_mode", std::to_string(header != nullptr ? header->fMode : 0));
  HostSetFact("standin.convert_renamed", std::to_string(renamed));
  return static_cast<LONG>(HostGetFactInt("standin.convert_result", 1));
}

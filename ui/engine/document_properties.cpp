/*
 * Turns the spooler's property calls into common property sheets or, when no prompt is asked for,
 * into a DEVMODE conversion without a window. Both sheet paths fill a header on the stack and pass
 * its address as the LPARAM, with the outcome coming back in a separate result. The document calls
 * funnel through DocumentPropertiesImpl, which holds an entry preamble around the work.
 */
#include "ui/engine/document_properties.h"

#include <string>

#include "platform/spooler.h"
#include "platform/user.h"
#include "settings/model/model_tables.h"
#include "settings/storage/env.h"
#include "ui/engine/entry_bodies.h"
#include "ui/engine/entry_preamble.h"
#include "ui/services/environment_values.h"

namespace {

// The sheet's result as the sheet function wrote it: 32 bits, signed.
LONG SheetResult(ULONG_PTR result) { return static_cast<LONG>(static_cast<uint32_t>(result)); }

}  // namespace

BOOL PrinterPropertiesImpl(HWND window, HANDLE printer) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.Flags = 0;
  header.hPrinter = printer;
  header.pszPrinterName = nullptr;
  const DWORD permission = 1;
  // Any answer but 1 only flags the header; the sheet still opens, marked as lacking permission.
  if (PrnWritePermission(printer, &permission, sizeof permission) != 1) header.Flags = DPS_NOPERMISSION;
  ULONG_PTR result = 0;
  // A negative return means failure, and a result of zero or below also gives FALSE.
  if (SheetRunCommonPropertySheetUI(window, DevicePropertySheetsImpl, reinterpret_cast<LPARAM>(&header), &result) < 0)
    return FALSE;
  return SheetResult(result) > 0 ? TRUE : FALSE;
}

LONG SheetRunDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                DWORD fMode, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.Reserved = 0;
  header.hPrinter = printer;
  header.pszPrinterName = deviceName;
  header.pdmIn = in;
  header.pdmOut = out;
  header.cbOut = 0;
  header.fMode = fMode;
  // An fMode of DM_OUT_BUFFER alone has no prompt bit and converts at once; adding DM_PROMPT opens
  // the sheet.
  if ((fMode & DM_PROMPT) == 0) return ConvertDocumentDevmode(&header, info, driver, 1);
  ULONG_PTR result = 0;
  if (SheetRunCommonPropertySheetUI(window, DocumentPropertySheetsImpl, reinterpret_cast<LPARAM>(&header), &result) < 0)
    return -1;
  return SheetResult(result);
}

LONG DocumentPropertiesImpl(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD fMode) {
  // A size query returns the bytes needed before the preamble touches the printer.
  if (fMode == 0 || out == nullptr) return static_cast<LONG>(DevmodeTotalSize());
  LONG result = 0;
  {
    // The preamble must live through the call, which uses the records it supplies.
    EntryPreamble preamble(printer, EntryKind::Plain);
    result = SheetRunDocumentProperties(window, printer, deviceName, out, in, fMode, preamble.PrinterInfo(),
                                        preamble.DriverInfo());
  }
  // A result of 5 becomes IDOK, 0 becomes IDCANCEL, and -1 passes through. IDCANCEL is positive
  // too, so callers must compare with IDOK.
  if (result > 0) return IDOK;
  if (result == 0) return IDCANCEL;
  return result;
}

LONG AdvancedDocumentPropertiesImpl(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in) {
  if (out == nullptr) return static_cast<LONG>(DevmodeTotalSize());
  // Cancel and errors both become 0 here.
  return DocumentPropertiesImpl(window, printer, deviceName, out, in, kAdvancedDocumentMode) == IDOK ? 1 : 0;
}

BOOL PrnIsRemoteByName(LPCWSTR printerName) {
  if (printerName == nullptr) return FALSE;
  // OpenPrinterW takes a non-const name, hence the copy.
  std::u16string name(printerName);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_READ};
  HANDLE printer = nullptr;
  // FALSE also covers a printer that cannot be opened, so it does not prove that the printer is
  // local.
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return FALSE;
  const BOOL remote = PrnIsRemoteForPrinter(printer) ? TRUE : FALSE;
  ClosePrinter(printer);
  return remote;
}

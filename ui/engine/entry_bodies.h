// The bodies of the printer-interface exports that later work builds: the
// property sheets, document events, printer events, driver upgrade and
// devmode conversion, and the run of the common property-sheet service.
// Each export of ui/exports.cpp passes its arguments to one of these.
#pragma once

#include "platform/types.h"
#include "platform/winddiui.h"
#include "platform/wingdi_types.h"

LONG DocumentPropertySheetsImpl(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG DevicePropertySheetsImpl(PROPSHEETUI_INFO* info, LPARAM lParam);
INT DocumentEventImpl(HANDLE printer, HDC dc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
BOOL PrinterEventImpl(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
BOOL UpgradePrinterImpl(DWORD level, LPBYTE info);
BOOL ConvertDevModeImpl(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode);

// Runs the sheet function through the common property-sheet service of
// "compstui.dll": the service's answer, -1 when the service is missing
// (*result then untouched).
LONG SheetRunCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI function, LPARAM lParam, ULONG_PTR* result);
// The document devmode merge of a document-property call without a sheet:
// the header's devmodes, the printer records and whether the printer was
// renamed (1: the call runs the rename sync and the catch-up itself).
LONG ConvertDocumentDevmode(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver,
                            int renamed);

// The document- and device-property entries that only wrap the property
// sheets: the printer's property sheet, the document properties with and
// without a sheet, and whether a printer name is a remote connection.
#pragma once

#include "platform/types.h"
#include "platform/winddiui.h"

// The device sheet, after a write probe of printer data "Permission" (the
// sheet gets DPS_NOPERMISSION when the probe fails). TRUE when the sheet ran
// and its result, as a signed value, is above 0.
BOOL PrinterPropertiesImpl(HWND window, HANDLE printer);
// fMode 0 or no output devmode: the driver devmode's size. Otherwise 1 for a
// sheet result above 0, 2 for 0, a negative result as it is.
LONG DocumentPropertiesImpl(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD fMode);
// The document sheet in mode DM_COPY | DM_PROMPT | DM_ADVANCED: 1 or 0; the
// size of the driver devmode without an output devmode.
LONG AdvancedDocumentPropertiesImpl(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in);

// With DM_PROMPT the document sheet's result (-1 when the sheet service is
// missing or could not run), otherwise the document devmode merge's.
LONG SheetRunDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                DWORD fMode, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);

// 1 when the named printer (opened for reading) is a connection to a remote
// server; 0 for a null name or one that cannot be opened.
BOOL PrnIsRemoteByName(LPCWSTR printerName);

// The mode of the advanced document properties.
constexpr DWORD kAdvancedDocumentMode = DM_COPY | DM_PROMPT | DM_ADVANCED;
static_assert(kAdvancedDocumentMode == 22);

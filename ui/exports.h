// The exports of the printer-interface DLL (ordinals in ui/export_table.h).
// Each passes its arguments unchanged to its body and answers the body's
// result.
#pragma once

#include "platform/types.h"
#include "platform/winddiui.h"
#include "platform/wingdi_types.h"

// Windows finds these functions by name at run time, so a changed name or parameter list breaks
// the callers without any compile error.
ZELT_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info);
// There is no single body behind this one: it acts on the reason alone and ignores the last
// argument.
ZELT_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
ZELT_EXPORT LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                               PDEVMODEW in);
// Here the input DEVMODE comes before the output, while the two document-properties functions take
// the output first. Both have the same type, so the compiler does not notice a swap.
ZELT_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode);
ZELT_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                        PDEVMODEW devmode);
ZELT_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
ZELT_EXPORT INT DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
ZELT_EXPORT LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                       DWORD fMode);
ZELT_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
ZELT_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
ZELT_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
ZELT_EXPORT BOOL PrinterProperties(HWND window, HANDLE printer);

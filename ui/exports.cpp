// The export table of zeltui: one thin function per export.
#include "ui/exports.h"

#include "platform/modules.h"
#include "ui/dllmain.h"
#include "ui/engine/device_capabilities.h"
#include "ui/engine/document_properties.h"
#include "ui/engine/entry_bodies.h"
#include "ui/engine/job_check.h"

// The structure is both input and output for the caller, so the body gets the caller's own
// pointer, not a copy.
BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) { return DevQueryPrintExImpl(info); }

// Thread attach and detach do nothing; the answer is always TRUE.
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Windows calls this under the loader lock, so the attach and detach work must not wait for
  // other threads or load libraries. The unnamed argument tells an unload from the end of the
  // process; both run the same detach.
  if (reason == DLL_PROCESS_ATTACH) UiProcessAttach(module);
  if (reason == DLL_PROCESS_DETACH) UiProcessDetach();
  return TRUE;
}

LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in) {
  return AdvancedDocumentPropertiesImpl(window, printer, deviceName, out, in);
}

BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode) {
  return ConvertDevModeImpl(printerName, in, out, size, mode);
}

DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output, PDEVMODEW devmode) {
  return DeviceCapabilitiesImpl(printer, deviceName, capability, output, devmode);
}

// This and DrvDocumentPropertySheets have the same signature, so swapping their bodies would still
// compile.
LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) { return DevicePropertySheetsImpl(info, lParam); }

// The event decides how the two untyped buffers are read, so they go on together with their sizes.
INT DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  return DocumentEventImpl(printer, dc, event, inSize, in, outSize, out);
}

LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD fMode) {
  return DocumentPropertiesImpl(window, printer, deviceName, out, in, fMode);
}

LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return DocumentPropertySheetsImpl(info, lParam);
}

BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) {
  return PrinterEventImpl(printerName, event, flags, lParam);
}

// The level tells which structure the bytes hold, so both must reach the body together.
BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) { return UpgradePrinterImpl(level, info); }

BOOL PrinterProperties(HWND window, HANDLE printer) { return PrinterPropertiesImpl(window, printer); }

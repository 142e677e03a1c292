// The exports of the printer-interface DLL with their ordinals, as data for
// the host program and the tests that load the DLL.
#pragma once

#include <array>
#include <cstdint>

struct UiExportRow {
  const char* name;
  uint16_t ordinal;
};

inline constexpr std::array<UiExportRow, 12> kUiExportTable = {{
    {"DevQueryPrintEx", 1},
    {"DllMain", 2},
    {"DrvAdvancedDocumentProperties", 3},
    {"DrvConvertDevMode", 4},
    {"DrvDeviceCapabilities", 5},
    {"DrvDevicePropertySheets", 6},
    {"DrvDocumentEvent", 7},
    {"DrvDocumentProperties", 8},
    {"DrvDocumentPropertySheets", 9},
    {"DrvPrinterEvent", 10},
    {"DrvUpgradePrinter", 11},
    {"PrinterProperties", 12},
}};

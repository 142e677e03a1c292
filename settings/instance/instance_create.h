// Creation and release of settings instances: the compiled-in template,
// the creation steps (printer facts, driver and help-language sections,
// feature modules, model image, condition stack, default devmode, saved
// device-query results) and the release that parks or frees.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/model/settings_instance.h"

// ---------------------------------------------------------------------------
// Creation flags and release types

constexpr uint16_t kInstFlagModeMask = 0xFF;      // 0-3 build a buffer and load the model image
constexpr uint16_t kInstFlagHoldsMutex = 0x100;   // the creator already holds the settings mutex
constexpr uint16_t kInstFlagAdmin = 0x200;        // counts as an administrator without a test
constexpr uint16_t kInstFlagRestoreBidi = 0x400;  // restore device-query results in any mode
constexpr uint16_t kInstFlagReuse = 0x800;        // a parked instance may serve despite other flags
constexpr uint16_t kInstFlagAnyHandle = 0x1000;   // a parked instance of any handle may serve

constexpr int kInstReleasePark = 0;       // park in half 2
constexpr int kInstReleaseParkCaps = 4;   // park in half 1
constexpr int kInstReleaseDestroy = 5;    // destroy
// Any other type destroys without freeing the current buffer's font lists.

// ---------------------------------------------------------------------------
// Creation and release

// The compiled-in template: the static tables, an all-zero buffer and state.
SettingsInstance* InstGetTemplate();

SettingsInstance* InstCreate(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind);
SettingsInstance* InstCreateWithInfo(HANDLE printer, HANDLE printer2, void* reserved, uint16_t flags, uint32_t kind,
                                     uint64_t argument, const PRINTER_INFO_2W* printerInfo);
// A parked instance that fits, or a new one; none when the instance cannot
// be made (memory, or the model image of modes 0 to 3).
SettingsInstance* InstCreateEx(HANDLE printer, HANDLE printer2, void* reserved, uint16_t flags, uint32_t kind,
                               uint64_t argument, const PRINTER_INFO_2W* printerInfo,
                               const DRIVER_INFO_3W* driverInfo);
// InstDestroy (instance, 0).
void InstRelease(SettingsInstance* instance);
// Parks (types 0 and 4, unless item 704 has bit 0 set) or destroys.
void InstDestroy(SettingsInstance* instance, int releaseType);
// Frees everything the instance owns (it must not be parked).
void InstFree(SettingsInstance* instance, int releaseType);

// The printer-interface DLL's process-wide mark (devmode conversion and two
// printer events): while set, creation adds 0x40000 to the caller kind.
void InstSetInterfaceMark(int on);
int InstGetInterfaceMark();

// ---------------------------------------------------------------------------
// Feature modules of an instance

// Copies the DLL's module table with zero-filled state blocks and sends
// event 1. 1, or 0 when memory runs out.
int UcfInitModules(SettingsInstance* instance);
// Replaces the DLL's module table for the instances made from now on (tests;
// none: the DLL's own).
void UcfSetModuleTableForTest(const UcfModule* rows, int count);
// The module table a DLL gives its instances in place of the library's own
// (the printer-interface DLL, at process attach); none: the library's. A
// table set for a test comes first.
void UcfSetModuleTable(const UcfModule* rows, int count);
// Sends event 2 and frees the table with its state blocks.
void UcfTermModules(SettingsInstance* instance);

// ---------------------------------------------------------------------------
// Names of the instance's settings sections

// The language section of the settings INI (the current language's code).
WCHAR* InstGetLanguageSection(SettingsInstance* instance);
// The printer's section of the settings INI (empty when not known).
WCHAR* InstGetPrinterSection(SettingsInstance* instance);
// The two-letter code of the current language setting.
const WCHAR* InstGetLanguageCode(SettingsInstance* instance);

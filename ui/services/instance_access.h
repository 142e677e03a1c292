// The printer-interface DLL's settings instances, made and released for
// each kind of caller, and the private bytes it reads from a driver devmode
// and from the current settings.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// ---- Driver devmode (1236 bytes: the public part, then the private part) ----

// The private part, 220 bytes after the start; none for none.
uint8_t* DevmodeGetPrivatePart(uint8_t* devmode);
// The byte of the machine-type bits (items 234 to 241, colour in bit 0).
uint8_t DevmodeGetMachineType(const uint8_t* devmode);
// The byte of item 91 (zdmNUPPOSTKind).
uint8_t DevmodeGetNupPostKind(const uint8_t* devmode);
// dmColor.
int16_t DevmodeGetColor(const uint8_t* devmode);

// ---- Private flag bytes of the current settings ----------------------------

uint8_t InstGetPrintLog(const SettingsInstance* instance);       // item 709
uint8_t InstGetNoPermission(const SettingsInstance* instance);   // item 711
uint8_t InstGetPresentUiMode(const SettingsInstance* instance);  // item 712
uint8_t InstGetUserCodeGet(const SettingsInstance* instance);    // item 716

// ---- Creation and release -------------------------------------------------------

// InstCreateEx with creation flags 0 and argument 0.
SettingsInstance* InstCreateWithKind(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind,
                                     const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// InstCreateEx with the flags and argument 0.
SettingsInstance* InstCreateWithFlags(HANDLE printer, HANDLE printer2, void* reserved, uint16_t flags, uint32_t kind,
                                      const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// InstCreateEx with flags 0 and the argument.
SettingsInstance* InstCreateWithArg(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind, uint64_t argument,
                                    const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// InstCreateWithInfo with flags 0 and argument 0.
SettingsInstance* InstCreateWithKindNoDriverInfo(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind,
                                                 const PRINTER_INFO_2W* printerInfo);
// InstDestroy with the release type.
void InstDestroyAs(SettingsInstance* instance, uint16_t releaseType);

// The exports of the graphics DLL (DllMain, DrvEnableDriver,
// DrvDisableDriver, DrvQueryDriverInfo) and its process-wide module handle.
// The 30 graphics entries reach the engine through the table that
// DrvEnableDriver hands over (driver_table.h).
#pragma once

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

// The oldest engine the driver works with, and the version it reports.
constexpr ULONG kMinEngineVersion = DDI_DRIVER_VERSION_NT5;
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;

// This DLL's module handle, kept at process attach (null before); a device
// state cannot be made without it.
HMODULE GrModuleHandle();
void GrSetModuleHandle(HMODULE module);

// DrvEnableDriver's work: version 0x30101 and the table, after the checks
// of the engine version (ERROR_BAD_DRIVER_LEVEL) and of the record's size
// (ERROR_INVALID_PARAMETER).
BOOL PdevFillEnableData(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

// Process attach keeps the module handle and starts the settings library;
// detach stops it. TRUE always.
ZELT_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
ZELT_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
ZELT_EXPORT void DrvDisableDriver();
// DRVQUERY_USERMODE: *pcbNeeded 4 and the DWORD 1 (a user-mode driver);
// ERROR_INSUFFICIENT_BUFFER for a missing or short buffer,
// ERROR_INVALID_PARAMETER for any other mode.
ZELT_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);

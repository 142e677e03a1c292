// The devmode write paths of the printer-interface DLL: the merge of the
// instance's devmode into a caller's output buffer, the spooler's devmode
// conversion and whether a printer has a stored devmode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// The conversion modes of DrvConvertDevMode.
constexpr DWORD kConvertToDriver = 1;
constexpr DWORD kConvertTo351 = 2;
constexpr DWORD kConvertDriverDefault = 4;
// The 3.51 header the conversion writes.
constexpr WORD kSpecVersion351 = 0x320;
constexpr WORD kDevmodeSize351 = 188;
constexpr WORD kDriverVersion351 = 0x350;

// Merges the source driver devmode (1236 bytes) into the caller's output
// devmode of outputCapacity bytes. Without an input devmode the source goes
// in whole. Otherwise the output takes the dmSpecVersion and dmSize of
// whichever of input and source has the smaller dmSize (the source on a
// tie), and the dmDriverVersion and dmDriverExtra of the input when its
// private part is the smaller one (the source's when it has none and item
// 615 is set), then the converting copy. 1 when bytes were copied, 0 when
// not (also when the output header would not fit outputCapacity: nothing
// is written past it), -1 for a null output.
int MergeDevmodeParts(const uint8_t* source, const DEVMODEW* input, DEVMODEW* output, size_t outputCapacity,
                      SettingsInstance* instance);

// The body of DrvConvertDevMode: 1 done, 2 the caller builds the devmode,
// 0 with the last error set (87 bad parameter, 122 the output is too small,
// with the needed size in *size). The printer name is not used.
int DevmodeConvert(const WCHAR* printerName, const DEVMODEW* input, DEVMODEW* output, DWORD* size, DWORD mode);

// 1 when the printer's level-2 information carries a devmode, else 0 (also
// when the query fails).
int PrnHasStoredDevmode(HANDLE printer);

// One-time corrections of a terminal-server user's settings: preset and
// quality entries of the per-user settings INI that still point into the
// common settings folder, and settings left in the low-integrity
// "LocalLow" folder. Each records itself with a done marker in the
// per-user settings INI. Callers hold the settings mutex, except around
// InstallCopyPackageSettings, which takes it itself.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Characters of a section buffer.
constexpr int kPerUserSectionChars = 61440;

// 0 the per-user settings INI has "TSIniCorrectDone"; 2 it has no marker
// but a "Count"; 3 it is missing or has neither; 1 a path cannot be had.
uint8_t InstallTsIniState(HANDLE printer, const PRINTER_INFO_2W* info);
// Re-points the per-user lists' entries of the common folder into the
// per-user folder (their sections copied), writes the user's job-merge
// defaults and the marker: 0; 3 the user's lists are incomplete (no
// marker); 1 a path cannot be had.
int InstallCorrectTsIni(HANDLE printer, const PRINTER_INFO_2W* info);
// Moves the printer part and the language part of the LocalLow settings
// into the per-user settings, each once by its own marker. 1 go on (also
// without a LocalLow folder), 0 a buffer cannot be had.
BOOL InstallCorrectLocalLow(HANDLE printer, const PRINTER_INFO_2W* info);
// Copies "DefaultYst" and "BatchInstYst" of the common settings INI into
// the per-user one; with both named, applies the batch package to the
// user's settings (settings, printer items, free sizes, stamps, class-3
// items) and copies the preset and quality lists with their files'
// sections into the per-user folder. 0 done (also when nothing is named),
// 1 a settings INI path cannot be built.
int InstallCopyPackageSettings(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);

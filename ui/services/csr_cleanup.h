// Client-side-rendering copies of a shared printer (names beginning with
// "\\CSR|" on NT 6 and later) leave sections in the settings INI, its
// setting files and the defaults INIs, and values under the job-code keys.
// These operations remove them: the tests and clean-ups every entry makes,
// the clean-up by kind of the printer events, upgrade and conversion, and
// the one-time fix-up of a settings INI with its done marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// 1 on NT 6 and later when the printer's "DsSpooler" value "printerName"
// cannot be read into 520 bytes.
int PrnDsNameMissing(HANDLE printer);
// 1 on NT 6 and later when the printer's name begins with "\\CSR|" (any
// case). A null info is fetched and freed.
int InstallIsCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info);

// Clean-up kinds.
constexpr int kCsrCleanupInitialize = 0;
constexpr int kCsrCleanupConnection = 1;
constexpr int kCsrCleanupUpgrade = 2;
constexpr int kCsrCleanupConversion = 3;
constexpr int kCsrCleanupNoDsName = 4;
constexpr int kCsrCleanupCsrCopy = 5;
// Runs the steps of the kind; kinds 0 to 3 expect the settings mutex held.
// 0 when it ran, 1 for a null handle or without printer information.
int InstallCleanupConnection(HANDLE printer, const PRINTER_INFO_2W* info, int markDone, int kind);

// The exit clean-ups of an entry: kind 4 inside the settings mutex (taken
// here without an instance) when the printer's directory-service name is
// missing; kind 5 without the mutex for a client-side-rendering copy. 0 when
// done, 1 for a null handle, without printer information or (kind 4) when
// the mutex cannot be had.
int InstallCleanupUnderMutex(HANDLE printer, const PRINTER_INFO_2W* info);
int InstallCleanupCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info);

// 1 when the path cannot be had; 2 when the settings INI (per-user with
// perUser 1, else common) exists without "COMMON"/"CSRIniCorrectDone"; 0
// otherwise.
uint8_t InstallCsrFixState(HANDLE printer, const PRINTER_INFO_2W* info, int16_t perUser);
// Strips the settings INI and its "<first four letters>*.ysr" files of its
// folder; when every one was stripped the marker is written (markDone) or
// deleted. 1 when a path cannot be had, else 0.
int InstallCorrectCsrFiles(HANDLE printer, const PRINTER_INFO_2W* info, int16_t perUser, int markDone);
// Strips "ZELT.ini" of the system directory (batch non-zero) or
// "zeltdefs.ini" of the common settings folder. 1 when the path cannot be
// had, else 0.
int InstallCorrectCsrDefaults(HANDLE printer, const PRINTER_INFO_2W* info, int16_t batch);
// Rewrites the INI file without its client-side-rendering sections: 1 on
// success (the file untouched when nothing goes), 0 when it cannot be read
// or rewritten; a failed rewrite leaves the file as it was.
BOOL InstallStripCsrSections(const WCHAR* path);

// One section of a stripped text: its header line's name (empty for the
// text before the first header), its bytes and whether it was dropped.
struct CsrSection {
  std::string name;
  size_t bytes = 0;
  bool dropped = false;
};
// The text without its client-side-rendering sections. A section header is
// a '[' at the start of a line (the text's start or after CR or LF); a
// dropped section reaches to the next header or the end.
std::string CsrStripText(const std::string& text, std::vector<CsrSection>* sections);

// The device capabilities a device state reports to the engine (GDIINFO
// and DEVINFO), and the tables they are made from.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

struct Pdev;

// Direction of PdevMapCharset.
constexpr int kCharsetToCodePage = 1;
constexpr int kCodePageToCharset = 2;

// Build the record and copy its first size bytes (at most the record) to
// out. PdevFillGdiInfo also keeps the band width and page height (the
// printable page) in the device state and cannot fail; PdevFillDevInfo
// makes the default palette and fails when it cannot.
BOOL PdevFillGdiInfo(Pdev* pdev, uint32_t size, GDIINFO* out);
BOOL PdevFillDevInfo(Pdev* pdev, uint32_t size, DEVINFO* out, uint32_t halftoneIndex);
// The halftone pattern size for the smaller of two resolutions (one of the
// HT_PATSIZE_*_M values), 2 less with smaller.
uint8_t PdevGetHalftoneSize(uint32_t xDpi, uint32_t yDpi, BOOL smaller);
// Direction 1: a character set to its ANSI code page; 2: a code page to its
// character set. out[0] receives the character set, out[1] the code page;
// FALSE when the value is not in the table.
BOOL PdevMapCharset(uint16_t value, uint16_t out[2], int direction);
// The ANSI code page the engine reports.
uint16_t PdevGetAnsiCodePage();
// Whether the device state draws on a 1-bit banding surface (banding,
// colour process 1, monochrome).
bool PdevIsOneBitBanding(const Pdev* pdev);

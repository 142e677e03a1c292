// Services of the graphics engine that a printer graphics DLL calls
// (palettes and code pages so far). Each one can be made to fail by its own
// name with HostFaultSet, as a test of the driver's failure paths.
#pragma once

#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

extern "C" {
// PAL_INDEXED: cColors entries from pulColors (0x00BBGGRR each; at most
// 256, and pulColors must be given when cColors is not 0); PAL_BITFIELDS:
// the three masks; PAL_RGB and PAL_BGR: a fixed 24-bit palette. Null with
// ERROR_INVALID_PARAMETER for another mode or a bad colour table.
ZELT_PLATFORM_API HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                            FLONG flGreen, FLONG flBlue);
// FALSE with ERROR_INVALID_HANDLE for a palette the engine does not know.
ZELT_PLATFORM_API BOOL EngDeletePalette(HPALETTE hpal);
// The OEM and ANSI code pages of the system (GetOEMCP, GetACP). Either
// pointer may be null. A failure writes 0 to both.
ZELT_PLATFORM_API void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
// UTF-16 text (BytesInUnicodeString bytes, an odd last byte ignored) into
// the ANSI code page: whole characters while they fit into the byte limit,
// unmapped ones as '?'. The bytes written go to *BytesInMultiByteString
// (may be null); the output is not terminated. A failure writes 0 bytes.
ZELT_PLATFORM_API void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                              PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                              ULONG BytesInUnicodeString);
}

// ---- Host side --------------------------------------------------------------

// What the engine keeps of a palette: its mode, and its colours (indexed) or
// masks (bit fields). False for a palette it does not know.
struct HostPaletteInfo {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  FLONG red = 0, green = 0, blue = 0;
};
ZELT_PLATFORM_API bool HostGetPalette(HPALETTE palette, HostPaletteInfo* info);
// Palettes created and not yet deleted in this process.
ZELT_PLATFORM_API size_t HostLivePaletteCount();

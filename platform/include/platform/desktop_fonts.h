// The font families installed on the host machine, as a program enumerates them. The font list lives in the
// host root (host/fonts.txt) so that every process sees the same fonts.
#pragma once

#include <string_view>

#include "platform/types.h"
#include "platform/user.h"  // GetDesktopWindow, GetDC and ReleaseDC
#include "platform/wingdi_types.h"

using FONTENUMPROCW = int (*)(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD fontType, LPARAM lParam);

extern "C" {
// Calls proc once per installed face (only faces equal to lpszFamily, without
// regard to case, when one is given) with its LOGFONTW (face name at byte 28),
// a TEXTMETRICW and its font type, in the order the faces were added, until
// proc answers 0. Returns the last answer (1 when proc was never called); 0
// for a null context or procedure.
ZELT_PLATFORM_API int EnumFontFamiliesW(HDC hdc, LPCWSTR lpszFamily, FONTENUMPROCW lpProc, LPARAM lParam);
}

// ---- Host-side administration ------------------------------------------

// Adds a face of that font type (TRUETYPE_FONTTYPE, RASTER_FONTTYPE ...) to
// the machine's font list; a face already listed takes the new type.
ZELT_PLATFORM_API bool HostAddFont(std::u16string_view face, DWORD fontType);
ZELT_PLATFORM_API bool HostClearFonts();

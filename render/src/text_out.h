// Text output: DrvTextOut, the glyph mode the engine asks for, and the
// conversion of UTF-16 text into the device's byte code that document
// names, filter names and font names go through.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

// The only mode the callers use: U+0000 to U+0080 as single bytes, every
// other unit through the system ANSI code page.
constexpr int8_t kFontCodeDevice = static_cast<int8_t>(0x80);

// UTF-16 text of inputBytes bytes into out, which holds two bytes per input
// unit; not terminated. Answers the bytes written.
uint32_t FontToDeviceCodePage(char* out, const WCHAR* in, int32_t inputBytes, int8_t mode);

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);

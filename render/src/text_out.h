// Text output: DrvTextOut, the glyph mode the engine asks for, font
// selection for device text, outlines and downloaded glyphs, and the
// conversion of UTF-16 text into the device's byte code that document
// names, filter names and font names go through.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

struct FontSelectRecord;
struct GLYPHPOS;
struct Pdev;
struct XFORML;

// The only mode the callers use: U+0000 to U+0080 as single bytes, every
// other unit through the system ANSI code page.
constexpr int8_t kFontCodeDevice = static_cast<int8_t>(0x80);

// UTF-16 text of inputBytes bytes into out, which holds two bytes per input
// unit; not terminated. Answers the bytes written.
uint32_t FontToDeviceCodePage(char* out, const WCHAR* in, int32_t inputBytes, int8_t mode);

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);

// The sizes of a string's font in device pixels, from its transform.
struct TextMetrics {
  int32_t firstSize;   // the em along the baseline
  int32_t secondSize;  // the em across it
  int32_t ascender;
  int32_t descender;
  int16_t leading;  // ascender + descender - second size, at least 0
};
// From the notional-to-device transform and the font's units per em,
// ascender and descender.
TextMetrics TextMetricsOf(const XFORML& xform, int32_t unitsPerEm, int32_t ascender, int32_t descender);
// The escapement of a transform, 0 to 359 degrees counter-clockwise.
int16_t FontEscapement(const XFORML& xform);
// Both scaled diagonal entries non-zero and of opposite signs.
bool FontIsMirrored(const XFORML& xform);

// The record for outlines or device text, sent when the font changed.
BOOL FontSelect(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, IFIMETRICS* ifi, XFORML* xform,
                const TextMetrics* sizes, FontSelectRecord* out);
// The same for downloaded glyphs: kind 5, or 2 for the resident faces.
BOOL FontSelectForDownload(Pdev* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, IFIMETRICS* ifi, XFORML* xform,
                           const TextMetrics* sizes, FontSelectRecord* out);
BOOL FontSendDeviceText(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        FontSelectRecord* font);
BOOL FontSendGlyphCells(Pdev* pdev, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        FontSelectRecord* font, const POINTL* positions);
BOOL FontSendOutlines(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes);

// Glyph download (glyph_download.cpp).
BOOL FontChooseDownload(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        int32_t descender, const XFORML* xform, FontSelectRecord* font);
BOOL FontSendGlyphBitmaps(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                          int32_t descender, BOOL useCache, FontSelectRecord* font);
BOOL FontDownloadGlyphs(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        int32_t descender, FontSelectRecord* font);
BOOL FontSendGlyphRun(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                      int32_t descender, FontSelectRecord* font);

// Every glyph position of a string, from its array or its enumeration, in
// a pool block the caller frees; null (ERROR_NOT_ENOUGH_MEMORY) without one.
POINTL* FontGatherPositions(Pdev* pdev, STROBJ* pstro);
// The position of glyph j of an enumeration batch: its own, or for fixed
// pitch the batch's first plus j advances.
POINTL FontBatchPosition(const STROBJ* pstro, const GLYPHPOS* batch, uint32_t j);

/*
 * Pairs the driver's page, drawing, font and colour entries with their DDI indexes in one constant
 * array, which PdevFillEnableData passes to the engine through the two accessors. The row macro
 * derives the index, the pointer type and the function from a single name, so a row cannot mix two
 * entries, and an entry whose parameters differ from the engine's type does not compile.
 */
#include "render/src/driver_table.h"

#include <iterator>

#include "render/src/blt.h"
#include "render/src/brush.h"
#include "render/src/document.h"
#include "render/src/escape.h"
#include "render/src/font_query.h"
#include "render/src/path.h"
#include "render/src/pdev.h"
#include "render/src/stretch.h"
#include "render/src/surface.h"
#include "render/src/text_out.h"

namespace {

// Each entry has exactly the engine's signature for its index.
#define ZELT_DRIVER_ROW(name) \
  { INDEX_##name, DdiToPfn(static_cast<PFN_##name>(&name)) }

const DRVFN kDriverTable[] = {
    ZELT_DRIVER_ROW(DrvEnablePDEV),
    ZELT_DRIVER_ROW(DrvDisablePDEV),
    ZELT_DRIVER_ROW(DrvCompletePDEV),
    ZELT_DRIVER_ROW(DrvResetPDEV),
    ZELT_DRIVER_ROW(DrvEnableSurface),
    ZELT_DRIVER_ROW(DrvDisableSurface),
    ZELT_DRIVER_ROW(DrvStartPage),
    ZELT_DRIVER_ROW(DrvSendPage),
    ZELT_DRIVER_ROW(DrvStartDoc),
    ZELT_DRIVER_ROW(DrvEndDoc),
    ZELT_DRIVER_ROW(DrvStartBanding),
    ZELT_DRIVER_ROW(DrvNextBand),
    ZELT_DRIVER_ROW(DrvBitBlt),
    ZELT_DRIVER_ROW(DrvStretchBlt),
    ZELT_DRIVER_ROW(DrvStrokePath),
    ZELT_DRIVER_ROW(DrvFillPath),
    ZELT_DRIVER_ROW(DrvStrokeAndFillPath),
    ZELT_DRIVER_ROW(DrvRealizeBrush),
    ZELT_DRIVER_ROW(DrvEscape),
    ZELT_DRIVER_ROW(DrvGetGlyphMode),
    ZELT_DRIVER_ROW(DrvDitherColor),
    ZELT_DRIVER_ROW(DrvCopyBits),
    ZELT_DRIVER_ROW(DrvQueryFont),
    ZELT_DRIVER_ROW(DrvQueryFontData),
    ZELT_DRIVER_ROW(DrvQueryFontTree),
    ZELT_DRIVER_ROW(DrvIcmCreateColorTransform),
    ZELT_DRIVER_ROW(DrvIcmDeleteColorTransform),
    ZELT_DRIVER_ROW(DrvStretchBltROP),
    ZELT_DRIVER_ROW(DrvQueryAdvanceWidths),
    ZELT_DRIVER_ROW(DrvTextOut),
};

#undef ZELT_DRIVER_ROW

// Ties the count reported to the engine to the array: a row added or removed without changing
// kDriverTableRows stops the build.
static_assert(std::size(kDriverTable) == kDriverTableRows);

}  // namespace

const DRVFN* GrDriverTable() { return kDriverTable; }
ULONG GrDriverTableSize() { return kDriverTableRows; }

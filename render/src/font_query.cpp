// The font queries of the engine. The driver offers no device fonts, so
// each answers that no device font of the index exists.
#include "render/src/font_query.h"

#include "platform/gdi/engine_fonts.h"
#include "render/src/pdev.h"

namespace {

// The empty kerning-pair list: its terminator only.
FD_KERNINGPAIR kNoKerningPairs[1] = {{0, 0, 0}};

}  // namespace

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  (void)iFile;
  (void)iFace;
  if (pid != nullptr) *pid = 0;
  SetLastError(ERROR_INVALID_PARAMETER);  // invalid device state, or no device font of the index
  (void)dhpdev;
  return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  (void)iFile;
  (void)iFace;
  if (pid != nullptr) *pid = 0;
  if (!PdevIsValid(PdevOfHandle(dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (iMode == QFT_KERNPAIRS) return kNoKerningPairs;
  if (iMode == QFT_GLYPHSET) return nullptr;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                      ULONG cjSize) {
  (void)dhpdev, (void)pfo, (void)iMode, (void)hg, (void)pgd, (void)pv, (void)cjSize;
  SetLastError(ERROR_INVALID_PARAMETER);  // invalid device state, or not a device font
  return FD_ERROR;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                           ULONG cGlyphs) {
  (void)pfo, (void)phg, (void)pvWidths;
  const Pdev* pdev = PdevOfHandle(dhpdev);
  if (!PdevIsValid(pdev)) return FALSE;
  if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (cGlyphs == 0) return TRUE;
  // Widths are asked of a face index, and none names a device font.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void FontFreeData(Pdev* pdev, void* fontData) {
  (void)pdev;
  (void)fontData;  // DrvEnablePDEV never makes font data
}

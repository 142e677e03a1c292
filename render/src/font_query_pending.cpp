// Stand-ins until the font queries are built.
#include "render/src/font_query.h"
#include "render/src/pending_entry.h"

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                      ULONG cjSize) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return FD_ERROR;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return nullptr;
}

// An invalid device state is refused without a last error, as the entry does.
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                           ULONG cGlyphs) {
  if (PdevIsValid(PdevOfHandle(dhpdev))) SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

void FontFreeData(Pdev* pdev, void* fontData) {}

// Text output entries of the driver table.
#include "render/src/text_out.h"

#include "platform/gdi/engine_fonts.h"
#include "render/src/pdev.h"

// Every font's glyphs are asked for as bitmaps.
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  (void)pfo;
  if (!PdevIsValid(PdevOfHandle(dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return FO_GLYPHBITS;
}

// Stand-ins until text output is built: the entries refuse every call, and
// the code conversion is the plain one over the engine.
#include "platform/gdi/engine.h"
#include "render/src/pdev.h"
#include "render/src/text_out.h"

uint32_t FontToDeviceCodePage(char* out, const WCHAR* in, int32_t inputBytes, int8_t mode) {
  if (out == nullptr || in == nullptr || inputBytes <= 0) return 0;
  const int32_t units = inputBytes / 2;
  uint32_t written = 0;
  for (int32_t i = 0; i < units; ++i) {
    const WCHAR c = in[i];
    if (c <= 0x80) {
      out[written++] = static_cast<char>(c);
      continue;
    }
    ULONG produced = 0;
    WCHAR one = c;
    EngUnicodeToMultiByteN(out + written, 2, &produced, &one, sizeof one);
    written += produced;
  }
  return written;
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  SetLastError(PdevIsValid(PdevOfSurface(pso)) ? ERROR_CALL_NOT_IMPLEMENTED : ERROR_INVALID_PARAMETER);
  return FALSE;
}

ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  SetLastError(PdevIsValid(PdevOfHandle(dhpdev)) ? ERROR_CALL_NOT_IMPLEMENTED : ERROR_INVALID_PARAMETER);
  return 0;
}

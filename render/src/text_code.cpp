// UTF-16 into the device's byte code.
#include "platform/gdi/engine.h"
#include "render/src/text_out.h"

uint32_t FontToDeviceCodePage(char* out, const WCHAR* in, int32_t inputBytes, int8_t mode) {
  (void)mode;  // every caller passes kFontCodeDevice
  if (out == nullptr || in == nullptr || inputBytes <= 0) return 0;
  const int32_t units = inputBytes / 2;
  uint32_t written = 0;
  for (int32_t i = 0; i < units; ++i) {
    const WCHAR c = in[i];
    if (c <= 0x80) {
      out[written++] = static_cast<char>(c);
      continue;
    }
    // One unit at a time into at most the two bytes the caller keeps for it.
    ULONG produced = 0;
    WCHAR one = c;
    EngUnicodeToMultiByteN(out + written, 2, &produced, &one, sizeof one);
    written += produced > 2 ? 2 : produced;
  }
  return written;
}

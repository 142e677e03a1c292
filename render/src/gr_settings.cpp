/*
 * Looks up two things through a settings instance: a named value in the printer's data, copied out
 * only after a successful read, and a feature record found by walking the linked list in the model
 * image.
 */
#include "render/src/gr_settings.h"

#include <cstring>
#include <vector>

#include "platform/spooler.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr uint16_t kFeatureIdentity = 0x1000;

}  // namespace

BOOL PrnReadLogFileName(WCHAR* buffer, uint32_t size, SettingsInstance* instance) {
  if (buffer == nullptr || size == 0 || instance == nullptr) return FALSE;
  // Read into a copy so that a failed read leaves the caller's buffer alone.
  std::vector<uint8_t> value(size);
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD rc = GetPrinterDataW(instance->printer, const_cast<LPWSTR>(u"LogFileName"), &type, value.data(), size,
                                   &needed);
  if (rc != ERROR_SUCCESS) return FALSE;
  std::memcpy(buffer, value.data(), needed < size ? needed : size);
  return TRUE;
}

const uint8_t* ModelFindFeatureInstance(int16_t keywordId, uint16_t instanceNumber, SettingsInstance* instance) {
  if (instance == nullptr || instance->image == nullptr) return nullptr;
  for (ImageRef f = ImageHeader(instance->image).Ref(ImgHeader::kFeatures); f; f = f.Ref(ImgFeature::kNext)) {
    if (f.I16(ImgFeature::kKeywordId) != keywordId) continue;
    // The first keyword match with the Identity bit ends the search, even if a later feature has
    // exactly the requested instance number.
    if (f.U16(ImgFeature::kInstance) == instanceNumber || (f.U16(ImgFeature::kType) & kFeatureIdentity) != 0)
      return f.address();
  }
  return nullptr;
}

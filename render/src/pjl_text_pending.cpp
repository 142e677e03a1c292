// Stand-ins until the header texts are built: every text is empty.
#include "render/src/pjl_text.h"

namespace {

int32_t EmptyText(int32_t* outSize) {
  if (outSize != nullptr) *outSize = 0;
  return 0;
}

}  // namespace

int32_t PjlJobHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize) {
  return EmptyText(outSize);
}

int32_t PjlPageHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize) {
  return EmptyText(outSize);
}

int32_t PjlPageTrailerText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize) {
  return EmptyText(outSize);
}

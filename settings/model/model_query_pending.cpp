// Until the model query layer is built: the model answers as one without
// the feature or the list asked for.
#include "settings/model/model_query_links.h"

uint16_t ModelFeatureType(uint16_t, const SettingsInstance*) { return 0; }
int32_t ModelFeatureOptionCount(uint16_t, const SettingsInstance*) { return -1; }
ModelDeviceFont* ModelGetDeviceFonts(const SettingsInstance*, int32_t* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}
ModelDeviceFont* ModelGetCartridgeFonts(const SettingsInstance*, int32_t* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}
ModelFontSubstitution* ModelGetFontSubstitution(const SettingsInstance*, int32_t* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}

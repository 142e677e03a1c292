// Stand-ins for the chapter module functions until that module is built:
// each answers as an empty list would.
#include "settings/devmode/feature_module_links.h"

int UcfChapterApplyPages(SettingsInstance*, DialogDescriptor*, const uint32_t*, int, const WCHAR*) { return 1; }
int UcfChapterDelete(SettingsInstance*) { return 1; }
int UcfChapterClear(SettingsInstance*) { return 0; }
int32_t UcfChapterReadInt(SettingsInstance*, const WCHAR*, int32_t, int, int) { return 0; }
int UcfChapterReadText(SettingsInstance*, const WCHAR*, int32_t, int, int, WCHAR* out, int chars) {
  if (out != nullptr && chars > 0) out[0] = 0;
  return 0;
}
int UcfChapterCompare(SettingsInstance*, const void* a, const void* b) { return (a == nullptr || b == nullptr) ? 1 : 0; }

// Until the model image queries and the condition evaluator land, no image
// names a user-interface resource DLL or has features, and no alert holds
// (resource strings then load as missing). Replaced by them.
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

const WCHAR* ModelUiResDllName(const SettingsInstance*) { return nullptr; }
const uint8_t* ModelFindFeatureByKeyword(uint16_t, const SettingsInstance*) { return nullptr; }
uint32_t CondFirstAlert(const uint8_t*, SettingsInstance*) { return 0; }

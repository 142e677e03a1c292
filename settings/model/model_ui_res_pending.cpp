// Until the model image queries land, no image names a user-interface
// resource DLL (resource strings then load as missing). Replaced by them.
#include "platform/types.h"

struct SettingsInstance;

const WCHAR* ModelUiResDllName(const SettingsInstance*) { return nullptr; }

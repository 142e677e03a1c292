// Until the all-capabilities record is built, it cannot be had: both ids
// answer -1 and leave the caller's record untouched.
#include "api/src/caps_all.h"

int32_t CapsGetAll(SettingsInstance*, void*) { return -1; }
int32_t CapsFreeAll(SettingsInstance*, void*) { return -1; }

// Until the command table lands, no command has a value list: nothing is
// allowed.
#include "ui/services/exc_values_pending.h"

int ExcListCommandValuesEx(SettingsInstance*, int32_t, int32_t, uint32_t*, int32_t* count, int32_t) {
  if (count != nullptr) *count = 0;
  return 0;
}

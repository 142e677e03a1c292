// Until the custom paper size slots land, loading a slot changes nothing.
// Replaced by that code.
#include "settings/storage/free_size_slots.h"

void ListLoadFreeSize(SettingsInstance*, int) {}

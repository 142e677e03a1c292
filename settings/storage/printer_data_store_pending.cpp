// Until the printer-data settings store lands nothing can be saved: every
// save answers 0. Replaced by that store.
#include "settings/storage/printer_data_store.h"

int PrnSaveItems(HANDLE, SettingsInstance*, int, uint32_t) { return 0; }

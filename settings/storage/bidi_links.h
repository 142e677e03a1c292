// Functions of other areas of the settings storage that the device query
// and its stored results call: the printer-data settings store, the setting
// files and the batch-install list.
#pragma once

#include "settings/storage/default_presets.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/setting_file_links.h"

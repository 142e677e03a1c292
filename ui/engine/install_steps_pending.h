// The per-user copy steps that the printer events call, built by later
// work. The
// stand-ins in install_steps_pending.cpp do the least that lets an entry go
// on and, while ZELT_STANDIN_RECORD is set, record each call in host facts
// "standin.<name>" (count) and "standin.<name>_last" (its arguments).
#pragma once

#include "ui/services/printer_setup.h"
#include "ui/services/batch_install.h"
#include "ui/services/install_folders.h"
#include "ui/services/csr_cleanup.h"
#include "ui/services/list_defaults.h"
#include "ui/services/model_database.h"
#include "ui/services/shared_root.h"
#include "ui/services/ui_lists.h"

#include "platform/types.h"

struct SettingsInstance;

// The copy steps of a new connection.
BOOL InstallCopyPresetFilesToUser(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
BOOL InstallMigrateUserSettings(HANDLE printer, int flags, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// 1 when the settings package could not be copied.
int InstallCopyPackageSettings(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);

// The set-up and install-state steps that the printer events, the driver
// upgrade and the devmode conversion call, built by later work. The
// stand-ins in install_steps_pending.cpp do the least that lets an entry go
// on and, while ZELT_STANDIN_RECORD is set, record each call in host facts
// "standin.<name>" (count) and "standin.<name>_last" (its arguments).
#pragma once

#include "ui/services/batch_install.h"
#include "ui/services/install_folders.h"
#include "ui/services/install_state.h"
#include "ui/services/peruser_corrections.h"
#include "ui/services/csr_cleanup.h"
#include "ui/services/list_defaults.h"
#include "ui/services/model_database.h"
#include "ui/services/shared_root.h"
#include "ui/services/ui_lists.h"

#include "platform/types.h"

struct SettingsInstance;

// Sets the printer up for a set-up kind; out, when given, receives the
// resulting devmode. 0 only when its instance cannot be made.
BOOL InstallSetupPrinter(HANDLE printer, DEVMODEW* out, int kind, const PRINTER_INFO_2W* info,
                         const DRIVER_INFO_3W* driver);
// Stamps the install time and type.
BOOL InstallStampTime(HANDLE printer, int installType, int mode, const PRINTER_INFO_2W* info,
                      const DRIVER_INFO_3W* driver);
// The user-code flags of the job-control plug-in in the instance.
int PluginUserCodeSetFlags(SettingsInstance* instance);

// Services of the property sheets that later work builds (the rename sync
// and the install defaults of "zeltdefs.ini"), with the sheet services that
// have landed. The stand-ins in sheet_services_pending.cpp do the least
// that lets a sheet go on.
#pragma once

#include "platform/types.h"
#include "ui/services/bidi_flags.h"
#include "ui/services/bidi_ui.h"
#include "ui/services/install_defaults.h"
#include "ui/services/setting_file_ui.h"

struct SettingsInstance;

// Carries the settings saved under the printer's old name over: 1 when done.
BOOL InstallSyncRenamedPrinter(SettingsInstance* instance);

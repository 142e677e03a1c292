// Stand-in of the batch install's mark writer until that work lands here.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// "BatchInstallDone" := value in the settings INI's section, and with
// alsoPrinterData the 4-byte printer-data value too. Always 1.
int InstallSetBatchDoneEverywhere(const WCHAR* settingsIni, const WCHAR* section, int value, BOOL alsoPrinterData,
                                  SettingsInstance* inst);

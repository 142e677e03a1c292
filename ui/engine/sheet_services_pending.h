// Services of the property sheets that later work builds (bidirectional
// first-open state, set-up at open, feature-module questions, the rename
// sync, install defaults and the device set-up save). The stand-ins in
// sheet_services_pending.cpp do the least that lets a sheet go on.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// The first-open flag: 1 once the printer's first sheet applied its
// device defaults.
int BidiExFlagSet(SettingsInstance* instance);
// Marks the first opening done.
int BidiSetExFlagDone(SettingsInstance* instance);
// The device defaults of the trays, taken from the bidirectional results.
int BidiApplyDefaultTraysUi(SettingsInstance* instance);
// The device query at the opening of a document sheet.
int BidiSetupAtOpen(SettingsInstance* instance, HWND window);
// Asks the feature modules (event 17) at the opening of a device sheet.
int BidiAskModules(SettingsInstance* instance, HWND window);
// Carries the settings saved under the printer's old name over: 1 when done.
BOOL InstallSyncRenamedPrinter(SettingsInstance* instance);
// Consumes the install defaults pending in the section of "zeltdefs.ini".
int InstallApplyDefaultsIni(const WCHAR* section, SettingsInstance* instance);
// Saves the device set-up file.
int SetFileSaveDeviceSetup(SettingsInstance* instance);

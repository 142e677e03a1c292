// The install defaults of "zeltdefs.ini" in the printer's settings folder:
// the display language, default paper, display unit and user code that an
// installer left pending ("ZeltInstDone" 0), else the user's locale; the
// values chosen are written back for later set-ups and the user-code loader.
// Every write goes to the instance's own printer section; the section
// arguments are not used for the INI.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Modes of SaveUserCode.
constexpr int16_t kSaveUserCodeReplace = 0;  // clear, then save the current code
constexpr int16_t kSaveUserCodeRemember = 1; // save and keep it as the most recent
constexpr int16_t kSaveUserCodeClear = 2;

// Takes pending values into the instance state; 1 when there were some.
BOOL ReadInstallDefaults(const WCHAR* section, SettingsInstance* instance);
// The user locale's language, paper, unit and region into the state. 1.
BOOL LocaleInstallDefaults(const WCHAR* section, SettingsInstance* instance);
// Pending values or the locale's, with the help file's language deciding
// last, into items 169, 170, 172, 171 and 8.
void InstallDefaultsIni(const WCHAR* section, SettingsInstance* instance);
// The property sheets' name of the same step: InstallDefaultsIni, then 1.
int InstallApplyDefaultsIni(const WCHAR* section, SettingsInstance* instance);
// The current language, paper, unit and user code written as pending and
// taken over at once. 0 only when the path cannot be built.
BOOL WriteInstallDefaults(const WCHAR* section, SettingsInstance* instance);
// See the modes above: 1 when a code was saved (mode 2: always 1).
BOOL SaveUserCode(const WCHAR* section, int16_t mode, SettingsInstance* instance);

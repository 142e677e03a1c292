// Which DLL a copy of the settings library lives in. Each DLL sets it once at
// process attach; a test sets it directly.
#pragma once

enum class SettingsFlavour { Interface = 1, Graphics = 2, Api = 3 };

SettingsFlavour SettingsGetFlavour();
void SettingsSetFlavour(SettingsFlavour flavour);

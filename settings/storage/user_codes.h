// User codes kept in "zeltdefs.ini" in the settings folder: per printer the
// use flag, the code and whether it is fixed, and the machine's most recent
// code; read into the user-code items, missing values written back.
#pragma once

struct SettingsInstance;

// 1, or 0 when working memory cannot be had (nothing read or written).
int IniLoadUserCodeDefaults(SettingsInstance* instance);
// 1 without loading for a remote printer whose server keeps the user code
// (item 10001 set); otherwise IniLoadUserCodeDefaults.
int IniLoadUserCodeIfLocal(SettingsInstance* instance);
// The devmode merge's entry: its gate is off in this system, so 1 and
// nothing loaded.
int IniLoadUserCodeGated(SettingsInstance* instance);

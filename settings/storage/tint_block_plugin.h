// The tint-block plug-in of a printer: registered under the plug-in category
// "VederUI" and enabled per printer by the identifiers listed in its printer
// data ("PluginIDCount" as a 4-byte count, "PluginID0" to "PluginID<n-1>" as
// text).
#pragma once

#include <cstdint>

struct SettingsInstance;

// The category the tint-block plug-in is registered under.
inline constexpr char kTintBlockCategory[] = "VederUI";
// Most identifiers of a printer's list that are read.
constexpr uint32_t kTintBlockMaxIds = 64;

// 1 when an identifier of the printer's list names a registered "VederUI"
// plug-in (compared ignoring case), else 0.
int PluginIsTintBlockEnabled(SettingsInstance* instance);
// The install path of the first registered "VederUI" plug-in that the
// printer's list names, as ANSI text into out (size bytes): 1, or 0 with
// out emptied when there is none, it has no path or the path does not fit.
int PluginGetTintBlockPath(SettingsInstance* instance, char* out, int size);

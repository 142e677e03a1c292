// The tint-block plug-in's page of the device sheet: the plug-in registered
// under "VederUI" and enabled by the printer's plug-in id list creates one
// page, which is handed to the sheet through the property-sheet service's
// callback, and everything loaded for it is released with the sheet.
#pragma once

struct SettingsInstance;

// 1 when the page was created and handed to the sheet; else 0, with
// everything loaded for it released again.
int PluginTintBlockAddPage(SettingsInstance* instance);
// While the plug-in is enabled, found and loaded: destroys the page object,
// disposes of the interface and frees the module, clearing each field.
void PluginTintBlockRelease(SettingsInstance* instance);

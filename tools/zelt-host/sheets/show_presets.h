// zelt-host presets [save NAME | delete N | up N | down N]: the sample
// printer's preset list and watermark list, after one action of the preset manager or the
// save dialog run through the presets row.
#pragma once

#include <cstdio>
#include <string>

struct SettingsInstance;

// The sample printer's default package, placed from packagesDir and set up
// as set-up does when the printer's settings name none yet (entry 0 of the
// preset list is then the package's defaults). A package already named is
// kept, so the entries saved by earlier runs stay. 1 when a package is
// named afterwards; 0 when none could be placed.
int HostEnsureDefaultPackage(SettingsInstance* instance, const std::string& packagesDir);
// The list as index, key, name, comment, path and "read-only" for an entry
// whose file has "Readonly" = 1.
void HostPrintPresets(SettingsInstance* instance, FILE* out);
// The watermark list as index, kind and the text and image names.
void HostPrintWatermarks(SettingsInstance* instance, FILE* out);
// action "" only lists; "save" stores the current settings under the name
// as the save dialog's OK does (a new entry, or the entry of that name);
// "delete", "up" and "down" take an entry number. The refusals are printed
// (a message box's text, or "refused" where the row offers no message).
// 0 when done, 1 when refused, 2 for a bad action or argument.
int HostRunPresetAction(SettingsInstance* instance, const std::string& action, const std::string& argument,
                        FILE* out);

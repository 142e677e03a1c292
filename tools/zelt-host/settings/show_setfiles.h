// The host program's setting files: zelt-host save FILE and load FILE on
// the sample printer's settings instance.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct SettingsInstance;

// A plain save of the settings into FILE, or a plain load of FILE into them
// (the settings are then listed); 0 when the file was saved or loaded.
int HostSettingFileCommand(bool save, const std::string& hostFile);

// zelt-host setfile load|save FILE [FLAGS]: the printer-interface DLL's
// road (SetFileLoadUi; SetFileSave with its section writer) on the instance.
// A load prints the file-load status (0-3), each message box shown (string
// id and text; the scripted user answers OK) and each item that changed; a
// save prints whether it was written. 0 when the file was loaded (status 0)
// or saved, 1 otherwise.
int HostSetFileUiCommand(SettingsInstance* instance, bool save, const std::string& hostFile, uint32_t flags,
                         FILE* out);

// The host program's setting files: zelt-host save FILE and load FILE on
// the sample printer's settings instance.
#pragma once

#include <string>

// A plain save of the settings into FILE, or a plain load of FILE into them
// (the settings are then listed); 0 when the file was saved or loaded.
int HostSettingFileCommand(bool save, const std::string& hostFile);

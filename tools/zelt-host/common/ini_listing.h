// An INI file read whole, for the host jobs that show what a step changed
// in one.
#pragma once

#include <map>
#include <string>

// Section name to key to value, in name order (a line without '=' is a key
// with an empty value).
using HostIniSections = std::map<std::string, std::map<std::string, std::string>>;

// Every section of the file with its keys; empty for an empty path or a
// missing file.
HostIniSections HostReadIniSections(const std::u16string& file);

// Registered plug-ins of a category (spool filters "iZELTFilter", ...): the
// subkeys of the machine key "Software\VARKO\ZeltPlugins\<category>" and
// the identifiers listed in "ZELTPLUG.ini" of the driver directory, merged
// into one list. Nothing is cached; every call reads both sources again.
#pragma once

#include <cstdint>

// One registered plug-in. Strings are narrow (ANSI) text.
struct PluginEntry {
  char* id;           // registry subkey name or INI "PluginID%d" value
  char* name;         // display name, or null
  char* installPath;  // full path of the plug-in DLL, or null
  uint32_t forceRaw;
  uint32_t perPrinter;
};

// entries[0] to entries[count - 1] are valid. Owns everything it points to.
struct PluginList {
  uint32_t count;
  PluginEntry** entries;
};

// The same shape with identifiers in place of entries.
struct PluginNameList {
  uint32_t count;
  char** names;
};

// Longest identifier, name and path, in characters.
constexpr int kPluginMaxText = 250;

// All plug-ins of the category: registry entries first (in enumeration
// order), then the INI's (in key order) whose identifier the registry does
// not have (compared ignoring case). driverDir is the driver directory
// without its trailing backslash. Null for a null argument, when neither
// source names an identifier, or when memory runs out.
PluginList* PluginEnumerate(const char* category, const char* driverDir);
// Frees every entry with its strings, the array and the list. 1.
int PluginFreeList(PluginList* list);
// Frees an identifier list with its strings. 1.
int PluginFreeNameList(PluginNameList* list);

// The plug-in registry: registry keys read with the ANSI registry functions
// for reading only, and the plug-in INI read with the ANSI profile
// functions. Install paths are checked before they reach a caller that
// will load them: a registry path must be absolute, an INI path is joined
// to the driver directory, and neither may climb with "..".
#include "settings/storage/plugin_registry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/profile.h"
#include "platform/registry.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr char kRegistryRoot[] = "Software\\VARKO\\ZeltPlugins\\";
constexpr char kIniName[] = "ZELTPLUG.ini";
// Registry strings of this size in bytes (terminator included) or more are
// treated as absent; INI values are read into buffers of this many characters.
constexpr DWORD kPluginTextBuffer = 252;
// Registry subkey names are enumerated into buffers of this many characters.
constexpr DWORD kPluginIdBuffer = 251;
// Most identifier keys of one INI category read.
constexpr int kPluginMaxIniIds = 1024;

char* CopyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(MemAllocZeroed(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

// Equal ignoring the case of ASCII letters.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Grows a pointer array by one slot and stores item there. false (the array
// unchanged) when memory runs out.
template <typename T>
bool Append(T**& array, uint32_t& count, T* item) {
  T** grown = static_cast<T**>(MemAllocZeroed((static_cast<size_t>(count) + 1) * sizeof(T*)));
  if (grown == nullptr) return false;
  if (count != 0) std::memcpy(grown, array, count * sizeof(T*));
  grown[count] = item;
  MemFree(array);
  array = grown;
  ++count;
  return true;
}

// Adds a copy of name; a copy that cannot be made is left out. false when
// the list or its array cannot be had.
bool AddName(PluginNameList*& list, const char* name) {
  if (list == nullptr) {
    list = static_cast<PluginNameList*>(MemAllocZeroed(sizeof(PluginNameList)));
    if (list == nullptr) return false;
  }
  char* copy = CopyText(name);
  if (copy == nullptr) return true;
  if (!Append(list->names, list->count, copy)) {
    MemFree(copy);
    return false;
  }
  return true;
}

bool HasName(const PluginNameList* list, const char* name) {
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < list->count; ++i) {
    if (EqualNoCase(list->names[i], name)) return true;
  }
  return false;
}

bool HasCount(const PluginNameList* list) { return list != nullptr && list->count != 0; }

// A path that climbs with a ".." component.
bool ClimbsUp(const char* path) {
  const char* part = path;
  for (const char* p = path;; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == 0) return false;
      part = p + 1;
    }
  }
}

void FreeEntry(PluginEntry* entry) {
  if (entry == nullptr) return;
  MemFree(entry->id);
  MemFree(entry->name);
  MemFree(entry->installPath);
  MemFree(entry);
}

// ---- Registry ---------------------------------------------------------------

// Subkey names of the category key that fit kPluginMaxText characters. false
// when a list or array cannot be had.
bool ReadRegistryIds(const char* category, PluginNameList*& ids) {
  const std::string path = std::string(kRegistryRoot) + category;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD subkeys = 0;
  bool ok = true;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS) {
    for (DWORD i = 0; i < subkeys && ok; ++i) {
      char name[kPluginIdBuffer] = {};
      DWORD chars = kPluginIdBuffer;
      if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
      if (chars > static_cast<DWORD>(kPluginMaxText) || name[0] == 0) continue;
      name[chars] = 0;
      ok = AddName(ids, name);
    }
  }
  RegCloseKey(key);
  return ok;
}

// A string value below kPluginTextBuffer bytes, terminated; null when it is
// missing, too long, not text or cannot be read.
char* ReadRegistryText(HKEY key, const char* valueName) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return nullptr;
  if (type != REG_SZ || size >= kPluginTextBuffer) return nullptr;
  char* text = static_cast<char*>(MemAllocZeroed(static_cast<size_t>(size) + 1));
  if (text == nullptr) return nullptr;
  DWORD read = size;
  if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &read) != ERROR_SUCCESS ||
      type != REG_SZ || read > size) {
    MemFree(text);
    return nullptr;
  }
  text[read] = 0;
  return text;
}

uint32_t ReadRegistryNumber(HKEY key, const char* valueName) {
  uint32_t value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof value) {
    return 0;
  }
  return value;
}

// An absolute path that does not climb; null otherwise (and then freed).
char* CheckedAbsolutePath(char* path) {
  if (path != nullptr && (path[0] == 0 || path[1] != ':' || ClimbsUp(path))) {
    MemFree(path);
    return nullptr;
  }
  return path;
}

// The entry of a registry identifier; null when its subkey does not open or
// memory runs out.
PluginEntry* RegistryEntry(const char* category, const char* id) {
  const std::string path = std::string(kRegistryRoot) + category + "\\" + id;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  PluginEntry* entry = static_cast<PluginEntry*>(MemAllocZeroed(sizeof(PluginEntry)));
  if (entry != nullptr) {
    entry->id = CopyText(id);
    if (entry->id == nullptr) {
      MemFree(entry);
      entry = nullptr;
    } else {
      entry->name = ReadRegistryText(key, "Name");
      entry->installPath = CheckedAbsolutePath(ReadRegistryText(key, "InstallPath"));
      entry->forceRaw = ReadRegistryNumber(key, "ForceRAW");
      entry->perPrinter = ReadRegistryNumber(key, "PerPrinter");
    }
  }
  RegCloseKey(key);
  return entry;
}

// ---- Plug-in INI --------------------------------------------------------------

// A value of at most kPluginMaxText characters; false when it is longer.
bool ReadIniText(const char* section, const char* key, const std::string& file, char (&out)[kPluginTextBuffer]) {
  DWORD length = GetPrivateProfileStringA(section, key, "", out, kPluginTextBuffer, file.c_str());
  return length <= static_cast<DWORD>(kPluginMaxText);
}

bool ReadIniIds(const char* category, const std::string& file, const PluginNameList* registryIds,
                PluginNameList*& ids) {
  int count = static_cast<int>(GetPrivateProfileIntA(category, "Count", 0, file.c_str()));
  if (count > kPluginMaxIniIds) count = kPluginMaxIniIds;
  for (int n = 0; n < count; ++n) {
    char key[24];
    std::snprintf(key, sizeof key, "PluginID%d", n);
    char id[kPluginTextBuffer] = {};
    if (!ReadIniText(category, key, file, id) || id[0] == 0) continue;
    if (HasName(registryIds, id)) continue;
    if (!AddName(ids, id)) return false;
  }
  return true;
}

// The entry of an INI identifier; null when memory runs out.
PluginEntry* IniEntry(const char* id, const char* driverDir, const std::string& file) {
  PluginEntry* entry = static_cast<PluginEntry*>(MemAllocZeroed(sizeof(PluginEntry)));
  if (entry == nullptr) return nullptr;
  entry->id = CopyText(id);
  if (entry->id == nullptr) {
    MemFree(entry);
    return nullptr;
  }
  char text[kPluginTextBuffer] = {};
  if (ReadIniText(id, "Name", file, text)) entry->name = CopyText(text);
  if (ReadIniText(id, "InstallPath", file, text) && text[0] != 0 && !ClimbsUp(text)) {
    entry->installPath = CopyText((std::string(driverDir) + "\\" + text).c_str());
  }
  entry->forceRaw = GetPrivateProfileIntA(id, "ForceRAW", 0, file.c_str());
  entry->perPrinter = GetPrivateProfileIntA(id, "PerPrinter", 0, file.c_str());
  return entry;
}

bool AddEntry(PluginList*& list, PluginEntry* entry) {
  if (list == nullptr) {
    list = static_cast<PluginList*>(MemAllocZeroed(sizeof(PluginList)));
    if (list == nullptr) {
      FreeEntry(entry);
      return false;
    }
  }
  if (entry == nullptr) return true;
  if (!Append(list->entries, list->count, entry)) {
    FreeEntry(entry);
    return false;
  }
  return true;
}

}  // namespace

PluginList* PluginEnumerate(const char* category, const char* driverDir) {
  if (category == nullptr || driverDir == nullptr) return nullptr;
  const std::string iniFile = std::string(driverDir) + "\\" + kIniName;
  PluginNameList* registryIds = nullptr;
  PluginNameList* iniIds = nullptr;
  PluginList* list = nullptr;
  bool ok = ReadRegistryIds(category, registryIds) && ReadIniIds(category, iniFile, registryIds, iniIds);

  if (ok && HasCount(registryIds)) {
    ok = AddEntry(list, nullptr);
    for (uint32_t i = 0; ok && i < registryIds->count; ++i) {
      ok = AddEntry(list, RegistryEntry(category, registryIds->names[i]));
    }
  }
  if (ok && HasCount(iniIds)) {
    ok = AddEntry(list, nullptr);
    for (uint32_t i = 0; ok && i < iniIds->count; ++i) {
      ok = AddEntry(list, IniEntry(iniIds->names[i], driverDir, iniFile));
    }
  }
  PluginFreeNameList(registryIds);
  PluginFreeNameList(iniIds);
  if (!ok) {
    PluginFreeList(list);
    return nullptr;
  }
  return list;
}

int PluginFreeList(PluginList* list) {
  if (list == nullptr) return 1;
  for (uint32_t i = 0; i < list->count; ++i) FreeEntry(list->entries[i]);
  MemFree(list->entries);
  MemFree(list);
  return 1;
}

int PluginFreeNameList(PluginNameList* list) {
  if (list == nullptr) return 1;
  for (uint32_t i = 0; i < list->count; ++i) MemFree(list->names[i]);
  MemFree(list->names);
  MemFree(list);
  return 1;
}

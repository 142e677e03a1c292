// Entries of the preset list.
#include "settings/storage/preset_list.h"

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

void FreePresetSnapshots(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  for (uint8_t*& slot : instance->state->presetSnapshots) {
    MemFree(slot);
    slot = nullptr;
  }
}

// The settings INI and printer section of the instance; 0 when either is
// unknown.
int Place(SettingsInstance* instance, WCHAR (&ini)[MAX_PATH], const WCHAR** section) {
  const WCHAR* path = PathGetSettingsIni(instance);
  if (path == nullptr || path[0] == 0 || !StrCopyW(ini, MAX_PATH, path)) return 0;
  *section = IniGetPrinterSection(instance);
  return *section != nullptr && (*section)[0] != 0 ? 1 : 0;
}

}  // namespace

uint32_t ListGetPresetCount(SettingsInstance* instance) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  if (!Place(instance, ini, &section)) return 0;
  return IniReadInt(section, u"Count", 0, ini);
}

void ListFormatPresetKey(WCHAR* buffer, int size, uint32_t n, int part) {
  static constexpr const WCHAR* kFormats[] = {u"PresetList%u", u"PresetList%uName", u"PresetList%uComment"};
  if (buffer == nullptr || size <= 0) return;
  StrFormatW(buffer, static_cast<size_t>(size), kFormats[part == 1 ? 1 : part == 2 ? 2 : 0], n);
}

void UcfPresetListAdd(SettingsInstance* instance, const WCHAR* path, const WCHAR* name, const WCHAR* comment) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  if (Place(instance, ini, &section)) {
    const uint32_t n = IniReadInt(section, u"Count", 0, ini);
    const WCHAR* values[] = {path, name, comment};
    for (int part = 0; part < 3; ++part) {
      WCHAR key[40];
      ListFormatPresetKey(key, 40, n, part);
      IniWriteString(section, key, values[part] != nullptr ? values[part] : u"", ini);
    }
    IniWriteInt(ini, section, static_cast<int32_t>(n + 1), u"Count");
  }
  FreePresetSnapshots(instance);
}

void UcfPresetListReset(SettingsInstance* instance) {
  WCHAR ini[MAX_PATH];
  const WCHAR* section = nullptr;
  if (Place(instance, ini, &section)) IniWriteString(section, u"Count", u"0", ini);
  FreePresetSnapshots(instance);
}

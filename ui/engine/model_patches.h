// The one adjustment of an instance's item, dialog and control tables before
// its controls are bound: item change masks, control behaviour flags, twin
// controls bound to one keyword, twin items sharing their bytes, and the
// preset value map.
#pragma once

#include <cstdint>

struct SettingsInstance;
struct ValueMapEntry;

// Control flags set by the patches.
constexpr uint32_t kControlNoArrowStep = 0x200000;      // Up and Down do not step a numeric edit
constexpr uint32_t kControlPathLimit = 0x400000;        // file-path edit: 260 characters
constexpr uint32_t kControlKeepBlanks = 0x800000;       // name, password and key edits
constexpr uint32_t kControlSavePreset = 0x2000000;      // acts as the save-preset button
constexpr uint32_t kControlNoStateReinit = 0x4000000;   // list not re-initialised for a state change
constexpr uint32_t kControlPictureEntries = 0x8000000;  // picture choice: entries with pictures
constexpr uint32_t kControlVersionClick = 0x20000000;   // Ctrl+Shift right double-click: event 14

// Stored -1 is option 118 (no preset), stored n (0 to 15) option 119 + n.
const ValueMapEntry* PresetValueMap();

// Runs once per instance, before the controls are bound. A patch whose
// control or item is missing from the instance's tables is skipped.
void PatchModelTables(SettingsInstance* instance);

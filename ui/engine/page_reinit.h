// Re-initialising given controls of the open pages after the lists they show
// have changed (trays, paper sizes, output trays, layouts, presets,
// watermarks).
#pragma once

#include <cstdint>

struct SettingsInstance;

// {dialog id, control id}; a list ends with dialog id 0.
struct ControlListEntry {
  uint16_t dialogId;
  uint16_t controlId;
};

// CtrlInit of each listed control on each listed page that has a window.
void PageReinitControls(SettingsInstance* instance, const ControlListEntry* list);
void PageReinitTrayChoices(SettingsInstance* instance);
void PageReinitPaperChoices(SettingsInstance* instance);
void PageReinitOutputChoices(SettingsInstance* instance);
void PageReinitLayoutChoices(SettingsInstance* instance);
// The preset lists and preset-name edits of every page; the two icon lists
// showing a preset beyond the preset count go back to the first preset.
void PageReinitPresetLists(SettingsInstance* instance);
// Empties and re-initialises the watermark choice while watermarks print.
void PageReinitWatermarkList(SettingsInstance* instance);

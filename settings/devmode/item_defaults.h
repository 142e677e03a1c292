// Defaults of the private items 35 to 634: one pass that either writes
// defaults (mode 1, building a default devmode) or keeps what is acceptable
// (mode 2, the end of every incoming merge). Items the model describes fall
// back to the model's default; items without a keyword use a compiled-in
// table of handlers and default values.
#pragma once

#include <cstdint>

struct SettingsInstance;
struct SettingItem;

constexpr int kDefaultModeWrite = 1;
constexpr int kDefaultModeKeep = 2;

constexpr uint32_t kDefaultTableFirstItem = 35;
constexpr uint32_t kDefaultTableRows = 600;  // items 35 to 634

// Merge flags read by the pass.
constexpr uint32_t kMergeKeepRuleHidden = 0x80000;     // keep values a rule hides
constexpr uint32_t kMergeClampZoom = 0x40000000;       // clamp the zoom items into range

// (item id, current value, item, row default, mode, instance) -> 1 kept, 0
// written.
using SettingDefaultHandler = int (*)(uint16_t id, int32_t value, SettingItem* item, int32_t defaultValue,
                                      int32_t mode, SettingsInstance* instance);

struct SettingDefaultEntry {
  uint32_t itemId;
  SettingDefaultHandler handler;  // none for most rows
  int32_t defaultValue;
};

// The table: row k is item 35 + k.
const SettingDefaultEntry* DevmodeDefaultTable();

// The pass over items 35 to 634; values are read from buffer (none: the
// instance's current buffer), writes go to the current buffer.
void DevmodeApplyDefaultTable(uint8_t* buffer, SettingsInstance* instance, int mode);
void DevmodeApplyDefaultTableMode(uint8_t* buffer, SettingsInstance* instance, int mode);
// 1 handled (allowed, or repaired), 2 no such item or no keyword, 3 the model
// has no feature for it.
int DevmodeValidateOrDefault(uint16_t id, int64_t value, SettingsInstance* instance);
// Item := the model default of its feature, as an option code.
void DevmodeSetModelDefault(SettingsInstance* instance, SettingItem* item);

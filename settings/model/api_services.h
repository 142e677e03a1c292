// What the settings library uses of the settings API: its build switch and
// the allowed values of a command of its command table. The command table
// itself belongs to the settings API and is installed by it (or by a test).
#pragma once

#include <cstdint>

struct SettingsInstance;

// The build switch of the settings API's job-value exchange: always 1.
int ApiBuildSwitchApi();

// One command of the settings API's command table as far as this library
// reads it: the command id, whether it may be read, and its option values.
struct ApiCommandRow {
  uint16_t command;
  uint16_t readable;  // 0: not enabled for reading
  const int32_t* options;
  uint32_t optionCount;
};

// A command tied to two setting items: while the first is set, the only
// value is the option equal to the second item's current value.
struct ApiCommandPair {
  uint16_t command;
  uint16_t firstItem;
  uint16_t secondItem;
};

struct ApiCommandTable {
  const ApiCommandRow* rows;
  uint32_t rowCount;
  const ApiCommandPair* pairs;
  uint32_t pairCount;
  // The constraint check of the current settings: 1 when value is allowed.
  int (*ValueAllowed)(SettingsInstance* instance, uint16_t command, int32_t value);
};

// Installs the command table (none: no commands).
void ApiInstallCommandTable(const ApiCommandTable* table);
const ApiCommandTable* ApiGetCommandTable();

// The values of a command that the current settings allow. The count is set
// to 0 first. 0 when they were copied (destination given and capacity at
// least the count) or there are none (also an unknown or unreadable command
// or one without options); 1 when there are values but no destination or
// too small a one (the count is written); -1 when working memory runs out.
int ExcListCommandValues(SettingsInstance* instance, uint16_t command, uint32_t capacity, int32_t* values,
                         uint32_t* count);

// 1 when the values allowed for command 119 (collate) are more than one or
// exactly one non-zero value, else 0.
int ItemIsCollateAllowed(SettingsInstance* instance);

// 1 when the model has a feature for the item, else 0 (the second argument
// is not read).
int CapsIsItemSupported(SettingsInstance* instance, uint32_t unused, uint16_t item);

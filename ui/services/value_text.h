// The display text of a setting, as the settings summary shows it: the
// option's string for lists, on/off strings, numbers in the display unit
// with their unit string, texts, and the watermark kind and id.
#pragma once

#include <cstdint>
#include <span>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;

// Option codes whose display string is not the string of the same id.
struct ValueTextRemapRow {
  uint16_t option;           // the option code
  uint16_t stringId;         // the string shown for it
  const char* constantName;  // the constant that names the option
};

// The 48 rows, in the order they are applied.
std::span<const ValueTextRemapRow> ItemValueTextRemapTable();
// Every row whose option equals the code replaces it by the row's string
// id, the walk going over all rows: the string id shown for a list code.
uint32_t ItemRemapValueTextId(uint32_t code);

// The option code of the item bound to the keyword (the item whose own
// keyword it is, else the one the keyword row names); 0 when there is none.
// *outItem, when given, receives the item (none when there is none).
uint64_t ItemGetCodeByKeyword(SettingsInstance* instance, uint16_t keywordId, SettingItem** outItem);

// Display strings of the resource DLL.
constexpr uint32_t kValueTextStringOn = 370;
constexpr uint32_t kValueTextStringOff = 371;
constexpr uint32_t kValueTextStringNone = 96;

// Writes the display text of the setting the keyword is bound to into
// buffer (capacity characters, terminator included; always terminated),
// chosen by the low byte of the type of the keyword's model feature.
void ItemFormatValueText(SettingsInstance* instance, uint16_t keywordId, WCHAR* buffer, int capacity);

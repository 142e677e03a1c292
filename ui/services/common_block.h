// The common devmode block as this DLL writes it: the marked head of a
// devmode built from defaults, and the capability bytes that tell another
// program which of the block's request codes the printer supports.
#pragma once

#include <cstdint>

struct SettingsInstance;

constexpr int kCommonCapsBytes = 32;
constexpr uint8_t kCommonBlockVersion = 5;
inline constexpr char kCommonBlockMark[8] = "VCOMMON";

// The head of the private part of the instance's current buffer: the
// settings-INI name and the two version texts of the model record (16 ANSI
// bytes each), then the mark "VCOMMON" with its NUL, version 5 and zeroed
// member and capability bytes. Installed as the library's common-block
// writer by UiInstallLibraryHooks.
void DevmodeInitCommonBlockUi(SettingsInstance* instance);

// Computes the capability bytes of the current printer into item 703 and
// zeroes the member bytes (item 702): 1, or 0 when a list buffer cannot be
// had (both items are then left as they were).
int BuildCommonCapabilityBlock(SettingsInstance* instance);

// Byte 10 of the capability bytes from {x dpi, y dpi} pairs: bit 0 400,
// bit 1 600, bit 2 1200, each only from a pair with x equal to y.
uint8_t CommonBlockResolutionByte(const int32_t* pairs, int count);

// Bytes 7 and 8 of the capability bytes from output-tray values: tray 2's
// bit always, each value's own bit, else bit 5 of byte 8 for a finisher's
// second tray code or bit 6 for a first one.
void CommonBlockTrayBytes(const uint16_t* trays, int count, uint8_t* byte7, uint8_t* byte8);

// The stored values of the shown options of the item's PickOne feature, in
// option order (out may be null: the count only). -1 when the feature is
// missing or not PickOne, has no options, an option has no selectable
// constant row, or every option is hidden.
int ItemListVisibleValues(SettingsInstance* instance, uint16_t* out, uint16_t itemId);
// ItemListVisibleValues of the output tray (item 53).
int CommonBlockTrayValues(SettingsInstance* instance, uint16_t* out);

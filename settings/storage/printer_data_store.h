// Settings kept outside the devmode: items loaded from and saved to the
// printer's printer data and the printer's section of the settings INI, one
// storage class at a time under the settings mutex, and the encodings of a
// single item as a printer-data value and as INI text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;

// Storage classes (item regions); -1 loads every region.
constexpr int kPrnClassAll = -1;
constexpr int kPrnClassDevmode = 1;
constexpr int kPrnClassPrinter = 2;
constexpr int kPrnClassWorking = 3;

// Load and save flags.
constexpr uint32_t kPrnFlagPrinterItems = 1;   // save: printer items only
constexpr uint32_t kPrnFlagModuleItems = 2;    // module-claimed items only
constexpr uint32_t kPrnFlagCustomFuncs = 4;    // save: items 1462-1493 only
constexpr uint32_t kPrnFlagForce = 0x80000000u;  // save: also items equal to the snapshot

// which -1: every class, then the font lists; 1: classes 3 then 1; 2: class
// 2, then the font lists; any other: nothing. 1, or 0 when a class load
// could not take the settings mutex.
int PrnLoadSettings(HANDLE printer, int which, SettingsInstance* instance);
int PrnLoadItemsOfClass(HANDLE printer, SettingsInstance* instance, int itemClass, uint32_t flags);
// Loads one class (callbacks: always none in this system). 1, or 0 when the
// settings mutex cannot be held (nothing is then loaded). Single-item
// failures are not reported.
int PrnLoadItems(HANDLE printer, SettingsInstance* instance, int itemClass, uint32_t flags, const void* callbacks);
// Classes 3 then 1 with flags 0: 1, or 0 when a save could not be made.
int PrnSaveSettings(HANDLE printer, SettingsInstance* instance);
// Saves one class (1 to 3). 1, or 0 when the settings mutex cannot be held
// (nothing is then written). A class-3 save with flags 0 is followed by the
// save of the module-claimed items.
int PrnSaveItems(HANDLE printer, SettingsInstance* instance, int itemClass, uint32_t flags);

// Ids 10001 to 10434 except 10001-10011, 10354 and 10355.
int PrnIsPrinterItem(const SettingItem* item);
// After the printer items were stored in printer data: the instance's
// snapshot takes their current values, so that a later save compares with
// what printer data now holds. 1, or 0 without a snapshot.
int PrnSnapshotPrinterItems(SettingsInstance* instance);

// Reads the item's printer-data value: 1 when read or the item has no value
// name; 0 when missing, longer than the item, of byte length 0, or memory
// runs out. A shorter value zero-fills the rest; texts stay terminated.
int PrnReadItem(HANDLE printer, SettingsInstance* instance, SettingItem* item, uint32_t flags, const void* callbacks);
// Writes the item to where its region and store keep it (iniPath none: the
// printer's settings INI). The store's result, or 1 when nothing is kept.
int PrnWriteItem(HANDLE printer, SettingsInstance* instance, SettingItem* item, const WCHAR* iniPath);
// 1, or 0 when the spooler refuses the write.
int PrnWriteItemToData(HANDLE printer, SettingsInstance* instance, SettingItem* item);
// From the INI file, or from in-memory section text (read from *position).
// 1 when set or refused (no drive path, no value name), 0 when nothing was
// found or memory ran out.
int PrnReadItemFromIni(SettingsInstance* instance, SettingItem* item, const WCHAR* iniPath, const char* text,
                       uint32_t* position);
// To the INI file, or appended as a line to in-memory text of textSize
// bytes at *position. 1 when written or refused, 0 on failure.
int PrnWriteItemToIni(HANDLE printer, SettingsInstance* instance, SettingItem* item, const WCHAR* iniPath,
                      char* text, size_t textSize, uint32_t* position);

// Frees the blocks of items 10007, 10009 and 10005 and sets them to 0.
int PrnFreeFontItems(SettingsInstance* instance);
// Items 1169 to 1184 from the user-information file.
void PrnLoadUserInfoFunctions(SettingsInstance* instance);

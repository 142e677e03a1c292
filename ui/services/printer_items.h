// Printer-level settings kept in printer data by this DLL: the save sets of
// the device sheet and of printer set-up, and the TrueType substitution
// pairs of the user table ("TTFontTable%d", "DevFontTable%d", counted by
// "LastFontTableNum") and of the driver's default table
// ("TTFontDefTable%d", "DevFontDefTable%d", counted by "DefFontTableNum"),
// each half a 64-byte REG_BINARY name of at most 31 characters.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct FontSubstitutionPair;
struct SettingItem;

// The printer-level items (storage class 2), then the device fonts, option
// fonts and substitution table where they differ from the committed copy:
// 1 when both parts succeeded.
int PrnSavePrinterItems(HANDLE printer, SettingsInstance* instance);
// The name the reload of every list calls: the same save.
int PrnSaveItemsAndFonts(HANDLE printer, SettingsInstance* instance);
// The printer-level items (storage class 2), then PrnWriteAllFontLists:
// 1 when both succeeded.
int PrnSaveSettingsAndFonts(HANDLE printer, SettingsInstance* instance);
// The model's device fonts, option fonts and substitution table into
// printer data ("DeviceFontNum"/"DeviceFont", "OptionFontNum"/"OptionFont",
// "FontTableNum" and its pairs). 1.
int PrnWriteAllFontLists(HANDLE printer, SettingsInstance* instance);
// One item into printer data under its value name, as the settings library
// writes it (PrnWriteItemToData): 1, or 0 when the spooler refuses; the
// sheets use it as a probe of whether printer data can be written.
int PrnWriteItemToDataUi(HANDLE printer, SettingsInstance* instance, SettingItem* item);
// 1 when "DefFontTableNum" exists; else the model's table is written under
// the default names and the result of that write is answered.
int PrnWriteDefaultFontTableOnce(HANDLE printer, SettingsInstance* instance);
// Writes count pairs and their count: under the default names with flag
// 0x100, else under the user names after the pairs of the previous user
// table are deleted. 1, or 0 for a count without pairs, a count outside 0
// to 65535, no memory or a failed write (the remaining values are still
// written).
int FontWriteSubstTable(HANDLE printer, const FontSubstitutionPair* pairs, int32_t count, uint16_t flags);
// Deletes the user pairs that "LastFontTableNum" counts (failures
// ignored; the count itself stays for the next write to replace). 1.
int FontDeleteSubstPairs(HANDLE printer);
// Frees the instance's substitution table and loads the driver's default
// table into items 10004 and 10005: 1 (also for no or an empty default
// table), 0 when a pair cannot be read or memory runs out (the items are
// then 0).
int FontLoadDefaultSubstTable(HANDLE printer, SettingsInstance* instance);

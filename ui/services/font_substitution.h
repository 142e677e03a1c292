// The font page's view of the printer's fonts: the device and option fonts
// it may substitute, the TrueType substitution table of the settings, and
// its replacement with the old table kept for the undo copies.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct FontSubstitutionPair;

// Device fonts plus option fonts of the current settings.
uint32_t FontDeviceFontCount(SettingsInstance* instance);
// The name of font index: first the device fonts, then the option fonts;
// the empty string past the end of both.
const WCHAR* FontDeviceFontName(SettingsInstance* instance, uint32_t index);
// The device font of the first substitution row whose TrueType face equals
// face exactly (case-sensitive); else, and without a table, device font 0
// (the empty string when there is none).
const WCHAR* FontSubstituteFor(SettingsInstance* instance, const WCHAR* face);
// Replaces the substitution table. The first time, the table in force is
// kept aside (in the instance state) for the undo copies. With rows (count
// rows of 128 bytes, which the instance owns from then on) the table in the
// slot is freed and the rows take its place; without rows the driver's
// default table is loaded from printer data.
void FontSetSubstTable(SettingsInstance* instance, uint16_t count, FontSubstitutionPair* rows);

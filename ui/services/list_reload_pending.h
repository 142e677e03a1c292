// Stand-in until the printer-level saves land: what the reload of every
// list calls first.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Writes the printer-level items and the font lists to the printer data.
int PrnSaveItemsAndFonts(HANDLE printer, SettingsInstance* inst);

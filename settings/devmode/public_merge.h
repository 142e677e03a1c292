// Merging the public DEVMODEW fields of an outside devmode into the
// instance's current devmode: field by field as the source's dmFields name
// them, each value checked against the model and fixed ranges, with the
// custom paper size, print quality and collation rules.
#pragma once

#include <cstdint>
#include "settings/model/module_codes.h"

struct SettingsInstance;


// Event 32: a resolution the model refuses. item is the SettingItem of item
// 38 or 152; value goes in as the requested resolution (or resolution id)
// and comes back as the answer.
struct DevmodeResolutionEvent {
  uint64_t devmode;
  uint64_t item;
  uint64_t value;
};
static_assert(sizeof(DevmodeResolutionEvent) == 24);

// Event 44: a custom paper size taken from a devmode; a module may adjust
// the size in the devmode.
struct DevmodeCustomSizeEvent {
  uint64_t devmode;
};
static_assert(sizeof(DevmodeCustomSizeEvent) == 8);

// dest is the instance's current buffer, source the incoming devmode as a
// driver devmode. Nothing happens when either is missing; never fails.
void DevmodeMergePublicFields(uint8_t* dest, const uint8_t* source, SettingsInstance* instance);
// The print-quality step of the merge.
void DevmodeMergePrintQuality(uint8_t* dest, const uint8_t* source, SettingsInstance* instance);
// 1 when the settings API allows collation (its sort command offers more
// than the single value 0).
int DevmodeIsCollateSupported(SettingsInstance* instance);

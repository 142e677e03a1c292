// Paper geometry items of the current settings: the source paper (items 40
// to 45) and the output paper (items 47 to 52), in dots at the current
// resolution, derived from a paper id through the model's paper metrics or
// a custom-size slot, and the devmode's paper length and width with them.
#pragma once

#include <cstdint>

struct SettingsInstance;
struct SettingItem;

// Source paper geometry of paper (coded through paperItem, item 8), with
// length and width exchanged for a landscape orientation.
void DevmodeSetPaperGeometrySwapped(int32_t paper, SettingItem* paperItem, SettingsInstance* instance,
                                    uint8_t* devmode);
// Output paper geometry of paper (coded through outputItem, item 46), with
// the landscape exchange.
void DevmodeSetOutputPaperGeometrySwapped(int32_t paper, SettingItem* outputItem, SettingsInstance* instance,
                                          uint8_t* devmode);

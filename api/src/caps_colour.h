// Capability getters of colour and print quality: colour printing, the
// resolutions, colour modes and their adjustment, the ranges of brightness,
// contrast, saturation and colour balance, colour matching, the quality and
// balance macros, the user quality sets, toner save and the colour-machine
// value. Each takes the block's capacity in bytes (kCapsNoBound from the
// export).
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

// Id 8: colour printing (the colour lock narrows it).
int32_t CapsGetColour(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 54: the resolution ids.
int32_t CapsGetResolutionIds(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 55, 60, 62-65, 70, 257, 270, 273, 280: whether the model has the
// capability's item (the item of the id).
int32_t CapsGetItemSupported(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 61: the page-wide colour modes (255 appended under "ZELTAPIFunc1" bit 1).
int32_t CapsGetColourModes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 107: the colour values the API command allows, while id 8 answers 1.
int32_t CapsGetColourValues(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 258-265: maximum and minimum of the brightness, contrast, saturation
// and red balance, as unsigned 16-bit numbers (65535 without a value record).
int32_t CapsGetColourRange(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 266, 268: the quality and balance macros; 267, 269 their names.
int32_t CapsGetMacros(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetMacroNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 271: the user quality sets (160 first); 272: their names.
int32_t CapsGetUserQualitySets(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetUserQualityNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 274: the page toner save is on (1 print quality, 2 other settings, 0
// neither); 275: its values.
int32_t CapsGetTonerSavePage(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetTonerSaveValues(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 276: colour matching on the systems that have it; 277-279 its types,
// intents and intent names while id 276 answers 1.
int32_t CapsGetColourMatching(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetColourMatchingList(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 281: the colour-matching modes with the user entries 200 + i; 282
// their names.
int32_t CapsGetColourMatchingModes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetColourMatchingModeNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 0x30000: the value of zdmMachineTypeColor.
int32_t CapsGetMachineColour(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);

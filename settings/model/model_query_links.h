// The model queries the settings store asks (feature type and option count
// of an item, the model's font lists), declared as the model query layer
// defines them. The records are the 68-byte device-font and 128-byte
// substitution rows; callers read them as bytes.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct ModelDeviceFont;
struct ModelFontSubstitution;

uint16_t ModelFeatureType(uint16_t id, const SettingsInstance* instance);
int32_t ModelFeatureOptionCount(uint16_t id, const SettingsInstance* instance);
ModelDeviceFont* ModelGetDeviceFonts(const SettingsInstance* instance, int32_t* count);
ModelDeviceFont* ModelGetCartridgeFonts(const SettingsInstance* instance, int32_t* count);
ModelFontSubstitution* ModelGetFontSubstitution(const SettingsInstance* instance, int32_t* count);

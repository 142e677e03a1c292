// The incoming devmode merge, version comparison, conversion rule and region
// defaults that the setting-file loads call.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Merges an incoming devmode (or none) into the instance: 1, 0 when memory
// runs out.
int DevmodeMergeIncoming(SettingsInstance* instance, const uint8_t* incoming, uint32_t flags);
// 2 both majors below 3; equal majors: 1 when a's minor is below b's, else
// 0; else 0 when a's major is above b's, 2 when below.
int DevmodeCompareVersions(uint32_t a, uint32_t b);
// 0 when the model has no "KVD_ConvertDevmode" rule, else 1.
int DevmodeRunConvertRule(uint32_t storedVersion, uint32_t modelVersion, SettingsInstance* instance);
// Region code, units and default paper from the locale.
void DevmodeApplyRegionDefaults(SettingsInstance* instance);

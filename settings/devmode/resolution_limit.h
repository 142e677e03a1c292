// The resolution limit by paper size: whether the page at the current
// resolution is too large for the printer to image above 600 dpi.
#pragma once

#include <cstdint>

struct SettingsInstance;

// 0 when the current resolution may stay; otherwise the resolution to use
// instead. which 0 works on dmPrintQuality, which 1 on the destination
// resolution; strict 1 is the form the resolution-over check asks for.
uint16_t RuleResolutionLimitEx(SettingsInstance* instance, int which, int strict);

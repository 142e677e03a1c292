// The resolution limit by paper size: whether the page at the current
// resolution is too large for the printer to image above 600 dpi, and the
// page-size tests behind it.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Above this resolution the page size in dots is limited.
constexpr uint32_t kResolutionLimitDpi = 600;
// Page sides in dots: the limit of the 16-bit load-share choices and the
// general one.
constexpr uint32_t kResolutionLimitDots1 = 30708;
constexpr uint32_t kResolutionLimitDots2 = 32124;

// 0 when the current resolution may stay; otherwise the resolution to use
// instead (600, or a lower locked resolution). which 0 works on
// dmPrintQuality, which 1 on the destination resolution (item 38); strict 1
// is the form the resolution-over check asks for. Every call rewrites the
// resolution mirrors and the paper geometry items (17, 38/39 or 14, 40-52),
// and with the administrator lock on also writes the locked resolution.
uint16_t RuleResolutionLimitEx(SettingsInstance* instance, int which, int strict);
uint16_t RuleResolutionLimit(SettingsInstance* instance, int which);
uint16_t RuleResolutionLimitStrict(SettingsInstance* instance, int which);

// The last step with the lock on: 0 when the result keeps the old
// resolution (strict: reaches it), else the smaller of result and locked.
uint16_t RuleResolutionLockClamp(uint32_t result, uint32_t old, uint32_t locked, int strict);

// 1 when the output paper (items 47, 48) is within 30708 / 32124 dots.
int RuleOutputFitsLimit1(const SettingsInstance* instance);
int RuleOutputFitsLimit2(const SettingsInstance* instance);
// 1 when the source paper (items 40, 41), scaled by the zoom or the poster
// enlargement, is within 30708 dots; a zoom of 0 or below fits nothing.
int RuleSourceFitsLimit1(const SettingsInstance* instance);
// 1 when the source paper (items 40, 41) is within 32124 dots.
int RuleSourceFitsLimit2(const SettingsInstance* instance);

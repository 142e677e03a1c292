// The user quality sets of the print-quality page 1006: the check that
// turns them on, the owner-drawn list of the eight sets and the button that
// saves the current settings as one of them.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

constexpr uint16_t kControlQualityCheck = 2133;
constexpr uint16_t kControlQualityList = 2134;
constexpr uint16_t kControlQualitySave = 2136;
// The list's pictures: row r shows 6137 + r, or 6152 + r while disabled.
constexpr uint16_t kQualityPictureFirst = 6137;
constexpr uint16_t kQualityPictureDisabledFirst = 6152;
// The list's value of set s.
constexpr uint16_t kQualityCodeFirst = 135;

// Row 2's messages of page 1006: 1 when handled.
int QualityListHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       WPARAM wParam, LPARAM lParam);

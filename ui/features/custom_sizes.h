// The custom paper sizes row: the list of ten user sizes (dialog 1017), the
// size input of the paper or the print size (dialog 1041) and the display
// unit dialog (1013), whose change keeps the exact inch values of the
// custom size.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

constexpr uint16_t kDialogFreeSizeList = 1017;
constexpr uint16_t kDialogFreeSizeInput = 1041;
constexpr uint16_t kDialogDisplayUnit = 1013;
// The slot list of dialog 1017: ten rows, strings and item data 109-118.
constexpr uint16_t kControlFreeSizeSlots = 2364;
constexpr uint16_t kStringFirstFreeSizeSlot = 109;

// The range in dots of a size control of page 1017 or 1041 (by the tray
// and orientation that page edits): 1, or 0 with the outputs unchanged for
// any other control or page.
int FreeSizePageControlRange(SettingsInstance* instance, DialogDescriptor* page, const ControlDescriptor* control,
                             int32_t* max, int32_t* min);
// The range of a size control in display units: the page range converted,
// else the control's numeric record rounded inward so that both ends convert
// back inside it. 1, or 0 with the outputs unchanged when neither applies.
int FreeSizeControlLimits(SettingsInstance* instance, DialogDescriptor* page, const ControlDescriptor* control,
                          int32_t* min, int32_t* max);
// 1 when the first usable length (length 1) or width edit of dialog 1041
// has the dots as its numeric default.
int FreeSizeIsDefaultValue(SettingsInstance* instance, int32_t dots, int length);

// The slot of dialog 1017 being edited (0-9).
int FreeSizeCurrentSlot(SettingsInstance* instance);

// Dialog 1013's OK: when the display unit changed, the exact inch items of
// the custom paper size follow it (to inches) or give the dots back (to
// millimetres).
void FreeSizeUnitChanged(SettingsInstance* instance);

// The custom paper size feature module's answers to the settings library.
#pragma once

#include <cstdint>

struct SettingsInstance;
struct ControlDescriptor;

// The range in 1200-dpi dots of a custom-size length or width control of
// the dialog the instance is showing, for its tray and orientation: 1, or 0
// (outputs unchanged) when the module has no range for it.
int UcfFreeSizeControlRange(SettingsInstance* instance, const ControlDescriptor* control, int32_t* max,
                            int32_t* min);

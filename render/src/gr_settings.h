// Settings-library helpers that only the graphics DLL's job header uses.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// The printer-data value "LogFileName" of the instance's printer into the
// buffer (size bytes). FALSE for a null buffer, a size of 0, a null instance
// or when the value cannot be read (the buffer is then as it was).
BOOL PrnReadLogFileName(WCHAR* buffer, uint32_t size, SettingsInstance* instance);
// The first feature of the instance's model image, in list order, whose
// keyword id is the given one and whose instance number is the given one,
// or whose type has the Identity bit (any instance number). Null when there
// is none or the instance has no image.
const uint8_t* ModelFindFeatureInstance(int16_t keywordId, uint16_t instanceNumber, SettingsInstance* instance);

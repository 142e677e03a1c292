// Values of the page controls, read and written by control id through the
// setting item each control is bound to.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// The first control with that id on any page: its setting's text into text
// (which holds at least the item's byte length in characters). The item's
// address, or none when no page holds such a control.
uint8_t* CtrlGetText(SettingsInstance* instance, uint16_t controlId, WCHAR* text);

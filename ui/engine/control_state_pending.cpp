// Until the page controls are bound to their settings, no page holds a
// control, so no control text can be read.
#include "ui/engine/control_state.h"

uint8_t* CtrlGetText(SettingsInstance*, uint16_t, WCHAR*) { return nullptr; }

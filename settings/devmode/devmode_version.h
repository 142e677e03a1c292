// The dmSpecVersion of a devmode, told by its size.
#pragma once

#include "platform/types.h"

// 188 bytes: 0x320, 212: 0x400, 220: 0x401; any other size keeps the
// devmode's own dmSpecVersion. 0 for no devmode.
WORD DevmodeSpecVersion(const DEVMODEW* devmode);

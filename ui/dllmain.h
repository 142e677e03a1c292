// Process attach and detach of zeltui, and the module handle kept at attach.
#pragma once

#include "platform/types.h"

// Attach: keeps the module handle, sets the settings library's flavour,
// creates its locks and installs the DLL's library hooks. Detach: the model
// images, then the parked instances, then the locks.
void UiProcessAttach(HMODULE module);
void UiProcessDetach();
HMODULE UiModuleHandle();

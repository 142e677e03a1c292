// Stand-in declaration until the path services of the user interface land
// with the bitmap library's path; delete with bitmap_library_pending.cpp.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Path of the bitmap resource DLL in the instance's driver-directory buffer:
// the driver directory + the model's resource DLL name with, counted from
// the end, the eighth character "C" and the sixth and fifth "X"; empty when
// it cannot be built, null without a state.
WCHAR* ResGetBitmapLibraryPath(SettingsInstance* inst);

// Driver escapes: the standard and private escapes of the graphics DLL.
#pragma once

#include "platform/gdi/ddi_types.h"

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

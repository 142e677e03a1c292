// Surfaces and banding: the device surface or banding bitmap of a device
// state and the walk over its bands.
#pragma once

#include "platform/gdi/ddi_types.h"

HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl);

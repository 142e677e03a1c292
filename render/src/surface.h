// Surfaces and banding: the device surface or banding bitmap of a device
// state and the walk over its bands.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl);

// The height of the band bitmap for a band width and band page height: the
// lines a 1-bit band of about 300 KB holds (rows 4-byte aligned), rounded
// down to a multiple of 32 plus 32, or the page height when that is less.
// 0 for a width of 0.
uint32_t SurfaceBandHeight(uint32_t width, uint32_t pageHeight);

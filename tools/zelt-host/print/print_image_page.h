// The image page of the sample document: bitmaps of every depth copied in
// both row orders (palettes and grey ramps), stretched, mirrored and
// masked, and rectangles filled with each hatch, pattern brushes and a
// solid brush, drawn through the engine's bit-block calls.
#pragma once

#include <vector>

#include "platform/gdi/driver_host.h"

std::vector<GdiPageCall> HostImagePage(GdiDevice& device, int pageNumber);

// The vector page of the sample document: lines of several widths, a
// dashed line per style, each cap and join, shapes filled with both rules,
// Beziers, a shape clipped by a rectangle and one by an elliptic region,
// and a path of more than 5000 curves, drawn through the engine's path
// calls.
#pragma once

#include <vector>

#include "platform/gdi/driver_host.h"

std::vector<GdiPageCall> HostVectorPage(GdiDevice& device, int pageNumber);

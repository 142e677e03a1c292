// The text page of the sample document: the three DejaVu faces at several
// sizes, bold and italic simulations, strings at 30, 45 and 90 degrees, a
// vertical column, fixed-pitch text, underline, strike-out, an opaque box
// and a string of glyph outlines, drawn through the engine's text call.
#pragma once

#include <vector>

#include "platform/gdi/driver_host.h"

std::vector<GdiPageCall> HostTextPage(GdiDevice& device, int pageNumber);

// Custom paper size limits of a tray and feed orientation (the custom paper
// size feature module).
#pragma once

#include <cstdint>

struct SettingsInstance;

// dimension 0 width, 1 length. 1 when a range row applies, with both limits
// in 1200-dpi dots (upper rounded down, lower rounded up to a whole display
// unit); 0 with the outputs unchanged when no row matches.
int UcfFreeSizeLimits(SettingsInstance* instance, int tray, int orientation, int32_t* upper, int32_t* lower,
                      int dimension);

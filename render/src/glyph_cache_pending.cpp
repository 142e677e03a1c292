// Stand-in until glyph download is built: there is nothing to forget yet.
#include "render/src/glyph_cache.h"

int FontClearGlyphCache(Pdev* pdev) { return 1; }

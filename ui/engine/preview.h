// The preview pictures of the pages: see picture_draw.h.
#pragma once

#include "ui/engine/picture_draw.h"

// The clip memory of a device state: what clip the display list of the
// page already carries, so that a repeated clip is not sent again.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

struct Pdev;

struct ClipCache {
  uint32_t valid;     // 0 after creation and after every page start
  uint32_t clipId;    // the engine's unique id of a complex clip
  uint8_t* command;   // the clip command last written
  uint32_t kind;      // 0 no clip, 1 rectangle, 3 complex
  int32_t rect[4];    // the rectangle of kind 1
};

// A new clip memory from the device state's pool (not valid, kind 0), or null.
ClipCache* ClipCacheCreate(Pdev* pdev);
// Gives it back to the pool; answers null.
ClipCache* ClipCacheFree(Pdev* pdev, ClipCache* cache);

// The clip step of a drawing call: turns the clip object (null: no clip)
// into display-list state. -1 on failure, else 0 or the address of the clip
// command; callers test only for -1. The third argument is not used.
intptr_t ClipApply(Pdev* pdev, CLIPOBJ* clip, void* unused);
// Forgets what clip the page carries (at every page start).
void ClipCacheReset(ClipCache* cache);

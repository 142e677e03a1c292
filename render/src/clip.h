// The clip of every drawing call as display-list state (no clip, a clip
// rectangle or a clip path), with the clip memory of a device state so
// that a repeated clip is not sent again; and a complex clip region as
// pixel spans.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

struct OutputChannel;
struct Pdev;

struct ClipCache {
  uint32_t valid;     // 0 after creation and after every page start
  uint32_t clipId;    // the engine's unique id of a complex clip
  uint8_t* command;   // the clip command last written
  uint32_t kind;      // 0 no clip, 1 rectangle, 3 complex
  int32_t rect[4];    // the rectangle of kind 1
};

constexpr uint32_t kClipNone = 0;
constexpr uint32_t kClipRect = 1;
constexpr uint32_t kClipComplex = 3;
constexpr intptr_t kClipFailed = -1;

// A new clip memory from the device state's pool (not valid, kind 0), or null.
ClipCache* ClipCacheCreate(Pdev* pdev);
// Marks it not valid (every page start); the kind stays.
void ClipCacheReset(ClipCache* cache);
// Gives it back to the pool; answers null.
ClipCache* ClipCacheFree(Pdev* pdev, ClipCache* cache);
// The remembered command of a valid memory holding this clip (a rectangle
// by its four values, a complex clip by its id), or null.
uint8_t* ClipCacheFind(const ClipCache* cache, uint32_t clipId, uint32_t kind, const RECTL* rect);
// Remembers a clip command and marks the memory valid. 0 for a null cache.
int ClipCacheStore(ClipCache* cache, uint32_t clipId, uint8_t* command, uint32_t kind, const RECTL* rect);

// The clip of a drawing call (null: none): kClipFailed when a clip command
// cannot be written or the region has no outline; else 0 (nothing to send,
// or the clip was removed) or the clip command, new or remembered.
intptr_t ClipApply(Pdev* pdev, CLIPOBJ* clip, void* unused);

// The clip region's rectangles, cut to the target, as PDL_SPANS commands of
// at most 2000 spans; the last command, or null (no spans, no memory, or a
// command that cannot be written).
uint8_t* ClipSendSpans(OutputChannel* channel, CLIPOBJ* clip, const RECTL* target);

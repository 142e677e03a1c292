/*
 * Turns clip objects into display-list commands and remembers the last one in the device state's
 * ClipCache. ClipApply sorts a clip by its complexity, looks it up in that memory, and on a miss
 * writes a command and stores its address; when no clip is wanted it writes a clip-off.
 * ClipSendSpans is a separate route that leaves the memory alone: it cuts the clip's rectangles
 * into one-pixel rows and sends them through SpanWriter in batches.
 */
#include "render/src/clip.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/engine_objects.h"
#include "render/src/output_stream.h"
#include "render/src/path_encode.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_format.h"
#include "render/src/pdl_shapes.h"
#include "render/src/pdl_state.h"

ClipCache* ClipCacheCreate(Pdev* pdev) {
  auto* cache = static_cast<ClipCache*>(PdevPoolAlloc(pdev->pool, sizeof(ClipCache)));
  if (cache != nullptr) std::memset(cache, 0, sizeof *cache);
  return cache;
}

void ClipCacheReset(ClipCache* cache) {
  // Only valid is cleared. The kind stays, so ClipOff still knows that a clip was active and
  // writes a clip-off on the new page.
  if (cache != nullptr) cache->valid = 0;
}

ClipCache* ClipCacheFree(Pdev* pdev, ClipCache* cache) {
  if (cache != nullptr) PdevPoolFree(pdev->pool, cache);
  return nullptr;
}

uint8_t* ClipCacheFind(const ClipCache* cache, uint32_t clipId, uint32_t kind, const RECTL* rect) {
  if (cache == nullptr || cache->valid == 0 || cache->kind != kind) return nullptr;
  // Rectangles match by their coordinates and the id is ignored, so two clip objects with the same
  // rectangle share one command.
  if (kind == kClipRect) {
    if (rect == nullptr || cache->rect[0] != rect->left || cache->rect[1] != rect->top ||
        cache->rect[2] != rect->right || cache->rect[3] != rect->bottom)
      return nullptr;
    return cache->command;
  }
  return cache->clipId == clipId ? cache->command : nullptr;
}

int ClipCacheStore(ClipCache* cache, uint32_t clipId, uint8_t* command, uint32_t kind, const RECTL* rect) {
  if (cache == nullptr) return 0;
  cache->clipId = clipId;
  // Only the address is kept, so the command must stay in place for as long as the entry is valid.
  cache->command = command;
  cache->kind = kind;
  if (rect != nullptr) {
    cache->rect[0] = rect->left;
    cache->rect[1] = rect->top;
    cache->rect[2] = rect->right;
    cache->rect[3] = rect->bottom;
  }
  cache->valid = 1;
  return 1;
}

namespace {

// PDL_CLIP_OFF when a clip is active; the memory then holds none.
intptr_t ClipOff(Pdev* pdev, bool always) {
  ClipCache* cache = pdev->clipCache;
  // With no clip memory nothing is known to be active, so nothing is written unless the caller
  // insists.
  if (!always && (cache == nullptr || cache->kind == kClipNone)) return 0;
  if (PdlClipOff(&pdev->channel) == nullptr) return kClipFailed;
  // Set only once the command is written: after a failure the clip still counts as active and the
  // next call tries again. Kind none matches no later lookup, so the next clip is sent anew.
  if (cache != nullptr) cache->kind = kClipNone;
  return 0;
}

}  // namespace

intptr_t ClipApply(Pdev* pdev, CLIPOBJ* clip, void* unused) {
  ClipCache* cache = pdev->clipCache;
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) return ClipOff(pdev, false);

  if (clip->iDComplexity == DC_RECT) {
    const RECTL rect = clip->rclBounds;
    if (uint8_t* known = ClipCacheFind(cache, clip->iUniq, kClipRect, &rect)) return reinterpret_cast<intptr_t>(known);
    uint8_t* command = PdlClipRect(&pdev->channel, &rect);
    if (command == nullptr) return kClipFailed;
    ClipCacheStore(cache, clip->iUniq, command, kClipRect, &rect);
    return reinterpret_cast<intptr_t>(command);
  }

  if (clip->iDComplexity == DC_COMPLEX) {
    // Id 0 identifies no clip, so such a clip is never looked up and is encoded at each use.
    if (clip->iUniq != 0) {
      if (uint8_t* known = ClipCacheFind(cache, clip->iUniq, kClipComplex, nullptr))
        return reinterpret_cast<intptr_t>(known);
    }
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
    if (outline == nullptr) return kClipFailed;
    uint8_t* command = PathEncode(pdev, outline, kPdlOpClip);
    // The path belongs to the caller of CLIPOBJ_ppoGetPath. It is deleted before the result is
    // tested, so a failed encoding does not leak it.
    EngDeletePath(outline);
    if (command == nullptr) return kClipFailed;
    // Stored for id 0 as well: the kind must say that a clip is active, or a later ClipOff would
    // write nothing.
    ClipCacheStore(cache, clip->iUniq, command, kClipComplex, nullptr);
    return reinterpret_cast<intptr_t>(command);
  }

  // Any other complexity writes a clip-off, even when none seems active.
  return ClipOff(pdev, true);
}

namespace {

// The largest value a signed 16-bit span field holds.
constexpr int32_t kNarrowLimit = 0x7FFF;

// Collects spans and writes them in commands of at most 2000.
class SpanWriter {
 public:
  SpanWriter(OutputChannel* channel, const RECTL& target, uint8_t* buffer, bool wide)
      : channel_(channel), target_(target), buffer_(buffer), wide_(wide), size_(wide ? 12 : 6) {}

  bool Add(int32_t y, int32_t x0, int32_t x1) {
    // A full buffer is written only when another span arrives, so a first or middle part has a
    // successor. 4500 spans go out as 2000 first, 2000 middle and 500 last; exactly 2000 go out
    // from Finish as the only part.
    if (count_ == kPdlSpansPerCommand && !Write(written_ ? kPdlSpansMiddle : kPdlSpansFirst)) return false;
    uint8_t* at = buffer_ + size_ * count_;
    if (wide_) {
      PdlPut32(at, static_cast<uint32_t>(y));
      PdlPut32(at + 4, static_cast<uint32_t>(x0));
      PdlPut32(at + 8, static_cast<uint32_t>(x1));
    } else {
      PdlPut16(at, static_cast<uint32_t>(y));
      PdlPut16(at + 2, static_cast<uint32_t>(x0));
      PdlPut16(at + 4, static_cast<uint32_t>(x1));
    }
    ++count_;
    return true;
  }
  // The spans left; false when one could not be written.
  bool Finish() { return count_ == 0 || Write(written_ ? kPdlSpansLast : kPdlSpansOnly); }
  uint8_t* last() const { return last_; }

 private:
  bool Write(uint8_t part) {
    const uint8_t flags = static_cast<uint8_t>(part | (wide_ ? kPdlSpansWide : 0));
    uint8_t* command = PdlSpans(channel_, size_ * count_, flags, &target_, buffer_);
    if (command == nullptr) return false;
    last_ = command;
    written_ = true;
    count_ = 0;
    return true;
  }

  OutputChannel* channel_;
  RECTL target_;
  // Borrowed: ClipSendSpans allocates and frees it.
  uint8_t* buffer_;
  bool wide_;
  uint32_t size_;
  uint32_t count_ = 0;
  bool written_ = false;
  uint8_t* last_ = nullptr;
};

}  // namespace

uint8_t* ClipSendSpans(OutputChannel* channel, CLIPOBJ* clip, const RECTL* target) {
  if (channel == nullptr || channel->pdev == nullptr || clip == nullptr || target == nullptr) return nullptr;
  // Spans are cut to the target, so its edges decide the width: a right edge of 0x8000 needs
  // 12-byte spans.
  const bool wide = target->left > kNarrowLimit || target->top > kNarrowLimit || target->right > kNarrowLimit ||
                    target->bottom > kNarrowLimit;
  PdevPool* pool = channel->pdev->pool;
  auto* buffer = static_cast<uint8_t*>(PdevPoolAlloc(pool, kPdlSpansPerCommand * (wide ? 12 : 6)));
  if (buffer == nullptr) return nullptr;
  SpanWriter writer(channel, *target, buffer, wide);
  // The target may be reversed. Cutting needs ordered edges, while the commands carry the target
  // as given.
  const RECTL cut{std::min(target->left, target->right), std::min(target->top, target->bottom),
                  std::max(target->left, target->right), std::max(target->top, target->bottom)};

  bool ok = true;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  // CLIPOBJ_bEnum can return rectangles together with its final FALSE, so each batch is handled
  // before the answer is tested.
  do {
    ENUMRECTS rects{};
    more = CLIPOBJ_bEnum(clip, sizeof rects, reinterpret_cast<ULONG*>(&rects));
    for (ULONG i = 0; i < rects.c && ok; ++i) {
      const RECTL& r = rects.arcl[i];
      // The rectangle inside the target; an empty one paints nothing.
      const int32_t left = std::max(std::min(r.left, r.right), cut.left);
      const int32_t right = std::min(std::max(r.left, r.right), cut.right);
      const int32_t top = std::max(std::min(r.top, r.bottom), cut.top);
      const int32_t bottom = std::min(std::max(r.top, r.bottom), cut.bottom);
      if (left >= right || top >= bottom) continue;
      // The right edge is exclusive but a span names its last pixel: 5 to 50 becomes 5 to 49.
      for (int32_t y = top; y < bottom && ok; ++y) ok = writer.Add(y, left, right - 1);
    }
  } while (more && ok);
  if (ok) ok = writer.Finish();
  PdevPoolFree(pool, buffer);
  // Null also when no row lay inside the target. After a failure, the commands already written
  // stay in the list.
  return ok ? writer.last() : nullptr;
}

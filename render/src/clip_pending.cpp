// Stand-ins until clipping is built: the clip memory is made and returned,
// no clip is ever sent.
#include <cstring>

#include "render/src/clip.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"

ClipCache* ClipCacheCreate(Pdev* pdev) {
  auto* cache = static_cast<ClipCache*>(PdevPoolAlloc(pdev->pool, sizeof(ClipCache)));
  if (cache != nullptr) std::memset(cache, 0, sizeof *cache);
  return cache;
}

ClipCache* ClipCacheFree(Pdev* pdev, ClipCache* cache) {
  if (cache != nullptr) PdevPoolFree(pdev->pool, cache);
  return nullptr;
}

intptr_t ClipApply(Pdev* pdev, CLIPOBJ* clip, void* unused) { return 0; }

void ClipCacheReset(ClipCache* cache) {
  if (cache != nullptr) cache->valid = 0;
}

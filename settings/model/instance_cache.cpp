#include "settings/model/instance_cache.h"

namespace {
InstCacheSlot g_cache[kInstCacheHalves][kInstCacheSlots];
}

void InstCacheReset() {
  for (auto& half : g_cache)
    for (auto& slot : half) slot = InstCacheSlot{};
}

InstCacheSlot* InstCacheHalf(int which) {
  if (which != 1 && which != 2) return nullptr;
  return g_cache[which - 1];
}

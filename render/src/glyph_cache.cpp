/*
 * Keeps a device state's glyph cache as chained hash buckets whose entries come from that state's
 * pool. A caller computes the bucket with GlyphCacheHash and passes it to both GlyphCacheFind and
 * GlyphCacheAdd, so the same key fields must be used each time.
 */
#include "render/src/glyph_cache.h"

#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"

int FontClearGlyphCache(Pdev* pdev) {
  if (pdev == nullptr) return 1;
  for (GlyphCacheEntry*& head : pdev->glyphCache.buckets) {
    for (GlyphCacheEntry* entry = head; entry != nullptr;) {
      // Read the link before the entry goes back to the pool.
      GlyphCacheEntry* next = entry->next;
      PdevPoolFree(pdev->pool, entry);
      entry = next;
    }
    head = nullptr;
  }
  ++pdev->glyphGeneration;
  return 1;
}

uint32_t GlyphCacheHash(const Pdev* pdev, uint32_t fontIdentity, uint16_t generation, uint16_t code) {
  (void)pdev;
  // The mask keeps the result in 0 to 1023. Sums collide easily: generation 1 with code 0x41 lands
  // with generation 2 and code 0x40, so lookups compare the full key.
  return (fontIdentity + uint32_t{generation} + uint32_t{code}) & 0x3FF;
}

int GlyphCacheFind(const Pdev* pdev, uint32_t bucket, uint32_t fontIdentity, uint16_t generation, uint16_t code,
                   uint8_t textKind) {
  if (pdev == nullptr || bucket >= kGlyphCacheBuckets) return 0;
  for (const GlyphCacheEntry* entry = pdev->glyphCache.buckets[bucket]; entry != nullptr; entry = entry->next) {
    if (entry->fontIdentity == fontIdentity && entry->generation == generation && entry->code == code &&
        entry->textKind == textKind)
      return 1;
  }
  return 0;
}

// Does not look for an existing entry, so adding the same key twice chains it twice. Returns null,
// with the chain unchanged, if the pool has no memory.
GlyphCacheEntry* GlyphCacheAdd(Pdev* pdev, uint32_t bucket, uint32_t fontIdentity, uint16_t generation,
                               uint16_t code, uint8_t textKind) {
  if (pdev == nullptr || bucket >= kGlyphCacheBuckets) return nullptr;
  auto* entry = static_cast<GlyphCacheEntry*>(PdevPoolAlloc(pdev->pool, sizeof(GlyphCacheEntry)));
  if (entry == nullptr) return nullptr;
  entry->fontIdentity = fontIdentity;
  entry->generation = generation;
  entry->code = code;
  entry->textKind = textKind;
  entry->next = pdev->glyphCache.buckets[bucket];
  pdev->glyphCache.buckets[bucket] = entry;
  return entry;
}

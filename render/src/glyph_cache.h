// The record of which glyphs the device already holds on the current page:
// 1024 buckets of entries from the device state's pool, keyed by font,
// generation and character code.
#pragma once

#include <cstdint>

struct Pdev;

constexpr uint32_t kGlyphCacheBuckets = 1024;

struct GlyphCacheEntry {
  uint32_t fontIdentity;
  uint16_t generation;
  uint16_t code;
  GlyphCacheEntry* next;
  uint8_t textKind;
};

struct GlyphDownloadCache {
  GlyphCacheEntry* buckets[kGlyphCacheBuckets];
};

// Forgets every glyph and starts a new generation. 1.
int FontClearGlyphCache(Pdev* pdev);

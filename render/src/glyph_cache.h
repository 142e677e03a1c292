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

// (font identity + generation + code) AND 0x3FF.
uint32_t GlyphCacheHash(const Pdev* pdev, uint32_t fontIdentity, uint16_t generation, uint16_t code);
// 1 when the bucket holds the glyph, else 0 (also for a bucket above 1023).
int GlyphCacheFind(const Pdev* pdev, uint32_t bucket, uint32_t fontIdentity, uint16_t generation, uint16_t code,
                   uint8_t textKind);
// The new entry at the head of the bucket, or null for a bucket above 1023
// or an exhausted pool.
GlyphCacheEntry* GlyphCacheAdd(Pdev* pdev, uint32_t bucket, uint32_t fontIdentity, uint16_t generation,
                               uint16_t code, uint8_t textKind);

// The run-length code of glyph bitmaps: the output length, or -1 when the
// output does not fit; trailing zero bytes are not encoded.
int32_t FontCompressGlyph(const uint8_t* data, int32_t length, uint8_t* out, int32_t capacity);
// The rows of a glyph bitmap through FontCompressGlyph: its length, or 0
// when it does not fit (the bitmap then goes raw).
int32_t FontCompressGlyphBits(Pdev* pdev, const uint8_t* bits, uint8_t* out, int32_t capacity, int32_t rows,
                              int32_t bytesPerRow);

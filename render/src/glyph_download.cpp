// Downloaded glyph bitmaps: per string either a run of glyphs defined once
// a page in the device's glyph cache, or each glyph drawn with its own
// bitmap command (a glyph the device holds is sent without its bitmap).
#include <cstdint>
#include <cstring>

#include "platform/gdi/engine_fonts.h"
#include "render/src/glyph_cache.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_records.h"
#include "render/src/pdl_text.h"
#include "render/src/text_geometry.h"
#include "render/src/text_out.h"

namespace {

// Exactly one of the two bits is set: 0x04 when pwszOrg holds glyph indices, else 0x08.
uint8_t CommandFlags(const STROBJ* pstro) { return (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? 0x04 : 0x08; }

uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

// A glyph's bitmap, or null for a glyph without bits.
const GLYPHBITS* BitsOf(FONTOBJ* pfo, HGLYPH hg) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 0 || data == nullptr)
    return nullptr;
  const GLYPHBITS* bits = data->gdf.pgb;
  if (bits == nullptr || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) return nullptr;
  return bits;
}

// The bitmap's data in a zero-filled pool block of its raw size rounded up
// to 4: compressed when that is shorter, else the raw rows. The data area
// sent is the data length rounded up to 4 (never more than the block).
struct GlyphData {
  uint8_t* block = nullptr;
  uint32_t area = 0;
  uint32_t length = 0;
  uint8_t encoding = 0;
};

// On success the caller owns out->block and gives it back with PdevPoolFree; on failure there is
// no block to free. With retry set, a failed allocation makes it clear the glyph cache and ask
// once more, so the caller must read the generation again afterwards.
bool MakeData(Pdev* pdev, const GLYPHBITS* bits, bool retry, GlyphData* out) {
  const uint32_t perRow = (static_cast<uint32_t>(bits->sizlBitmap.cx) + 7) / 8;
  const uint64_t raw64 = static_cast<uint64_t>(perRow) * static_cast<uint32_t>(bits->sizlBitmap.cy);
  // The product is formed in 64 bits so that it cannot wrap before this test; within the limit the
  // casts to 32 bits lose nothing.
  if (raw64 > 0x1000000) {  // no glyph is 16 MiB
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const uint32_t raw = static_cast<uint32_t>(raw64);
  out->area = RoundUp4(raw);
  out->block = static_cast<uint8_t*>(PdevPoolAlloc(pdev->pool, out->area));
  if (out->block == nullptr && retry) {
    FontClearGlyphCache(pdev);
    out->block = static_cast<uint8_t*>(PdevPoolAlloc(pdev->pool, out->area));
  }
  if (out->block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  std::memset(out->block, 0, out->area);
  const int32_t packed = FontCompressGlyphBits(pdev, bits->aj, out->block, static_cast<int32_t>(out->area),
                                               bits->sizlBitmap.cy, static_cast<int32_t>(perRow));
  // A 16-byte bitmap packed into 5 bytes gives length 5 and area 8, with zeros as padding. A
  // result of 0 also comes from a blank bitmap, which then goes out as raw zeros.
  if (packed > 0) {
    out->length = static_cast<uint32_t>(packed);
    out->area = RoundUp4(out->length);
    out->encoding = 2;
  } else {
    // A failed attempt may have left tokens in the block, so it is cleared again; otherwise they
    // could show up in the padding behind the raw rows.
    std::memset(out->block, 0, out->area);
    std::memcpy(out->block, bits->aj, raw);
    out->length = raw;
    out->encoding = 0;
  }
  return true;
}

}  // namespace

// Picks between two paths. Only a string that may use the cache, is not rotated and is not
// vertical goes as a run; the others go glyph by glyph, and rotated or vertical ones still use the
// cache unless the font is named EUDC or the transform mirrors.
BOOL FontChooseDownload(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        int32_t descender, const XFORML* xform, FontSelectRecord* font) {
  const bool useCache = std::strcmp(font->familyName, "EUDC") != 0 && std::strcmp(font->faceName, "EUDC") != 0 &&
                        !FontIsMirrored(*xform);
  if (!useCache || font->escapement != 0 || (pstro->flAccel & SO_VERTICAL) != 0)
    return FontSendGlyphBitmaps(pdev, pfo, pstro, sizes, ascender, descender, useCache ? TRUE : FALSE, font);
  return FontSendGlyphRun(pdev, pfo, pstro, sizes, ascender, descender, font);
}

BOOL FontSendGlyphBitmaps(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                          int32_t descender, BOOL useCache, FontSelectRecord* font) {
  (void)sizes;
  (void)descender;
  if (pstro->pwszOrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint8_t flags = CommandFlags(pstro);
  const int64_t up = ascender;
  uint32_t i = 0;
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more && i < pstro->cGlyphs) {
    ULONG got = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(pstro, &got, &batch);
    if (got == 0) break;
    // i counts through the whole string and j through the batch; both also advance for a skipped
    // glyph, so pwszOrg[i] stays matched to batch[j].
    for (ULONG j = 0; j < got && i < pstro->cGlyphs; ++j, ++i) {
      const GLYPHBITS* bits = BitsOf(pfo, batch[j].hg);
      if (bits == nullptr) continue;
      const POINTL at = batch[j].ptl;
      PdlGlyphBitmapRequest glyph{};
      glyph.firstKind = useCache;
      glyph.flags = flags;
      // For a glyph at (100, 200) with origin (1, -12) and 8 x 12 pixels this is left 101, top
      // 188, right 109, bottom 200.
      glyph.bounds = RECTL{at.x + bits->ptlOrigin.x, at.y + bits->ptlOrigin.y,
                           at.x + bits->ptlOrigin.x + bits->sizlBitmap.cx, at.y + bits->ptlOrigin.y + bits->sizlBitmap.cy};
      glyph.code = pstro->pwszOrg[i];
      // Moves from the glyph position by the ascender along the rotated up direction. The shift by
      // 14 treats sine and cosine as fixed point with 16384 as 1, and the 64-bit factor keeps the
      // product from overflowing.
      glyph.penX = static_cast<int32_t>(at.x - ((up * FontSin(font->escapement)) >> 14));
      glyph.penY = static_cast<int32_t>(at.y - ((up * FontCos(font->escapement)) >> 14));
      glyph.bitmapX = glyph.bounds.left;
      glyph.bitmapY = glyph.bounds.top;
      glyph.bitmapWidth = static_cast<uint32_t>(bits->sizlBitmap.cx);
      glyph.bitmapHeight = static_cast<uint32_t>(bits->sizlBitmap.cy);
      if (useCache) {
        const uint32_t bucket = GlyphCacheHash(pdev, pfo->iUniq, pdev->glyphGeneration, glyph.code);
        if (GlyphCacheFind(pdev, bucket, pfo->iUniq, pdev->glyphGeneration, glyph.code, font->textKind) != 0) {
          // The request's data fields stay zero here; the flag stands in for the bitmap.
          glyph.flags = static_cast<uint8_t>(flags | 0x40);
          if (PdlGlyphBitmap(&pdev->channel, glyph) == nullptr) return FALSE;
          continue;
        }
      }
      GlyphData data;
      if (!MakeData(pdev, bits, true, &data)) return FALSE;
      glyph.data = data.block;
      glyph.dataArea = data.area;
      glyph.dataLength = data.length;
      glyph.encoding = data.encoding;
      const bool sent = PdlGlyphBitmap(&pdev->channel, glyph) != nullptr;
      PdevPoolFree(pdev->pool, data.block);
      if (!sent) return FALSE;
      if (useCache) {
        // The key of the generation now: a block retry may have cleared the cache.
        const uint16_t generation = pdev->glyphGeneration;
        const uint32_t bucket = GlyphCacheHash(pdev, pfo->iUniq, generation, glyph.code);
        // The glyph is already sent, so a missing entry is no failure: the cache is emptied and
        // later glyphs go with their bits again.
        if (GlyphCacheAdd(pdev, bucket, pfo->iUniq, generation, glyph.code, font->textKind) == nullptr)
          FontClearGlyphCache(pdev);
      }
    }
  }
  return TRUE;
}

// Defines the glyphs of the string that the cache does not list, without drawing them. The entry
// added after a send makes a second occurrence a hit: "AAB" sends A and B once each. On FALSE some
// glyphs may be defined already; FontSendGlyphRun then clears the cache.
BOOL FontDownloadGlyphs(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                        int32_t descender, FontSelectRecord* font) {
  (void)sizes, (void)ascender, (void)descender;
  if (pstro->pwszOrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint8_t flags = CommandFlags(pstro);
  uint32_t i = 0;
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more && i < pstro->cGlyphs) {
    ULONG got = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(pstro, &got, &batch);
    if (got == 0) break;
    for (ULONG j = 0; j < got && i < pstro->cGlyphs; ++j, ++i) {
      const GLYPHBITS* bits = BitsOf(pfo, batch[j].hg);
      if (bits == nullptr) continue;
      const uint16_t code = pstro->pwszOrg[i];
      const uint16_t generation = pdev->glyphGeneration;
      const uint32_t bucket = GlyphCacheHash(pdev, pfo->iUniq, generation, code);
      if (GlyphCacheFind(pdev, bucket, pfo->iUniq, generation, code, font->textKind) != 0) continue;
      GlyphData data;
      // No retry here: a clear would forget glyphs that this same run has just defined.
      if (!MakeData(pdev, bits, false, &data)) return FALSE;
      const bool sent = PdlFontData(&pdev->channel, flags, code, static_cast<uint32_t>(bits->sizlBitmap.cx),
                                    static_cast<uint32_t>(bits->sizlBitmap.cy), data.block, data.area, data.length,
                                    data.encoding) != nullptr;
      PdevPoolFree(pdev->pool, data.block);
      if (!sent) return FALSE;
      if (GlyphCacheAdd(pdev, bucket, pfo->iUniq, generation, code, font->textKind) == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
      }
    }
  }
  return TRUE;
}

// Walks the string twice, first to define glyphs and then to collect positions as steps from
// bitmap corner to bitmap corner. If defining fails, the cache is cleared and the glyphs are drawn
// singly without it.
BOOL FontSendGlyphRun(Pdev* pdev, FONTOBJ* pfo, STROBJ* pstro, const TextMetrics* sizes, int32_t ascender,
                      int32_t descender, FontSelectRecord* font) {
  if (FontDownloadGlyphs(pdev, pfo, pstro, sizes, ascender, descender, font) == FALSE) {
    FontClearGlyphCache(pdev);
    return FontSendGlyphBitmaps(pdev, pfo, pstro, sizes, ascender, descender, FALSE, font);
  }
  const uint32_t count = pstro->cGlyphs;
  if (count > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* entries = static_cast<PdlGlyphRunEntry*>(
      PdevPoolAlloc(pdev->pool, RoundUp4((count == 0 ? 1 : count) * sizeof(PdlGlyphRunEntry))));
  if (entries == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memset(entries, 0, count * sizeof(PdlGlyphRunEntry));
  // This corner remains the start when the first glyph has no bits; the step of the next glyph
  // that has some is then measured from it.
  POINTL start{pstro->rclBkGround.left, pstro->rclBkGround.top};
  POINTL previous = start;
  uint32_t i = 0;
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more && i < count) {
    ULONG got = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(pstro, &got, &batch);
    if (got == 0) break;
    for (ULONG j = 0; j < got && i < count; ++j, ++i) {
      entries[i].code = pstro->pwszOrg[i];
      const GLYPHBITS* bits = BitsOf(pfo, batch[j].hg);
      if (bits == nullptr) continue;  // (0, 0), the previous point stays
      const POINTL at = FontBatchPosition(pstro, batch, j);
      const POINTL point{at.x + bits->ptlOrigin.x, at.y + bits->ptlOrigin.y};
      if (i == 0) {
        start = point;
      } else {
        // Corners at x 100, 108 and 115 give a start of 100 and steps of 8 and 7. The difference
        // is taken in 64 bits so that the range test sees its true value.
        const int64_t dx = int64_t{point.x} - previous.x, dy = int64_t{point.y} - previous.y;
        if (dx < INT16_MIN || dx > INT16_MAX || dy < INT16_MIN || dy > INT16_MAX) {
          // A step the run's 16-bit entries cannot hold: the glyphs (all in
          // the device's cache now) go one by one at their 32-bit positions.
          PdevPoolFree(pdev->pool, entries);
          return FontSendGlyphBitmaps(pdev, pfo, pstro, sizes, ascender, descender, TRUE, font);
        }
        entries[i].dx = static_cast<int16_t>(dx);
        entries[i].dy = static_cast<int16_t>(dy);
      }
      previous = point;
    }
  }
  // If the enumeration ended early, the remaining entries get their codes with steps of (0, 0), so
  // that the whole array is filled.
  for (; i < count; ++i) entries[i].code = pstro->pwszOrg[i];
  const bool sent = PdlGlyphRun(&pdev->channel, &pstro->rclBkGround, CommandFlags(pstro), start.x, start.y, entries,
                                static_cast<uint16_t>(count)) != nullptr;
  PdevPoolFree(pdev->pool, entries);
  return sent ? TRUE : FALSE;
}

// MulDiv, the fixed system colours and their brushes, system metrics and
// the palette calls.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The standard colour scheme, 0x00BBGGRR, by COLOR_ index.
constexpr COLORREF kSysColors[] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};
// Taken from the table itself, which has 31 colours, so the valid indexes are 0 to 30. It also
// sizes the brush cache below.
constexpr int kSysColorCount = static_cast<int>(sizeof(kSysColors) / sizeof(kSysColors[0]));

}  // namespace

// The product is formed in 64 bits, so two int factors cannot overflow it. A zero denominator and
// a result outside int both give -1, which a caller cannot tell from a true result of -1.
extern "C" int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  const int64_t p = static_cast<int64_t>(nNumber) * nNumerator;
  int64_t q = p / nDenominator;
  const int64_t r = p % nDenominator;
  // Halves round away from zero.
  const int64_t twiceR = 2 * (r < 0 ? -r : r);
  // Widened before the sign is changed, because negating INT32_MIN as an int would overflow.
  const int64_t absD = nDenominator < 0 ? -int64_t{nDenominator} : int64_t{nDenominator};
  // The sign comes from the operands, since the truncated quotient may be 0: 1 * -1 / 2 has q = 0
  // and r = -1 and must become -1. Likewise 5 * 3 / 2 has q = 7 and r = 1, and 2 >= 2 makes it 8.
  if (twiceR >= absD) q += ((p < 0) != (nDenominator < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

// An index out of range gives 0, the same value as black.
extern "C" DWORD GetSysColor(int nIndex) {
  return nIndex >= 0 && nIndex < kSysColorCount ? kSysColors[nIndex] : 0;
}

extern "C" HBRUSH GetSysColorBrush(int nIndex) {
  Guard hold(GdiLock());
  if (nIndex < 0 || nIndex >= kSysColorCount) return nullptr;
  // Brushes are made at the first request for an index and kept, so later calls return the same
  // handle. The lock taken above guards this array as well.
  static std::shared_ptr<Brush> brushes[kSysColorCount];
  if (!brushes[nIndex]) {
    auto b = std::make_shared<Brush>();
    b->color = kSysColors[nIndex];
    b->stock = true;
    Insert(b);
    brushes[nIndex] = b;
  }
  return ToHandle<HBRUSH>(brushes[nIndex]->handle);
}

extern "C" int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return ScreenWidth();
    case SM_CYSCREEN: return ScreenHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

// ---- Palettes ------------------------------------------------------------------

extern "C" HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  Guard hold(GdiLock());
  if (Fault("CreatePalette")) return nullptr;
  // The entry count must be 1 to 256; it sets how many bytes are read behind the header below, so
  // the caller's block must really hold that many.
  if (!plpal || plpal->palVersion != PALETTE_VERSION || plpal->palNumEntries == 0 || plpal->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  p->entries.resize(plpal->palNumEntries);
  // The struct declares a single trailing entry, so the copy starts from that field's byte offset
  // and runs on through the entries behind it.
  std::memcpy(p->entries.data(), reinterpret_cast<const BYTE*>(plpal) + offsetof(LOGPALETTE, palPalEntry),
              p->entries.size() * sizeof(PALETTEENTRY));
  return ToHandle<HPALETTE>(Insert(p));
}

extern "C" HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  auto o = Find(hPal);
  if (!o || o->kind != Kind::Palette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uint64_t previous = dc->s.palette ? dc->s.palette->handle : 0;
  // The new palette is counted up before the old one is counted down, so selecting the palette
  // that is already selected leaves its count as it was and does not pass through zero.
  o->selected += 1;
  if (dc->s.palette) dc->s.palette->selected -= 1;
  dc->s.palette = o;
  return ToHandle<HPALETTE>(previous);
}

extern "C" UINT RealizePalette(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return GDI_ERROR;
  auto* pal = static_cast<Palette*>(dc->s.palette.get());
  // Only an 8 bit surface on a palette display, with a palette that is not stock, has colours to
  // map; otherwise 0 entries are realized.
  if (!PaletteDisplay() || !pal || pal->stock || !dc->surface || dc->surface->bpp != 8) return 0;
  std::vector<uint32_t>& colors = dc->surface->palette;
  UINT mapped = 0;
  for (const PALETTEENTRY& e : pal->entries) {
    // Surface colours are kept as 0x00RRGGBB, unlike a COLORREF: red 255, green 128, blue 0
    // becomes 0xFF8000.
    const uint32_t c = (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
    if (std::find(colors.begin(), colors.end(), c) == colors.end()) {
      // With 256 colours in use a new one is not mapped, but the loop goes on, as later entries
      // may already be in the table and still count. Colours are only appended, so pixel indexes
      // in use keep their meaning.
      if (colors.size() >= 256) continue;
      colors.push_back(c);
    }
    ++mapped;
  }
  return mapped;
}

extern "C" UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
  Guard hold(GdiLock());
  Palette* p = Get<Palette>(hpal, Kind::Palette);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const UINT n = static_cast<UINT>(p->entries.size());
  // Without a buffer the call reports the palette's size, whatever the start index is.
  if (!pPalEntries) return n;
  if (iStart >= n) return 0;
  // The start is below n here, so the subtraction cannot wrap: 10 entries asked from 250 of 256
  // give 6.
  const UINT count = std::min(cEntries, n - iStart);
  std::memcpy(pPalEntries, p->entries.data() + iStart, count * sizeof(PALETTEENTRY));
  return count;
}

extern "C" UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries) {
  Guard hold(GdiLock());
  Palette* p = Get<Palette>(hpal, Kind::Palette);
  if (!p || p->stock) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const UINT n = static_cast<UINT>(p->entries.size());
  if (!pPalEntries || iStart >= n) return 0;
  const UINT count = std::min(cEntries, n - iStart);
  // Only the palette object changes. The colour table of a surface is not touched until
  // RealizePalette runs.
  std::memcpy(p->entries.data() + iStart, pPalEntries, count * sizeof(PALETTEENTRY));
  return count;
}

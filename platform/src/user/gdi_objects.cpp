// The GDI handle table, stock objects, the display's facts, and the drawing
// target that every drawing call reaches the pixels through.
#include "gdi_internal.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "platform/host.h"

namespace gdi {

namespace {

// Keeps GDI objects alive under numeric handles and carries drawing down to the pixels. Lookups
// and drawing functions take no lock themselves and rely on the caller holding GdiLock; the Host
// functions at the end take it on their own. A drawing call gets a Target from MakeTarget, which
// has already cut the clip to the surface, and passes it to the fill functions. These combine
// pattern and pixel through a ternary code, and Store then brings the result to a value the bitmap
// may hold.
struct Table {
  std::unordered_map<uint64_t, std::shared_ptr<Object>> objects;
  uint64_t serial = 0;
  // Grows in Insert and is not lowered by Erase, so stock objects must stay in the table for
  // HostLiveGdiObjectCount to be right.
  size_t stockCount = 0;
};

Table& Objects() {
  static auto* table = new Table();
  return *table;
}

// A handle is the kind from bit 40 up, with the serial number shifted left by 2 below it. A brush
// (kind 3) inserted first gets 0x30000000004.
constexpr int kKindShift = 40;

struct Journal {
  bool on = false;
  std::vector<HostDrawRecord> records;
};
Journal& TheJournal() {
  static auto* j = new Journal();
  return *j;
}

}  // namespace

// Recursive, so a thread that already holds it can enter another function that locks it.
std::recursive_mutex& GdiLock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

uint64_t Insert(std::shared_ptr<Object> object) {
  Table& t = Objects();
  // The serial is raised before use, so it starts at 1, and the kind is never 0 either; no object
  // gets a null handle.
  const uint64_t h = (static_cast<uint64_t>(object->kind) << kKindShift) | (++t.serial << 2);
  object->handle = h;
  // `stock` must be set before the object is inserted, since it is counted just here.
  if (object->stock) ++t.stockCount;
  t.objects.emplace(h, std::move(object));
  return h;
}

// The result shares ownership: an object found here outlives an Erase for as long as the caller
// keeps the pointer.
std::shared_ptr<Object> Find(const void* handle) {
  Table& t = Objects();
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

// Reads the bits without consulting the table, so an erased handle still tells its kind, and a
// null handle gives 0, which is no Kind.
Kind KindOfHandle(const void* handle) {
  return static_cast<Kind>((reinterpret_cast<uintptr_t>(handle) >> kKindShift) & 0xFF);
}

Dc* GetDc(HDC hdc) {
  Dc* dc = Get<Dc>(hdc, Kind::Dc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Drops the table's reference only. An object still selected into a DC lives on through the DC's
// own pointer, and an unknown handle is ignored.
void Erase(uint64_t handle) { Objects().objects.erase(handle); }

bool Fault(std::string_view name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

// ---- Display facts ------------------------------------------------------------

int DisplayBits() { return HostGetFactInt("display.bits", 32) == 8 ? 8 : 32; }
bool PaletteDisplay() { return DisplayBits() == 8; }
// A width below 1 becomes 1 and one above 16384 becomes 16384. The two limits together can still
// exceed what NewBitmap allows, so Screen has to handle a refusal.
int ScreenWidth() { return static_cast<int>(std::clamp(HostGetFactInt("display.width", 1920), 1L, 16384L)); }
int ScreenHeight() { return static_cast<int>(std::clamp(HostGetFactInt("display.height", 1080), 1L, 16384L)); }

// The order matters: it gives the entry numbers of the default palette, and Nearest settles ties
// in favour of the earlier colour.
const std::vector<uint32_t>& StaticColors() {
  // The twenty reserved colours of a palette display, 0x00RRGGBB.
  static const std::vector<uint32_t> colors = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
      0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  return colors;
}

std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp) {
  constexpr int64_t kMaxSide = 32767;
  // Counted at four bytes a pixel whatever the depth, as `px` stores them. 8192 x 8192 is exactly
  // the limit and passes; one more column is refused. The product is taken in 64 bits so it cannot
  // overflow.
  constexpr int64_t kMaxBytes = int64_t{256} << 20;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      int64_t{width} * height * 4 > kMaxBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->px.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Store looks for the nearest colour in this list, so an 8-bit bitmap needs it before anything
    // is drawn.
    if (bpp == 8) b->palette = StaticColors();
    return b;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

std::shared_ptr<Bitmap> StockBitmap() {
  static std::shared_ptr<Bitmap> bmp;
  if (!bmp) {
    bmp = NewBitmap(1, 1, 1);
    bmp->stock = true;
    Insert(bmp);
  }
  return bmp;
}

std::shared_ptr<Bitmap> Screen() {
  static std::shared_ptr<Bitmap> screen;
  const int bits = DisplayBits(), w = ScreenWidth(), h = ScreenHeight();
  // The facts are read on each call, and a change of size or depth replaces the screen with a new
  // white one. Earlier contents are not carried over.
  if (!screen || screen->bpp != bits || screen->width != w || screen->height != h) {
    auto fresh = NewBitmap(w, h, bits);
    // If the new size cannot be allocated, the previous screen stays in use; on the first call
    // that is null.
    if (!fresh) return screen;
    std::fill(fresh->px.begin(), fresh->px.end(), 0xFFFFFF);
    // The screen is not put in the handle table, so this mark does not add to stockCount.
    fresh->stock = true;
    screen = fresh;
  }
  return screen;
}

std::shared_ptr<Object> Stock(int index) {
  static std::shared_ptr<Object> stock[20];
  // Index 9 is a gap in the stock object numbering.
  if (index < 0 || index >= 20 || index == 9) return nullptr;
  if (stock[index]) return stock[index];
  std::shared_ptr<Object> o;
  auto brush = [](COLORREF c, UINT style) {
    auto b = std::make_shared<Brush>();
    b->color = c;
    b->style = style;
    return b;
  };
  auto pen = [](COLORREF c, int style) {
    auto p = std::make_shared<Pen>();
    p->color = c;
    p->style = style;
    return p;
  };
  auto font = [](LONG height, LONG weight, BYTE pitch, const char16_t* face) {
    auto f = std::make_shared<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = DEFAULT_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    // Stops one short of the array, and the zeroed LOGFONTW supplies the terminator.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->lf.lfFaceName[i] = face[i];
    return f;
  };
  switch (index) {
    case WHITE_BRUSH: o = brush(0xFFFFFF, BS_SOLID); break;
    case LTGRAY_BRUSH: o = brush(0xC0C0C0, BS_SOLID); break;
    case GRAY_BRUSH: o = brush(0x808080, BS_SOLID); break;
    case DKGRAY_BRUSH: o = brush(0x404040, BS_SOLID); break;
    case BLACK_BRUSH: o = brush(0x000000, BS_SOLID); break;
    case NULL_BRUSH: o = brush(0, BS_NULL); break;
    case WHITE_PEN: o = pen(0xFFFFFF, PS_SOLID); break;
    case BLACK_PEN: o = pen(0x000000, PS_SOLID); break;
    case NULL_PEN: o = pen(0, PS_NULL); break;
    // A negative height asks for a character height, a positive one, as for the System font below,
    // for a cell height.
    case 10: case 11: case 16: o = font(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Courier New"); break;
    case 12: o = font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif"); break;
    case SYSTEM_FONT: case 14: o = font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System"); break;
    case DEFAULT_GUI_FONT: o = font(-11, FW_NORMAL, DEFAULT_PITCH, u"MS Shell Dlg"); break;
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<Palette>();
      for (uint32_t c : StaticColors())
        p->entries.push_back({static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0});
      o = p;
      break;
    }
    case 18: o = brush(0xFFFFFF, BS_SOLID); break;
    case 19: o = pen(0x000000, PS_SOLID); break;
    default: return nullptr;
  }
  // Marked before Insert so that it is counted as stock, and cached afterwards so that later calls
  // return the same handle.
  o->stock = true;
  Insert(o);
  stock[index] = o;
  return o;
}

// ---- Colours -------------------------------------------------------------------

uint32_t Nearest(const std::vector<uint32_t>& colors, uint32_t rgb) {
  // With no colours to choose from, the colour comes back unchanged.
  uint32_t best = colors.empty() ? rgb : colors[0];
  long bestDist = -1;
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  for (uint32_t c : colors) {
    const int dr = r - static_cast<int>((c >> 16) & 0xFF);
    const int dg = g - static_cast<int>((c >> 8) & 0xFF);
    const int db = b - static_cast<int>(c & 0xFF);
    const long dist = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
    // Strictly less, so the first of equal distances wins: 0x404040 is 12288 away from black,
    // 0x800000 and 0x808080 alike, and black is taken.
    if (bestDist < 0 || dist < bestDist) {
      bestDist = dist;
      best = c;
      if (dist == 0) break;
    }
  }
  return best;
}

uint32_t Store(const Bitmap& bmp, uint32_t rgb) {
  rgb &= 0xFFFFFF;
  if (bmp.bpp == 1) {
    const int sum = static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
    // The three channels add up to at most 765, and the upper half turns white: 0x808080 sums to
    // 384 and is white, 0x7F7F7F sums to 381 and is black.
    return sum >= 383 ? 0xFFFFFF : 0;
  }
  if (bmp.bpp == 8) return Nearest(bmp.palette, rgb);
  return rgb;
}

void StoreRow(const Bitmap& bmp, uint32_t* row, size_t count) {
  if (bmp.bpp == 32) return;
  // Remembers the last conversion, so a run of equal pixels costs one search of the palette. The
  // starting value has its top byte set and so equals no 0x00RRGGBB pixel.
  uint32_t lastIn = ~0u, lastOut = 0;
  for (size_t i = 0; i < count; ++i) {
    if (row[i] != lastIn) {
      lastIn = row[i];
      lastOut = Store(bmp, row[i]);
    }
    row[i] = lastOut;
  }
}

uint32_t ResolveColor(const Dc& dc, COLORREF c) {
  const DWORD flags = c >> 24;
  if (flags == 0x01) {  // PALETTEINDEX
    auto* pal = static_cast<Palette*>(dc.s.palette.get());
    // The low 16 bits are the entry number: 0x01000005 means entry 5. An entry beyond the palette,
    // or a missing palette, gives black.
    const size_t i = c & 0xFFFF;
    if (pal && i < pal->entries.size()) {
      const PALETTEENTRY& e = pal->entries[i];
      return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
    }
    return 0;
  }
  // Other flags, palette-relative included, are dropped and the colour is used directly. Rgb swaps
  // red and blue, so 0x0000FF becomes 0xFF0000.
  return Rgb(c & 0xFFFFFF);
}

// ---- Target --------------------------------------------------------------------

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give zero size, never a negative one: 0..10 with 20..30 becomes
  // 20..20.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Counts rectangles, not shapes, so two that together form one larger rectangle are still complex.
int RegionType(const std::vector<RECT>& rects) {
  size_t n = 0;
  for (const RECT& r : rects)
    if (!Empty(r)) ++n;
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Target MakeTarget(Dc* dc) {
  Target t;
  t.dc = dc;
  t.bmp = dc->surface.get();
  // Without a surface the target has a null bitmap and no clip, which the fill functions treat as
  // nothing to draw.
  if (!t.bmp) return t;
  // Logical coordinates need both offsets: with the surface origin at 10 and the viewport at 5,
  // logical x = 3 lands on 18. Bounds and clip are in device coordinates and take the origin
  // alone.
  t.ox = dc->surfaceOrigin.x + dc->s.viewport.x;
  t.oy = dc->surfaceOrigin.y + dc->s.viewport.y;
  RECT area = {dc->surfaceOrigin.x + dc->bounds.left, dc->surfaceOrigin.y + dc->bounds.top,
               dc->surfaceOrigin.x + dc->bounds.right, dc->surfaceOrigin.y + dc->bounds.bottom};
  // Keeps each clip rectangle inside the bitmap. The fill functions rely on this, as they form row
  // pointers without further checks.
  area = Intersect(area, RECT{0, 0, t.bmp->width, t.bmp->height});
  // No clip at all allows the whole area, whereas a clip with an empty list allows nothing.
  if (!dc->s.clip) {
    if (!Empty(area)) t.clip.push_back(area);
    return t;
  }
  for (const RECT& c : *dc->s.clip) {
    RECT r = {c.left + dc->surfaceOrigin.x, c.top + dc->surfaceOrigin.y, c.right + dc->surfaceOrigin.x,
              c.bottom + dc->surfaceOrigin.y};
    r = Intersect(r, area);
    if (!Empty(r)) t.clip.push_back(r);
  }
  return t;
}

void FillSurfaceRect(Target& t, RECT r, uint32_t pattern, uint8_t index) {
  if (!t.bmp) return;
  RasterRowFn row = RasterRowFunction(index);
  // Clip rectangles must not overlap, or a code that inverts the destination would be applied
  // twice where they do.
  for (const RECT& c : t.clip) {
    const RECT q = Intersect(r, c);
    if (Empty(q)) continue;
    const size_t n = static_cast<size_t>(q.right - q.left);
    for (int y = q.top; y < q.bottom; ++y) {
      uint32_t* d = t.bmp->Row(y) + q.left;
      // There is no source here, so `index` has to be a code that does not read one.
      row(d, nullptr, pattern, n);
      // Combining two permitted values can give one the bitmap cannot hold, so the row is
      // converted again at 1 and 8 bits.
      StoreRow(*t.bmp, d, n);
    }
  }
}

void FillSurfaceSpan(Target& t, int y, int x0, int x1, uint32_t pattern, uint8_t index) {
  if (x1 <= x0) return;
  FillSurfaceRect(t, RECT{x0, y, x1, y + 1}, pattern, index);
}

void PlotSurface(Target& t, int x, int y, uint32_t pattern, uint8_t index) {
  if (!t.bmp) return;
  for (const RECT& c : t.clip) {
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
      uint32_t* d = t.bmp->Row(y) + x;
      *d = Store(*t.bmp, RasterApply(index, pattern, 0, *d) & 0xFFFFFF);
      // Stops at the first rectangle holding the point, so the pixel is combined once.
      return;
    }
  }
}

bool BrushPattern(const Dc& dc, uint32_t* pattern) {
  auto* b = static_cast<Brush*>(dc.s.brush.get());
  // On false `*pattern` is left unset, so callers must test the result first.
  if (!b || b->style == BS_NULL) return false;
  *pattern = dc.surface ? Store(*dc.surface, ResolveColor(dc, b->color)) : ResolveColor(dc, b->color);
  return true;
}

// The pen is lent, not shared: the pointer is good while the DC keeps that pen selected.
bool PenOf(const Dc& dc, const Pen** pen) {
  auto* p = static_cast<Pen*>(dc.s.pen.get());
  if (!p || p->style == PS_NULL) return false;
  *pen = p;
  return true;
}

// ---- Journal -------------------------------------------------------------------

void JournalBlit(const char* function, DWORD rop, RECT dest, RECT source) {
  Journal& j = TheJournal();
  if (!j.on) return;
  HostDrawRecord r;
  r.function = function;
  r.rop = rop;
  r.dest = dest;
  r.source = source;
  j.records.push_back(std::move(r));
}

void JournalText(const char* function, std::u16string_view text, POINT at, COLORREF color, LONG escapement) {
  Journal& j = TheJournal();
  if (!j.on) return;
  HostDrawRecord r;
  r.function = function;
  // The view is copied because the record outlives the call that was given the text.
  r.text = std::u16string(text);
  r.at = at;
  r.color = color;
  r.escapement = escapement;
  j.records.push_back(std::move(r));
}

}  // namespace gdi

using namespace gdi;

void HostDrawJournalEnable(bool on) {
  std::lock_guard<std::recursive_mutex> hold(GdiLock());
  TheJournal().on = on;
  // Records are cleared on switching off as well as on, so they have to be taken before the
  // journal is disabled.
  TheJournal().records.clear();
}

std::vector<HostDrawRecord> HostDrawJournalTake() {
  std::lock_guard<std::recursive_mutex> hold(GdiLock());
  std::vector<HostDrawRecord> out;
  // The swap hands over the records in drawing order and leaves the journal empty, still on if it
  // was on.
  out.swap(TheJournal().records);
  return out;
}

size_t HostLiveGdiObjectCount() {
  std::lock_guard<std::recursive_mutex> hold(GdiLock());
  Table& t = Objects();
  // Stock objects are made on first use and would otherwise raise the count; leaving them out
  // means growth points to objects the program created.
  return t.objects.size() - t.stockCount;
}

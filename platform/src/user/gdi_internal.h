// GDI objects of the display graphics: the handle table, the object records
// and the drawing target every drawing call works through. Every entry
// point holds GdiLock() for its whole run; the raw pointers the lookups
// return are valid while it is held.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

namespace gdi {

enum class Kind : uint8_t { Dc = 1, Bitmap, Brush, Pen, Font, Region, Palette, Icon };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  uint64_t handle = 0;
  bool stock = false;
  int selected = 0;  // how many DCs (or saved DC states) hold it
};

// Pixels are 0x00RRGGBB, top row first, whatever the bit depth; the depth
// decides which values a pixel may take: black and white at 1 bit, the
// colours of `palette` at 8 bits.
struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int width = 0;
  int height = 0;
  int bpp = 32;
  std::vector<uint32_t> px;
  std::vector<uint32_t> palette;  // 8-bit bitmaps: the colours it can hold
  uint64_t ownerDc = 0;           // the memory DC it is selected into
  uint32_t* Row(int y) { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW lf{};
};

// Disjoint rectangles in device coordinates.
struct Region : Object {
  Region() : Object(Kind::Region) {}
  std::vector<RECT> rects;
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct Icon : Object {
  Icon() : Object(Kind::Icon) {}
  int width = 0;
  int height = 0;
  POINT hot{};
  std::vector<uint32_t> argb;  // 0xAARRGGBB, top row first
  bool shared = false;         // a cursor: one handle per module and id, never destroyed
};

struct PointF {
  double x;
  double y;
};
struct Figure {
  std::vector<PointF> points;  // logical coordinates
  bool closed = false;
};

// What SaveDC keeps and RestoreDC puts back.
struct DcState {
  std::shared_ptr<Object> bitmap, brush, pen, font, palette;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int fillMode = ALTERNATE;
  POINT viewport{};
  POINT current{};
  std::optional<std::vector<RECT>> clip;  // device coordinates; none: no clip
};

struct Dc : Object {
  Dc() : Object(Kind::Dc) {}
  bool display = false;  // CreateDCW("DISPLAY")
  bool memory = false;   // CreateCompatibleDC
  std::u16string printer;  // CreateDCW of a printer: its name
  std::vector<uint8_t> printerDevmode;  // the devmode CreateDCW was given (none: empty)
  // The printer's graphics DLL and a device state of it, made at the first
  // escape (printer_dc.cpp); null while not tried or when it cannot be had.
  std::shared_ptr<void> printerDriver;
  bool printerDriverTried = false;
  std::shared_ptr<Bitmap> surface;  // what it draws on (the selected bitmap of a memory DC)
  POINT surfaceOrigin{};            // device (0, 0) on the surface
  RECT bounds{};                    // device rectangle it may draw in
  DcState s;
  std::vector<DcState> saved;
  bool inPath = false;
  bool pathDone = false;
  std::vector<Figure> path;
};

std::recursive_mutex& GdiLock();

// Handles: the kind sits above the serial number, so a handle of one kind
// never names an object of another, and no number is given out twice.
uint64_t Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(const void* handle);
template <class T>
T* Get(const void* handle, Kind kind) {
  auto o = Find(handle);
  if (!o || o->kind != kind) return nullptr;
  return static_cast<T*>(o.get());
}
// Sets ERROR_INVALID_HANDLE when the handle is not a DC.
Dc* GetDc(HDC hdc);
// Marks a new DC (null: passed on) as the printer's and journals it.
HDC HostNewPrinterDc(HDC dc, LPCWSTR printer, const DEVMODEW* devmode = nullptr);
Kind KindOfHandle(const void* handle);
void Erase(uint64_t handle);
template <class H>
H ToHandle(uint64_t h) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(h));
}

// True (and the last error set) when a fault was injected for the name.
bool Fault(std::string_view name);

// Stock objects by GetStockObject index, made on first use.
std::shared_ptr<Object> Stock(int index);
std::shared_ptr<Bitmap> StockBitmap();  // the 1 x 1 monochrome bitmap of a fresh memory DC
std::shared_ptr<Bitmap> Screen();       // the display's surface

// Facts of the display.
int DisplayBits();  // 32, or 8 for a palette display
bool PaletteDisplay();
int ScreenWidth();
int ScreenHeight();
// The 20 static colours of a palette display.
const std::vector<uint32_t>& StaticColors();

// New bitmap; null with ERROR_NOT_ENOUGH_MEMORY beyond 32767 a side or 256 MiB.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp);

// Colours.
constexpr uint32_t Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF ColorRef(uint32_t px) { return ((px & 0xFF) << 16) | (px & 0xFF00) | ((px >> 16) & 0xFF); }
// The value a pixel of the bitmap takes for a colour.
uint32_t Store(const Bitmap& bmp, uint32_t rgb);
uint32_t Nearest(const std::vector<uint32_t>& colors, uint32_t rgb);
// Puts a whole row through Store (no-op at 32 bits).
void StoreRow(const Bitmap& bmp, uint32_t* row, size_t count);
// A COLORREF with the palette flags (0x01 index, 0x02 palette-relative) resolved.
uint32_t ResolveColor(const Dc& dc, COLORREF c);

// The drawing target of a DC: its surface, the offset from logical to
// surface coordinates and the visible rectangles in surface coordinates.
struct Target {
  Dc* dc = nullptr;
  Bitmap* bmp = nullptr;
  int ox = 0;
  int oy = 0;
  std::vector<RECT> clip;
};
Target MakeTarget(Dc* dc);
// Rectangle r (surface coordinates) through the clip: dst := op(P, -, dst).
void FillSurfaceRect(Target& t, RECT r, uint32_t pattern, uint8_t index);
// One pixel in surface coordinates through the clip.
void PlotSurface(Target& t, int x, int y, uint32_t pattern, uint8_t index);
// A span [x0, x1) of row y, surface coordinates, through the clip.
void FillSurfaceSpan(Target& t, int y, int x0, int x1, uint32_t pattern, uint8_t index);
// The pattern value of the DC's brush for its surface; false for a null brush.
bool BrushPattern(const Dc& dc, uint32_t* pattern);
bool PenOf(const Dc& dc, const Pen** pen);

RECT Intersect(const RECT& a, const RECT& b);
bool Empty(const RECT& r);
// Region type of a set of rectangles.
int RegionType(const std::vector<RECT>& rects);

// A block of source pixels for a transfer: 0x00RRGGBB, top row first.
// A monochrome source takes the target's text and background colours; on a
// monochrome target a colour source gives white where it equals `bk`, or,
// with `nearest`, where it is nearer white than black.
struct SourceImage {
  const uint32_t* px = nullptr;
  int width = 0;
  int height = 0;
  bool mono = false;
  bool nearest = false;
  uint32_t bk = 0xFFFFFF;
  const Bitmap* owner = nullptr;  // the bitmap the pixels belong to, if any
};
// Transfers the source rectangle (sx, sy, sw, sh) of src onto the logical
// rectangle (x, y, w, h) of the DC through the ternary code, sampling the
// nearest pixel; negative sizes mirror. src may be null when the code does
// not read it. False when the code needs a brush the DC lacks.
void BlitImage(Dc* dc, int x, int y, int w, int h, const SourceImage* src, int sx, int sy, int sw, int sh,
               uint8_t index);

// Shapes in surface coordinates (pixel centres at whole numbers).
// A line from (x0, y0) to (x1, y1) without its last point, in the pen's width.
void DrawSurfaceLine(Target& t, int x0, int y0, int x1, int y1, int width, uint32_t pattern, uint8_t index);
// Fills the contours (implicitly closed) by the alternate or winding rule.
void FillSurfacePolygon(Target& t, const std::vector<std::vector<PointF>>& contours, int fillMode,
                        uint32_t pattern, uint8_t index);
// Draws each contour as connected lines with the DC's pen (closing it when asked).
void StrokeFigures(Dc* dc, Target& t, const std::vector<Figure>& figures);

void JournalBlit(const char* function, DWORD rop, RECT dest, RECT source);
void JournalText(const char* function, std::u16string_view text, POINT at, COLORREF color, LONG escapement);

}  // namespace gdi

// Display graphics of the host: device contexts over in-memory 32-bit
// pixels, the raster operations and bitmap formats the driver's pages use,
// FreeType fonts, palettes, system colours and metrics, bitmap, icon and
// cursor resources, and PNG pictures of what was drawn. No window system and
// no X server: every DC draws into a bitmap of this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"  // the character sets of LOGFONTW
#include "platform/types.h"
#include "platform/wingdi_types.h"

// ---- Base types --------------------------------------------------------------

using COLORREF = DWORD;  // 0x00BBGGRR
using LPCOLORREF = COLORREF*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
static_assert(sizeof(RECT) == 16);

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;
static_assert(sizeof(POINT) == 8);

struct SIZE {
  LONG cx;
  LONG cy;
};
using LPSIZE = SIZE*;
static_assert(sizeof(SIZE) == 8);

// Typed handles: one kind of object each, never reused within a process.
struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;  // a cursor is an icon with a hot spot, as on Windows
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGDIOBJ = void*;
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

// ---- Bitmap records ----------------------------------------------------------

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32);
static_assert(offsetof(BITMAP, bmPlanes) == 16);
static_assert(offsetof(BITMAP, bmBitsPixel) == 18);
static_assert(offsetof(BITMAP, bmBits) == 24);

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;
static_assert(sizeof(BITMAPINFO) == 44);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// ---- Logical objects ---------------------------------------------------------

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
static_assert(sizeof(LOGBRUSH) == 16);

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 16);

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(LOGPALETTE) == 8);

// TEXTMETRICW comes with the shared GDI types (platform/wingdi_types.h).
static_assert(offsetof(TEXTMETRICW, tmCharSet) == 56);

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};
using LPABC = ABC*;
static_assert(sizeof(ABC) == 12);

// ---- Constants ---------------------------------------------------------------

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_PALETTE = 15;
constexpr int DEFAULT_GUI_FONT = 17;

// Object types (GetObjectType, GetCurrentObject).
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_PAL = 5;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_REGION = 8;
constexpr UINT OBJ_MEMDC = 10;

// GetDeviceCaps.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// Ternary raster operations: the index byte (bits 16-23) holds, at bit
// (P << 2 | S << 1 | D), the result for pattern P, source S and destination D.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Binary raster operations of pens and fills (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Pens and brushes.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;

// Regions.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Fonts.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// Text output.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;

// Palettes.
constexpr WORD PALETTE_VERSION = 0x300;
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// System colours (GetSysColor).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// Resources.
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }
inline LPWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(id)); }
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)

// ---- Functions ---------------------------------------------------------------
// Every function sets ERROR_INVALID_HANDLE for a handle that is stale or of
// the wrong kind, and can be made to fail by its own name with HostFaultSet.

extern "C" {
// Device contexts. CreateDCW knows L"DISPLAY" (the other arguments are
// ignored; its surface is the screen, SM_CXSCREEN x SM_CYSCREEN pixels) and
// the printers of the spooler, named by pwszDevice (a driver other than
// "DISPLAY", or none): a printer DC draws on nothing, and its creation and
// its escapes are journalled (HostPrinterDcJournal).
// A memory DC starts with a 1 x 1 monochrome bitmap selected.
ZELT_PLATFORM_API HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// On a printer DC: journalled, then handed to the printer's graphics DLL
// (DrvEscape of a device state made with the DC's devmode at the first
// escape) and its answer returned; 0 when that DLL cannot be loaded or
// enabled. A negative size, or a size without its buffer: -1
// (ERROR_INVALID_PARAMETER). Other DCs: 0, ERROR_INVALID_HANDLE for no DC.
ZELT_PLATFORM_API int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
ZELT_PLATFORM_API HDC CreateCompatibleDC(HDC hdc);
ZELT_PLATFORM_API BOOL DeleteDC(HDC hdc);
ZELT_PLATFORM_API int GetDeviceCaps(HDC hdc, int index);
ZELT_PLATFORM_API int SaveDC(HDC hdc);
ZELT_PLATFORM_API BOOL RestoreDC(HDC hdc, int nSavedDC);

// Objects.
ZELT_PLATFORM_API HGDIOBJ GetStockObject(int i);
ZELT_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
ZELT_PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
ZELT_PLATFORM_API HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
ZELT_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Planes must be 1 and the bit count 1, 4, 8, 16, 24 or 32; lpBits (may
// be null) holds rows of the bit count padded to 16 bits.
ZELT_PLATFORM_API HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
// Returns the object it replaces; for a region the region type of the new
// clip. A bitmap selected into another DC cannot be selected (null).
ZELT_PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Refuses (FALSE) an object still selected into a DC; stock objects stay.
ZELT_PLATFORM_API BOOL DeleteObject(HGDIOBJ ho);
ZELT_PLATFORM_API int GetObjectW(HANDLE h, int c, LPVOID pv);
ZELT_PLATFORM_API DWORD GetObjectType(HGDIOBJ h);
ZELT_PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

// Colours and modes of a DC.
ZELT_PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF color);
ZELT_PLATFORM_API COLORREF GetTextColor(HDC hdc);
ZELT_PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF color);
ZELT_PLATFORM_API COLORREF GetBkColor(HDC hdc);
ZELT_PLATFORM_API int SetBkMode(HDC hdc, int mode);
ZELT_PLATFORM_API int GetBkMode(HDC hdc);
ZELT_PLATFORM_API int SetROP2(HDC hdc, int rop2);
ZELT_PLATFORM_API int GetROP2(HDC hdc);
ZELT_PLATFORM_API int SetStretchBltMode(HDC hdc, int mode);
ZELT_PLATFORM_API int SetPolyFillMode(HDC hdc, int mode);
ZELT_PLATFORM_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
ZELT_PLATFORM_API BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt);

// Raster. All 256 ternary codes over destination, source and the selected
// brush. A monochrome source on a colour target draws 0 bits in the
// target's text colour and 1 bits in its background colour; a colour source
// on a monochrome target gives white where the pixel equals the source
// DC's background colour and black elsewhere. StretchBlt samples nearest.
ZELT_PLATFORM_API BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
ZELT_PLATFORM_API BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
ZELT_PLATFORM_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop);
// CLR_INVALID outside the bitmap or the clip.
ZELT_PLATFORM_API COLORREF GetPixel(HDC hdc, int x, int y);
ZELT_PLATFORM_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
ZELT_PLATFORM_API COLORREF GetNearestColor(HDC hdc, COLORREF color);

// Device-independent bitmaps: 1, 4, 8, 16 (5-5-5), 24 and 32 bits, bottom-up
// and top-down, BI_RGB, BI_RLE4 and BI_RLE8. Headers, colour tables, row
// sizes and compressed streams are checked against what the data can hold;
// a refused DIB answers 0 or null with ERROR_INVALID_DATA.
ZELT_PLATFORM_API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                        UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                        UINT ColorUse);
ZELT_PLATFORM_API int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                    int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                                    UINT iUsage, DWORD rop);
ZELT_PLATFORM_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                         const BITMAPINFO* pbmi, UINT iUsage);
// With lpvBits null only the header (and, at 8 bits or less, the colour
// table) is filled. Returns the lines copied.
ZELT_PLATFORM_API int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                                UINT usage);

// Vector drawing.
// hbr may be a system colour index plus one, as on Windows.
ZELT_PLATFORM_API int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
ZELT_PLATFORM_API int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
ZELT_PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
ZELT_PLATFORM_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
ZELT_PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
ZELT_PLATFORM_API BOOL LineTo(HDC hdc, int x, int y);
ZELT_PLATFORM_API BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
ZELT_PLATFORM_API BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
// Counter-clockwise from the start radial to the end radial.
ZELT_PLATFORM_API BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
// Inverts every other pixel of the frame: drawn twice it leaves no trace.
ZELT_PLATFORM_API BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
ZELT_PLATFORM_API BOOL BeginPath(HDC hdc);
ZELT_PLATFORM_API BOOL EndPath(HDC hdc);
ZELT_PLATFORM_API BOOL CloseFigure(HDC hdc);
ZELT_PLATFORM_API BOOL AbortPath(HDC hdc);
ZELT_PLATFORM_API BOOL StrokePath(HDC hdc);
ZELT_PLATFORM_API BOOL FillPath(HDC hdc);
ZELT_PLATFORM_API BOOL StrokeAndFillPath(HDC hdc);

// Clipping: every function answers the region type of the new clip.
ZELT_PLATFORM_API HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
ZELT_PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* lprect);
ZELT_PLATFORM_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
ZELT_PLATFORM_API int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// A null region removes the clip.
ZELT_PLATFORM_API int SelectClipRgn(HDC hdc, HRGN hrgn);
ZELT_PLATFORM_API int GetClipBox(HDC hdc, LPRECT lprect);
ZELT_PLATFORM_API int GetRgnBox(HRGN hrgn, LPRECT lprc);

// Text. Faces map to DejaVu Sans (mono and serif faces to those files),
// weight 600 and more to the bold file, italic is a shear and escapement a
// rotation of the run. Without the font files text is refused (FALSE or
// 0, ERROR_FILE_NOT_FOUND).
ZELT_PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* lplf);
ZELT_PLATFORM_API HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                    DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                    DWORD iPitchAndFamily, LPCWSTR pszFaceName);
ZELT_PLATFORM_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
ZELT_PLATFORM_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
ZELT_PLATFORM_API BOOL GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);
ZELT_PLATFORM_API int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
ZELT_PLATFORM_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
ZELT_PLATFORM_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx);
// Returns the height of the text (with DT_VCENTER or DT_BOTTOM the offset
// from the top of the rectangle to the bottom of the text), 0 on failure.
ZELT_PLATFORM_API int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);

// Palettes. On the 32-bit display RealizePalette maps nothing (0).
ZELT_PLATFORM_API HPALETTE CreatePalette(const LOGPALETTE* plpal);
ZELT_PLATFORM_API HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
ZELT_PLATFORM_API UINT RealizePalette(HDC hdc);
ZELT_PLATFORM_API UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
ZELT_PLATFORM_API UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);

// a * b / c through 64 bits, rounded to nearest with halves away from zero;
// -1 for a zero divisor or a result outside 32 bits.
ZELT_PLATFORM_API int MulDiv(int nNumber, int nNumerator, int nDenominator);
ZELT_PLATFORM_API DWORD GetSysColor(int nIndex);
// A stock brush of the colour: DeleteObject leaves it alone.
ZELT_PLATFORM_API HBRUSH GetSysColorBrush(int nIndex);
ZELT_PLATFORM_API int GetSystemMetrics(int nIndex);

// Resources of our modules (see platform/resources.h).
ZELT_PLATFORM_API HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
ZELT_PLATFORM_API HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
ZELT_PLATFORM_API HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
ZELT_PLATFORM_API LPVOID LockResource(HGLOBAL hResData);
ZELT_PLATFORM_API DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
ZELT_PLATFORM_API BOOL FreeResource(HGLOBAL hResData);
ZELT_PLATFORM_API HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
ZELT_PLATFORM_API BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
ZELT_PLATFORM_API BOOL DestroyIcon(HICON hIcon);
// The same module and id give the same handle every time.
ZELT_PLATFORM_API HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
ZELT_PLATFORM_API HCURSOR SetCursor(HCURSOR hCursor);
ZELT_PLATFORM_API HCURSOR GetCursor();
}

// ---- Host side ---------------------------------------------------------------

// Writes the bitmap selected into a DC, or a bitmap, as an 8-bit RGB PNG at
// a host path, through a temporary file renamed into place, so a failed
// write leaves nothing behind. False with the last error set on failure.
ZELT_PLATFORM_API bool HostWritePng(HDC hdc, const std::string& hostPath);
ZELT_PLATFORM_API bool HostWritePng(HBITMAP bitmap, const std::string& hostPath);
// The same for rows of 32-bit pixels 0x00RRGGBB (the layout of 32-bit DIB
// rows), rowBytes apart: the writer every part of the host layer shares.
ZELT_PLATFORM_API bool HostWritePngPixels(const uint32_t* pixels, int width, int height, size_t rowBytes,
                                          const std::string& hostPath);
// Reads a PNG back as 0x00RRGGBB pixels, top row first.
ZELT_PLATFORM_API bool HostReadPng(const std::string& hostPath, int* width, int* height,
                                   std::vector<uint32_t>* pixels);

// A DC over part of a bitmap, for the window system's window DCs: logical
// (0, 0) lies at `origin` of the bitmap and nothing is drawn outside
// `bounds` (device coordinates, relative to the origin). It holds the
// bitmap until DeleteDC; selecting another bitmap into it fails.
ZELT_PLATFORM_API HDC HostCreateSurfaceDc(HBITMAP surface, POINT origin, RECT bounds);

// Pixels of a bitmap as 0x00RRGGBB, top row first; false for a bad handle.
ZELT_PLATFORM_API bool HostBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* pixels);
// The bitmap selected into a DC (null for a bad handle).
ZELT_PLATFORM_API HBITMAP HostDcBitmap(HDC hdc);
// GDI objects (DCs included, stock objects not) alive in this process.
ZELT_PLATFORM_API size_t HostLiveGdiObjectCount();

// The journal of drawing a test can turn on: every text drawn, every
// block transfer, every arc (its bounding box as dest) and every path
// stroked or filled, in order.
struct HostDrawRecord {
  std::string function;  // "TextOutW", "ExtTextOutW", "DrawTextW", "BitBlt" ...
  std::u16string text;   // as drawn: after ellipsis and prefix processing
  POINT at{};            // text origin in logical units of the DC
  COLORREF color = 0;    // text colour
  LONG escapement = 0;   // of the font, tenths of a degree
  DWORD rop = 0;         // raster operation of a transfer
  RECT dest{};           // target rectangle of a transfer (logical)
  RECT source{};         // source rectangle of a transfer (logical; empty without source)
};
ZELT_PLATFORM_API void HostDrawJournalEnable(bool on);
ZELT_PLATFORM_API std::vector<HostDrawRecord> HostDrawJournalTake();

// Printer DCs made and escapes sent to them, in order: an entry per
// CreateDCW of a printer (escape -1, no input) and per ExtEscape.
struct HostPrinterDcRecord {
  std::u16string printer;
  int escape = -1;
  std::vector<unsigned char> input;
};
ZELT_PLATFORM_API std::vector<HostPrinterDcRecord> HostPrinterDcJournal();
ZELT_PLATFORM_API void HostPrinterDcReset();

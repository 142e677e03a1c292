// The engine objects a drawing call hands a graphics DLL (paths, clips,
// transforms, line attributes, brushes), their PATHOBJ_*, CLIPOBJ_* and
// XFORMOBJ_* services, and the engine's own path drawing that a DLL hands
// a path back to. The host side builds the objects from a scene, as GDI
// does before it calls DrvStrokePath, DrvFillPath or DrvBitBlt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

// ---- Fixed point and floats ----------------------------------------------------

using FIX = LONG;     // 28.4 fixed point
using FLOATL = float;  // a float of the user-mode interface

struct POINTFIX {
  FIX x;
  FIX y;
};
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
static_assert(sizeof(POINTFIX) == 8);
static_assert(sizeof(RECTFX) == 16);

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
static_assert(sizeof(FLOAT_LONG) == 4);

// ---- Paths -------------------------------------------------------------------------

struct PATHOBJ {
  FLONG fl;      // PO_* flags
  ULONG cCurves;  // lines and Beziers of the path
};

constexpr FLONG PO_BEZIERS = 0x00000001;
constexpr FLONG PO_ELLIPSE = 0x00000002;

// One record of a path's enumeration: a run of points of one kind.
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
static_assert(sizeof(PATHDATA) == 16);

constexpr FLONG PD_BEGINSUBPATH = 0x00000001;  // the first point is the subpath's start
constexpr FLONG PD_ENDSUBPATH = 0x00000002;
constexpr FLONG PD_RESETSTYLE = 0x00000004;
constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
constexpr FLONG PD_BEZIERS = 0x00000010;  // points are Bezier control and end points, three a curve

// Fill modes of DrvFillPath.
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

// ---- Clips ---------------------------------------------------------------------------

struct CLIPOBJ {
  ULONG iUniq;  // non-zero: the same number means the same region
  RECTL rclBounds;
  BYTE iDComplexity;  // DC_TRIVIAL, DC_RECT, DC_COMPLEX
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
static_assert(sizeof(CLIPOBJ) == 24);
static_assert(offsetof(CLIPOBJ, iDComplexity) == 20);

constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
constexpr BYTE TC_RECTANGLES = 4;
constexpr BYTE TC_PATHOBJ = 2;

constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
constexpr ULONG CD_ANY = 4;

struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20);

// ---- Transforms, line attributes, brushes -------------------------------------------

struct XFORMOBJ {
  ULONG ulReserved;
};
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
static_assert(sizeof(XFORML) == 24);

// Complexities of XFORMOBJ_iGetXform.
constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;
constexpr ULONG DDI_ERROR = 0xFFFFFFFF;

struct LINEATTRS {
  FLONG fl;  // LA_* flags
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;  // a float for a geometric line, pixels for a cosmetic one
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;  // floats for a geometric line, integers for a cosmetic one
  FLOAT_LONG elStyleState;
};
static_assert(sizeof(LINEATTRS) == 40);
static_assert(offsetof(LINEATTRS, pstyle) == 24);

constexpr FLONG LA_GEOMETRIC = 0x00000001;
constexpr FLONG LA_ALTERNATE = 0x00000002;
constexpr FLONG LA_STARTGAP = 0x00000004;
constexpr FLONG LA_STYLED = 0x00000008;
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

struct BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF for a pattern brush
  PVOID pvRbrush;     // the driver's realization, once made
  FLONG flColorType;
};
static_assert(sizeof(BRUSHOBJ) == 24);

constexpr ULONG kBrushPatternColor = 0xFFFFFFFF;
constexpr FLONG BR_DEVICE_ICM = 0x01;
constexpr FLONG BR_HOST_ICM = 0x02;

// Mixes: low byte the foreground binary raster operation (R2_* 1 to 16),
// the next byte the background one.
constexpr ULONG R2_BLACK = 1;
constexpr ULONG R2_NOP = 11;
constexpr ULONG R2_COPYPEN = 13;
constexpr ULONG R2_WHITE = 16;

extern "C" {
// Starts the path's enumeration at its first record.
ZELT_PLATFORM_API void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The next record; TRUE when more follow. At the end (or for a null path)
// a record of no points and no flags, and FALSE.
ZELT_PLATFORM_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The smallest rectangle holding every point, exclusive of its right and
// bottom edges; all zero for a path without points.
ZELT_PLATFORM_API void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
// Frees a path the engine made (CLIPOBJ_ppoGetPath); nothing for others.
ZELT_PLATFORM_API void EngDeletePath(PATHOBJ* ppo);

// Starts the enumeration of the region's rectangles; answers their number,
// or 0xFFFFFFFF when it is above cLimit (a cLimit of 0 is no limit).
ZELT_PLATFORM_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// As many rectangles as the cj bytes of *pul (an ENUMRECTS) hold; TRUE
// when more follow. FALSE with c = 0 for a buffer too small for one.
ZELT_PLATFORM_API BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The region's outline as a new path (each rectangle of the region a closed
// figure), freed with EngDeletePath; null when it cannot be made.
ZELT_PLATFORM_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// The complexity of the transform, and its matrix when pxform is not null.
// DDI_ERROR for a null transform.
ZELT_PLATFORM_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);

// The engine's own drawing of a path. On a bitmap surface they draw into
// its bits; on a device surface they break the covered pixels into
// horizontal runs and fill each with the driver's DrvBitBlt (the brush,
// the mix as a pattern ROP). FALSE when the surface or path is unusable or
// a DrvBitBlt fails.
ZELT_PLATFORM_API BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                     POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
ZELT_PLATFORM_API BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                   MIX mix, FLONG flOptions);
ZELT_PLATFORM_API BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                            BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                            POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
}

// ---- Host side --------------------------------------------------------------

// A path built point by point (28.4). MoveTo starts a subpath; LineTo and
// BezierTo add to the current one (a record per run of one kind); Close
// closes it. AddRecord appends a record as given and SetCurveCount
// overrides the curve count, to build paths the engine would never make.
class ZELT_PLATFORM_API HostPath {
 public:
  HostPath();
  ~HostPath();
  HostPath(const HostPath&) = delete;
  HostPath& operator=(const HostPath&) = delete;

  void MoveTo(FIX x, FIX y);
  void LineTo(FIX x, FIX y);
  void BezierTo(FIX x1, FIX y1, FIX x2, FIX y2, FIX x3, FIX y3);
  void Close();
  void AddRecord(FLONG flags, std::vector<POINTFIX> points);
  void SetCurveCount(ULONG curves);
  PATHOBJ* get() const;

 private:
  struct Object;
  std::unique_ptr<Object> object_;
};

// The engine's path of points: the records of a path as its enumeration
// gives them (for the engine's own drawing and for tests).
struct HostPathRecord {
  FLONG flags = 0;
  std::vector<POINTFIX> points;
};
ZELT_PLATFORM_API std::vector<HostPathRecord> HostPathRecords(PATHOBJ* ppo);

// A clip: none, a rectangle, or a region of rectangles (complex). The
// bounds are the rectangles' union.
class ZELT_PLATFORM_API HostClip {
 public:
  static std::unique_ptr<HostClip> Trivial();
  static std::unique_ptr<HostClip> Rect(const RECTL& rect, ULONG id = 0);
  static std::unique_ptr<HostClip> Region(std::vector<RECTL> rects, ULONG id = 0);
  // The region of an ellipse inside the rectangle: one rectangle a row.
  static std::unique_ptr<HostClip> Ellipse(const RECTL& bounds, ULONG id = 0);
  ~HostClip();
  HostClip(const HostClip&) = delete;
  HostClip& operator=(const HostClip&) = delete;
  CLIPOBJ* get() const;
  const std::vector<RECTL>& rects() const;

 private:
  HostClip();
  struct Object;
  std::unique_ptr<Object> object_;
};
// The rectangles of a clip object the host made (empty for a trivial one
// or an object it did not make).
ZELT_PLATFORM_API std::vector<RECTL> HostClipRects(CLIPOBJ* pco);

class ZELT_PLATFORM_API HostXform {
 public:
  explicit HostXform(const XFORML& matrix);
  ~HostXform();
  HostXform(const HostXform&) = delete;
  HostXform& operator=(const HostXform&) = delete;
  XFORMOBJ* get() const;

 private:
  struct Object;
  std::unique_ptr<Object> object_;
};

// The foreground binary raster operation of a mix as the ternary code over
// pattern and destination (R2_COPYPEN 0xF0, R2_NOP 0xAA); 0xF0 for a code
// outside 1 to 16.
ZELT_PLATFORM_API BYTE HostMixToPatternRop(MIX mix);

// A driver entry the engine calls for a device surface of this engine
// device (DrvBitBlt for the engine's path drawing), instead of the one of
// the loaded driver; null removes it.
ZELT_PLATFORM_API void HostSetDeviceEntry(HDEV hdev, ULONG index, PFN entry);
ZELT_PLATFORM_API PFN HostDeviceEntry(HDEV hdev, ULONG index);

// The engine's path drawing calls of this process, by name, oldest first.
ZELT_PLATFORM_API std::vector<std::string> HostEnginePathCalls();
ZELT_PLATFORM_API void HostClearEnginePathCalls();

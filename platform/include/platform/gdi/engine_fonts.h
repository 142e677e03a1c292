// The engine's font and string objects a graphics DLL is handed with a
// string to draw (FONTOBJ, IFIMETRICS, STROBJ, glyph bitmaps and outlines),
// their FONTOBJ_* and STROBJ_* services and EngTextOut. The host builds
// them over the DejaVu faces of font_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/engine_objects.h"
#include "platform/types.h"

using FWORD = SHORT;

// ---- Fonts ---------------------------------------------------------------------

struct FONTOBJ {
  ULONG iUniq;  // one per realized font: face, size, transform, simulations
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZEL sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
};

constexpr FLONG FO_TYPE_TRUETYPE = 0x00000004;
constexpr FLONG FO_SIM_BOLD = 0x00002000;
constexpr FLONG FO_SIM_ITALIC = 0x00004000;

// Modes of FONTOBJ_cGetGlyphs (and the answer of DrvGetGlyphMode).
constexpr ULONG FO_HGLYPHS = 0;
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;

// Embedding rights of fsType.
constexpr USHORT FM_NO_EMBEDDING = 0x0002;
constexpr USHORT FM_READONLY_EMBED = 0x0004;
constexpr USHORT FM_EDITABLE_EMBED = 0x0008;

// The PANOSE classification of a face, ten one-byte digits.
struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

// The font-wide metrics (the platform's 64-bit layout, 192 bytes); the
// names are UTF-16 strings at byte offsets from the record's start.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  LONG dpwszFamilyName;
  LONG dpwszStyleName;
  LONG dpwszFaceName;
  LONG dpwszUniqueName;
  LONG dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  LONG dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;  // the baseline's direction in notional space
  POINTL ptlAspect;    // the resolution the face was designed for
  POINTL ptlCaret;     // the caret's direction
  RECTL rclFontBox;    // the union of all glyphs' boxes, notional units
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;  // keeps the record 8-byte aligned on 64-bit
};
static_assert(sizeof(IFIMETRICS) == 192);
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8);
static_assert(offsetof(IFIMETRICS, dpwszFaceName) == 16);
static_assert(offsetof(IFIMETRICS, dpFontSim) == 24);
static_assert(offsetof(IFIMETRICS, lEmbedId) == 28);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 40);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, usWinWeight) == 46);
static_assert(offsetof(IFIMETRICS, flInfo) == 48);
static_assert(offsetof(IFIMETRICS, fsSelection) == 52);
static_assert(offsetof(IFIMETRICS, fsType) == 54);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, fwdWinAscender) == 60);
static_assert(offsetof(IFIMETRICS, fwdTypoAscender) == 70);
static_assert(offsetof(IFIMETRICS, fwdAveCharWidth) == 76);
static_assert(offsetof(IFIMETRICS, fwdCapHeight) == 80);
static_assert(offsetof(IFIMETRICS, fwdSubscriptXSize) == 84);
static_assert(offsetof(IFIMETRICS, fwdSuperscriptXSize) == 92);
static_assert(offsetof(IFIMETRICS, fwdUnderscoreSize) == 100);
static_assert(offsetof(IFIMETRICS, fwdStrikeoutPosition) == 106);
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, wcFirstChar) == 112);
static_assert(offsetof(IFIMETRICS, wcBreakChar) == 118);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, ptlAspect) == 128);
static_assert(offsetof(IFIMETRICS, ptlCaret) == 136);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144);
static_assert(offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, cKerningPairs) == 164);
static_assert(offsetof(IFIMETRICS, ulPanoseCulture) == 168);
static_assert(offsetof(IFIMETRICS, panose) == 172);
static_assert(offsetof(IFIMETRICS, Align) == 184);

// The family name and face name of a metrics record (null when the offset
// is 0).
inline const WCHAR* IfiFamilyName(const IFIMETRICS* ifi) {
  return ifi == nullptr || ifi->dpwszFamilyName == 0
             ? nullptr
             : reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
}
inline const WCHAR* IfiFaceName(const IFIMETRICS* ifi) {
  return ifi == nullptr || ifi->dpwszFaceName == 0
             ? nullptr
             : reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

// A glyph as a monochrome bitmap: origin relative to the glyph position,
// size, then rows of (cx + 7) / 8 bytes, the first pixel in bit 7.
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};

// A 32.32 fixed-point point: x and y each a 64-bit number whose high
// 32 bits are 28.4 device units and whose low 32 bits add precision.
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};
static_assert(sizeof(POINTQF) == 16);

// One glyph (the platform's 64-bit layout, 64 bytes): its bits or outline,
// the advance and bearings along the baseline in 28.4, the ink box.
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;  // the advance vector, 28.4 in the high words
};
static_assert(sizeof(GLYPHDATA) == 64);
static_assert(offsetof(GLYPHDATA, hg) == 8);
static_assert(offsetof(GLYPHDATA, fxD) == 12);
static_assert(offsetof(GLYPHDATA, fxInkBottom) == 28);
static_assert(offsetof(GLYPHDATA, rclInk) == 32);
static_assert(offsetof(GLYPHDATA, ptqD) == 48);

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};

// Modes of DrvQueryFontTree and DrvQueryAdvanceWidths.
constexpr ULONG QFT_LIGATURES = 1;
constexpr ULONG QFT_KERNPAIRS = 2;
constexpr ULONG QFT_GLYPHSET = 3;
constexpr ULONG QAW_GETWIDTHS = 0;
constexpr ULONG QAW_GETEASYWIDTHS = 1;

// ---- Strings -------------------------------------------------------------------

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;  // the advance of fixed-pitch text, else 0
  RECTL rclBkGround;
  GLYPHPOS* pgp;  // null: the positions come from STROBJ_bEnum
  LPWSTR pwszOrg;
};

constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
constexpr FLONG SO_HORIZONTAL = 0x00000002;
constexpr FLONG SO_VERTICAL = 0x00000004;
constexpr FLONG SO_REVERSED = 0x00000008;
constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;

// ---- Services ------------------------------------------------------------------

extern "C" {
ZELT_PLATFORM_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
ZELT_PLATFORM_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// One glyph per call: its bitmap (FO_GLYPHBITS) or its outline in 28.4
// device coordinates relative to the glyph position (FO_PATHOBJ); 1, or 0
// for a glyph the font cannot give.
ZELT_PLATFORM_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
ZELT_PLATFORM_API void STROBJ_vEnumStart(STROBJ* pstro);
ZELT_PLATFORM_API BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
ZELT_PLATFORM_API BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  MIX mix);
}

// ---- Host side -----------------------------------------------------------------

// A realized font over a host face: the em height in device pixels, the
// escapement (tenths of a degree, counter-clockwise on the page) and the
// simulations, or a notional-to-device transform given whole. Names,
// embedding flags and character set may be overridden, as tests need.
struct HostFontSpec {
  std::u16string face = u"DejaVu Sans";
  std::u16string family;  // empty: the face name
  LONG height = 0;        // pixels per em
  LONG escapement = 0;
  LONG weight = 400;
  bool italic = false;  // italic simulation
  bool bold = false;    // bold simulation
  BYTE charSet = 0;
  BYTE pitchAndFamily = 0;
  USHORT fsType = 0;
  ULONG uniq = 0;  // 0: the next number of the process
  bool hasXform = false;
  XFORML xform{};  // notional to device, when hasXform
};

class ZELT_PLATFORM_API HostFont {
 public:
  // Null with ERROR_FILE_NOT_FOUND when the host has no such face file.
  static std::unique_ptr<HostFont> Create(const HostFontSpec& spec);
  ~HostFont();
  HostFont(const HostFont&) = delete;
  HostFont& operator=(const HostFont&) = delete;
  FONTOBJ* get() const;
  // Advance of a character (or glyph index) along the baseline, pixels.
  double Advance(HGLYPH glyph) const;
  bool FixedPitch() const;
  struct Object;

 private:
  HostFont();
  std::unique_ptr<Object> object_;
};

// A string of a font from a baseline origin: positions from the advances
// under the font's transform, or given whole; the flags of its kind.
struct HostStringSpec {
  std::u16string text;
  POINTL origin{0, 0};
  bool glyphIndex = false;   // the text units are glyph indices
  bool vertical = false;     // top to bottom, one em a character
  bool reversed = false;     // right to left
  bool fixedPitch = false;   // default placement with one advance
  bool noPositions = false;  // pgp null: the positions only through STROBJ_bEnum
  ULONG batch = 0;           // glyphs per STROBJ_bEnum (0: all)
  std::vector<POINTL> positions;  // when not empty, the positions as given
};

class ZELT_PLATFORM_API HostString {
 public:
  HostString(const HostFont& font, const HostStringSpec& spec);
  ~HostString();
  HostString(const HostString&) = delete;
  HostString& operator=(const HostString&) = delete;
  STROBJ* get() const;
  struct Object;

 private:
  std::unique_ptr<Object> object_;
};

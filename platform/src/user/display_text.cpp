// Fonts and text of the display: logical fonts realised on the DejaVu
// files at 96 dpi, unhinted; metrics, extents and ABC widths; TextOutW,
// ExtTextOutW (glyph outlines inside a path) and DrawTextW with its
// prefix, tab, word-break and ellipsis handling.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gdi_internal.h"
#include "platform/font_files.h"

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kItalicShear = 0.2;  // about 11 degrees
// Stands in for an lfHeight of 0. It is positive, so Realize treats it as a cell height, not an em
// size.
constexpr LONG kDefaultCellHeight = 16;

// A logical font on its file, at its pixel size.
struct Realized {
  // Shared ownership keeps the face alive while this Realized is in use.
  std::shared_ptr<HostFontFace> face;
  // A copy of the request; drawing reads underline, strike-out and escapement from it.
  LOGFONTW lf{};
  // Pixels per em, left unrounded because a cell height seldom gives a whole em.
  double ppem = 0;
  // Both branches of Realize keep height == ascent + descent.
  int ascent = 0, descent = 0, height = 0, internalLeading = 0;
  int avgWidth = 0, maxWidth = 0;
  double angle = 0;  // escapement in radians, counter-clockwise
  // Used for measuring, so advances stay the same whatever the escapement.
  double shear[4] = {1, 0, 0, 1};  // italic, without rotation
  double full[4] = {1, 0, 0, 1};   // rotation after shear
};

// Looks up the file for the DC's font, opens it and derives the pixel metrics from its design
// units. On false the last error is set and *r may be partly filled, so callers must not use it.
bool Realize(const Dc& dc, Realized* r) {
  auto* font = static_cast<Font*>(dc.s.font.get());
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const LOGFONTW& lf = font->lf;
  std::u16string face;
  // Stops at the terminator or at the end of the array, whichever comes first.
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) face.push_back(lf.lfFaceName[i]);
  r->face = HostFontOpen(HostFontFileFor(face, lf.lfWeight, lf.lfPitchAndFamily));
  if (!r->face) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  r->lf = lf;
  const HostFaceInfo& info = r->face->Info();
  // Guards the divisions below against a face that reports no em size.
  const double upem = info.unitsPerEm > 0 ? info.unitsPerEm : 2048;
  // At least 1, since the cell-height branch divides by it.
  const double cellUnits = std::max(1, info.ascent + info.descent);
  LONG h = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
  // The sign of lfHeight picks the meaning. Take a face of 2048 units with ascent 1900 and descent
  // 484. A height of -12 gives an em of 12, ascent 11 (11.13), descent 3 (2.84) and a cell of 14.
  if (h < 0) {  // character height: the em
    r->ppem = -static_cast<double>(h);
    r->ascent = static_cast<int>(std::lround(info.ascent * r->ppem / upem));
    r->descent = static_cast<int>(std::lround(info.descent * r->ppem / upem));
    r->height = r->ascent + r->descent;
  } else {  // cell height
    // Same face with a height of 16: the em is 16 * 2048 / 2384 = 13.74 pixels and the ascent is
    // 13 (12.75). The descent takes the remaining 3, so rounding can't change the requested cell
    // height.
    r->ppem = h * upem / cellUnits;
    r->height = h;
    r->ascent = static_cast<int>(std::lround(info.ascent * h / cellUnits));
    r->descent = r->height - r->ascent;
  }
  // The part of the cell beyond the em, clamped because a face may have ascent + descent below its
  // em. A cell of 16 with an em of 13.74 gives 2.
  r->internalLeading = std::max(0, r->height - static_cast<int>(std::lround(r->ppem)));
  r->avgWidth = std::max(1, static_cast<int>(std::lround(info.avgCharWidth * r->ppem / upem)));
  r->maxWidth = std::max(1, static_cast<int>(std::lround(info.maxCharWidth * r->ppem / upem)));
  // lfEscapement counts tenths of a degree: 900 is 90 degrees, or pi / 2.
  r->angle = lf.lfEscapement / 10.0 * kPi / 180.0;
  const double s = lf.lfItalic ? kItalicShear : 0.0;
  r->shear[1] = s;
  const double c = std::cos(r->angle), n = std::sin(r->angle);
  // FreeType's frame is y-up: rotation [c -n; n c] times shear [1 s; 0 1].
  r->full[0] = c;
  // The off-diagonal term of rotation times shear. With no escapement c is 1 and n is 0, so full
  // equals shear.
  r->full[1] = c * s - n;
  r->full[2] = n;
  r->full[3] = n * s + c;
  return true;
}

// Rounds each character to whole pixels before anything is summed. Extent and MakeRun both add
// these integers, so measured and drawn widths agree. A character the face can't measure counts as
// 0.
int Advance(Realized& r, char16_t ch) {
  double adv = 0, l = 0, rt = 0;
  if (!r.face->Measure(ch, r.ppem, r.shear, &adv, &l, &rt)) return 0;
  return static_cast<int>(std::lround(adv));
}

ABC AbcOf(Realized& r, char16_t ch) {
  double adv = 0, l = 0, rt = 0;
  ABC abc{0, 0, 0};
  if (!r.face->Measure(ch, r.ppem, r.shear, &adv, &l, &rt)) return abc;
  const int a = static_cast<int>(std::lround(adv));
  // No ink, as for a space: the whole advance goes into B, with A and C left at 0.
  if (rt <= l) {
    abc.abcB = static_cast<UINT>(std::max(a, 0));
    return abc;
  }
  // Rounds outwards so B covers all the ink, then C makes A + B + C equal the rounded advance. Ink
  // from -0.4 to 8.1 with an advance of 7.3 gives A = -1, B = 10, C = -2, which sum to 7.
  const int left = static_cast<int>(std::floor(l)), right = static_cast<int>(std::ceil(rt));
  abc.abcA = left;
  abc.abcB = static_cast<UINT>(right - left);
  abc.abcC = a - right;
  return abc;
}

// Width in pixels, with tab stops counted from the start of the text passed in. A tabWidth of 0
// measures a tab like any other character.
int Extent(Realized& r, std::u16string_view text, int tabWidth = 0) {
  int w = 0;
  for (char16_t c : text) {
    if (c == u'\t' && tabWidth > 0) {
      // Moves to the next stop strictly to the right: with stops every 56 pixels, both 56 and 60
      // go to 112.
      w = (w / tabWidth + 1) * tabWidth;
      continue;
    }
    w += Advance(r, c);
  }
  return w;
}

// advances must hold one entry for each unit of text, since DrawRun and PathRun index both with
// the same counter.
struct Run {
  std::u16string text;
  std::vector<int> advances;  // per character, pixels (tabs already expanded)
  int underline = -1;         // index of a character to underline (a prefix), or -1
};

// Draws a run at logical (x, y), the top of its cell, through the target.
void DrawRun(Dc* dc, Target& t, Realized& r, int x, int y, const Run& run, bool background) {
  // (ux, uy) is one pixel along the baseline, (vx, vy) one pixel down the cell. At 0 degrees they
  // are (1, 0) and (0, 1). At 90 degrees they are (0, -1) and (1, 0), so the text climbs and its
  // cell extends to the right.
  const double c = std::cos(r.angle), n = std::sin(r.angle);
  // Device frame (y down): along the baseline (c, -n), downwards (n, c).
  const double ux = c, uy = -n, vx = n, vy = c;
  int width = 0;
  for (int a : run.advances) width += a;
  // From here on coordinates are those of the surface, logical plus the target's offset.
  const double ox = x + t.ox, oy = y + t.oy;
  if (background) {
    const uint32_t bk = Store(*t.bmp, ResolveColor(*dc, dc->s.bk));
    const double h = r.height;
    // The cell is filled as a four-cornered polygon because escapement can tilt it. It has to come
    // before the glyphs, which it would otherwise cover.
    FillSurfacePolygon(t,
                       {{{ox, oy}, {ox + width * ux, oy + width * uy},
                         {ox + width * ux + h * vx, oy + width * uy + h * vy}, {ox + h * vx, oy + h * vy}}},
                       ALTERNATE, bk, RasterIndex(PATCOPY));
  }
  const uint32_t ink = Store(*t.bmp, ResolveColor(*dc, dc->s.text));
  const uint8_t copy = RasterIndex(PATCOPY);
  double px = ox + r.ascent * vx, py = oy + r.ascent * vy;  // baseline origin
  const HostFaceInfo& info = r.face->Info();
  const double upem = info.unitsPerEm > 0 ? info.unitsPerEm : 2048;
  // The font gives the position y-up, negative below the baseline, hence the minus sign. A
  // position of -220 at 16 pixels per 2048 units gives 1.72, so 2 pixels down. The minimum of 1
  // keeps the line off the baseline.
  const int ulOffset = std::max(1, static_cast<int>(std::lround(-info.underlinePosition * r.ppem / upem)));
  const int ulThick = std::max(1, static_cast<int>(std::lround(info.underlineThickness * r.ppem / upem)));
  for (size_t i = 0; i < run.text.size(); ++i) {
    const char16_t ch = run.text[i];
    // Splits the pen position into a whole pixel for placing the bitmap and a fraction for
    // rendering it. At x = 10.25 the bitmap is placed from 10 and rendered shifted by 0.25. The y
    // fraction is negated for the y-up frame.
    const double fxp = std::floor(px), fyp = std::floor(py);
    HostGlyphBitmap g;
    // A tab draws no glyph, but its advance, underline and strike-out are still handled below.
    if (ch != u'\t' && r.face->Render(ch, r.ppem, r.full, px - fxp, -(py - fyp), &g)) {
      for (int gy = 0; gy < g.rows; ++gy) {
        // g.top counts upwards from the baseline, so row 0 of the bitmap lies g.top rows above it.
        const int sy = static_cast<int>(fyp) - g.top + gy;
        int gx = 0;
        // Joins neighbouring set pixels into one span [gx, end). Each nonzero byte is drawn in
        // full ink, without shades. When only clear pixels remain, gx and end both reach the width
        // and no span is drawn.
        while (gx < g.width) {
          while (gx < g.width && !g.bits[static_cast<size_t>(gy * g.width + gx)]) ++gx;
          int end = gx;
          while (end < g.width && g.bits[static_cast<size_t>(gy * g.width + end)]) ++end;
          if (end > gx) {
            const int sx = static_cast<int>(fxp) + g.left;
            FillSurfaceSpan(t, sy, sx + gx, sx + end, ink, copy);
          }
          gx = end;
        }
      }
    }
    const int adv = run.advances[i];
    const bool underline = r.lf.lfUnderline || static_cast<int>(i) == run.underline;
    if (underline && adv > 0) {
      // Drawn character by character and pixel by pixel along the baseline, so it follows the
      // rotation and a prefix can underline a single character. Each k is one line further down
      // the cell.
      for (int k = 0; k < ulThick; ++k)
        for (int s = 0; s < adv; ++s) {
          const double qx = px + s * ux + (ulOffset + k) * vx, qy = py + s * uy + (ulOffset + k) * vy;
          PlotSurface(t, static_cast<int>(std::floor(qx)), static_cast<int>(std::floor(qy)), ink, copy);
        }
    }
    if (r.lf.lfStrikeOut && adv > 0) {
      // A third of the ascent above the baseline: 4 pixels for an ascent of 13.
      const int up = std::max(1, r.ascent / 3);
      for (int s = 0; s < adv; ++s)
        PlotSurface(t, static_cast<int>(std::floor(px + s * ux - up * vx)),
                    static_cast<int>(std::floor(py + s * uy - up * vy)), ink, copy);
    }
    // The pen stays in fractions, so rounding errors don't build up along slanted text.
    px += adv * ux;
    py += adv * uy;
  }
}

// The glyph outlines of a run as closed figures of the DC's path.
void PathRun(Dc* dc, Realized& r, int x, int y, const Run& run) {
  // Same geometry as DrawRun, but without the target's offset: paths hold logical coordinates, and
  // the offset is added when the path is filled or stroked.
  const double c = std::cos(r.angle), n = std::sin(r.angle);
  const double ux = c, uy = -n, vx = n, vy = c;
  double px = x + r.ascent * vx, py = y + r.ascent * vy;
  for (size_t i = 0; i < run.text.size(); ++i) {
    std::vector<std::vector<HostOutlinePoint>> contours;
    if (r.face->Outline(run.text[i], r.ppem, r.full, &contours)) {
      for (const auto& contour : contours) {
        Figure f;
        f.closed = true;
        // Outline points are y-up from the baseline origin, the path is y-down, so y is
        // subtracted.
        for (const HostOutlinePoint& p : contour) f.points.push_back(PointF{px + p.x, py - p.y});
        // A contour of fewer than two points encloses nothing and has no segment to stroke.
        if (f.points.size() >= 2) dc->path.push_back(std::move(f));
      }
    }
    px += run.advances[i] * ux;
    py += run.advances[i] * uy;
  }
}

// Sets one advance per character. Caller spacing in dx comes first and must have an entry for each
// character; then tab stops, if tabWidth is positive; then the font's own advance.
Run MakeRun(Realized& r, std::u16string_view text, const INT* dx, int tabWidth) {
  Run run;
  run.text.assign(text);
  int pos = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int a;
    if (dx) {
      a = dx[i];
    } else if (text[i] == u'\t' && tabWidth > 0) {
      // The distance to the next stop, by the same rule as Extent: at 60 with stops every 56 it is
      // 112 - 60 = 52. Change both together, or alignment and drawing will disagree.
      a = (pos / tabWidth + 1) * tabWidth - pos;
    } else {
      a = Advance(r, text[i]);
    }
    run.advances.push_back(a);
    pos += a;
  }
  return run;
}

// Common body of TextOutW and ExtTextOutW. It lays out the run, journals it, then sends it either
// to the open path or to the bitmap.
BOOL OutputText(const char* name, HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR str, size_t count,
                const INT* dx) {
  Guard hold(GdiLock());
  if (Fault(name)) return FALSE;
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (count > 0 && !str) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!Realize(*dc, &r)) return FALSE;
  // Zero characters with a null pointer is accepted, so the view needs some valid pointer to start
  // from.
  const std::u16string_view text(str ? str : u"", count);
  const Run run = MakeRun(r, text, dx, 0);
  JournalText(name, text, POINT{x, y}, dc->s.text, r.lf.lfEscapement);
  // While a path is open nothing is painted: the rectangle and its options are not applied.
  if (dc->inPath) {
    PathRun(dc, r, x, y, run);
    return TRUE;
  }
  Target t = MakeTarget(dc);
  // A DC without a bitmap has nothing to draw on, which counts as success.
  if (!t.bmp) return TRUE;
  // The rectangle is painted first so that the text lands on top of it.
  if (rect && (options & ETO_OPAQUE)) {
    const uint32_t bk = Store(*t.bmp, ResolveColor(*dc, dc->s.bk));
    FillSurfaceRect(t, RECT{rect->left + t.ox, rect->top + t.oy, rect->right + t.ox, rect->bottom + t.oy}, bk,
                    RasterIndex(PATCOPY));
  }
  if (rect && (options & ETO_CLIPPED)) {
    const RECT clip{rect->left + t.ox, rect->top + t.oy, rect->right + t.ox, rect->bottom + t.oy};
    // Narrows the clip of this call's Target to the rectangle, piece by piece. The DC's own clip
    // in dc->s.clip is not written.
    std::vector<RECT> kept;
    for (const RECT& c : t.clip) {
      const RECT i = Intersect(c, clip);
      if (!Empty(i)) kept.push_back(i);
    }
    t.clip = kept;
  }
  // With an opaque rectangle the background colour is already down, so the run does not fill its
  // cell again. Text reaching beyond the rectangle then gets no background there.
  DrawRun(dc, t, r, x, y, run, dc->s.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)));
  return TRUE;
}

}  // namespace

extern "C" HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  Guard hold(GdiLock());
  if (Fault("CreateFontIndirectW")) return nullptr;
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  // Copied by value, so the caller may reuse its structure. The face file is not looked for until
  // Realize runs.
  std::memcpy(&f->lf, lplf, sizeof(LOGFONTW));
  // Forces a terminator, so a name that fills the whole array loses its last unit.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return ToHandle<HFONT>(Insert(f));
}

extern "C" HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                             DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                             DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  // Reduced to 0 or 1 before narrowing to a byte; a plain cast would turn a nonzero 0x100 into 0.
  lf.lfItalic = bItalic ? 1 : 0;
  lf.lfUnderline = bUnderline ? 1 : 0;
  lf.lfStrikeOut = bStrikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // Leaves the last element untouched, and it is zero from the initialisation. A null name leaves
  // the face name empty.
  for (int i = 0; pszFaceName && pszFaceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}

extern "C" BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!Realize(*dc, &r)) return FALSE;
  // Built locally and copied at the end, so a failing call leaves the caller's structure as it
  // was.
  TEXTMETRICW tm{};
  tm.tmHeight = r.height;
  tm.tmAscent = r.ascent;
  tm.tmDescent = r.descent;
  tm.tmInternalLeading = r.internalLeading;
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = r.avgWidth;
  tm.tmMaxCharWidth = r.maxWidth;
  // A weight of 0 means no preference and is reported as normal.
  tm.tmWeight = r.lf.lfWeight == 0 ? FW_NORMAL : r.lf.lfWeight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = r.lf.lfItalic;
  tm.tmUnderlined = r.lf.lfUnderline;
  tm.tmStruckOut = r.lf.lfStrikeOut;
  // As on Windows, the "fixed pitch" bit is set for variable-pitch fonts.
  tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE |
                                          (r.face->Info().fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                                          (r.lf.lfPitchAndFamily & 0xF0));
  // Echoes the request, as do the family bits above; neither is read from the font file.
  tm.tmCharSet = r.lf.lfCharSet;
  *lptm = tm;
  return TRUE;
}

extern "C" BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!psizl || c < 0 || (c > 0 && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!Realize(*dc, &r)) return FALSE;
  // No tab width is passed, so tabs are not expanded. With c == 0 the width is 0 and the height is
  // still the full cell.
  psizl->cx = Extent(r, std::u16string_view(lpString ? lpString : u"", static_cast<size_t>(c)));
  psizl->cy = r.height;
  return TRUE;
}

extern "C" BOOL GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // The upper bound makes the cast to char16_t below lossless. The caller's array needs wLast -
  // wFirst + 1 entries.
  if (!lpABC || wLast < wFirst || wLast > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!Realize(*dc, &r)) return FALSE;
  for (UINT ch = wFirst; ch <= wLast; ++ch) lpABC[ch - wFirst] = AbcOf(r, static_cast<char16_t>(ch));
  return TRUE;
}

// Returns the name requested at creation, not that of the file opened for it. For "Sans", a null
// buffer yields 5, counting the terminator. A buffer of 3 receives "Sa" and the call returns 2,
// not counting it.
extern "C" int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  auto* font = static_cast<Font*>(dc->s.font.get());
  if (!font) return 0;
  int n = 0;
  while (n < LF_FACESIZE - 1 && font->lf.lfFaceName[n]) ++n;
  if (!lpName) return n + 1;
  if (c <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int copy = std::min(n, c - 1);
  std::memcpy(lpName, font->lf.lfFaceName, static_cast<size_t>(copy) * sizeof(WCHAR));
  lpName[copy] = 0;
  return copy;
}

extern "C" BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Must be caught before the cast to size_t, which would turn -1 into an enormous length.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return OutputText("TextOutW", hdc, x, y, 0, nullptr, lpString, static_cast<size_t>(c), nullptr);
}

extern "C" BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                            const INT* lpDx) {
  return OutputText("ExtTextOutW", hdc, x, y, options, lprect, lpString, c, lpDx);
}

// ---- DrawTextW -----------------------------------------------------------------

namespace {

struct Line {
  std::u16string text;
  // Index into text after the prefix marks are removed, or -1 for none.
  int underline = -1;
};

// Removes the prefix marks: "&&" is a "&", "&x" underlines x.
Line StripPrefix(std::u16string_view in) {
  // "&File" becomes "File" with underline 0, and "A&&B" becomes "A&B" with none. A lone "&" at the
  // end is dropped. With several marks the last one wins, as each overwrites the index.
  Line out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&' && i + 1 < in.size()) {
      ++i;
      if (in[i] != u'&') out.underline = static_cast<int>(out.text.size());
      out.text.push_back(in[i]);
    } else if (in[i] != u'&') {
      out.text.push_back(in[i]);
    }
  }
  return out;
}

std::vector<Line> SplitLines(std::u16string_view text, UINT format) {
  std::vector<std::u16string_view> raw;
  if (format & DT_SINGLELINE) {
    raw.push_back(text);
  } else {
    size_t start = 0;
    // Runs one step past the end so the text after the last break is added too. Empty text
    // therefore yields one empty line, and "a\n" yields "a" and an empty line.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
        raw.push_back(text.substr(start, i - start));
        // Skips the second half of a CR LF pair, which would otherwise add an empty line.
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
  }
  std::vector<Line> lines;
  for (auto v : raw) {
    // Prefixes are handled after splitting, so the underline index is relative to its own line.
    if (format & DT_NOPREFIX) lines.push_back(Line{std::u16string(v), -1});
    else lines.push_back(StripPrefix(v));
  }
  return lines;
}

// Breaks a line at spaces so that each part fits the width; a word wider
// than the width stays whole on its own line.
std::vector<Line> WordBreak(Realized& r, const Line& line, int width, int tab) {
  // Each outer pass emits one line starting at i; end marks the text accepted so far. An empty
  // input still emits one empty line, which keeps blank lines in the layout.
  std::vector<Line> out;
  const std::u16string& s = line.text;
  size_t i = 0;
  while (true) {
    size_t end = i, j = i;
    while (j < s.size()) {
      // k moves over the spaces before a word and then over the word, so the gap is measured with
      // it.
      size_t k = j;
      while (k < s.size() && s[k] == u' ') ++k;
      while (k < s.size() && s[k] != u' ') ++k;
      // The test on end lets the first word through whatever its width, so every pass makes
      // progress. At 10 pixels per character and a width of 70, "aaa bbb" fits exactly and "ccc"
      // starts the next line.
      if (end != i && Extent(r, std::u16string_view(s).substr(i, k - i), tab) > width) break;
      end = j = k;
    }
    Line l{s.substr(i, end - i), -1};
    // Hands the underline to the part that contains it, shifted to that part's start: index 8
    // becomes 0 in a part beginning at 8.
    if (line.underline >= static_cast<int>(i) && line.underline < static_cast<int>(end))
      l.underline = line.underline - static_cast<int>(i);
    out.push_back(std::move(l));
    // The spaces at a break belong to neither line. If nothing but spaces is left, no further line
    // is made.
    i = end;
    while (i < s.size() && s[i] == u' ') ++i;
    if (i >= s.size()) break;
  }
  return out;
}

// Cuts characters from the end until the text and its three dots fit. At 10 pixels each and a
// width of 70, "abcdefghij" becomes "abcd...". If the dots alone are too wide, they remain anyway.
void Ellipsize(Realized& r, Line* line, int width, int tab) {
  if (Extent(r, line->text, tab) <= width) return;
  std::u16string s = line->text;
  while (!s.empty() && Extent(r, s + u"...", tab) > width) s.pop_back();
  line->text = s + u"...";
  // The underlined character was cut, and its index would now point at a dot.
  if (line->underline >= static_cast<int>(s.size())) line->underline = -1;
}

}  // namespace

// Settles the lines first (split, wrap, shorten), then measures them, and only then places and
// draws them. DT_CALCRECT stops after measuring, so it sees the same lines that drawing would.
extern "C" int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  Guard hold(GdiLock());
  if (Fault("DrawTextW")) return 0;
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (!lprc || !lpchText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative count means the text is null-terminated.
  const size_t n = cchText < 0 ? std::char_traits<char16_t>::length(lpchText) : static_cast<size_t>(cchText);
  Realized r;
  if (!Realize(*dc, &r)) return 0;
  // Tab stops every eight average characters, 56 pixels for an average of 7; 0 turns expansion
  // off.
  const int tab = (format & DT_EXPANDTABS) ? 8 * r.avgWidth : 0;
  const int width = lprc->right - lprc->left;
  std::vector<Line> lines;
  for (const Line& l : SplitLines(std::u16string_view(lpchText, n), format)) {
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      for (const Line& part : WordBreak(r, l, width, tab)) lines.push_back(part);
    } else {
      lines.push_back(l);
    }
  }
  // Applied to every line, and before measuring, so the widest line is that of the shortened text.
  if (format & DT_END_ELLIPSIS)
    for (Line& l : lines) Ellipsize(r, &l, width, tab);
  const int lineHeight = r.height;
  const int total = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, Extent(r, l.text, tab));
  // Left and top stay as the anchor; right and bottom move to fit the text. Nothing is drawn.
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + total;
    return total;
  }
  int y = lprc->top;
  // Vertical alignment applies to single-line text alone. A 16-pixel line centred in 30 pixels
  // starts 7 below the top. Centring wins if both flags are set.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = lprc->bottom - lineHeight;
  }
  Target t = MakeTarget(dc);
  // Limits painting to the rectangle through this call's Target. Text going into a path is not
  // clipped.
  if (!(format & DT_NOCLIP) && t.bmp) {
    const RECT clip{lprc->left + t.ox, lprc->top + t.oy, lprc->right + t.ox, lprc->bottom + t.oy};
    std::vector<RECT> kept;
    for (const RECT& c : t.clip) {
      const RECT i = Intersect(c, clip);
      if (!Empty(i)) kept.push_back(i);
    }
    t.clip = kept;
  }
  const int top = y;
  for (const Line& l : lines) {
    Run run = MakeRun(r, l.text, nullptr, tab);
    // MakeRun leaves the underline at -1, so the prefix index is carried over here.
    run.underline = l.underline;
    int lw = 0;
    for (int a : run.advances) lw += a;
    int x = lprc->left;
    // Uses the summed advances. A line wider than the rectangle gives a negative offset and sticks
    // out equally on both sides.
    if (format & DT_CENTER) x = lprc->left + (width - lw) / 2;
    else if (format & DT_RIGHT) x = lprc->right - lw;
    JournalText("DrawTextW", l.text, POINT{x, y}, dc->s.text, r.lf.lfEscapement);
    if (dc->inPath) PathRun(dc, r, x, y, run);
    else if (t.bmp) DrawRun(dc, t, r, x, y, run, dc->s.bkMode == OPAQUE);
    y += lineHeight;
  }
  // With these flags the result runs from the rectangle's top to the bottom of the text: 7 + 16 =
  // 23 in the centred example.
  if (format & (DT_VCENTER | DT_BOTTOM)) return top + total - lprc->top;
  return total;
}

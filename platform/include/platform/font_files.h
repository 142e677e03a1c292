// The host's font files through FreeType: which DejaVu file a face name
// maps to, and unhinted measuring, monochrome rendering and outlines of
// glyphs at a pixel size through a 2 x 2 transform. The display graphics
// and the graphics engine's glyphs both use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// Font-wide values in font units.
struct HostFaceInfo {
  int unitsPerEm = 0;
  int ascent = 0;   // OS/2 Windows ascent
  int descent = 0;  // OS/2 Windows descent (positive)
  int avgCharWidth = 0;
  int maxCharWidth = 0;  // width of the font's bounding box
  int underlinePosition = 0;  // below the baseline: negative
  int underlineThickness = 0;
  bool fixedPitch = false;
  int boxLeft = 0, boxBottom = 0, boxRight = 0, boxTop = 0;  // all glyphs' box, y upwards
  uint8_t panose[10] = {};                                   // OS/2 PANOSE digits
  char vendor[4] = {};                                       // OS/2 vendor id
};

// A glyph's coverage, one byte per pixel (0 or 1), `left` and `top` the
// offsets of its first column and row from the pen position (top upwards).
struct HostGlyphBitmap {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> bits;
};

struct HostOutlinePoint {
  double x;
  double y;  // upwards, in pixels from the pen position
};

// A contour with its curves kept: a start, then lines (one point) and
// cubic Beziers (three points; quadratic ones raised to cubic).
struct HostOutlineSegment {
  bool cubic = false;
  HostOutlinePoint points[3] = {};
};
struct HostOutlineContour {
  HostOutlinePoint start{0, 0};
  std::vector<HostOutlineSegment> segments;
};

// A character code with this bit set is a glyph index of the face.
constexpr char32_t kHostGlyphIndex = 0x80000000u;

// Pixels the strokes of a simulated bold glyph grow by at an em of ppem
// pixels: a 24th of the em, as FreeType emboldens a glyph slot. A bold
// simulation is the regular face thickened so, wherever it is drawn.
inline double HostBoldSimulationPixels(double ppem) { return ppem / 24; }

class HostFontFace {
 public:
  ~HostFontFace();
  HostFontFace(const HostFontFace&) = delete;
  HostFontFace& operator=(const HostFontFace&) = delete;

  const HostFaceInfo& Info() const { return info_; }
  // Unhinted advance (pixels) and the horizontal ink extent of the glyph
  // through the transform {xx, xy, yx, yy}; false without such a glyph
  // outline (the font's missing-glyph box is used then, as GDI does).
  bool Measure(char32_t ch, double ppem, const double matrix[4], double* advance, double* inkLeft,
               double* inkRight);
  // Monochrome coverage through the transform, the pen at the fraction
  // (fx, fy) of a pixel. With `embolden` pixels the outline is first
  // widened and heightened by that much (FreeType's emboldening: the left
  // and bottom edges stay, the strokes grow rightwards and upwards).
  bool Render(char32_t ch, double ppem, const double matrix[4], double fx, double fy, HostGlyphBitmap* out,
              double embolden = 0);
  // Closed contours, curves flattened.
  bool Outline(char32_t ch, double ppem, const double matrix[4], std::vector<std::vector<HostOutlinePoint>>* out);
  // The same with the curves kept, emboldened as Render does.
  bool OutlineCurves(char32_t ch, double ppem, const double matrix[4], std::vector<HostOutlineContour>* out,
                     double embolden = 0);

  struct Impl;
  explicit HostFontFace(std::unique_ptr<Impl> impl, const HostFaceInfo& info);

 private:
  std::unique_ptr<Impl> impl_;
  HostFaceInfo info_;
};

// Folder of the font files: the host fact "display.fonts", by default the
// system's DejaVu folder.
ZELT_PLATFORM_API std::string HostFontFolder();
// The file a face maps to: DejaVu Sans, or DejaVu Sans Mono for fixed-pitch
// and typewriter faces, DejaVu Serif for serif faces; a weight of 600 or
// more takes the bold file.
ZELT_PLATFORM_API std::string HostFontFileFor(std::u16string_view face, LONG weight, BYTE pitchAndFamily);
// The face of a font file, opened once per process; null with
// ERROR_FILE_NOT_FOUND when the file is missing or not a font.
ZELT_PLATFORM_API std::shared_ptr<HostFontFace> HostFontOpen(const std::string& file);

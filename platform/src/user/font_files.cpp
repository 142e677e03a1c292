// FreeType faces of the host's font files, opened once per process.
#include "platform/font_files.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/host.h"

// Opens scalable font files through FreeType and turns single characters into advances, ink
// extents, one-bit bitmaps or outlines. HostFontFileFor picks a file for a requested face, and
// HostFontOpen loads it and shares the result. The glyph methods then take the face's lock, choose
// a face with FaceFor, and run Prepare, Load and, for some, Embolden in that order. Each step
// changes the FreeType face or its single glyph slot, so the lock is held until the result has
// been copied out. LibraryLock guards the opening of faces and may be taken while a face's lock is
// held, not the other way round.
struct HostFontFace::Impl {
  FT_Face face = nullptr;
  FT_Face linked = nullptr;  // the face of the characters `face` lacks (opened on first need)
  bool linkTried = false;
  std::mutex lock;
  ~Impl() {
    if (linked) FT_Done_Face(linked);
    if (face) FT_Done_Face(face);
  }
};

namespace {

// Allocated once and not deleted, so it stays usable while other statics are destroyed at exit.
std::mutex& LibraryLock() {
  static auto* m = new std::mutex();
  return *m;
}

// Callers hold LibraryLock, as the static is filled in without a lock here. A failed start leaves
// null, so the next call tries again.
FT_Library Library() {
  static FT_Library lib = nullptr;
  if (!lib && FT_Init_FreeType(&lib) != 0) lib = nullptr;
  return lib;
}

// Sets the size and transform; false when FreeType refuses them.
bool Prepare(FT_Face face, double ppem, const double m[4], double fx, double fy) {
  if (ppem <= 0 || ppem > 4096) return false;
  // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: a ppem of 12.5 becomes
  // 800. The zero width means the same as the height.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72) != 0) return false;
  FT_Matrix matrix;
  // The matrix is in 16.16 fixed point, so 1.0 becomes 65536 and 0.5 becomes 32768. The order of
  // `m` is xx, xy, yx, yy.
  matrix.xx = static_cast<FT_Fixed>(std::lround(m[0] * 65536));
  matrix.xy = static_cast<FT_Fixed>(std::lround(m[1] * 65536));
  matrix.yx = static_cast<FT_Fixed>(std::lround(m[2] * 65536));
  matrix.yy = static_cast<FT_Fixed>(std::lround(m[3] * 65536));
  FT_Vector delta{static_cast<FT_Pos>(std::lround(fx * 64)), static_cast<FT_Pos>(std::lround(fy * 64))};
  // The face keeps this transform and FT_Load_Glyph applies it, so Prepare must come before Load,
  // and each call sets it anew rather than inherit the last caller's.
  FT_Set_Transform(face, &matrix, &delta);
  return true;
}

bool Load(FT_Face face, char32_t ch) {
  // With the kHostGlyphIndex bit set, the other bits are already a glyph number and the character
  // map is skipped.
  const FT_UInt index = (ch & kHostGlyphIndex) != 0 ? static_cast<FT_UInt>(ch & ~kHostGlyphIndex)
                                                    : FT_Get_Char_Index(face, ch);  // 0: the missing-glyph box
  // Without hinting the shape scales evenly, and without embedded bitmaps the slot holds an
  // outline. The format is still checked because the callers go on to read glyph->outline.
  return FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
         face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

// As Windows links its interface fonts to faces of the East Asian scripts,
// a character the face lacks (Japanese on a page of the Japanese module) is
// taken from the system's fallback face, when the machine has one; without
// it the face's missing-glyph box is drawn.
constexpr const char* kLinkedFaceFile = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

FT_Library Library();

FT_Face FaceFor(HostFontFace::Impl& impl, char32_t ch) {
  // A glyph number means something only in the face it came from, so it stays with that face. So
  // does any character below 0x2E80, where the East Asian blocks begin, even if the face lacks it.
  if ((ch & kHostGlyphIndex) != 0 || ch < 0x2E80 || FT_Get_Char_Index(impl.face, ch) != 0) return impl.face;
  if (!impl.linkTried) {
    // Set before the attempt, so a missing fallback file costs one try per face and not one per
    // character.
    impl.linkTried = true;
    std::lock_guard<std::mutex> hold(LibraryLock());
    FT_Library lib = Library();
    if (lib && FT_New_Face(lib, kLinkedFaceFile, 0, &impl.linked) != 0) impl.linked = nullptr;
  }
  if (impl.linked && FT_Get_Char_Index(impl.linked, ch) != 0) return impl.linked;
  return impl.face;
}

// Widens the loaded outline by `pixels` (0: as it is). A strength beyond
// any glyph's size is refused rather than handed to FreeType.
bool Embolden(FT_Face face, double pixels) {
  if (pixels == 0) return true;
  // Written as !(pixels > 0) so that a NaN, which fails every comparison, is refused along with
  // negative strengths.
  if (!(pixels > 0) || pixels > 4096) return false;
  // The strength is in 1/64 pixel, so 0.5 becomes 32. The outline has already been transformed by
  // Load, so the matrix does not scale this widening.
  return FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(std::lround(pixels * 64))) == 0;
}

struct Flatten {
  std::vector<std::vector<HostOutlinePoint>>* out;
  HostOutlinePoint last{0, 0};
  // FreeType gives outline points in 1/64 pixel: 96 becomes 1.5.
  static HostOutlinePoint P(const FT_Vector* v) { return {v->x / 64.0, v->y / 64.0}; }
  // Needs an open contour in `out`. FT_Outline_Decompose starts each contour with a move, and
  // MoveTo adds the list.
  void Add(HostOutlinePoint p) {
    out->back().push_back(p);
    last = p;
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flatten*>(user);
  f->out->emplace_back();
  f->Add(Flatten::P(to));
  // Zero tells FT_Outline_Decompose to go on; any other value would stop it.
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  static_cast<Flatten*>(user)->Add(Flatten::P(to));
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flatten*>(user);
  // The start point is copied before the loop because Add overwrites `last` with each new point.
  const HostOutlinePoint a = f->last, b = Flatten::P(c), e = Flatten::P(to);
  // The start is already in the contour, so the steps run from t = 1/8 to t = 1, which lands on
  // the end point. With x values 0, 8 and 0, the middle step gives 2 * 0.5 * 0.5 * 8 = 4.
  for (int i = 1; i <= 8; ++i) {
    const double t = i / 8.0, u = 1 - t;
    f->Add({u * u * a.x + 2 * u * t * b.x + t * t * e.x, u * u * a.y + 2 * u * t * b.y + t * t * e.y});
  }
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flatten*>(user);
  const HostOutlinePoint a = f->last, b = Flatten::P(c1), c = Flatten::P(c2), e = Flatten::P(to);
  // Eight steps as for the quadratic curve: x values 0, 8, 8 and 0 give 3 + 3 = 6 at t = 0.5.
  for (int i = 1; i <= 8; ++i) {
    const double t = i / 8.0, u = 1 - t;
    f->Add({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * e.x,
            u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * e.y});
  }
  return 0;
}

// The outline with its curves, quadratic segments raised to cubic.
struct Curves {
  std::vector<HostOutlineContour>* out;
  // The current point. A quadratic segment arrives without its start, which CurveConic needs to
  // work out the first cubic control point.
  HostOutlinePoint last{0, 0};
};
int CurveMove(const FT_Vector* to, void* user) {
  auto* c = static_cast<Curves*>(user);
  c->out->emplace_back();
  c->last = c->out->back().start = Flatten::P(to);
  return 0;
}
int CurveLine(const FT_Vector* to, void* user) {
  auto* c = static_cast<Curves*>(user);
  HostOutlineSegment s;
  // A line fills just points[0], its end; a cubic segment puts its end in points[2].
  s.points[0] = c->last = Flatten::P(to);
  c->out->back().segments.push_back(s);
  return 0;
}
int CurveConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Curves*>(user);
  const HostOutlinePoint a = c->last, q = Flatten::P(control), e = Flatten::P(to);
  HostOutlineSegment s;
  s.cubic = true;
  // Each cubic control point lies two thirds of the way from an end to the quadratic control
  // point, which gives exactly the same curve. With x values 0, 3 and 6 the controls are 2 and 4.
  s.points[0] = {a.x + 2.0 / 3 * (q.x - a.x), a.y + 2.0 / 3 * (q.y - a.y)};
  s.points[1] = {e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)};
  s.points[2] = c->last = e;
  c->out->back().segments.push_back(s);
  return 0;
}
int CurveCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Curves*>(user);
  HostOutlineSegment s;
  s.cubic = true;
  s.points[0] = Flatten::P(c1);
  s.points[1] = Flatten::P(c2);
  s.points[2] = c->last = Flatten::P(to);
  c->out->back().segments.push_back(s);
  return 0;
}

}  // namespace

// Contours are appended to `out`, which is not cleared first, and some may already be there if the
// decomposition fails partway.
bool HostFontFace::OutlineCurves(char32_t ch, double ppem, const double matrix[4],
                                 std::vector<HostOutlineContour>* out, double embolden) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  FT_Face face = FaceFor(*impl_, ch);
  if (!Prepare(face, ppem, matrix, 0, 0) || !Load(face, ch) || !Embolden(face, embolden)) return false;
  // Zeroed so that shift and delta are 0 and the points reach the callbacks unscaled.
  FT_Outline_Funcs funcs{};
  funcs.move_to = CurveMove;
  funcs.line_to = CurveLine;
  funcs.conic_to = CurveConic;
  funcs.cubic_to = CurveCubic;
  Curves c{out};
  return FT_Outline_Decompose(&face->glyph->outline, &funcs, &c) == 0;
}

HostFontFace::HostFontFace(std::unique_ptr<Impl> impl, const HostFaceInfo& info)
    : impl_(std::move(impl)), info_(info) {}
HostFontFace::~HostFontFace() = default;

// The advance is the unhinted width in 16.16 pixels, which the matrix does not affect, while the
// ink edges come from the transformed outline.
bool HostFontFace::Measure(char32_t ch, double ppem, const double matrix[4], double* advance, double* inkLeft,
                           double* inkRight) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  FT_Face face = FaceFor(*impl_, ch);
  if (!Prepare(face, ppem, matrix, 0, 0) || !Load(face, ch)) return false;
  *advance = face->glyph->linearHoriAdvance / 65536.0;
  FT_BBox box;
  // This box encloses the control points too, so it can be somewhat wider than the ink itself.
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  // A space has no points and reports both ink edges as 0.
  if (face->glyph->outline.n_points == 0) box.xMin = box.xMax = 0;
  *inkLeft = box.xMin / 64.0;
  *inkRight = box.xMax / 64.0;
  return true;
}

bool HostFontFace::Render(char32_t ch, double ppem, const double matrix[4], double fx, double fy,
                          HostGlyphBitmap* out, double embolden) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  FT_Face face = FaceFor(*impl_, ch);
  if (!Prepare(face, ppem, matrix, fx, fy) || !Load(face, ch) || !Embolden(face, embolden)) return false;
  // Rendering replaces the slot's outline with a bitmap, so widening has to happen before it. The
  // fraction (fx, fy) is already in the outline and decides which pixels are set.
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  out->left = face->glyph->bitmap_left;
  out->top = face->glyph->bitmap_top;
  out->width = static_cast<int>(bm.width);
  out->rows = static_cast<int>(bm.rows);
  out->bits.assign(static_cast<size_t>(out->width) * static_cast<size_t>(out->rows), 0);
  for (int y = 0; y < out->rows; ++y) {
    // Rows are `pitch` bytes apart, which may include padding. Pixels are packed eight to a byte
    // with the leftmost in the high bit: x = 10 is in byte 1, shifted down by 5.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < out->width; ++x)
      out->bits[static_cast<size_t>(y * out->width + x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return true;
}

bool HostFontFace::Outline(char32_t ch, double ppem, const double matrix[4],
                           std::vector<std::vector<HostOutlinePoint>>* out) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  FT_Face face = FaceFor(*impl_, ch);
  if (!Prepare(face, ppem, matrix, 0, 0) || !Load(face, ch)) return false;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  Flatten f{out};
  return FT_Outline_Decompose(&face->glyph->outline, &funcs, &f) == 0;
}

std::string HostFontFolder() {
  // A test may point the machine at another folder; otherwise the faces are
  // those of C:\Windows\Fonts, and a root laid out without them falls back
  // to the system's folder.
  std::string folder = HostGetFact("display.fonts");
  if (!folder.empty()) return folder;
  const std::string root = HostRootDir();
  if (!root.empty()) {
    std::string fonts = root + "/drive_c/Windows/Fonts";
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as absent and
    // leads to the system's folder.
    if (std::filesystem::exists(fonts + "/DejaVuSans.ttf", ec)) return fonts;
  }
  return kHostSystemFontFolder;
}

std::string HostFontFileFor(std::u16string_view face, LONG weight, BYTE pitchAndFamily) {
  std::string lower;
  // Characters beyond ASCII become '?', so a name written in them matches no word below and is
  // judged by pitch and family alone.
  for (char16_t c : face) lower.push_back(c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?');
  auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
  const BYTE family = pitchAndFamily & 0xF0;
  std::string stem = "DejaVuSans";
  // Fixed pitch is tested first and so wins over a serif name or family. In the next test "sans"
  // cancels "serif", so "MS Sans Serif" becomes a serif face only if its family bits say roman
  // (0x10).
  if (has("mono") || has("courier") || has("console") || has("fixed") || has("terminal") ||
      (pitchAndFamily & 0x03) == 1 || family == 0x30) {
    stem = "DejaVuSansMono";
  } else if ((has("serif") && !has("sans")) || has("times") || has("roman") || has("georgia") || has("mincho") ||
             family == 0x10) {
    stem = "DejaVuSerif";
  }
  // Semibold (600) and heavier use the bold file; medium (500) stays regular. "Times New Roman" at
  // 700, without fixed pitch, gives DejaVuSerif-Bold.ttf.
  if (weight >= 600) stem += "-Bold";
  return HostFontFolder() + "/" + stem + ".ttf";
}

// The lock covers both lookup and opening, so two threads asking for one file get the same face.
// Failures are not remembered, and a later call tries again.
std::shared_ptr<HostFontFace> HostFontOpen(const std::string& file) {
  std::lock_guard<std::mutex> hold(LibraryLock());
  static auto* open = new std::map<std::string, std::shared_ptr<HostFontFace>>();
  // Every host root links the same system faces: a face is kept by the
  // identity of its file, so that the roots of a process share one copy.
  std::string key = file;
  struct stat st{};
  // stat follows links, so different paths to one file give the same device and inode key. If it
  // fails, the path itself is the key.
  if (::stat(file.c_str(), &st) == 0) key = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  auto it = open->find(key);
  if (it != open->end()) return it->second;
  FT_Library lib = Library();
  FT_Face face = nullptr;
  if (!lib || FT_New_Face(lib, file.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
    // A face that opened but is not scalable has to be released here, as nothing owns it yet.
    if (face) FT_Done_Face(face);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  HostFaceInfo info;
  // The metrics from here on are in font units, not pixels.
  info.unitsPerEm = face->units_per_EM;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2) {
    info.ascent = os2->usWinAscent;
    info.descent = os2->usWinDescent;
    info.avgCharWidth = os2->xAvgCharWidth;
    std::memcpy(info.panose, os2->panose, sizeof info.panose);
    std::memcpy(info.vendor, os2->achVendID, sizeof info.vendor);
  } else {
    info.ascent = face->ascender;
    // FreeType's descender is normally negative below the baseline; negating it matches the
    // positive usWinDescent, so -512 becomes 512.
    info.descent = -face->descender;
    info.avgCharWidth = face->units_per_EM / 2;
  }
  // The width of the box around the font's glyphs, not the widest advance: edges at -200 and 1800
  // give 2000.
  info.maxCharWidth = static_cast<int>(face->bbox.xMax - face->bbox.xMin);
  info.boxLeft = static_cast<int>(face->bbox.xMin);
  info.boxBottom = static_cast<int>(face->bbox.yMin);
  info.boxRight = static_cast<int>(face->bbox.xMax);
  info.boxTop = static_cast<int>(face->bbox.yMax);
  info.underlinePosition = face->underline_position;
  info.underlineThickness = face->underline_thickness;
  info.fixedPitch = FT_IS_FIXED_WIDTH(face);
  auto impl = std::make_unique<HostFontFace::Impl>();
  // From here Impl owns the face and its destructor releases it.
  impl->face = face;
  auto result = std::make_shared<HostFontFace>(std::move(impl), info);
  open->emplace(key, result);
  return result;
}

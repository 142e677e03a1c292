// The engine's font and string objects over the host's DejaVu faces, and
// EngTextOut, which paints the glyph bitmaps through the engine's path fill.
#include "platform/gdi/engine_fonts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "engine_objects_internal.h"
#include "platform/font_files.h"
#include "platform/host.h"

namespace {

// Fonts and strings are kept in one live set that does not record their kind, so each object also
// carries one of these values. FontOf and StringOf compare it after the set lookup to refuse a
// string passed as a font, or the reverse.
constexpr uint32_t kFontMagic = 0x464F4E54;    // "FONT"
constexpr uint32_t kStringMagic = 0x5354524F;  // "STRO"

// A hit on the named host fault sets the last error. The services call this before they look at
// their arguments, so a hit makes the call fail whatever was passed.
bool Fault(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

// Counting starts at 1 because HostFont::Create reads a uniq of 0 in the spec as a request for the
// next number.
std::atomic<ULONG> nextUniq{1};

// The objects this host made and not yet freed: a service given any other
// pointer refuses it without reading through it.
class LiveObjects {
 public:
  // The address stored is that of the whole Object, while lookups come in with its FONTOBJ or
  // STROBJ base. The two match because the base sits at the start; a virtual function added to
  // either Object would move the base and make the lookups fail.
  void Add(const void* p) {
    std::lock_guard<std::mutex> hold(lock_);
    live_.insert(p);
  }
  void Remove(const void* p) {
    std::lock_guard<std::mutex> hold(lock_);
    live_.erase(p);
  }
  // The lock covers the lookup only. The answer stays true just as long as the owner keeps the
  // object, so a caller must not let it be freed during a service call.
  bool Has(const void* p) {
    std::lock_guard<std::mutex> hold(lock_);
    return p != nullptr && live_.count(p) != 0;
  }

 private:
  std::mutex lock_;
  std::set<const void*> live_;
};

// The set is allocated on first use and never deleted, so a font or string destroyed late in
// program exit can still take itself out of it.
LiveObjects& Live() {
  static auto* live = new LiveObjects();
  return *live;
}

}  // namespace

struct HostFont::Object : FONTOBJ {
  uint32_t magic = kFontMagic;
  std::shared_ptr<HostFontFace> face;
  std::vector<uint64_t> metrics;  // IFIMETRICS and the names behind it, 8-byte aligned
  XFORML xform{};
  std::unique_ptr<HostXform> xformObject;
  // Length of the em's vertical axis in device pixels, at least 1.
  double ppem = 0;
  double render[4] = {};  // FreeType's matrix at ppem, the simulations in it
  // The bold simulation: pixels the outlines are widened by, 0 without.
  double embolden = 0;
  // What FONTOBJ_cGetGlyphs handed out, kept with the font.
  std::map<HGLYPH, std::vector<uint64_t>> bits;
  std::map<HGLYPH, std::unique_ptr<HostPath>> paths;
  // Keyed by mode as well as glyph, because gdf holds either a bitmap or a path pointer: asking
  // for the path must not overwrite a bitmap entry already handed out. Map nodes do not move, so
  // earlier pointers survive the adding of other glyphs.
  std::map<std::pair<ULONG, HGLYPH>, GLYPHDATA> data;
  // Glyphs measured so far (advance, ink left, ink right): a realized font
  // lays out every string it draws, on every band of a page, and a glyph's
  // measures at the font's size never change.
  struct Measures {
    double advance, left, right;
  };
  std::mutex advanceLock;
  std::map<HGLYPH, Measures> measured;
  // Looks in the cache, then measures with the lock released so that a slow face does not hold up
  // other lookups. Two threads may measure the same glyph at once; emplace keeps the first result,
  // and both are equal. A failure is not cached and is tried again on the next call.
  bool Measure(HGLYPH glyph, Measures* out) {
    {
      std::lock_guard<std::mutex> hold(advanceLock);
      auto it = measured.find(glyph);
      if (it != measured.end()) {
        *out = it->second;
        return true;
      }
    }
    // Measured without the font's rotation, slant or widening, so the results are lengths along
    // the baseline in pixels at ppem. Callers apply the direction themselves.
    const double identity[4] = {1, 0, 0, 1};
    if (!face->Measure(glyph, ppem, identity, &out->advance, &out->left, &out->right)) return false;
    std::lock_guard<std::mutex> hold(advanceLock);
    measured.emplace(glyph, *out);
    return true;
  }
};

// make_unique value-initializes the Object, so the FONTOBJ fields that Create does not set are
// zero.
HostFont::HostFont() : object_(std::make_unique<Object>()) { Live().Add(object_.get()); }
// This body runs before object_ is released, so the address leaves the set while the memory is
// still owned and cannot yet belong to a newer object.
HostFont::~HostFont() { Live().Remove(object_.get()); }
FONTOBJ* HostFont::get() const { return object_.get(); }

std::unique_ptr<HostFont> HostFont::Create(const HostFontSpec& spec) {
  const std::string file = HostFontFileFor(spec.face, spec.weight, spec.pitchAndFamily);
  std::shared_ptr<HostFontFace> face = HostFontOpen(file);
  if (face == nullptr) return nullptr;
  std::unique_ptr<HostFont> font(new HostFont());
  Object& o = *font->object_;
  const HostFaceInfo& info = face->Info();
  // A face that reports no em size is treated as having 2048 units, which keeps the divisions
  // below away from zero.
  const double upem = info.unitsPerEm > 0 ? info.unitsPerEm : 2048;
  o.face = face;
  o.iUniq = spec.uniq != 0 ? spec.uniq : nextUniq.fetch_add(1);
  o.iFace = 1;
  o.flFontType = FO_TYPE_TRUETYPE | (spec.bold ? FO_SIM_BOLD : 0) | (spec.italic ? FO_SIM_ITALIC : 0);
  if (spec.hasXform) {
    o.xform = spec.xform;
  } else {
    // s is pixels per font unit, and the escapement is in tenths of a degree, counterclockwise on
    // a y-down device. Height 20 with 2000 units and escapement 900 gives s = 0.01 and a quarter
    // turn: eM12 = -0.01, so the text runs up the page.
    const double s = spec.height / upem;
    const double a = spec.escapement / 10.0 * M_PI / 180.0;
    o.xform = XFORML{static_cast<float>(s * std::cos(a)), static_cast<float>(-s * std::sin(a)),
                     static_cast<float>(s * std::sin(a)), static_cast<float>(s * std::cos(a)), 0, 0};
  }
  o.xformObject = std::make_unique<HostXform>(o.xform);
  const XFORML& m = o.xform;
  // The second row of the matrix maps the em's vertical axis. With 2048 units and an unrotated
  // eM22 of 0.0078125 this is 16 pixels. The floor of 1 on the next line keeps k finite for a
  // degenerate matrix.
  o.ppem = std::hypot(m.eM21, m.eM22) * upem;
  if (o.ppem < 1) o.ppem = 1;
  // Notional space runs down, FreeType's up; the italic simulation slants
  // the glyph by a fifth of its height.
  const double k = upem / o.ppem;
  const double slant = spec.italic ? 0.2 : 0.0;
  // The size is already in ppem, so k divides it out and leaves rotation, stretch and slant. An
  // upright, evenly scaled font gives 1, 0, 0, 1; with italic the second entry becomes 0.2, moving
  // a point 10 pixels up by 2 pixels to the right.
  o.render[0] = m.eM11 * k;
  o.render[1] = (-m.eM21 + slant * m.eM11) * k;
  o.render[2] = -m.eM12 * k;
  o.render[3] = (m.eM22 - slant * m.eM12) * k;
  o.cxMax = static_cast<ULONG>(std::lround(info.maxCharWidth / k));
  if (spec.bold) o.embolden = HostBoldSimulationPixels(o.ppem);

  const std::u16string family = spec.family.empty() ? spec.face : spec.family;
  // The names start at the next multiple of 8 after the structure. The block is zero-filled, and
  // the + 1 for each name leaves room for its terminator, so the copies below need not write one.
  const size_t head = (sizeof(IFIMETRICS) + 7) & ~size_t{7};
  const size_t bytes = head + (family.size() + 1 + spec.face.size() + 1) * sizeof(WCHAR);
  o.metrics.assign((bytes + 7) / 8, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(o.metrics.data());
  ifi->cjThis = static_cast<ULONG>(bytes);
  // The name fields are byte offsets from the start of the structure, not pointers. The style and
  // unique names share the face name's text.
  ifi->dpwszFamilyName = static_cast<LONG>(head);
  ifi->dpwszFaceName = static_cast<LONG>(head + (family.size() + 1) * sizeof(WCHAR));
  ifi->dpwszStyleName = ifi->dpwszUniqueName = ifi->dpwszFaceName;
  auto* base = reinterpret_cast<uint8_t*>(ifi);
  std::memcpy(base + ifi->dpwszFamilyName, family.data(), family.size() * sizeof(WCHAR));
  std::memcpy(base + ifi->dpwszFaceName, spec.face.data(), spec.face.size() * sizeof(WCHAR));
  ifi->jWinCharSet = spec.charSet;
  // Zero in the spec counts as not given, and the face's own fixed-pitch flag then picks the
  // value.
  ifi->jWinPitchAndFamily = spec.pitchAndFamily != 0 ? spec.pitchAndFamily : (info.fixedPitch ? 0x31 : 0x22);
  ifi->usWinWeight = static_cast<USHORT>(spec.weight);
  ifi->fsType = spec.fsType;
  ifi->fwdUnitsPerEm = static_cast<FWORD>(upem);
  ifi->fwdWinAscender = static_cast<FWORD>(info.ascent);
  ifi->fwdWinDescender = static_cast<FWORD>(info.descent);
  ifi->fwdAveCharWidth = static_cast<FWORD>(info.avgCharWidth);
  ifi->fwdMaxCharInc = static_cast<FWORD>(info.maxCharWidth);
  ifi->fwdUnderscoreSize = static_cast<FWORD>(info.underlineThickness);
  ifi->fwdUnderscorePosition = static_cast<FWORD>(info.underlinePosition);
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{1, 1};  // scalable: no design resolution
  ifi->ptlCaret = POINTL{0, 1};
  ifi->rclFontBox = RECTL{info.boxLeft, info.boxTop, info.boxRight, info.boxBottom};
  std::memcpy(ifi->achVendId, info.vendor, sizeof ifi->achVendId);
  std::memcpy(&ifi->panose, info.panose, sizeof ifi->panose);
  ifi->wcFirstChar = 0x20;
  ifi->wcLastChar = 0xFFFC;
  ifi->wcDefaultChar = u'?';
  ifi->wcBreakChar = u' ';
  return font;
}

// In pixels at ppem and without rotation. A glyph that cannot be measured counts as 0 wide, so
// layout goes on without it.
double HostFont::Advance(HGLYPH glyph) const {
  Object::Measures m{};
  return object_->Measure(glyph, &m) ? m.advance : 0;
}

bool HostFont::FixedPitch() const { return object_->face->Info().fixedPitch; }

namespace {

HostFont::Object* FontOf(FONTOBJ* pfo) {
  // This test has to come first, since reading magic already means reading through the pointer.
  if (!Live().Has(pfo)) return nullptr;
  auto* o = static_cast<HostFont::Object*>(pfo);
  return o->magic == kFontMagic ? o : nullptr;
}

}  // namespace

extern "C" IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  if (Fault("FONTOBJ_pifi")) return nullptr;
  HostFont::Object* o = FontOf(pfo);
  // The block belongs to the font and is not resized after Create, so the pointer is good until
  // the HostFont is destroyed. The caller must not free it.
  return o == nullptr ? nullptr : reinterpret_cast<IFIMETRICS*>(o->metrics.data());
}

extern "C" XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  if (Fault("FONTOBJ_pxoGetXform")) return nullptr;
  HostFont::Object* o = FontOf(pfo);
  return o == nullptr ? nullptr : o->xformObject->get();
}

// Handles one glyph per call: only phg[0] is read, and success returns 1 even for a larger cGlyph.
// The result points into the font's own maps and lives as long as the font.
extern "C" ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (Fault("FONTOBJ_cGetGlyphs")) return 0;
  HostFont::Object* o = FontOf(pfo);
  if (o == nullptr || cGlyph == 0 || phg == nullptr || ppvGlyph == nullptr ||
      (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const HGLYPH hg = phg[0];
  // The entry is created zeroed before the glyph is known to exist. The failure paths below erase
  // it again, and after that this reference must not be used.
  GLYPHDATA& data = o->data[{iMode, hg}];
  data.hg = hg;
  // The advance and bearings along the baseline (28.4), and the advance as
  // a device vector (28.4 in the high words).
  {
    HostFont::Object::Measures measures{};
    // If measuring fails, the advance and bearings of a new entry stay 0 and the glyph is still
    // served.
    if (o->Measure(hg, &measures)) {
      const double advance = measures.advance, left = measures.left, right = measures.right;
      data.fxD = static_cast<FIX>(std::lround(advance * 16));
      data.fxA = static_cast<FIX>(std::lround(left * 16));
      data.fxAB = static_cast<FIX>(std::lround(right * 16));
      // Only the direction of the baseline is needed, as the advance is already in pixels, so the
      // vector is normalized. An advance of 10 on a level font gives 160 in the high word of x and
      // 0 in y.
      const double dx = o->xform.eM11, dy = o->xform.eM12, norm = std::hypot(dx, dy);
      if (norm > 0) {
        data.ptqD.x.QuadPart = std::llround(advance * 16 * dx / norm * 4294967296.0);
        data.ptqD.y.QuadPart = std::llround(advance * 16 * dy / norm * 4294967296.0);
      }
    }
  }
  if (iMode == FO_GLYPHBITS) {
    auto it = o->bits.find(hg);
    if (it == o->bits.end()) {
      HostGlyphBitmap bitmap;
      if (!o->face->Render(hg, o->ppem, o->render, 0, 0, &bitmap, o->embolden)) {
        o->data.erase({iMode, hg});
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      const LONG cx = bitmap.width, cy = bitmap.rows;
      // Rows are padded to whole bytes only, so 9 pixels take 2 bytes. The spare byte in the size
      // below gives even an empty glyph, such as a space, storage at aj.
      const size_t stride = (static_cast<size_t>(cx) + 7) / 8;
      const size_t bytes = offsetof(GLYPHBITS, aj) + stride * cy + 1;
      std::vector<uint64_t> store((bytes + 7) / 8, 0);
      auto* gb = reinterpret_cast<GLYPHBITS*>(store.data());
      // The renderer counts top upwards from the baseline, the device downwards: a top of 12
      // becomes an origin of y = -12.
      gb->ptlOrigin = POINTL{bitmap.left, -bitmap.top};
      gb->sizlBitmap = SIZEL{cx, cy};
      // One byte per pixel is packed to one bit, the leftmost in the top bit. Pixel 10 goes to
      // byte 1 with mask 0x20.
      for (int y = 0; y < bitmap.rows; ++y)
        for (int x = 0; x < bitmap.width; ++x)
          if (bitmap.bits[static_cast<size_t>(y) * bitmap.width + x] != 0)
            gb->aj[y * stride + (x >> 3)] |= static_cast<BYTE>(0x80 >> (x & 7));
      it = o->bits.emplace(hg, std::move(store)).first;
    }
    data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(it->second.data());
    const GLYPHBITS* gb = data.gdf.pgb;
    data.rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + gb->sizlBitmap.cx,
                        gb->ptlOrigin.y + gb->sizlBitmap.cy};
    // Ink heights are 28.4 and positive above the baseline. An origin of y = -12 with 15 rows
    // gives a top of 192 and a bottom of -48, three pixels below it.
    data.fxInkTop = -gb->ptlOrigin.y * 16;
    data.fxInkBottom = -(gb->ptlOrigin.y + gb->sizlBitmap.cy) * 16;
  } else {
    auto it = o->paths.find(hg);
    if (it == o->paths.end()) {
      std::vector<HostOutlineContour> contours;
      if (!o->face->OutlineCurves(hg, o->ppem, o->render, &contours, o->embolden)) {
        o->data.erase({iMode, hg});
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // 28.4 from the glyph position, y downwards.
      auto x = [](const HostOutlinePoint& p) { return static_cast<FIX>(std::lround(p.x * 16)); };
      auto y = [](const HostOutlinePoint& p) { return static_cast<FIX>(std::lround(-p.y * 16)); };
      auto path = std::make_unique<HostPath>();
      // Contours without segments are dropped. A segment that is not cubic is a line and uses only
      // points[0].
      for (const HostOutlineContour& contour : contours) {
        if (contour.segments.empty()) continue;
        path->MoveTo(x(contour.start), y(contour.start));
        for (const HostOutlineSegment& seg : contour.segments) {
          if (seg.cubic)
            path->BezierTo(x(seg.points[0]), y(seg.points[0]), x(seg.points[1]), y(seg.points[1]), x(seg.points[2]),
                           y(seg.points[2]));
          else
            path->LineTo(x(seg.points[0]), y(seg.points[0]));
        }
        path->Close();
      }
      it = o->paths.emplace(hg, std::move(path)).first;
    }
    data.gdf.ppo = it->second->get();
  }
  *ppvGlyph = &data;
  return 1;
}

// ---- Strings -------------------------------------------------------------------

struct HostString::Object : STROBJ {
  uint32_t magic = kStringMagic;
  std::u16string text;
  std::vector<GLYPHPOS> glyphs;
  // The most glyphs STROBJ_bEnum hands out per call; 0 means all that remain.
  ULONG batch = 0;
  ULONG next = 0;
};

HostString::HostString(const HostFont& font, const HostStringSpec& spec) : object_(std::make_unique<Object>()) {
  Live().Add(object_.get());
  Object& o = *object_;
  // The font must be live here. It is only read during construction, and the string keeps no
  // pointer to it.
  const HostFont::Object* f = FontOf(font.get());
  const XFORML& m = f->xform;
  const double upem = f->face->Info().unitsPerEm > 0 ? f->face->Info().unitsPerEm : 2048;
  const double scale = upem / f->ppem;  // pixels at ppem to notional units
  // The text is copied first because pwszOrg has to point into the string's own copy, not into the
  // caller's spec.
  o.text = spec.text;
  o.cGlyphs = static_cast<ULONG>(spec.text.size());
  o.pwszOrg = o.text.data();
  o.batch = spec.batch;
  o.flAccel = (spec.glyphIndex ? SO_GLYPHINDEX_TEXTOUT : 0) | (spec.reversed ? SO_REVERSED : 0);
  // A sine of zero may leave -0 in eM12, which still compares equal to 0, so unrotated text counts
  // as level.
  const bool level = m.eM12 == 0 && m.eM21 == 0;
  if (spec.vertical) o.flAccel |= SO_VERTICAL;
  else if (level) o.flAccel |= SO_HORIZONTAL;
  // The step of each glyph along the writing direction, notional units.
  const double sign = spec.reversed ? -1.0 : 1.0;
  std::vector<double> steps;
  for (char16_t unit : spec.text) {
    const HGLYPH hg = spec.glyphIndex ? (kHostGlyphIndex | unit) : unit;
    steps.push_back(spec.vertical ? upem : font.Advance(hg) * scale);
  }
  if (spec.fixedPitch && !steps.empty()) {
    o.flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
    // The first glyph's step sets the pitch for the whole string. With scale 128 and a first
    // advance of 9.6 pixels the increment is 10, and each step becomes 1280 units.
    o.ulCharInc = static_cast<ULONG>(std::lround(steps[0] / scale));
    // Every glyph one increment of whole pixels after the one before, so
    // that the positions are those a driver computes from the increment.
    for (double& s : steps) s = o.ulCharInc * scale;
  }
  // The running total stays unrounded and each position is rounded from it, so errors do not add
  // up: steps of 9.6 pixels land at 0, 10, 19 and 29.
  double along = 0;
  for (size_t i = 0; i < spec.text.size(); ++i) {
    GLYPHPOS gp{};
    gp.hg = spec.glyphIndex ? (kHostGlyphIndex | spec.text[i]) : spec.text[i];
    // Given positions are taken as they are, without adding the origin. The total still grows by
    // the computed steps, so the background below does not depend on them.
    if (i < spec.positions.size()) {
      gp.ptl = spec.positions[i];
    } else if (spec.vertical) {
      gp.ptl = POINTL{spec.origin.x + static_cast<LONG>(std::lround(along * m.eM21)),
                      spec.origin.y + static_cast<LONG>(std::lround(along * m.eM22))};
    } else {
      gp.ptl = POINTL{spec.origin.x + static_cast<LONG>(std::lround(sign * along * m.eM11)),
                      spec.origin.y + static_cast<LONG>(std::lround(sign * along * m.eM12))};
    }
    along += steps[i];
    o.glyphs.push_back(gp);
  }
  // The background: the cells from the ascender to the descender.
  const double asc = f->face->Info().ascent, desc = f->face->Info().descent;
  double xs[4], ys[4];
  const double ax = spec.vertical ? 0 : sign * along, ay = spec.vertical ? along : 0;
  const double corners[4][2] = {{0, -asc}, {0, desc}, {ax, -asc + ay}, {ax, desc + ay}};
  for (int c = 0; c < 4; ++c) {
    const double nx = corners[c][0], ny = corners[c][1];
    xs[c] = spec.origin.x + nx * m.eM11 + ny * m.eM21;
    ys[c] = spec.origin.y + nx * m.eM12 + ny * m.eM22;
  }
  // Replaces the corners computed above. The column starts one ascent above the origin and runs
  // for the full length of the steps.
  if (spec.vertical) {
    // A vertical column is one em wide, centred on the origin.
    const double half = upem / 2;
    const double cx[4] = {-half, half, -half, half}, cy[4] = {-asc, -asc, along - asc, along - asc};
    for (int c = 0; c < 4; ++c) {
      xs[c] = spec.origin.x + cx[c] * m.eM11 + cy[c] * m.eM21;
      ys[c] = spec.origin.y + cx[c] * m.eM12 + cy[c] * m.eM22;
    }
  }
  // The box encloses all four transformed corners, whatever the rotation or direction, and is
  // rounded outwards: 10.2 to 19.5 becomes 10 to 20.
  o.rclBkGround = RECTL{static_cast<LONG>(std::floor(*std::min_element(xs, xs + 4))),
                        static_cast<LONG>(std::floor(*std::min_element(ys, ys + 4))),
                        static_cast<LONG>(std::ceil(*std::max_element(xs, xs + 4))),
                        static_cast<LONG>(std::ceil(*std::max_element(ys, ys + 4)))};
  // Set after the last push_back, which could have moved the array. With noPositions a reader
  // finds null here and has to go through STROBJ_bEnum, which reads glyphs directly.
  o.pgp = spec.noPositions ? nullptr : o.glyphs.data();
}
HostString::~HostString() { Live().Remove(object_.get()); }
STROBJ* HostString::get() const { return object_.get(); }

namespace {

HostString::Object* StringOf(STROBJ* pstro) {
  if (!Live().Has(pstro)) return nullptr;
  auto* o = static_cast<HostString::Object*>(pstro);
  return o->magic == kStringMagic ? o : nullptr;
}

}  // namespace

extern "C" void STROBJ_vEnumStart(STROBJ* pstro) {
  if (HostString::Object* o = StringOf(pstro)) o->next = 0;
}

// The return value says whether glyphs remain after this batch, so the last batch arrives together
// with FALSE and must still be used. Five glyphs with a batch of 2 give counts 2, 2, 1 and TRUE,
// TRUE, FALSE.
extern "C" BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  HostString::Object* o = StringOf(pstro);
  if (o == nullptr || pc == nullptr || ppgpos == nullptr) {
    if (pc != nullptr) *pc = 0;
    return FALSE;
  }
  // next grows by at most what is left, so this cannot wrap; a call past the end gives a count of
  // 0 and FALSE.
  const ULONG left = static_cast<ULONG>(o->glyphs.size()) - o->next;
  const ULONG count = o->batch == 0 || o->batch > left ? left : o->batch;
  *pc = count;
  *ppgpos = o->glyphs.data() + o->next;
  o->next += count;
  return o->next < o->glyphs.size();  // more to come
}

// ---- Drawing into bitmaps --------------------------------------------------------

extern "C" BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // Painting goes in three steps, the opaque rectangle, the glyph runs, then the extra rectangles,
  // so that the text lies over its background. A failed fill ends the call and skips the later
  // steps.
  if (Fault("EngTextOut")) return FALSE;
  if (pso == nullptr || pstro == nullptr || pfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINTL origin{0, 0};
  if (pptlOrg == nullptr) pptlOrg = &origin;
  // On a bitmap the rectangles are painted as they are; a device surface
  // gets them as a path, which the engine hands to the driver as runs.
  const bool onBitmap = pso->iType == STYPE_BITMAP && pso->pvScan0 != nullptr &&
                        (pso->iBitmapFormat == BMF_1BPP || pso->iBitmapFormat == BMF_24BPP);
  auto fillRects = [&](const std::vector<RECTL>& rects, BRUSHOBJ* brush, MIX with) -> BOOL {
    // Nothing to paint, or no brush to paint with, counts as success.
    if (rects.empty() || brush == nullptr) return TRUE;
    if (onBitmap) return engine_objects::FillRectsOnBitmap(pso, pco, rects, brush, with);
    HostPath path;
    for (const RECTL& r : rects) {
      // Path coordinates are 28.4, hence the factor 16.
      path.MoveTo(r.left * 16, r.top * 16);
      path.LineTo(r.right * 16, r.top * 16);
      path.LineTo(r.right * 16, r.bottom * 16);
      path.LineTo(r.left * 16, r.bottom * 16);
      path.Close();
    }
    // The rectangles all run in the same direction, so with the winding rule overlapping ones from
    // neighbouring glyphs fill as one area; an alternate fill would leave holes where two overlap.
    return EngFillPath(pso, path.get(), pco, brush, pptlOrg, with, FP_WINDINGMODE);
  };
  // The second byte of mix is the background operation, and 0 there selects R2_COPYPEN. An empty
  // or inverted rectangle is skipped and is not an error.
  if (prclOpaque != nullptr && prclOpaque->right > prclOpaque->left && prclOpaque->bottom > prclOpaque->top &&
      !fillRects({*prclOpaque}, pboOpaque, (mix >> 8) != 0 ? (mix >> 8) : R2_COPYPEN))
    return FALSE;
  // Every glyph's set pixels as rows of runs.
  std::vector<RECTL> runs;
  // The enumeration position is stored in the string and may be left over from an earlier reader,
  // so it is reset first.
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    more = STROBJ_bEnum(pstro, &count, &glyphs);
    for (ULONG i = 0; i < count; ++i) {
      GLYPHDATA* data = nullptr;
      HGLYPH hg = glyphs[i].hg;
      // A glyph that cannot be supplied is left out, and the rest of the string is still drawn.
      if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 0 || data == nullptr ||
          data->gdf.pgb == nullptr)
        continue;
      const GLYPHBITS* gb = data->gdf.pgb;
      const LONG stride = (gb->sizlBitmap.cx + 7) / 8;
      const LONG x0 = glyphs[i].ptl.x + gb->ptlOrigin.x, y0 = glyphs[i].ptl.y + gb->ptlOrigin.y;
      // On a bitmap (a band of the page, most often) the rows and glyphs
      // that lie outside it would be clipped away when painted: they give
      // no runs.
      LONG firstRow = 0, endRow = gb->sizlBitmap.cy;
      if (onBitmap && pso->sizlBitmap.cx > 0 && pso->sizlBitmap.cy > 0) {
        // The sums are done in 64 bits so that extreme positions do not overflow.
        if (int64_t{x0} >= pso->sizlBitmap.cx || int64_t{x0} + gb->sizlBitmap.cx <= 0) continue;
        // With y0 = -5, 15 glyph rows and a surface 4 rows high, firstRow is 5 and endRow is 9,
        // which land on surface rows 0 to 3. A glyph wholly above or below gets an empty range.
        firstRow = static_cast<LONG>(std::clamp<int64_t>(-int64_t{y0}, 0, endRow));
        endRow = static_cast<LONG>(std::clamp<int64_t>(int64_t{pso->sizlBitmap.cy} - y0, firstRow, endRow));
      }
      const LONG cx = gb->sizlBitmap.cx;
      for (LONG y = firstRow; y < endRow; ++y) {
        const BYTE* row = gb->aj + y * stride;
        // Up to 64 pixels of the row from x, the leftmost in the top bit;
        // valid gets how many of them lie in the row (the rest read as 0).
        const auto bitsAt = [&](LONG x, LONG* valid) {
          // x must be less than cx. Then at least one byte is available, valid is at least 1 so
          // the loops advance, and the shift that fills up a short read stays below 64. At x = 10
          // with a stride of 3, two bytes are read and valid is 14.
          const LONG byte = x >> 3;
          const LONG avail = std::min<LONG>(8, stride - byte);
          uint64_t w = 0;
          for (LONG i = 0; i < avail; ++i) w = (w << 8) | row[byte + i];
          w <<= 8 * (8 - avail);
          *valid = avail * 8 - (x & 7);
          return w << (x & 7);
        };
        // Each stretch of set pixels inside the row is one run; clear and set
        // stretches are passed up to 64 pixels at a time.
        LONG x = 0;
        while (x < cx) {
          LONG valid = 0;
          const uint64_t clear = bitsAt(x, &valid);
          if (clear == 0) {
            x += valid;
            continue;
          }
          x += std::countl_zero(clear);
          if (x >= cx) break;
          const LONG start = x;
          for (;;) {
            // If all the valid pixels are set, the run may go on in the next window, so the loop
            // reads again. A fully set row of 100 pixels is taken as 64 and then 36, and gives a
            // single run.
            const LONG set = std::countl_one(bitsAt(x, &valid));
            x += std::min(set, valid);
            if (set < valid || x >= cx) break;
          }
          x = std::min(x, cx);
          runs.push_back(RECTL{x0 + start, y0 + y, x0 + x, y0 + y + 1});
        }
      }
    }
  }
  // The runs of the whole string go to one fill, with the low byte of mix as the foreground
  // operation.
  if (!fillRects(runs, pboFore, mix & 0xFF)) return FALSE;
  std::vector<RECTL> extras;
  // prclExtra is an array without a count: the first empty rectangle ends it, so the caller must
  // supply one after the last real entry.
  for (RECTL* r = prclExtra; r != nullptr && r->right > r->left && r->bottom > r->top; ++r) extras.push_back(*r);
  return fillRects(extras, pboFore, mix & 0xFF);
}

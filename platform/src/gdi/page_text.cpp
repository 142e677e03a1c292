#include "platform/gdi/page_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/font_files.h"
#include "platform/gdi/engine_fonts.h"
#include "platform/gdi/surface.h"
#include "page_band.h"

namespace {

// The fonts realized so far, one per face, height, angle, weight and
// simulations: as GDI keeps a realized font, a font has one number for
// every string and page it draws.
HostFont* Realized(const HostFontSpec& spec) {
  static std::mutex lock;
  static auto* fonts = new std::map<std::tuple<std::u16string, LONG, LONG, LONG, bool, bool, USHORT>, std::unique_ptr<HostFont>>();
  std::lock_guard<std::mutex> hold(lock);
  auto key = std::make_tuple(spec.face, spec.height, spec.escapement, spec.weight, spec.italic, spec.bold, spec.fsType);
  auto it = fonts->find(key);
  if (it == fonts->end()) {
    std::unique_ptr<HostFont> font = HostFont::Create(spec);
    if (font == nullptr) return nullptr;
    it = fonts->emplace(key, std::move(font)).first;
  }
  return it->second.get();
}

bool HooksText(SURFOBJ* target) {
  HostSurfaceInfo info;
  return HostGetSurface(target->hsurf, &info) && (info.hooks & HOOK_TEXTOUT) != 0;
}

BOOL Draw(const GdiTextDrawing& drawing, GdiDevice& device, SURFOBJ* target, POINTL origin) {
  // A level line stays within four times its height of its baseline
  // (underline and strike-out included); a band it cannot reach is left.
  if (drawing.escapement == 0 && !drawing.vertical) {
    const int64_t reach = 4 * std::abs(int64_t{drawing.height}) + 4;
    const int64_t baseline = int64_t{drawing.y} - origin.y;
    const auto clamp = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    if (PageCallMissesBand(target, RECTL{INT32_MIN / 2, clamp(baseline - reach), INT32_MAX / 2, clamp(baseline + reach)})) {
      if (drawing.result != nullptr) *drawing.result = TRUE;
      return TRUE;
    }
  }
  HostFontSpec spec;
  spec.face = drawing.face;
  spec.height = drawing.height;
  spec.escapement = drawing.escapement;
  spec.weight = drawing.weight;
  spec.italic = drawing.italic;
  spec.bold = drawing.bold;
  spec.fsType = drawing.fsType;
  HostFont* font = Realized(spec);
  if (font == nullptr) return FALSE;
  HostStringSpec text;
  text.text = drawing.text;
  text.origin = POINTL{drawing.x - origin.x, drawing.y - origin.y};
  text.vertical = drawing.vertical;
  text.fixedPitch = drawing.fixedPitch;
  text.glyphIndex = drawing.glyphIndex;
  HostString string(*font, text);
  STROBJ* so = string.get();
  // Underline and strike-out as rectangles along a level baseline.
  const IFIMETRICS* ifi = FONTOBJ_pifi(font->get());
  const double scale = ifi != nullptr && ifi->fwdUnitsPerEm > 0 ? double(drawing.height) / ifi->fwdUnitsPerEm : 0;
  const LONG thickness = std::max<LONG>(1, std::lround(scale * (ifi ? ifi->fwdUnderscoreSize : 0)));
  const LONG baseline = text.origin.y;
  RECTL extra[3] = {};
  int n = 0;
  if (drawing.underline) {
    const LONG top = baseline - std::lround(scale * (ifi ? ifi->fwdUnderscorePosition : 0));
    extra[n++] = RECTL{so->rclBkGround.left, top, so->rclBkGround.right, top + thickness};
  }
  if (drawing.strikeOut) {
    const LONG top = baseline - std::lround(drawing.height * 0.3);
    extra[n++] = RECTL{so->rclBkGround.left, top, so->rclBkGround.right, top + thickness};
  }
  RECTL box = so->rclBkGround;
  BRUSHOBJ fore{drawing.color & 0xFFFFFF, nullptr, 0};
  BRUSHOBJ back{drawing.boxColor & 0xFFFFFF, nullptr, 0};
  POINTL brushOrigin{-origin.x, -origin.y};
  CLIPOBJ* clip = nullptr;
  const MIX mix = 0x0D0D;
  BOOL answer = FALSE;
  if (auto entry = device.driver().EntryAs<PFN_DrvTextOut>(INDEX_DrvTextOut); entry && HooksText(target))
    answer = entry(target, so, font->get(), clip, n > 0 ? extra : nullptr, drawing.opaque ? &box : nullptr, &fore,
                   drawing.opaque ? &back : nullptr, &brushOrigin, mix);
  if (answer == FALSE)
    answer = EngTextOut(target, so, font->get(), clip, n > 0 ? extra : nullptr, drawing.opaque ? &box : nullptr, &fore,
                        drawing.opaque ? &back : nullptr, &brushOrigin, mix);
  answer = answer == TRUE ? TRUE : FALSE;
  if (drawing.result != nullptr) *drawing.result = answer;
  return answer;
}

}  // namespace

GdiPageCall GdiTextCall(GdiTextDrawing drawing) {
  return [drawing = std::move(drawing)](GdiDevice& device, SURFOBJ* target, POINTL origin) {
    // As for an application, a string that fails does not end the page.
    Draw(drawing, device, target, origin);
    return TRUE;
  };
}

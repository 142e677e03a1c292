// Watermark and copy-guard overlays of the page preview.
#include "ui/engine/preview_overlays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/user.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/memory_canvas.h"
#include "ui/engine/resource_bitmaps.h"

namespace {

// Slots of the watermark items in the tag-8 list, counted from 1.
enum WatermarkSlot {
  kSlotText = 1,
  kSlotFontName = 2,
  kSlotFontStyle = 3,
  kSlotEffect = 4,
  kSlotColour = 5,
  kSlotDensity = 6,
  kSlotAngle = 7,
  kSlotPoint = 8,
  kSlotImageFile = 9,
  kSlotImageScale = 10,
  kSlotPosition = 11,
  kSlotTiling = 12,
  kSlotOpaque = 13,
};
constexpr int kEffectFrame = 1, kEffectCircle = 2, kEffectOutline = 3;
constexpr uint16_t kControlPrintedPage = 2931;
constexpr uint16_t kControlCopyPage = 2943;
constexpr DWORD kRopBrushAndDest = 0xA000C9;  // destination AND brush
constexpr DWORD kRopBrushOrDest = 0xFA0089;   // destination OR brush

struct Trig {
  std::array<int, 360> sin{}, cos{};
  Trig() {
    const double pi = std::acos(-1.0);
    for (int d = 0; d < 360; ++d) {
      // Sines and cosines are kept as whole hundredths, so 30 degrees gives 50 and 45 degrees
      // gives 71. Code that multiplies by them has to divide by 100 afterwards, as Turn does.
      sin[d] = static_cast<int>(std::lround(100.0 * std::sin(d * pi / 180.0)));
      cos[d] = static_cast<int>(std::lround(100.0 * std::cos(d * pi / 180.0)));
    }
  }
};
const Trig& TheTrig() {
  // Built once, on the first call, and shared by later ones.
  static const Trig t;
  return t;
}

// Brings any angle into 0 to 359, the range of the tables. The second step is for negative input,
// where % gives a negative remainder: -90 becomes 270.
int Index(int degrees) { return ((degrees % 360) + 360) % 360; }

// Rotates about (0, 0). As y grows downwards on the display, a growing index turns clockwise:
// (100, 0) at 90 becomes (0, 100), straight below. The divisions cut towards zero, so turned
// points can be off by a pixel.
POINT Turn(POINT p, int index) {
  const int s = PreviewSin(index), c = PreviewCos(index);
  return POINT{(p.x * c - p.y * s) / 100, (p.x * s + p.y * c) / 100};
}

// The preview scale's divisor: the paper's smaller side in dots over the
// resolution; 0 when any of them is 0 (nothing is drawn then).
int64_t ScaleDivisor(SettingsInstance* inst, int64_t* smaller, int64_t* resolution) {
  const int64_t length = static_cast<int64_t>(ItemGetCodeById(inst, Item::zdmDstPaperLengthDot));
  const int64_t width = static_cast<int64_t>(ItemGetCodeById(inst, Item::zdmDstPaperWidthDot));
  *smaller = std::min(length, width);
  *resolution = static_cast<int64_t>(ItemGetValue(inst, Item::zdmDstResolutionW));
  if (*smaller <= 0 || *resolution <= 0) return 0;
  // Whole inches of the smaller side: 4960 dots at 600 give 8. A side shorter than one inch also
  // gives 0, and the callers then draw nothing instead of dividing by it.
  return *smaller / *resolution;
}

std::u16string ItemText(SettingsInstance* inst, uint32_t id) {
  // Id 0 stands for an unused slot; it gives an empty text, just like an id without an item or a
  // failed read.
  SettingItem* item = id != 0 ? ItemFind(inst, id) : nullptr;
  if (item == nullptr) return {};
  // At least kInstTextChars long even when the item's text is shorter, with one character more
  // than the item's length for the terminator.
  std::vector<WCHAR> text(std::max<size_t>(ItemLength(item) + 1, kInstTextChars), 0);
  if (ItemGetString(inst, item, text.data()) == nullptr) return {};
  // Ends the buffer in any case, because the string below is built up to the first zero.
  text.back() = 0;
  return std::u16string(text.data());
}

BYTE Channel(int64_t v) { return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255)); }

// The grey of the density with the full channels of the colour choice.
COLORREF ChoiceColour(int64_t channel, uint64_t choice) {
  // With a channel of 153, choice 1 gives RGB(255, 153, 153) and choice 4 gives RGB(153, 255,
  // 255). A channel of 255 is white for any choice, and 0 leaves the pure colour, or black for the
  // default.
  BYTE r = Channel(channel), g = r, b = r;
  switch (choice) {
    case 1: r = 255; break;
    case 2: g = 255; break;
    case 3: b = 255; break;
    case 4: g = b = 255; break;
    case 5: r = b = 255; break;
    case 6: r = g = 255; break;
    default: break;
  }
  return RGB(r, g, b);
}

// The page's font with the text's face, height, escapement and style.
HFONT MakeFont(const ControlDescriptor* control, const std::u16string& face, int64_t height, LONG escapement,
               uint64_t style) {
  // Zeroed first, so the fields have defined values when there is no control, no parent window or
  // no font set on the page.
  LOGFONTW lf{};
  HWND page = control != nullptr && control->hwnd != nullptr ? GetParent(control->hwnd) : nullptr;
  if (page != nullptr) {
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0)); font != nullptr) {
      GetObjectW(font, sizeof lf, &lf);
    }
  }
  lf.lfCharSet = 1;
  lf.lfPitchAndFamily = 0;
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  // At most 31 characters are copied; the array was cleared just before, so the face name stays
  // terminated.
  const size_t n = std::min(face.size(), std::size(lf.lfFaceName) - 1);
  std::copy_n(face.begin(), n, lf.lfFaceName);
  lf.lfHeight = PreviewOverlayFontHeight(height, escapement);
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  // Style 1 is bold, 2 italic and 3 both. Without bold the weight of the page's font remains,
  // whereas italic is always set anew. The caller has to delete the font returned.
  lf.lfWeight = (style == 1 || style == 3) ? FW_BOLD : lf.lfWeight;
  lf.lfItalic = (style == 2 || style == 3) ? 1 : 0;
  return CreateFontIndirectW(&lf);
}

// The text's extent, raised to the sum of its characters' ABC widths with a
// negative A of the first and a negative C of the last counted back in.
SIZE Measure(HDC dc, const std::u16string& text) {
  SIZE size{};
  // An empty text measures 0 by 0, and the callers' boxes then consist of their padding alone.
  if (text.empty()) return size;
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  int64_t sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    ABC abc{};
    // GetCharABCWidthsW works for TrueType fonts only; for other fonts the plain extent measured
    // above is the answer.
    if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) return size;
    sum += static_cast<int64_t>(abc.abcA) + abc.abcB + abc.abcC;
    // Subtracting a negative value adds it back: A = -2, B = 10, C = 1 sum to 9, and taking off -2
    // makes 11, the room the overhanging first character really needs.
    if (i == 0 && abc.abcA < 0) sum -= abc.abcA;
    if (i + 1 == text.size() && abc.abcC < 0) sum -= abc.abcC;
  }
  size.cx = static_cast<LONG>(std::max<int64_t>(size.cx, std::min<int64_t>(sum, 0x7FFFFFFF)));
  return size;
}

// The place of a box by position: 0 centre, 2 top centre, 4 top right, 8
// bottom left, 16 bottom centre, 32 bottom right, anything else top left.
POINT PlaceByPosition(uint64_t position, int w, int h, int boxW, int boxH) {
  // A box larger than the area gives negative coordinates, so it is cut at the edges: a box of 140
  // centred in 100 starts at -20.
  switch (position) {
    case 0: return POINT{(w - boxW) / 2, (h - boxH) / 2};
    case 2: return POINT{(w - boxW) / 2, 0};
    case 4: return POINT{w - boxW, 0};
    case 8: return POINT{0, h - boxH};
    case 16: return POINT{(w - boxW) / 2, h - boxH};
    case 32: return POINT{w - boxW, h - boxH};
    default: return POINT{0, 0};
  }
}

// Where the text is drawn: on the overlay in its colour, or, when the
// display cannot show that colour exactly, in black on a white bitmap of
// its own that is coloured into the overlay at the end.
class TextLayer {
 public:
  TextLayer(HDC overlay, int w, int h, COLORREF colour) : overlay_(overlay), w_(w), h_(h), colour_(colour) {
    // GetNearestColor returns another colour when the device cannot show this one exactly. Drawn
    // text would then get that other colour, while a brush can approach the wanted one by
    // dithering, so Finish colours the text with a brush.
    if (GetNearestColor(overlay, colour) != colour) {
      separate_.emplace(overlay, w, h);
      if (*separate_) CanvasFill(separate_->dc(), w, h, RGB(255, 255, 255));
    }
  }
  // Falls back to the overlay when the separate bitmap could not be made. ink() tests the same
  // condition, so the DC and the text colour belong together.
  HDC dc() const { return separate_ && *separate_ ? separate_->dc() : overlay_; }
  COLORREF ink() const { return separate_ && *separate_ ? RGB(0, 0, 0) : colour_; }
  // Colours the separate text into the overlay.
  void Finish(bool opaque) {
    if (!separate_ || !*separate_) return;
    HBRUSH brush = CreateSolidBrush(colour_);
    if (brush == nullptr) return;
    HDC text = separate_->dc();
    if (opaque) {
      // The text is black on white, so the AND cuts black holes of its shape into the overlay.
      // Inverting makes it white on black, the AND with the brush colours it, and the final OR
      // fills the holes while black leaves the rest as it was. The steps depend on this order.
      BitBlt(overlay_, 0, 0, w_, h_, text, 0, 0, SRCAND);
      PatBlt(text, 0, 0, w_, h_, DSTINVERT);
      HGDIOBJ old = SelectObject(text, brush);
      PatBlt(text, 0, 0, w_, h_, kRopBrushAndDest);
      SelectObject(text, old);
      BitBlt(overlay_, 0, 0, w_, h_, text, 0, 0, SRCPAINT);
    } else {
      HGDIOBJ old = SelectObject(text, brush);
      // OR with the brush turns the black text into the brush's colour and leaves white as white;
      // the AND below then changes the overlay at the text's pixels alone.
      PatBlt(text, 0, 0, w_, h_, kRopBrushOrDest);
      SelectObject(text, old);
      BitBlt(overlay_, 0, 0, w_, h_, text, 0, 0, SRCAND);
    }
    DeleteObject(brush);
  }

 private:
  HDC overlay_;
  int w_, h_;
  COLORREF colour_;
  std::optional<MemoryCanvas> separate_;
};

// Text colour, transparent background, a one-pixel pen and the font
// selected into a DC for the length of a drawing.
class TextTools {
 public:
  // Borrows the font and owns the pen. The font has to outlive this object, which is why the
  // callers keep it in an inner block and delete the fonts after that block.
  TextTools(HDC dc, HFONT font, COLORREF ink) : dc_(dc), font_(font) {
    pen_ = CreatePen(PS_SOLID, 1, ink);
    oldText_ = SetTextColor(dc, ink);
    oldMode_ = SetBkMode(dc, TRANSPARENT);
    if (pen_ != nullptr) oldPen_ = SelectObject(dc, pen_);
    if (font_ != nullptr) oldFont_ = SelectObject(dc, font_);
    // With the null brush, shapes are drawn as outlines and their inside stays as it is.
    oldBrush_ = SelectObject(dc, GetStockObject(NULL_BRUSH));
  }
  ~TextTools() {
    SelectObject(dc_, oldBrush_);
    if (oldFont_ != nullptr) SelectObject(dc_, oldFont_);
    if (oldPen_ != nullptr) SelectObject(dc_, oldPen_);
    SetBkMode(dc_, oldMode_);
    SetTextColor(dc_, oldText_);
    // Deleted last, after the old pen is back in the DC, since a selected pen cannot be deleted.
    if (pen_ != nullptr) DeleteObject(pen_);
  }
  // A copy would delete the same pen and restore the DC a second time.
  TextTools(const TextTools&) = delete;
  TextTools& operator=(const TextTools&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HPEN pen_ = nullptr;
  HGDIOBJ oldPen_ = nullptr, oldFont_ = nullptr, oldBrush_ = nullptr;
  COLORREF oldText_ = 0;
  int oldMode_ = 0;
};

void DrawTextAt(HDC dc, const std::u16string& text, int x, int y) {
  if (!text.empty()) TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// The overlay bitmap of the instance while it is rendered.
struct Overlay {
  MemoryCanvas canvas;
  SettingsInstance* inst;
  Overlay(SettingsInstance* i, int w, int h) : canvas(i->state->previewDc, w, h), inst(i) {
    inst->state->overlayBitmap = canvas.bitmap();
  }
  // The destructor body runs before the members are destroyed, so the state loses its pointer
  // before the canvas goes.
  ~Overlay() { inst->state->overlayBitmap = nullptr; }
};

// ---- The watermark ---------------------------------------------------------------

struct WatermarkItems {
  const ExtraPreviewItems* list;
  SettingsInstance* inst;
  // Slot n is the n-th id of the list.
  uint16_t Id(int slot) const { return list->ids[slot - 1]; }
  // The slot's stored value: the style, effect, colour and position items
  // map their values (0 centre, 2 top centre ...) to option codes of their
  // own, and the other slots' codes are their values.
  uint64_t Code(int slot) const { return Id(slot) != 0 ? ItemGetValue(inst, Id(slot)) : 0; }
  std::u16string Text(int slot) const { return ItemText(inst, Id(slot)); }
};

void DrawWatermarkText(const WatermarkItems& items, const ControlDescriptor* control, HDC overlay, int w, int h,
                       int64_t divisor, bool opaque) {
  const int64_t density = static_cast<int64_t>(items.Code(kSlotDensity));
  // Density 0 gives channel 255, 40 gives 153 and 100 gives 0. The clamp keeps the value within
  // int for MulDiv, and results outside 0 to 255 are cut by Channel.
  const COLORREF colour = ChoiceColour(MulDiv(255, static_cast<int>(100 - std::clamp<int64_t>(density, -1000, 1000)), 100),
                                       items.Code(kSlotColour));
  TextLayer layer(overlay, w, h, colour);
  HDC dc = layer.dc();
  const int64_t point = static_cast<int64_t>(items.Code(kSlotPoint));
  // Points become fiftieths of an inch and are then divided by the preview's divisor: 72 points
  // give 50, and with a divisor of 8 a height of 6. The caller has made sure that the divisor is
  // above 0.
  const int64_t height = static_cast<int64_t>(MulDiv(static_cast<int>(std::min<int64_t>(point, 0x7FFFFFFF)), 50, 72)) /
                         divisor;
  // GDI counts escapement in tenths of a degree, so an angle of 45 becomes 450.
  const LONG escapement = static_cast<LONG>(static_cast<int64_t>(items.Code(kSlotAngle)) % 3600) * 10;
  HFONT font = MakeFont(control, items.Text(kSlotFontName), height, escapement, items.Code(kSlotFontStyle));
  const uint64_t effect = items.Code(kSlotEffect);
  {
    TextTools tools(dc, font, layer.ink());
    // From here to EndPath the text is recorded as a path instead of being painted; StrokePath
    // then draws its outlines with the pen that TextTools selected.
    if (effect == kEffectOutline) BeginPath(dc);
    std::u16string text = items.Text(kSlotText);
    // Cut to leave room for the terminator, because the text is also stored in the state's
    // fixed-size buffer, which the copy guard writes too.
    if (text.size() >= static_cast<size_t>(kInstTextChars)) text.resize(kInstTextChars - 1);
    std::copy(text.begin(), text.end(), items.inst->state->textBuffer);
    items.inst->state->textBuffer[text.size()] = 0;
    SIZE size = Measure(dc, text);
    // Adds 1 pixel left and right and 5 above and below. The origin (1, 5) passed to
    // PreviewTurnedBox puts the text in the middle of this margin.
    size.cx += 2;
    size.cy += 10;
    const bool circle = effect == kEffectCircle;
    const OverlayBox box = PreviewTurnedBox(size.cx, size.cy, POINT{1, 5}, PreviewRotationIndex(escapement), circle);
    auto drawAt = [&](int x, int y) {
      DrawTextAt(dc, text, x + box.origin.x, y + box.origin.y);
      if (effect == kEffectFrame) {
        // Starting at corner 3 lets four LineTo calls to corners 0, 1, 2 and 3 close the frame.
        MoveToEx(dc, x + box.corners[3].x, y + box.corners[3].y, nullptr);
        for (const POINT& c : box.corners) LineTo(dc, x + c.x, y + c.y);
      } else if (circle) {
        // An arc whose start and end points are the same is drawn as a full ellipse, here a
        // circle, because the box is square in this mode.
        Arc(dc, x, y, x + box.width, y + box.height, x + box.width, y + box.height / 2, x + box.width,
            y + box.height / 2);
      }
    };
    if (items.Code(kSlotTiling) == 1) {
      // The extra 1 separates the tiles and keeps the step above 0, so the loops end even for an
      // empty box. A box 40 wide in 100 lands at 0, 41 and 82, the last one cut by the edge.
      for (int y = 0; y < h; y += box.height + 1) {
        for (int x = 0; x < w; x += box.width + 1) drawAt(x, y);
      }
    } else {
      const POINT at = PlaceByPosition(items.Code(kSlotPosition), w, h, box.width, box.height);
      drawAt(at.x, at.y);
    }
    if (effect == kEffectOutline) {
      EndPath(dc);
      StrokePath(dc);
    }
  }
  if (font != nullptr) DeleteObject(font);
  // Runs after the block above has closed, when the text is complete and the tools have been taken
  // out of the DC.
  layer.Finish(opaque);
}

// A picture size at preview scale, each step in 64-bit integers; at least 1
// when the picture has that dimension.
int64_t ImageSide(int64_t side, int64_t scale, int64_t resolution, int64_t smaller) {
  if (side <= 0) return 0;
  // Multiplies and divides in a fixed order, with each division cutting the fraction. A side of
  // 600 at scale 100, resolution 600 and smaller side 4960 gives 600 * 6 * 50 / 4960 = 36. A
  // resolution below 100 gives 0, which is then raised to 1.
  const int64_t v = side * scale / 100 * (resolution / 100) * 50 / smaller;
  return std::max<int64_t>(v, 1);
}

void DrawWatermarkImage(const WatermarkItems& items, HDC overlay, int w, int h, int64_t resolution,
                        int64_t smaller) {
  const std::u16string path = items.Text(kSlotImageFile);
  if (path.empty()) return;
  int pw = 0, ph = 0;
  HBITMAP picture = LoadBitmapFile(path.c_str(), &pw, &ph);
  if (picture == nullptr) return;
  const int64_t scale = std::clamp<int64_t>(static_cast<int64_t>(items.Code(kSlotImageScale)), 0, 100000);
  const int64_t dw = ImageSide(pw, scale, resolution, smaller), dh = ImageSide(ph, scale, resolution, smaller);
  MemoryCanvas source(overlay, picture);
  // A size beyond what any overlay shows is drawn at the largest one GDI takes.
  const int sw = static_cast<int>(std::min<int64_t>(dw, 0x7FFF)), sh = static_cast<int>(std::min<int64_t>(dh, 0x7FFF));
  // Both sides must be above 0: they are the steps of the tiling loops below, which would not end
  // with a step of 0.
  if (source && sw > 0 && sh > 0) {
    if (items.Code(kSlotTiling) == 1) {
      const int cw = std::min(sw, w), ch = std::min(sh, h);
      MemoryCanvas tile(overlay, sw <= w ? sw : cw, sh <= h ? sh : ch);
      if (tile && sw <= w && sh <= h) {
        // A picture that fits is scaled once into the tile, and the loops then copy the finished
        // tile without scaling again.
        StretchBlt(tile.dc(), 0, 0, sw, sh, source.dc(), 0, 0, pw, ph, SRCCOPY);
        for (int y = 0; y < h; y += sh) {
          for (int x = 0; x < w; x += sw) BitBlt(overlay, x, y, sw, sh, tile.dc(), 0, 0, SRCCOPY);
        }
      } else {
        StretchBlt(overlay, 0, 0, sw, sh, source.dc(), 0, 0, pw, ph, SRCCOPY);
      }
    } else {
      const POINT at = PlaceByPosition(items.Code(kSlotPosition), w, h, sw, sh);
      StretchBlt(overlay, at.x, at.y, sw, sh, source.dc(), 0, 0, pw, ph, SRCCOPY);
    }
  }
  DeleteObject(picture);
}

}  // namespace

// Raises heights too small to show anything: 0 and 1 become 2, and turned text needs at least 3,
// so height 2 stays 2 when level but becomes 3 at escapement 450. It also avoids 0, which GDI
// takes as a request for a default height.
LONG PreviewOverlayFontHeight(int64_t height, LONG escapement) {
  if (escapement != 0 && height <= 2) {
    height = 3;
  } else if (height <= 1) {
    height = 2;
  }
  return static_cast<LONG>(std::min<int64_t>(height, 0x7FFF));
}

int PreviewSin(int degrees) { return TheTrig().sin[static_cast<size_t>(Index(degrees))]; }
int PreviewCos(int degrees) { return TheTrig().cos[static_cast<size_t>(Index(degrees))]; }
// Escapement runs counter-clockwise in tenths of a degree, while Turn runs clockwise in degrees,
// so 900 becomes 270.
int PreviewRotationIndex(int32_t escapement) { return Index(360 - escapement / 10); }

// Turns the four corners, from top left by way of bottom left, and the text origin by the same
// angle, then gives them relative to the top left of the box that encloses them. The callers add a
// position to the results without caring about the angle.
OverlayBox PreviewTurnedBox(int width, int height, POINT origin, int index, bool circle) {
  OverlayBox box{};
  POINT pts[5];
  if (circle) {
    // The square has the longer side plus 12, so that the circle goes around the text. For 40 by
    // 20 it is 52 wide, the text starts at (6, 16) and turns about (26, 26); turning about the
    // middle makes a later shift unnecessary.
    const int q = std::max(width, height) + 12;
    const int left = (q - width) / 2, top = (q - height) / 2, c = q / 2;
    const POINT raw[5] = {{left, top},
                          {left, top + height},
                          {left + width, top + height},
                          {left + width, top},
                          {left + origin.x, top + origin.y}};
    for (int i = 0; i < 5; ++i) {
      const POINT t = Turn(POINT{raw[i].x - c, raw[i].y - c}, index);
      pts[i] = POINT{t.x + c, t.y + c};
    }
    box.width = box.height = q;
  } else {
    // Turned about the top-left corner, points can become negative. A 40 by 20 box at index 270
    // spans y from -40 to 0; after the shift by the minimum it is 20 wide and 40 high, and its
    // first corner lies at (0, 40).
    const POINT raw[5] = {{0, 0}, {0, height}, {width, height}, {width, 0}, origin};
    LONG minX = 0, minY = 0;
    for (int i = 0; i < 5; ++i) {
      pts[i] = Turn(raw[i], index);
      if (i == 0 || pts[i].x < minX) minX = pts[i].x;
      if (i == 0 || pts[i].y < minY) minY = pts[i].y;
    }
    for (POINT& p : pts) {
      p.x -= minX;
      p.y -= minY;
      box.width = std::max<int>(box.width, p.x);
      box.height = std::max<int>(box.height, p.y);
    }
  }
  std::copy(pts, pts + 4, box.corners);
  box.origin = pts[4];
  return box;
}

void PreviewDrawWatermark(SettingsInstance* inst, ControlDescriptor* control, int width, int height, int,
                          const RECT* rect) {
  if (inst == nullptr || inst->state == nullptr || control == nullptr || rect == nullptr) return;
  const auto* list = reinterpret_cast<const ExtraPreviewItems*>(CtrlGetExtra(control, kExtraPreviewItems));
  if (list == nullptr || ItemGetCodeById(inst, Item::zdmFuncSelectWaterMark) == 0) return;
  HDC preview = inst->state->previewDc;
  int64_t smaller = 0, resolution = 0;
  const int64_t divisor = ScaleDivisor(inst, &smaller, &resolution);
  // Two less than the page in each direction, so the overlay can stay inside the page's border
  // lines.
  const int w = width - 2, h = height - 2;
  if (preview == nullptr || divisor <= 0 || w <= 0 || h <= 0) return;
  const int left = (rect->left + rect->right) / 2 - w / 2 - 1;
  const int top = (rect->top + rect->bottom) / 2 - h / 2 - (w < h ? 2 : 3);
  Overlay overlay(inst, w, h);
  // Without a bitmap the preview stays as it was, because nothing has been drawn into it up to
  // here.
  if (!overlay.canvas) return;
  HDC dc = overlay.canvas.dc();
  const WatermarkItems items{list, inst};
  const bool opaque = items.Code(kSlotOpaque) != 0;
  // The start has to match the copy at the end. Opaque begins with the page itself and is copied
  // back whole; otherwise the overlay begins white, and white under SRCAND leaves the page
  // unchanged wherever no watermark was drawn.
  if (opaque) {
    BitBlt(dc, 0, 0, w, h, preview, left, top, SRCCOPY);
  } else {
    CanvasFill(dc, w, h, RGB(255, 255, 255));
  }
  // For other kinds nothing is drawn, and the copy at the end then puts back the same pixels.
  const uint64_t kind = ItemGetCodeById(inst, Item::zdmWmKind);
  if (kind == 1) {
    DrawWatermarkText(items, control, dc, w, h, divisor, opaque);
  } else if (kind == 2 && items.Id(kSlotImageFile) != 0) {
    DrawWatermarkImage(items, dc, w, h, resolution, smaller);
  }
  BitBlt(preview, left, top, w, h, dc, 0, 0, opaque ? SRCCOPY : SRCAND);
}

void PreviewDrawCopyGuard(SettingsInstance* inst, ControlDescriptor* control, int width, int height, int,
                          const RECT* rect) {
  if (inst == nullptr || inst->state == nullptr || control == nullptr || rect == nullptr) return;
  const uint16_t id = control->controlId;
  // Just these two controls show the copy guard; for any other control the preview is left alone.
  if (id != kControlPrintedPage && id != kControlCopyPage) return;
  if (ItemGetCodeById(inst, Item::zdmFuncSelectCopyProtect) == 0) return;
  HDC preview = inst->state->previewDc;
  int64_t smaller = 0, resolution = 0;
  const int64_t divisor = ScaleDivisor(inst, &smaller, &resolution);
  const int w = width - 2, h = height - 2;
  if (preview == nullptr || divisor <= 0 || w <= 0 || h <= 0) return;
  const int left = (rect->left + rect->right) / 2 - w / 2 - 2;
  const int top = (rect->top + rect->bottom) / 2 - h / 2 - (w < h ? 2 : 1);
  Overlay overlay(inst, w, h);
  if (!overlay.canvas) return;
  HDC dc = overlay.canvas.dc();
  // Starts from the page as it stands, so that parts without fill or text come back unchanged with
  // the SRCCOPY at the end.
  BitBlt(dc, 0, 0, w, h, preview, left, top, SRCCOPY);

  const bool guard = ItemGetCodeById(inst, Item::zdmCopyProtectFuncSelectCopyGuard) != 0;
  // The copy page with the guard on takes the model's default density; the other cases take the
  // density set by the user.
  const int64_t density = static_cast<int64_t>(id == kControlCopyPage && guard
                                                   ? ModelFeatureDefault(Item::zdmCopyProtectDensity, inst)
                                                   : ItemGetCodeById(inst, Item::zdmCopyProtectDensity));
  // Here density counts in fifths: 2 gives 255 * 3 / 5 = 153 and 5 gives 0, the full colour.
  const COLORREF colour =
      ChoiceColour(MulDiv(255, static_cast<int>(5 - std::clamp<int64_t>(density, -1000, 1000)), 5),
                   ItemGetCodeById(inst, Item::zdmCopyProtectColor));
  // The printed page gets this fill and nothing else; the text below is for the copy page.
  if (id == kControlPrintedPage || guard) CanvasFill(dc, w, h, colour);
  if (id == kControlCopyPage) {
    TextLayer layer(dc, w, h, colour);
    HDC text = layer.dc();
    const int64_t point = static_cast<int64_t>(ItemGetCodeById(inst, Item::zdmCopyProtectFontPoint));
    const int64_t fontHeight =
        static_cast<int64_t>(MulDiv(static_cast<int>(std::min<int64_t>(point, 0x7FFFFFFF)), 50, 72)) / divisor;
    const LONG escapement =
        static_cast<LONG>(static_cast<int64_t>(ItemGetCodeById(inst, Item::zdmCopyProtectAngle)) % 3600) * 10;
    const std::u16string face = ItemText(inst, Item::zdmCopyProtectFontName);
    const uint64_t style = ItemGetValue(inst, Item::zdmCopyProtectFontStyle);
    const bool outline = ItemGetCodeById(inst, Item::zdmCopyProtectFuncSelectOutline) != 0;
    const bool reverse = ItemGetCodeById(inst, Item::zdmCopyProtectFuncSelectReverse) == 1;
    HFONT font = MakeFont(control, face, fontHeight, escapement, style);
    // Half a turn further, brought back below 3600: 450 becomes 2250 and 2700 becomes 900.
    const LONG turnedEscapement = escapement < 1800 ? escapement + 1800 : escapement - 1800;
    HFONT turned = reverse ? MakeFont(control, face, fontHeight, turnedEscapement, style) : nullptr;
    std::u16string pattern = ItemText(inst, Item::zdmCopyProtectChar);
    if (pattern.size() >= static_cast<size_t>(kInstTextChars)) pattern.resize(kInstTextChars - 1);
    std::copy(pattern.begin(), pattern.end(), inst->state->textBuffer);
    inst->state->textBuffer[pattern.size()] = 0;
    {
      TextTools tools(text, font, layer.ink());
      if (outline) BeginPath(text);
      const SIZE size = Measure(text, pattern);
      const OverlayBox box =
          PreviewTurnedBox(size.cx, size.cy, POINT{0, 0}, PreviewRotationIndex(escapement), false);
      OverlayBox turnedBox = box;
      if (turned != nullptr) {
        HGDIOBJ old = SelectObject(text, turned);
        const SIZE turnedSize = Measure(text, pattern);
        // The upright font goes back at once, since the odd rows and the single text below draw
        // with whatever font is selected.
        SelectObject(text, old);
        turnedBox = PreviewTurnedBox(turnedSize.cx, turnedSize.cy, POINT{0, 0},
                                     PreviewRotationIndex(turnedEscapement), false);
      }
      const int gap = static_cast<int>(ItemGetValue(inst, Item::zdmCopyProtectLinePitch) / 70);
      if (ItemGetCodeById(inst, Item::zdmCopyProtectFuncSelectRepeat) == 1) {
        // An empty pattern has a box height of 0, and with no gap the row step would be 0 too; at
        // least 1 makes the loop end.
        const int step = std::max(1, box.height + gap);
        int row = 1;
        for (int y = 0; y < h; y += step, ++row) {
          // Rows count from 1, so the second, fourth and so on use the turned font. They run from
          // the right edge to the left, as text turned by half reads in that direction.
          if (turned != nullptr && row % 2 == 0) {
            HGDIOBJ old = SelectObject(text, turned);
            for (int x = w; x > 0; x -= turnedBox.width + 1) {
              DrawTextAt(text, pattern, x - box.origin.x, y + turnedBox.origin.y);
            }
            SelectObject(text, old);
          } else {
            for (int x = 0; x < w; x += box.width + 1) DrawTextAt(text, pattern, x + box.origin.x, y + box.origin.y);
          }
        }
      } else {
        const POINT at =
            PlaceByPosition(ItemGetCodeById(inst, Item::zdmCopyProtectPosi), w, h, box.width, box.height);
        DrawTextAt(text, pattern, at.x + box.origin.x, at.y + box.origin.y);
      }
      if (outline) {
        EndPath(text);
        StrokePath(text);
      }
    }
    // Deleted after the inner block, when TextTools has put the DC's former font back.
    if (turned != nullptr) DeleteObject(turned);
    if (font != nullptr) DeleteObject(font);
    // Opaque, because the overlay already holds page pixels: the other way would mix the text
    // colour with them by AND.
    layer.Finish(true);
  }
  BitBlt(preview, left, top, w, h, dc, 0, 0, SRCCOPY);
}

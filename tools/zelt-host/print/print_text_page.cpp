#include "tools/zelt-host/print/print_text_page.h"

#include "platform/gdi/page_text.h"

std::vector<GdiPageCall> HostTextPage(GdiDevice& device, int pageNumber) {
  (void)pageNumber;
  const double width = device.gdiInfo().ulHorzRes > 0 ? device.gdiInfo().ulHorzRes : 4800;
  const double u = width / 100;  // hundredths of the printable width
  const auto at = [u](double v) { return static_cast<LONG>(v * u); };
  std::vector<GdiPageCall> calls;
  const auto add = [&](GdiTextDrawing d) { calls.push_back(GdiTextCall(std::move(d))); };
  const auto text = [&](std::u16string face, double size, double x, double y, std::u16string s) {
    GdiTextDrawing d;
    d.face = std::move(face);
    d.height = at(size);
    d.x = at(x);
    d.y = at(y);
    d.text = std::move(s);
    return d;
  };

  // The three faces at three sizes.
  const std::u16string faces[] = {u"DejaVu Sans", u"DejaVu Serif", u"DejaVu Sans Mono"};
  for (int f = 0; f < 3; ++f)
    for (int s = 0; s < 3; ++s)
      add(text(faces[f], 1.5 + 1.0 * s, 5, 8 + 13 * f + 4 * s, faces[f] + u" Zelt 0123 \u00E9\u00E0\u00FC"));

  // Simulations and decorations.
  GdiTextDrawing bold = text(u"DejaVu Sans", 3, 5, 50, u"Bold simulation");
  bold.bold = true;
  add(bold);
  GdiTextDrawing italic = text(u"DejaVu Serif", 3, 5, 56, u"Italic simulation");
  italic.italic = true;
  add(italic);
  GdiTextDrawing underline = text(u"DejaVu Sans", 3, 5, 62, u"Underlined");
  underline.underline = true;
  add(underline);
  GdiTextDrawing strike = text(u"DejaVu Sans", 3, 5, 68, u"Struck out");
  strike.strikeOut = true;
  add(strike);
  GdiTextDrawing box = text(u"DejaVu Sans", 3, 5, 74, u"Opaque box");
  box.opaque = true;
  box.boxColor = 0xFFE080;
  box.color = 0x0000A0;
  add(box);
  GdiTextDrawing fixed = text(u"DejaVu Sans Mono", 2.5, 5, 80, u"fixed pitch: iiii WWWW");
  fixed.fixedPitch = true;
  add(fixed);

  // A font whose embedding rights are read-only goes as glyph outlines.
  GdiTextDrawing outline = text(u"DejaVu Serif", 3, 5, 88, u"Outlines: read-only embedding");
  outline.fsType = 0x0004;
  add(outline);

  // Angles from one point, and a vertical column.
  const LONG angles[] = {300, 450, 900};
  const ULONG colors[] = {0xC00000, 0x008000, 0x0000C0};
  for (int i = 0; i < 3; ++i) {
    GdiTextDrawing d = text(u"DejaVu Sans", 3, 55 + 12 * i, 105, u"angle " + std::u16string(i == 0 ? u"30" : i == 1 ? u"45" : u"90"));
    d.escapement = angles[i];
    d.color = colors[i];
    add(d);
  }
  GdiTextDrawing column = text(u"DejaVu Sans", 3, 90, 50, u"VERTICAL");
  column.vertical = true;
  add(column);
  return calls;
}

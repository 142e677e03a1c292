#include "tools/zelt-host/print/print_image_page.h"

#include "platform/gdi/page_images.h"

namespace {

constexpr LONG kTile = 360;  // pixels of one picture on the page
constexpr LONG kGap = 60;
constexpr LONG kPicture = 64;  // pixels of a source bitmap each way

int BitsOf(ULONG format) {
  static constexpr int kBits[7] = {0, 1, 4, 8, 16, 24, 32};
  return kBits[format];
}

// A picture whose top is plain to see: a dark band over the top quarter,
// a diagonal, and a ramp of the format's values.
GdiBitmap Picture(ULONG format, bool topDown, bool greyRamp = false) {
  GdiBitmap b;
  b.width = kPicture;
  b.height = kPicture;
  b.format = format;
  b.topDown = topDown;
  const size_t stride = b.Stride();
  b.rows.assign(stride * kPicture, 0);
  const int bits = BitsOf(format);
  if (bits <= 8) {
    const ULONG n = 1u << bits;
    for (ULONG i = 0; i < n; ++i) {
      const ULONG g = i * 255 / (n - 1);
      b.colors.push_back(greyRamp ? g * 0x010101 : ((g << 16) | ((255 - g) << 8) | (i * 97 & 0xFF)));
    }
  }
  for (LONG y = 0; y < kPicture; ++y) {
    uint8_t* row = b.rows.data() + static_cast<size_t>(y) * stride;
    for (LONG x = 0; x < kPicture; ++x) {
      const bool band = y < kPicture / 4, diagonal = x == y || x == y + 1;
      const uint32_t r = static_cast<uint32_t>(x * 255 / (kPicture - 1)), g = static_cast<uint32_t>(y * 255 / (kPicture - 1));
      uint32_t color = band || diagonal ? 0x202020 : (r << 16) | (g << 8) | 0x80;
      switch (format) {
        case 1:
          if (!(band || diagonal) && ((x / 8 + y / 8) % 2 == 0)) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          if (!(band || diagonal) && ((x / 8 + y / 8) % 2 != 0)) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
          if (band || diagonal) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
          break;
        case 2: {
          const uint8_t v = band || diagonal ? 0 : static_cast<uint8_t>(1 + (x * 14) / kPicture);
          row[x >> 1] = static_cast<uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | v : (row[x >> 1] & 0x0F) | (v << 4));
          break;
        }
        case 3: row[x] = band || diagonal ? 0 : static_cast<uint8_t>(16 + (x + y) * 239 / (2 * kPicture)); break;
        case 4: {
          const uint32_t v = ((color >> 19) & 0x1F) << 10 | ((color >> 11) & 0x1F) << 5 | ((color >> 3) & 0x1F);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 5:
          row[3 * x] = static_cast<uint8_t>(color);
          row[3 * x + 1] = static_cast<uint8_t>(color >> 8);
          row[3 * x + 2] = static_cast<uint8_t>(color >> 16);
          break;
        default:
          row[4 * x] = static_cast<uint8_t>(color);
          row[4 * x + 1] = static_cast<uint8_t>(color >> 8);
          row[4 * x + 2] = static_cast<uint8_t>(color >> 16);
      }
    }
  }
  return b;
}

// A 1-bit mask: a disc.
GdiBitmap Disc() {
  GdiBitmap b;
  b.width = kPicture;
  b.height = kPicture;
  b.format = 1;
  const size_t stride = b.Stride();
  b.rows.assign(stride * kPicture, 0);
  const LONG c = kPicture / 2;
  for (LONG y = 0; y < kPicture; ++y)
    for (LONG x = 0; x < kPicture; ++x)
      if ((x - c) * (x - c) + (y - c) * (y - c) < c * c) b.rows[y * stride + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
  return b;
}

RECTL Cell(int column, int row, LONG size = kTile) {
  const LONG left = kGap + column * (kTile + kGap), top = kGap + row * (kTile + kGap);
  return RECTL{left, top, left + size, top + size};
}

}  // namespace

std::vector<GdiPageCall> HostImagePage(GdiDevice& device, int pageNumber) {
  std::vector<GdiPageCall> calls;
  const RECTL whole{0, 0, kPicture, kPicture};
  // Rows 0 and 1: every depth, top-down then bottom-up, at the size of the
  // bitmap (copies) and the 8-bit grey ramp.
  for (int order = 0; order < 2; ++order) {
    int column = 0;
    for (ULONG format = 1; format <= 6; ++format) {
      GdiImageDrawing d;
      d.op = GdiImageDrawing::Op::Copy;
      d.source = Picture(format, order == 0);
      const RECTL at = Cell(column++, order);
      d.dest = RECTL{at.left, at.top, at.left + kPicture, at.top + kPicture};
      d.src = whole;
      calls.push_back(GdiImageCall(d));
    }
    GdiImageDrawing grey;
    grey.op = GdiImageDrawing::Op::Copy;
    grey.source = Picture(3, order == 0, true);
    const RECTL at = Cell(column, order);
    grey.dest = RECTL{at.left, at.top, at.left + kPicture, at.top + kPicture};
    grey.src = whole;
    calls.push_back(GdiImageCall(grey));
  }
  // Row 2: stretched (24 and 8 bits), mirrored both ways, the left half,
  // and masked transfers of both kinds and a masked stretch.
  {
    int column = 0;
    for (ULONG format : {5ul, 3ul, 6ul}) {
      GdiImageDrawing d;
      d.op = GdiImageDrawing::Op::Stretch;
      d.source = Picture(format, true);
      d.dest = Cell(column++, 2);
      d.src = whole;
      calls.push_back(GdiImageCall(d));
    }
    GdiImageDrawing mirrored;
    mirrored.op = GdiImageDrawing::Op::Stretch;
    mirrored.source = Picture(5, true);
    const RECTL m = Cell(column++, 2);
    mirrored.dest = RECTL{m.right, m.bottom, m.left, m.top};
    mirrored.src = whole;
    calls.push_back(GdiImageCall(mirrored));
    GdiImageDrawing half = mirrored;
    half.dest = Cell(column++, 2);
    half.src = RECTL{0, 0, kPicture / 2, kPicture};
    calls.push_back(GdiImageCall(half));
    for (ROP4 rop4 : {0xAACCu, 0xCCAAu}) {
      GdiImageDrawing masked;
      masked.op = GdiImageDrawing::Op::BitBlt;
      masked.source = Picture(5, true);
      masked.masked = true;
      masked.mask = Disc();
      masked.rop4 = rop4;
      const RECTL at = Cell(column++, 2);
      masked.dest = RECTL{at.left, at.top, at.left + kPicture, at.top + kPicture};
      masked.src = whole;
      calls.push_back(GdiImageCall(masked));
    }
  }
  {
    GdiImageDrawing maskedStretch;
    maskedStretch.op = GdiImageDrawing::Op::Stretch;
    maskedStretch.source = Picture(5, true);
    maskedStretch.masked = true;
    maskedStretch.mask = Disc();
    maskedStretch.dest = Cell(0, 3);
    maskedStretch.src = whole;
    calls.push_back(GdiImageCall(maskedStretch));
  }
  // Rows 4 and 5: each hatch, an 8 x 8 1-bit pattern, a two-colour and a
  // many-colour 24-bit pattern, a 12 x 12 pattern and a solid fill.
  int column = 0;
  for (ULONG hatch = 0; hatch < 6; ++hatch) {
    GdiImageDrawing fill;
    fill.op = GdiImageDrawing::Op::Fill;
    fill.rop4 = 0xF0F0;
    fill.brush = GdiImageDrawing::Brush::Hatch;
    fill.hatch = hatch;
    fill.brushColor = 0x0000C0;
    fill.dest = Cell(column++, 4);
    calls.push_back(GdiImageCall(fill));
  }
  column = 0;
  auto patternFill = [&](GdiBitmap pattern) {
    GdiImageDrawing fill;
    fill.op = GdiImageDrawing::Op::Fill;
    fill.rop4 = 0xF0F0;
    fill.brush = GdiImageDrawing::Brush::Pattern;
    fill.pattern = std::move(pattern);
    fill.dest = Cell(column++, 5);
    calls.push_back(GdiImageCall(fill));
  };
  GdiBitmap checker;
  checker.width = checker.height = 8;
  checker.format = 1;
  checker.rows.assign(checker.Stride() * 8, 0);
  for (int y = 0; y < 8; ++y) checker.rows[y * checker.Stride()] = y % 2 == 0 ? 0xAA : 0x55;
  checker.colors = {0x008000, 0xFFFFFF};
  patternFill(checker);
  GdiBitmap two;
  two.width = two.height = 8;
  two.format = 5;
  two.rows.assign(two.Stride() * 8, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t c = (x < 4) == (y < 4) ? 0xC00000 : 0xFFFF80;
      uint8_t* p = two.rows.data() + y * two.Stride() + 3 * x;
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
    }
  patternFill(two);
  GdiBitmap many = Picture(5, false);
  many.width = many.height = 8;
  many.rows.resize(many.Stride() * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = many.rows.data() + y * many.Stride() + 3 * x;
      p[0] = static_cast<uint8_t>(x * 32);
      p[1] = static_cast<uint8_t>(y * 32);
      p[2] = 0x80;
    }
  patternFill(many);
  GdiBitmap twelve = Picture(5, true);
  twelve.width = twelve.height = 12;
  twelve.rows.assign(twelve.Stride() * 12, 0xFF);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (x == y || x == 11 - y) std::fill_n(twelve.rows.data() + y * twelve.Stride() + 3 * x, 3, 0x40);
  patternFill(twelve);
  GdiImageDrawing solid;
  solid.op = GdiImageDrawing::Op::Fill;
  solid.rop4 = 0xF0F0;
  solid.brush = GdiImageDrawing::Brush::Solid;
  solid.brushColor = 0x808000;
  solid.dest = Cell(column++, 5);
  calls.push_back(GdiImageCall(solid));
  return calls;
}

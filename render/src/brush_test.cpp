/*
 * The tests realize brushes through the host engine and inspect the resulting DeviceBrush. Realize
 * sets the target and asks for the realization, which the engine keeps in the brush object, so a
 * changed pattern needs a new brush. MonoRow and CellPixel then read the 32 x 32 cell, at one bit
 * or at three bytes a pixel. The last two tests cover refusals, solid colours, pen colour swaps
 * and colour counting, mostly by direct calls.
 */
#include "render/src/brush.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "render/src/blt_fixture_test.h"
#include "render/src/pdl_records.h"

namespace {

using BrushTest = BltTest;

// The realization of a brush object, or null.
const DeviceBrush* Realize(HostBrush& brush, SURFOBJ* target) {
  // The target comes first because the engine realizes a brush for a particular surface, on the
  // first request.
  brush.SetTarget(target);
  return static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(brush.get()));
}

std::vector<uint8_t> MonoRow(const DeviceBrush* b, int y) {
  // A row of 32 one-bit pixels takes 4 bytes, so y must lie in 0 to 31.
  const uint8_t* p = DeviceBrushPattern(b) + 4 * y;
  return {p[0], p[1], p[2], p[3]};
}

uint32_t CellPixel(const DeviceBrush* b, int x, int y) {
  // Rows are 96 bytes with no padding: pixel (1, 8) starts at byte (8 * 32 + 1) * 3 = 771. The
  // first byte is the low byte of the colour.
  const uint8_t* p = DeviceBrushPattern(b) + (y * 32 + x) * 3;
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

TEST_F(BrushTest, HatchesAreScaledByFour) {
  auto hatch = HostBrush::Hatch(HS_HORIZONTAL, 0x0000FF, 0xFFFFFF);
  const DeviceBrush* b = Realize(*hatch, &so_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, kBrushMonoPattern);
  EXPECT_EQ(b->cellSize, 32);
  EXPECT_EQ(b->foreground, 0x0000FFu);  // translation entry 1
  EXPECT_EQ(b->background, 0xFFFFFFu);
  // Row 4 of the 8 x 8 hatch is its line; four times larger it fills cell rows 16 to 19.
  for (int y = 0; y < 32; ++y)
    EXPECT_EQ(MonoRow(b, y), y >= 16 && y < 20 ? std::vector<uint8_t>(4, 0xFF) : std::vector<uint8_t>(4, 0)) << y;
  // Vertical: bit 3 of every row is the nibble of cell pixels 16 to 19.
  auto vertical = HostBrush::Hatch(HS_VERTICAL, 0);
  const DeviceBrush* v = Realize(*vertical, &so_);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(MonoRow(v, 7), (std::vector<uint8_t>{0x00, 0x00, 0xF0, 0x00}));
  // The brush command of a hatch carries 128 pattern bytes.
  ASSERT_EQ(PdevSetBrush(pdev_, v), 1);
  const auto brushes = OfOpcode(PDL_BRUSH);
  ASSERT_EQ(brushes.size(), 1u);
  // 32 rows of 4 bytes make the 128, which leaves 8 bytes for the rest of the command.
  EXPECT_EQ(brushes[0].bytes.size(), 136u);
  // Realized once: the engine keeps the realization.
  EXPECT_EQ(Realize(*vertical, &so_), v);
  EXPECT_EQ(vertical->RealizeCalls(), 1);
}

TEST_F(BrushTest, OneBitPatternsInvertAndScale) {
  struct Case {
    const char* name;
    bool topDown;
  };
  for (const Case& c : {Case{"top-down", true}, Case{"bottom-up", false}}) {
    TestBitmap pattern(8, 8, BMF_1BPP, c.topDown);
    // A checkerboard: 0xAA on even rows and 0x55 on odd ones.
    for (int y = 0; y < 8; ++y) pattern.Row(y)[0] = y % 2 == 0 ? 0xAA : 0x55;
    pattern.Row(0)[0] = 0xAA;
    HostXlate xlate({0x112233, 0x445566});
    auto brush = HostBrush::Pattern(pattern.get(), xlate.get());
    const DeviceBrush* b = Realize(*brush, &so_);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->kind, kBrushMonoPattern);
    // Inverting the bits makes translation entry 0 the foreground: a 0 bit of the pattern is a set
    // bit of the cell. A hatch takes its foreground from entry 1 instead.
    EXPECT_EQ(b->foreground, 0x112233u);
    EXPECT_EQ(b->background, 0x445566u);
    // Picture row 0 (0xAA) inverted and doubled is 0x33, row 1 0xCC, in
    // both row orders.
    for (int y : {0, 1, 16, 17}) EXPECT_EQ(MonoRow(b, y), std::vector<uint8_t>(4, 0x33)) << c.name << " " << y;
    // Doubled, the pattern is 16 rows high and fits twice: cell row 30 is row 14 of the second
    // copy, which is pattern row 7, an odd one.
    for (int y : {2, 3, 30, 31}) EXPECT_EQ(MonoRow(b, y), std::vector<uint8_t>(4, 0xCC)) << c.name << " " << y;
  }
  // Other sizes repeat without scaling: a 3 x 2 pattern.
  TestBitmap odd(3, 2, BMF_1BPP);
  odd.Row(0)[0] = 0x80;  // 100
  odd.Row(1)[0] = 0x00;  // 000
  auto brush = HostBrush::Pattern(odd.get(), nullptr);
  const DeviceBrush* b = Realize(*brush, &so_);
  ASSERT_NE(b, nullptr);
  // With no translation the two colours are black for 0 bits and white for 1 bits.
  EXPECT_EQ(b->foreground, 0u);
  EXPECT_EQ(b->background, 0xFFFFFFu);
  // Row 0 is 011 011 ...: 0110 1101 1011 0110 ...
  EXPECT_EQ(MonoRow(b, 0), (std::vector<uint8_t>{0x6D, 0xB6, 0xDB, 0x6D}));
  // The second row is all 0 bits, inverted to all ones. Row 2 is pattern row 0 again, since the
  // height is 2.
  EXPECT_EQ(MonoRow(b, 1), std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(MonoRow(b, 2), MonoRow(b, 0));
}

TEST_F(BrushTest, TwentyFourBitPatterns) {
  // Two colours: a 1-bit brush of the first pixel's colour.
  TestBitmap two(8, 8, BMF_24BPP);
  // Pixel (0, 0) has an even sum and so gives the foreground colour, 0xFF0000.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) two.Put24(x, y, (x + y) % 2 == 0 ? 0x00FF0000 : 0x000000FF);
  auto twoBrush = HostBrush::Pattern(two.get(), nullptr);
  const DeviceBrush* b = Realize(*twoBrush, &so_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, kBrushMonoPattern);
  EXPECT_EQ(b->foreground, 0xFF0000u);
  EXPECT_EQ(b->background, 0x0000FFu);
  // Foreground pixels are set bits: row 0 starts with foreground, so 1010 doubles to 11001100,
  // 0xCC. Cell row 2 comes from pattern row 1, which starts with the other colour.
  EXPECT_EQ(MonoRow(b, 0), std::vector<uint8_t>(4, 0xCC));
  EXPECT_EQ(MonoRow(b, 2), std::vector<uint8_t>(4, 0x33));
  // Three colours: a 24-bit brush, the 8 x 8 pixels repeated 4 x 4.
  two.Put24(3, 5, 0x00123456);
  auto threeBrush = HostBrush::Pattern(two.get(), nullptr);
  const DeviceBrush* c = Realize(*threeBrush, &so_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, kBrushColorPattern);
  EXPECT_EQ(c->bitsPerPixel, 24);
  for (int dy : {0, 8, 16, 24})
    for (int dx : {0, 8, 16, 24}) EXPECT_EQ(CellPixel(c, 3 + dx, 5 + dy), 0x123456u) << dx << " " << dy;
  EXPECT_EQ(CellPixel(c, 1, 0), 0x0000FFu);
  // A bottom-up pattern's first cell row is its top row.
  TestBitmap up(8, 8, BMF_24BPP, false);
  // Red, green and grey make three colours, so this pattern also stays a 24-bit brush and single
  // pixels can be read back.
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) up.Put24(x, y, 0x00808080);
    up.Put24(x, 0, x % 3 == 0 ? 0x00FF0000 : 0x0000FF00);
  }
  auto upBrush = HostBrush::Pattern(up.get(), nullptr);
  const DeviceBrush* u = Realize(*upBrush, &so_);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(CellPixel(u, 0, 0), 0xFF0000u);
  EXPECT_EQ(CellPixel(u, 1, 0), 0x00FF00u);
  EXPECT_EQ(CellPixel(u, 1, 1), 0x808080u);
  // Cell row 8 starts the next copy, so the top row returns.
  EXPECT_EQ(CellPixel(u, 1, 8), 0x00FF00u);
}

TEST_F(BrushTest, PixelFormatsOfColourPatterns) {
  struct Case {
    const char* name;
    ULONG format;
    LONG width, height;
    std::vector<uint8_t> firstRow;
    uint32_t pixel00;
  };
  // The 16-bit pixel is 0x7FFF, low byte first, and each channel is expected as 0xF7. For 32 bits
  // the fourth byte, 0x99, is dropped. In the 4-bit case the high nibble of 0x20 is the left
  // pixel, index 2, and translates to 0x00AA00; the 8-bit index 1 gives 0x0000AA.
  const Case cases[] = {
      {"16 bits all ones", BMF_16BPP, 8, 8, {0xFF, 0x7F}, 0xF7F7F7},
      {"32 bits", BMF_32BPP, 8, 8, {0x01, 0x02, 0x03, 0x99}, 0x030201},
      {"4 bits through the translation", BMF_4BPP, 8, 8, {0x20}, 0x00AA00},
      {"8 bits through the translation", BMF_8BPP, 8, 8, {1}, 0x0000AA},
      {"32 bits smaller than 8 x 8", BMF_32BPP, 3, 2, {0x10, 0x20, 0x30, 0}, 0x302010},
  };
  HostXlate xlate({0, 0x0000AA, 0x00AA00});
  for (const Case& c : cases) {
    TestBitmap pattern(c.width, c.height, c.format);
    std::copy(c.firstRow.begin(), c.firstRow.end(), pattern.Row(0));
    auto brush = HostBrush::Pattern(pattern.get(), xlate.get());
    const DeviceBrush* b = Realize(*brush, &so_);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->kind, kBrushColorPattern) << c.name;
    EXPECT_EQ(CellPixel(b, 0, 0), c.pixel00) << c.name;
    // 8 and 16 are multiples of the block size, so this is pixel (0, 0) of a later block, for the
    // 3 x 2 pattern too.
    EXPECT_EQ(CellPixel(b, 8, 16), c.pixel00) << c.name;
  }
  // A small 3 x 2 pattern repeats within the 8 x 8 block.
  TestBitmap small(3, 2, BMF_32BPP);
  small.Row(0)[0] = 0x44;
  auto brush = HostBrush::Pattern(small.get(), nullptr);
  const DeviceBrush* b = Realize(*brush, &so_);
  ASSERT_NE(b, nullptr);
  // 6 is twice the width 3 and 2 is once the height 2, so this is pattern pixel (0, 0).
  EXPECT_EQ(CellPixel(b, 6, 2), 0x44u);
  // The 8 x 8 block is what repeats across the cell: x = 9 is block pixel 1. Repeating by 3
  // straight across would give pattern pixel 0, which is 0x44.
  EXPECT_EQ(CellPixel(b, 9, 0), CellPixel(b, 1, 0));
}

TEST_F(BrushTest, LargerPatternsAreStretchedIntoTheCell) {
  // A 12 x 12 24-bit pattern: stretched to 32 x 32.
  TestBitmap pattern(12, 12, BMF_24BPP);
  // The left half is red; the right half is green above and blue below.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) pattern.Put24(x, y, x < 6 ? 0x00FF0000 : (y < 6 ? 0x0000FF00 : 0x000000FF));
  auto brush = HostBrush::Pattern(pattern.get(), nullptr);
  const DeviceBrush* b = Realize(*brush, &so_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(CellPixel(b, 0, 0), 0xFF0000u);
  EXPECT_EQ(CellPixel(b, 31, 0), 0x00FF00u);
  EXPECT_EQ(CellPixel(b, 31, 31), 0x0000FFu);
  // Without a temporary surface the pattern is read as it is, repeated.
  HostFaultSet("EngCreateBitmap", 1, ERROR_NOT_ENOUGH_MEMORY);
  auto again = HostBrush::Pattern(pattern.get(), nullptr);
  const DeviceBrush* r = Realize(*again, &so_);
  ASSERT_NE(r, nullptr);
  // This pixel tells the two ways apart: unstretched, x = 6 is the first green column, while
  // stretched from 12 to 32 it would fall near pattern column 2, in the red half. At x = 12 the
  // next copy begins, red again.
  EXPECT_EQ(CellPixel(r, 6, 0), 0x00FF00u);
  EXPECT_EQ(CellPixel(r, 12, 0), 0xFF0000u);
}

TEST_F(BrushTest, RefusalsAndSolidBrushes) {
  // HS_DDI_MAX is one past the last hatch index, so no hatch has it.
  auto bad = HostBrush::Hatch(HS_DDI_MAX, 0);
  EXPECT_EQ(Realize(*bad, &so_), nullptr);
  auto hatch = HostBrush::Hatch(HS_CROSS, 0);
  // The realization lives in memory from this engine call; without it there is no brush.
  HostFaultSet("BRUSHOBJ_pvAllocRbrush", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(Realize(*hatch, &so_), nullptr);
  // A zeroed surface leads to no device state. The last error is cleared first, so the value
  // checked below comes from this call.
  SURFOBJ stranger{};
  SetLastError(0);
  EXPECT_FALSE(DrvRealizeBrush(hatch->get(), &stranger, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // 2 is DCR_HALFTONE, which tells the engine to do the dithering itself.
  EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(pdev_), 0, 0x123456, nullptr), 2u);

  auto solid = HostBrush::Solid(0x00123456, BR_HOST_ICM);
  solid->SetTarget(&so_);
  const DeviceBrush* s = BrushGetRealized(pdev_, &so_, solid->get(), nullptr);
  // A solid colour is answered from the device state's own record, without asking the engine for a
  // realization, hence the count of 0 below.
  ASSERT_EQ(s, &pdev_->solidBrush);
  EXPECT_EQ(s->kind, kBrushSolid);
  EXPECT_EQ(s->foreground, 0x00123456u);
  EXPECT_EQ(s->background, 0xFFFFFFu);
  EXPECT_EQ(s->originX, 0);
  EXPECT_EQ(s->hostIcm, 1u);
  EXPECT_EQ(solid->RealizeCalls(), 0);
  EXPECT_EQ(BrushGetRealized(pdev_, &so_, nullptr, nullptr), nullptr);

  auto pattern = HostBrush::Hatch(HS_BDIAGONAL, 0);
  pattern->SetTarget(&so_);
  POINTL origin{300, 5};
  const DeviceBrush* p = BrushGetRealized(pdev_, &so_, pattern->get(), &origin);
  ASSERT_NE(p, nullptr);
  // The x origin 300 comes back as 44, which is 300 less 256, while 5 is unchanged.
  EXPECT_EQ(p->originX, 44);
  EXPECT_EQ(p->originY, 5);
}

TEST(BrushColours, SwapsOfPens) {
  PenRecord pen{};
  pen.foregroundColor = 0x00112233;
  pen.backgroundColor = 0xAABBCCDD;
  pen.strokeColor = 0;
  PenSwapColors(&pen);
  EXPECT_EQ(pen.foregroundColor, 0x00332211u);
  // The bytes 0xAA and 0xCC keep their places; 0xBB and 0xDD change theirs.
  EXPECT_EQ(pen.backgroundColor, 0xAADDCCBBu);
  EXPECT_EQ(pen.strokeColor, 0u);
  pen.strokeColor = 0x000000FF;
  // The second swap also turns the other two colours back; only the stroke colour, no longer 0, is
  // checked.
  PenSwapColors(&pen);
  EXPECT_EQ(pen.strokeColor, 0x00FF0000u);
  uint8_t bits[64 * 3] = {};
  uint32_t colours[2];
  // 64 equal pixels count as at most two colours. The same bits called 32-bit are refused for
  // their format alone.
  EXPECT_EQ(BrushTwoColors(bits, BMF_24BPP, colours), 1);
  EXPECT_EQ(BrushTwoColors(bits, BMF_32BPP, colours), 0);
  // Pixel 63, the last one looked at, and pixel 10 now differ from black and from each other,
  // which makes three colours.
  bits[63 * 3] = 1;
  bits[10 * 3 + 1] = 2;
  EXPECT_EQ(BrushTwoColors(bits, BMF_24BPP, colours), 0);
}

}  // namespace

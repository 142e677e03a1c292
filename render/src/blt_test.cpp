/*
 * Drives the bit-block entries against the fixture's device state and reads back the commands they
 * leave in the display list, comparing opcodes, ROP bytes and image header fields. Sent bytes,
 * list and state cache outlive a single call, so tests that draw repeatedly clear the first two,
 * and also the cache where they count state commands. The fixture compares the number of live
 * engine surfaces at the end, so each test built on it also proves that temporary bitmaps were
 * freed.
 */
#include "render/src/blt.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "render/src/blt_fixture_test.h"
#include "render/src/image.h"
#include "render/src/pdl_image.h"

namespace {

using BltFillTest = BltTest;
using BltImageTest = BltTest;

TEST(ImageHelpers, StridesRasterCodesAndMixes) {
  struct Stride {
    ULONG format;
    LONG width;
    ULONG bytes;
  };
  // Rows are rounded up to 4 bytes: 33 pixels of 1 bit need 5 bytes and take 8, 3 pixels of 24
  // bits need 9 and take 12. A negative width gives 0.
  for (const Stride& s : {Stride{1, 1, 4}, Stride{1, 33, 8}, Stride{2, 9, 8}, Stride{3, 5, 8}, Stride{4, 3, 8},
                          Stride{5, 3, 12}, Stride{6, 3, 12}, Stride{7, 40, 8}, Stride{5, -1, 0}})
    EXPECT_EQ(ImageGetStride(s.format, s.width), s.bytes) << s.format << " " << s.width;
  EXPECT_EQ(ImageGetStride(6, 0x7FFFFFFF), 0u);  // does not fit
  // The ROP3 is the byte in bits 16 to 23 of the raster code; the low word is dropped.
  EXPECT_EQ(RopFromRasterCode(0xCC0020), 0xCC);
  EXPECT_EQ(RopFromRasterCode(0xEE0086), 0xEE);
  EXPECT_EQ(RopFromRasterCode(0x8800C6), 0x88);
  EXPECT_EQ(Rop3ToMix(0x00), 1u);
  EXPECT_EQ(Rop3ToMix(0xF0), 13u);
  EXPECT_EQ(Rop3ToMix(0xFF), 16u);
  // 0xB8 is not among the sixteen ROP3s of the table, so it has no mix.
  EXPECT_EQ(Rop3ToMix(0xB8), 0u);
  EXPECT_EQ(BltRopToMix(0xAAF0), (11u << 8) | 13u);
}

TEST_F(BltFillTest, RopsOfFills) {
  struct Case {
    ROP4 rop4;
    uint8_t rop3;
    uint32_t foreground;
  };
  auto brush = HostBrush::Solid(0x00123456);
  // The 0x0000 and 0xFFFF cases expect black and white although the brush has another colour,
  // since those fills do not look at it. 0xB8B8 has no mix and comes out with the same ROP as
  // 0xF0F0.
  for (const Case& c : {Case{0xF0F0, 0xCC, 0x123456}, Case{0x0000, 0xFF, 0}, Case{0xFFFF, 0x00, 0xFFFFFF},
                        Case{0xB8B8, 0xCC, 0x123456}, Case{0x5A5A, 0x66, 0x123456}}) {
    // Without this the state left by the previous case could keep brush, pen, mix and ROP from
    // being written again, and the opcode list below would come up short.
    StateCacheInvalidate(&pdev_->stateCache);
    Sent().clear();
    StreamResetDisplayList(channel_);
    RECTL r{10, 20, 110, 220};
    ASSERT_TRUE(DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush->get(), nullptr,
                          c.rop4))
        << std::hex << c.rop4;
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{PDL_BRUSH, PDL_PEN, PDL_MIX, PDL_ROP, PDL_RECT})) << std::hex << c.rop4;
    EXPECT_EQ(Rops(), std::vector<uint8_t>{c.rop3}) << std::hex << c.rop4;
    // The record keeps the colour as the brush gave it; only the pen's copy has red and blue
    // swapped.
    EXPECT_EQ(pdev_->solidBrush.foreground, c.foreground) << std::hex << c.rop4;
    EXPECT_EQ(pdev_->solidBrush.background, 0xFFFFFFu);
    const auto mix = OfOpcode(PDL_MIX);
    ASSERT_EQ(mix.size(), 1u);
    EXPECT_EQ(mix[0].bytes[1], 2);
    const auto rect = OfOpcode(PDL_RECT);
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_EQ(rect[0].bytes.size(), 40u);
  }
}

TEST_F(BltFillTest, NopWritesNothingAndEntryChecksHold) {
  RECTL r{0, 0, 10, 10};
  auto brush = HostBrush::Solid(0);
  // 0xAAAA leaves the destination alone, so success with an empty list is the right result.
  EXPECT_TRUE(DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush->get(), nullptr, 0xAAAA));
  EXPECT_TRUE(List().empty());
  // The entry checks can stop a call with either answer: this field gives TRUE without drawing,
  // the failed-output flag gives FALSE.
  pdev_->hiddenFunc18 = 1;
  EXPECT_TRUE(DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush->get(), nullptr, 0xF0F0));
  pdev_->hiddenFunc18 = 0;
  pdev_->flags |= kPdevOutputFailed;
  EXPECT_FALSE(DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush->get(), nullptr, 0xF0F0));
  pdev_->flags &= ~kPdevOutputFailed;
  EXPECT_TRUE(List().empty());
  // A zeroed surface leads to no valid device state, so the call must be refused with an error
  // code.
  SURFOBJ stranger{};
  SetLastError(0);
  EXPECT_FALSE(DrvBitBlt(&stranger, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush->get(), nullptr,
                         0xF0F0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A pattern brush the driver cannot realize fails the fill.
  auto hatch = HostBrush::Hatch(HS_DDI_MAX + 1, 0);
  // DrvRealizeBrush finds the device state through the target surface; without one it would fail
  // before it got to the hatch index.
  hatch->SetTarget(&so_);
  EXPECT_FALSE(DrvBitBlt(&so_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, hatch->get(), nullptr, 0xF0F0));
}

TEST_F(BltFillTest, VeryComplexClipsGoOutAsSpans) {
  // Fill looks at the outline of a complex clip only when this field is set.
  pdev_->hidden2Func11 = 1;
  std::vector<RECTL> rows;
  // The edges shift from row to row, so neighbours do not join into larger rectangles: row 0 spans
  // 0 to 50, row 1 spans 1 to 51, row 7 spans 0 to 57.
  for (LONG y = 0; y < 2000; ++y) rows.push_back(RECTL{y % 7, y, 50 + y % 11, y + 1});
  auto region = HostClip::Region(rows, 77);
  auto brush = HostBrush::Solid(0xFF);
  RECTL r{0, 0, 100, 2000};
  ASSERT_TRUE(DrvBitBlt(&so_, nullptr, nullptr, region->get(), nullptr, &r, nullptr, nullptr, brush->get(), nullptr,
                        0xF0F0));
  EXPECT_FALSE(OfOpcode(PDL_SPANS).empty());
  EXPECT_TRUE(OfOpcode(PDL_RECT).empty());
  // A region of few rectangles is a clip path and a rectangle.
  Sent().clear();
  StreamResetDisplayList(channel_);
  auto small = HostClip::Region({RECTL{0, 0, 10, 10}, RECTL{20, 0, 30, 10}}, 78);
  ASSERT_TRUE(DrvBitBlt(&so_, nullptr, nullptr, small->get(), nullptr, &r, nullptr, nullptr, brush->get(), nullptr,
                        0xF0F0));
  // The field is still set, so it is the simple outline that sends this fill down the rectangle
  // route.
  EXPECT_TRUE(OfOpcode(PDL_SPANS).empty());
  EXPECT_EQ(OfOpcode(PDL_RECT).size(), 1u);
}

TEST_F(BltImageTest, SourceTransfers) {
  TestBitmap source(16, 8, BMF_24BPP);
  // The rectangle is 16 x 8 like the bitmap, and the format is 24 bits, so no temporary bitmap is
  // needed.
  RECTL same{100, 200, 116, 208};
  POINTL origin{0, 0};
  // The whole bitmap goes as it is, with the transfer bit.
  ASSERT_TRUE(DrvBitBlt(&so_, source.get(), nullptr, nullptr, nullptr, &same, &origin, nullptr, nullptr, nullptr,
                        0xCCCC));
  auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].byte2, 0x24 | 0x80);
  EXPECT_EQ(images[0].sourceWidth, 16u);
  EXPECT_EQ(images[0].rows, 8u);
  // 0xCCAA without a mask is a copy with ROP 0xCC; its background mode
  // follows the high byte (0xCC gives opaque).
  Sent().clear();
  StreamResetDisplayList(channel_);
  StateCacheInvalidate(&pdev_->stateCache);
  ASSERT_TRUE(DrvBitBlt(&so_, source.get(), nullptr, nullptr, nullptr, &same, &origin, nullptr, nullptr, nullptr,
                        0xCCAA));
  EXPECT_EQ(Rops(), std::vector<uint8_t>{0xCC});
  ASSERT_EQ(OfOpcode(PDL_MIX).size(), 1u);
  EXPECT_EQ(OfOpcode(PDL_MIX)[0].bytes[1], 2);
  // A target of another size goes through an intermediate of that size.
  Sent().clear();
  StreamResetDisplayList(channel_);
  RECTL larger{0, 0, 32, 16};
  ASSERT_TRUE(DrvBitBlt(&so_, source.get(), nullptr, nullptr, nullptr, &larger, &origin, nullptr, nullptr, nullptr,
                        0xCCCC));
  images = Images();
  ASSERT_EQ(images.size(), 1u);
  // The header describes the 32 x 16 temporary bitmap and not the 16 x 8 source, and its source
  // offset starts again at 0.
  EXPECT_EQ(images[0].sourceWidth, 32u);
  EXPECT_EQ(images[0].rows, 16u);
  EXPECT_EQ(images[0].sourceX, 0);
}

TEST_F(BltImageTest, MaskedTransfersSendTheMaskFirst) {
  TestBitmap source(8, 2, BMF_24BPP);
  TestBitmap mask(8, 2, BMF_1BPP);
  // The two rows are complements, so a mask sent with the wrong sense or with its rows exchanged
  // is caught.
  mask.Row(0)[0] = 0xF0;
  mask.Row(1)[0] = 0x0F;
  struct Case {
    ROP4 rop4;
    uint8_t row0, row1;
  };
  // 0xAACC copies where the mask is set and sends it unchanged; 0xCCAA copies where it is clear,
  // so its bits go out inverted, 0xF0 as 0x0F.
  for (const Case& c : {Case{0xAACC, 0xF0, 0x0F}, Case{0xCCAA, 0x0F, 0xF0}}) {
    Sent().clear();
    StreamResetDisplayList(channel_);
    StateCacheInvalidate(&pdev_->stateCache);
    RECTL r{40, 50, 48, 52};
    POINTL origin{0, 0}, maskOrigin{0, 0};
    ASSERT_TRUE(DrvBitBlt(&so_, source.get(), mask.get(), nullptr, nullptr, &r, &origin, &maskOrigin, nullptr,
                          nullptr, c.rop4));
    // The ROP of the transfer, then 0xEE for the mask and 0x88 for the source.
    EXPECT_EQ(Rops(), (std::vector<uint8_t>{static_cast<uint8_t>(c.rop4 & 0xFF), 0xEE, 0x88})) << std::hex << c.rop4;
    const auto images = Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].byte2, 0x20);
    EXPECT_EQ(images[0].bytes[kPdlImageHeaderSize], c.row0);
    // Eight 1-bit pixels fill one byte, but rows are padded to 4 bytes, so the second row starts 4
    // bytes after the first.
    EXPECT_EQ(images[0].bytes[kPdlImageHeaderSize + 4], c.row1);
    // 0xA4 is 0x24 as for other 24-bit images plus the 0x80 of a transfer, which the mask image
    // does not have.
    EXPECT_EQ(images[1].byte2, 0xA4);
    // The ROP 0x88 comes between the two images.
    std::vector<uint8_t> order;
    for (uint8_t op : Opcodes())
      if (op == PDL_ROP || op == PDL_IMAGE) order.push_back(op);
    EXPECT_EQ(order, (std::vector<uint8_t>{PDL_ROP, PDL_ROP, PDL_IMAGE, PDL_ROP, PDL_IMAGE}));
  }
}

TEST_F(BltImageTest, CopiesFromBitmaps) {
  std::vector<ULONG> ramp(256), colours(256);
  // The first table has equal red, green and blue rising with the index, which needs no palette.
  // The second changes one channel only, so it must be sent as 256 entries of 3 bytes, 768 in all.
  for (ULONG i = 0; i < 256; ++i) {
    ramp[i] = i * 0x010101;
    colours[i] = i << 16;
  }
  HostXlate grey(ramp), tinted(colours), matched(colours, XO_TABLE | XO_HOST_ICM);
  struct Case {
    const char* name;
    ULONG format;
    XLATEOBJ* xlate;
    uint8_t byte2;
    uint8_t byte3;
    uint32_t paletteBytes;
  };
  const Case cases[] = {
      {"grey ramp", BMF_8BPP, grey.get(), 0x22, 0, 0},
      {"palette", BMF_8BPP, tinted.get(), 0x02, 0, 768},
      {"host matched", BMF_8BPP, matched.get(), 0x02, 0x08, 768},
      {"16 bits", BMF_16BPP, nullptr, 0x24, 0, 0},
      {"32 bits", BMF_32BPP, nullptr, 0x24, 0, 0},
      {"1 bit no translation", BMF_1BPP, nullptr, 0x20, 0, 0},
  };
  for (const Case& c : cases) {
    Sent().clear();
    StreamResetDisplayList(channel_);
    TestBitmap source(4, 3, c.format);
    RECTL r{0, 0, 4, 3};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvCopyBits(&so_, source.get(), nullptr, c.xlate, &r, &origin)) << c.name;
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u) << c.name;
    EXPECT_EQ(images[0].byte2, c.byte2) << c.name;
    EXPECT_EQ(images[0].byte3, c.byte3) << c.name;
    // The low four bits are the depth code. Both 16 and 32 bits expect code 4, as they are
    // converted to 24 bits on the way.
    const uint32_t depth = c.byte2 & 0x0F;
    const uint32_t bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 24;
    // Header and palette together are rounded up to 4 bytes before the three rows: 56 + 768 gives
    // 824, and 56 alone stays 56.
    EXPECT_EQ(images[0].size, (56 + c.paletteBytes + 3) / 4 * 4 + 3 * PdlImageRowSize(4, bits)) << c.name;
    EXPECT_EQ(images[0].sourceWidth, 4u) << c.name;
    EXPECT_EQ(images[0].rows, 3u) << c.name;
  }
}

TEST_F(BltImageTest, CopyReadsNothingPastTheSource) {
  // From the point (6, 5) a 10 x 8 bitmap has 4 x 3 pixels left.
  TestBitmap source(10, 8, BMF_16BPP);
  RECTL r{0, 0, 9, 9};
  POINTL from{6, 5};
  ASSERT_TRUE(DrvCopyBits(&so_, source.get(), nullptr, nullptr, &r, &from));
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].sourceWidth, 4u);
  EXPECT_EQ(images[0].rows, 3u);
  // The destination shrinks with the source, so the 4 x 3 pixels are not stretched over the 9 x 9
  // rectangle.
  EXPECT_EQ(images[0].width, 4);
  EXPECT_EQ(images[0].height, 3);
  // A point outside the bitmap sends nothing and fails.
  POINTL outside{10, 0};
  // At x = 10 the width left is 10 - 10 = 0, which is refused before a temporary bitmap is made.
  EXPECT_FALSE(DrvCopyBits(&so_, source.get(), nullptr, nullptr, &r, &outside));
}

TEST_F(BltImageTest, CopyFromTheDeviceErasesTheBitmap) {
  TestBitmap target(8, 4, BMF_24BPP);
  RECTL r{2, 1, 6, 3};
  POINTL origin{0, 0};
  ASSERT_TRUE(DrvCopyBits(target.get(), &so_, nullptr, nullptr, &r, &origin));
  EXPECT_TRUE(List().empty());
  // Byte 6 is the pixel at x = 2, the left edge of the rectangle. Byte 3 is x = 1, just outside,
  // and row 3 is the excluded bottom edge, so both stay 0.
  EXPECT_EQ(target.Row(1)[6], 0xFF);
  EXPECT_EQ(target.Row(1)[3], 0x00);
  EXPECT_EQ(target.Row(3)[6], 0x00);
}

TEST_F(BltImageTest, FailuresFreeTheirSurfaces) {
  // 16 bits force a temporary bitmap even though the sizes agree, so each faulted step is reached.
  // The source is made before the first fault is set because it uses some of the same engine
  // calls.
  TestBitmap source(4, 4, BMF_16BPP);
  RECTL r{0, 0, 4, 4};
  POINTL origin{0, 0};
  for (const char* step : {"EngCreateBitmap", "EngAssociateSurface", "EngLockSurface", "EngCopyBits"}) {
    HostFaultSet(step, 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(DrvCopyBits(&so_, source.get(), nullptr, nullptr, &r, &origin)) << step;
    HostFaultClear();
  }
  EXPECT_TRUE(Images().empty());
}

TEST_F(BltImageTest, AnImageThatCannotBeWrittenFails) {
  // Rows of several chunks, none of which can be had.
  TestBitmap source(1024, 1024, BMF_24BPP);
  RECTL r{0, 0, 1024, 1024};
  POINTL origin{0, 0};
  // The bitmap is 24 bits and of the target's size, so it goes out directly and the failure comes
  // from writing the image, not from a temporary surface.
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY, true);
  EXPECT_FALSE(ImageSendBits(pdev_, nullptr, source.get(), &origin, &r));
  HostFaultClear();
  EXPECT_TRUE(Images().empty());
  HostFaultClear();
}

}  // namespace

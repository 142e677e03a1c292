// The engine's bit-block transfers over bitmaps of every format, its brush
// objects and the colour-management handles.
#include "platform/gdi/engine_blt.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/surface.h"
#include "platform/host.h"
#include "platform/icm.h"
#include "testsupport/host_fixture.h"

namespace {

// Keeps every bitmap a test makes together with its lock, so that TearDown can unlock and delete
// them in that order. Tests write and read pixels directly in the locked surface through Row and
// Pixel24.
class EngineBltTest : public HostTest {
 protected:
  void TearDown() override {
    // A scripted failure that was not used up must not reach the clean-up or the next test.
    HostFaultClear();
    for (auto& b : bitmaps_) {
      EngUnlockSurface(b.second);
      EngDeleteSurface(b.first);
    }
  }
  // Makes and locks a bitmap owned by the fixture. Rows are padded to 4 bytes: two 24-bit pixels
  // take 6 bytes and get a row of 8.
  SURFOBJ* Bitmap(LONG w, LONG h, ULONG format, bool topDown = true) {
    const size_t row = (HostBitmapRowBytes(format, w) + 3) / 4 * 4;
    HSURF s = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{w, h}, static_cast<LONG>(row), format, topDown ? BMF_TOPDOWN : 0, nullptr));
    SURFOBJ* so = EngLockSurface(s);
    bitmaps_.push_back({s, so});
    return so;
  }
  // lDelta is signed: in a bottom-up bitmap it is negative and pvScan0 is the top row, so y counts
  // downwards from the top in both layouts.
  static uint8_t* Row(SURFOBJ* so, LONG y) {
    return static_cast<uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(so->lDelta) * y;
  }
  // The first byte is the lowest: bytes 1, 2, 3 read as 0x030201.
  static uint32_t Pixel24(SURFOBJ* so, LONG x, LONG y) {
    const uint8_t* p = Row(so, y) + 3 * x;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  }
  std::vector<std::pair<HSURF, SURFOBJ*>> bitmaps_;
};

TEST_F(EngineBltTest, CopiesBetweenEveryFormatThroughTheTranslation) {
  struct Case {
    ULONG format;
    std::vector<uint8_t> firstRow;  // pixel 0 then pixel 1
    uint32_t pixel0, pixel1;
  };
  // Three colours for the formats whose pixels are indexes; the expected values of the other
  // formats do not come from this table.
  HostXlate xlate({0x000000, 0x112233, 0x445566});
  // The leftmost pixel sits in the highest bits: 0x40 holds the 1-bit indexes 0 and 1, and 0x12
  // the 4-bit indexes 1 and 2. The 16-bit words are 0x7C00 and 0x001F, five full bits of red and
  // of blue, which widen to 0xFF. The fourth byte of a 32-bit pixel, here 9, is dropped.
  const Case cases[] = {
      {BMF_1BPP, {0x40}, 0x000000, 0x112233},
      {BMF_4BPP, {0x12}, 0x112233, 0x445566},
      {BMF_8BPP, {2, 1}, 0x445566, 0x112233},
      {BMF_16BPP, {0x00, 0x7C, 0x1F, 0x00}, 0xFF0000, 0x0000FF},
      {BMF_24BPP, {1, 2, 3, 4, 5, 6}, 0x030201, 0x060504},
      {BMF_32BPP, {1, 2, 3, 9, 4, 5, 6, 9}, 0x030201, 0x060504},
  };
  for (const Case& c : cases) {
    // The source is bottom-up and the target top-down, so the copy has to follow the sign of each
    // lDelta.
    SURFOBJ* source = Bitmap(2, 2, c.format, false);
    std::copy(c.firstRow.begin(), c.firstRow.end(), Row(source, 0));
    SURFOBJ* target = Bitmap(4, 2, BMF_24BPP);
    // Starting at column 2 lets the check of column 1 show that nothing is written left of the
    // rectangle.
    RECTL dest{2, 0, 4, 1};
    POINTL from{0, 0};
    ASSERT_TRUE(EngCopyBits(target, source, nullptr, xlate.get(), &dest, &from)) << c.format;
    EXPECT_EQ(Pixel24(target, 2, 0), c.pixel0) << c.format;
    EXPECT_EQ(Pixel24(target, 3, 0), c.pixel1) << c.format;
    EXPECT_EQ(Pixel24(target, 1, 0), 0u) << c.format;
  }
}

TEST_F(EngineBltTest, Rop4ThroughAMaskOntoOneAndTwentyFourBits) {
  SURFOBJ* mask = Bitmap(8, 1, BMF_1BPP);
  // The left four pixels of the mask are 1, the right four 0.
  Row(mask, 0)[0] = 0xF0;
  SURFOBJ* mono = Bitmap(8, 1, BMF_1BPP);
  SURFOBJ* monoSource = Bitmap(8, 1, BMF_1BPP);
  Row(monoSource, 0)[0] = 0xFF;
  RECTL r{0, 0, 8, 1};
  POINTL zero{0, 0};
  struct Case {
    ROP4 rop4;
    uint8_t start, result;
  };
  // The low byte of the ROP4 applies where the mask is 1, the high byte where it is 0. 0xAACC
  // copies the source on the left and keeps the target on the right: 0xF0. 0xCCAA does the
  // reverse. 0x6666 ignores the mask and combines by exclusive or: 0xFF with 0x0F gives 0xF0.
  for (const Case& c : {Case{0xAACC, 0x00, 0xF0}, Case{0xCCAA, 0x00, 0x0F}, Case{0x6666, 0x0F, 0xF0},
                        Case{0xCCCC, 0x00, 0xFF}}) {
    Row(mono, 0)[0] = c.start;
    ASSERT_TRUE(EngBitBlt(mono, monoSource, mask, nullptr, nullptr, &r, &zero, &zero, nullptr, nullptr, c.rop4));
    EXPECT_EQ(Row(mono, 0)[0], c.result) << std::hex << c.rop4;
  }
  // 24 bits: a solid brush where the mask is 1 (0xAAF0), a hatch pattern.
  SURFOBJ* colour = Bitmap(8, 8, BMF_24BPP);
  auto red = HostBrush::Solid(0xFF0000);
  ASSERT_TRUE(EngBitBlt(colour, nullptr, mask, nullptr, nullptr, &r, nullptr, &zero, red->get(), nullptr, 0xAAF0));
  EXPECT_EQ(Pixel24(colour, 0, 0), 0xFF0000u);
  EXPECT_EQ(Pixel24(colour, 7, 0), 0u);
  auto hatch = HostBrush::Hatch(HS_HORIZONTAL, 0x00FF00);
  RECTL all{0, 0, 8, 8};
  ASSERT_TRUE(EngBitBlt(colour, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, hatch->get(), nullptr,
                        0xF0F0));
  // The horizontal hatch has its line in row 4 of the 8 x 8 cell; row 3 shows the white
  // background.
  EXPECT_EQ(Pixel24(colour, 3, 4), 0x00FF00u);
  EXPECT_EQ(Pixel24(colour, 3, 3), 0xFFFFFFu);
}

TEST_F(EngineBltTest, StretchesMirrorAndHalftone) {
  SURFOBJ* source = Bitmap(2, 1, BMF_24BPP);
  // Only the lowest byte of each pixel is set, at offsets 0 and 3, so the pixels read 0x11 and
  // 0x22.
  Row(source, 0)[0] = 0x11;
  Row(source, 0)[3] = 0x22;
  SURFOBJ* target = Bitmap(4, 1, BMF_24BPP);
  // A left side greater than the right asks for a mirrored stretch. Two pixels become four in
  // reverse order: 0x22, 0x22, 0x11, 0x11.
  RECTL mirrored{4, 0, 0, 1}, src{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(target, source, nullptr, nullptr, nullptr, nullptr, nullptr, &mirrored, &src, nullptr,
                            kStretchColorOnColor));
  EXPECT_EQ(Pixel24(target, 0, 0), 0x22u);
  EXPECT_EQ(Pixel24(target, 1, 0), 0x22u);
  EXPECT_EQ(Pixel24(target, 3, 0), 0x11u);
  // Mid grey halftoned onto 1 bit: half of a 4 x 4 cell.
  SURFOBJ* grey = Bitmap(1, 1, BMF_24BPP);
  std::fill_n(Row(grey, 0), 3, 0x80);
  SURFOBJ* mono = Bitmap(4, 4, BMF_1BPP);
  RECTL cell{0, 0, 4, 4}, one{0, 0, 1, 1};
  COLORADJUSTMENT ca{};
  ASSERT_TRUE(EngStretchBlt(mono, grey, nullptr, nullptr, nullptr, &ca, nullptr, &cell, &one, nullptr,
                            kStretchHalftone));
  int set = 0;
  // Four 1-bit pixels fill the upper half of the row's first byte; the rest is padding and is
  // masked off.
  for (LONG y = 0; y < 4; ++y) set += __builtin_popcount(Row(mono, y)[0] & 0xF0);
  EXPECT_EQ(set, 8);
  // 9 is no known stretch mode.
  EXPECT_FALSE(EngStretchBlt(mono, grey, nullptr, nullptr, nullptr, nullptr, nullptr, &cell, &one, nullptr, 9));
}

TEST_F(EngineBltTest, EraseAndRefusals) {
  SURFOBJ* target = Bitmap(4, 2, BMF_8BPP);
  // Reaches outside the 4 x 2 surface on three sides. Cut to it, columns 0 to 2 of row 1 remain,
  // so column 3 and row 0 keep their zeros.
  RECTL r{-5, 1, 3, 9};
  ASSERT_TRUE(EngEraseSurface(target, &r, 0xFFFFFFFF));
  EXPECT_EQ(Row(target, 1)[2], 0xFF);
  EXPECT_EQ(Row(target, 1)[3], 0x00);
  EXPECT_EQ(Row(target, 0)[0], 0x00);
  // A device surface has no bitmap bits here for the engine to erase.
  SURFOBJ device{};
  device.iType = STYPE_DEVICE;
  EXPECT_FALSE(EngEraseSurface(&device, &r, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A transfer that reads a source needs one.
  EXPECT_FALSE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xCCCC));
  // Operation 0x0000 needs neither source nor brush, so this call fails because of the scripted
  // fault alone.
  HostFaultSet("EngBitBlt", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(EngBitBlt(target, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x0000));
}

// Plays the driver's DrvRealizeBrush. It refuses hatch 5, which is HS_DIAGCROSS, and otherwise
// stores the hatch and the second translated colour in memory obtained through the brush, where
// the test reads them back.
BOOL RealizeAsked(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  if (hatch == 5) return FALSE;
  auto* block = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 8));
  if (block == nullptr) return FALSE;
  block[0] = hatch;
  block[1] = xlate != nullptr && xlate->cEntries == 2 ? xlate->pulXlate[1] : 0;
  return TRUE;
}

TEST_F(EngineBltTest, BrushObjectsAskTheDriverOnce) {
  SURFOBJ target{};
  target.hdev = reinterpret_cast<HDEV>(0x5151);
  // The engine finds the driver's function through the hdev of the target surface, so the two must
  // match.
  HostSetDeviceEntry(target.hdev, INDEX_DrvRealizeBrush, DdiToPfn(&RealizeAsked));
  auto hatch = HostBrush::Hatch(HS_CROSS, 0x123456);
  hatch->SetTarget(&target);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(hatch->get()), kBrushPatternColor);
  auto* realized = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(hatch->get()));
  ASSERT_NE(realized, nullptr);
  EXPECT_EQ(realized[0], HS_CROSS);
  EXPECT_EQ(realized[1], 0x123456u);
  // The second request returns the same block without asking the driver again, as the count of 1
  // confirms.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch->get()), realized);
  EXPECT_EQ(hatch->RealizeCalls(), 1);
  // Refused by the driver, or by the allocation: no realization.
  auto refused = HostBrush::Hatch(HS_DIAGCROSS, 0);
  refused->SetTarget(&target);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused->get()), nullptr);
  auto starved = HostBrush::Hatch(HS_CROSS, 0);
  starved->SetTarget(&target);
  // This failure strikes inside RealizeAsked, which then gets no block and answers FALSE.
  HostFaultSet("BRUSHOBJ_pvAllocRbrush", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(starved->get()), nullptr);
  // A brush object the engine did not make is not read past its fields.
  BRUSHOBJ own{kBrushPatternColor, nullptr, 0};
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&own), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&own, 8), nullptr);
  // The entry belongs to the hdev and not to the fixture, so the test takes it out again.
  HostSetDeviceEntry(target.hdev, INDEX_DrvRealizeBrush, nullptr);
}

TEST_F(EngineBltTest, ColourProfilesAndTransformsAreHandles) {
  uint8_t data[4] = {1, 2, 3, 4};
  // Both profiles hold the same bytes and differ only in type: the memory buffer is accepted, the
  // file name refused.
  PROFILE memory{PROFILE_MEMBUFFER, data, sizeof data};
  PROFILE file{PROFILE_FILENAME, data, sizeof data};
  HPROFILE a = OpenColorProfileW(&memory, PROFILE_READ, 1, 3), b = OpenColorProfileW(&memory, PROFILE_READ, 1, 3);
  ASSERT_NE(a, nullptr);
  // Each open has its own handle, even for the same profile, so each needs its own close.
  EXPECT_NE(a, b);
  EXPECT_EQ(OpenColorProfileW(&file, PROFILE_READ, 1, 3), nullptr);
  HTRANSFORM t = CreateColorTransformW(nullptr, a, nullptr, BEST_MODE);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, a);
  // 0x99 was not returned by OpenColorProfileW, so no transform is made from it.
  EXPECT_EQ(CreateColorTransformW(nullptr, reinterpret_cast<HPROFILE>(0x99), nullptr, BEST_MODE), nullptr);
  HostFaultSet("CreateColorTransformW", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateColorTransformW(nullptr, a, nullptr, BEST_MODE), nullptr);
  EXPECT_TRUE(DeleteColorTransform(t));
  // A deleted handle is no longer valid; the second deletion is refused with an error.
  EXPECT_FALSE(DeleteColorTransform(t));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseColorProfile(a));
  EXPECT_TRUE(CloseColorProfile(b));
  EXPECT_FALSE(CloseColorProfile(a));
}

}  // namespace

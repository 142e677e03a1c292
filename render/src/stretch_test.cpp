/*
 * Drives the stretch and colour transform entries through the fixture's device surface and checks
 * the commands that reach the output. Most stretch tests clear or start with empty output, make
 * one call, and read the image commands back for sizes, flags and pixels. Host faults force the
 * paths taken when a bitmap or transform cannot be made. The transform test compares counts of
 * live handles with those taken at its start.
 */
#include "render/src/stretch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/host.h"
#include "platform/icm.h"
#include "render/src/blt_fixture_test.h"
#include "render/src/image.h"
#include "render/src/pdev_pool.h"

namespace {

using StretchTest = BltTest;

// Each case gives the source size expected in the command: the bitmap's own size if the device
// scales, the reduced size if the driver did.
TEST_F(StretchTest, WhenTheDeviceScalesAndWhenAnIntermediateIsMade) {
  TestBitmap source(100, 100, BMF_24BPP);
  struct Case {
    const char* name;
    RECTL dest;
    RECTL src;
    uint32_t mayEnlarge;
    uint32_t sourceWidth, rows;
    int32_t x, y, width, height;
    int32_t sourceX;
  };
  // The second and third cases differ only in mayEnlarge: the same 100 to 50 reduction sends 100
  // rows in one and 50 in the other. The mirrored case runs from 300 to 100, so x is the smaller
  // edge, 100, and the width 200.
  const Case cases[] = {
      {"enlarged by the device", {0, 0, 200, 200}, {0, 0, 100, 100}, 0, 100, 100, 0, 0, 200, 200, 0},
      {"reduced by the device", {0, 0, 50, 50}, {0, 0, 100, 100}, 0, 100, 100, 0, 0, 50, 50, 0},
      {"reduced by the driver", {0, 0, 50, 50}, {0, 0, 100, 100}, 1, 50, 50, 0, 0, 50, 50, 0},
      {"mirrored", {300, 10, 100, 110}, {0, 0, 100, 100}, 0, 100, 100, 100, 10, 200, 100, 0},
      {"the left half", {0, 0, 100, 100}, {0, 0, 50, 100}, 0, 50, 100, 0, 0, 100, 100, 0},
      {"clamped to the bitmap", {0, 0, 100, 100}, {-20, 0, 150, 100}, 0, 100, 100, 0, 0, 100, 100, 0},
  };
  for (const Case& c : cases) {
    Sent().clear();
    // Output left from the previous case would otherwise be counted among the images of this one.
    StreamResetDisplayList(channel_);
    pdev_->deviceMayEnlarge = c.mayEnlarge;
    // The entry takes pointers that are not const, so the rectangles of the table are copied
    // first.
    RECTL dest = c.dest, src = c.src;
    ASSERT_TRUE(DrvStretchBlt(&so_, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                              kStretchColorOnColor))
        << c.name;
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u) << c.name;
    // 0x24 joins the 24-bit depth with the flag for no palette.
    EXPECT_EQ(images[0].byte2, 0x24) << c.name;
    EXPECT_EQ(images[0].byte1, 0) << c.name;
    EXPECT_EQ(images[0].sourceWidth, c.sourceWidth) << c.name;
    EXPECT_EQ(images[0].rows, c.rows) << c.name;
    EXPECT_EQ(images[0].x, c.x) << c.name;
    EXPECT_EQ(images[0].y, c.y) << c.name;
    EXPECT_EQ(images[0].width, c.width) << c.name;
    EXPECT_EQ(images[0].height, c.height) << c.name;
    EXPECT_EQ(images[0].sourceX, c.sourceX) << c.name;
    // 56 is the header. Fifty pixels take 150 bytes, padded to 152, so the case of 50 rows comes
    // to 56 + 50 * 152 = 7656.
    EXPECT_EQ(images[0].size, 56 + c.rows * ((c.sourceWidth * 3 + 3) / 4 * 4)) << c.name;
  }
}

TEST_F(StretchTest, AMirroredIntermediateHoldsTheMirroredPicture) {
  TestBitmap source(4, 1, BMF_24BPP);
  // The pixels hold 0x10, 0x20, 0x30 and 0x40 from left to right, in the lowest byte.
  for (LONG x = 0; x < 4; ++x) source.Put24(x, 0, 0x10 * (x + 1));
  // Left is 4 and right is 0, which mirrors without scaling.
  RECTL dest{4, 0, 0, 1}, src{0, 0, 4, 1};
  ASSERT_TRUE(DrvStretchBlt(&so_, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                            kStretchColorOnColor));
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  const uint8_t* row = images[0].bytes.data() + 56;
  // Offset 0 is the first pixel and offset 9 the fourth, at three bytes each, so the two ends have
  // changed places.
  EXPECT_EQ(row[0], 0x40);
  EXPECT_EQ(row[9], 0x10);
}

TEST_F(StretchTest, AMaskedStretchSendsTheMaskThenTheSource) {
  // A black source; the mask selects the left half of the first row.
  TestBitmap source(8, 2, BMF_24BPP);
  TestBitmap mask(8, 2, BMF_1BPP);
  // The highest bit is the leftmost pixel, so 0xF0 selects pixels 0 to 3.
  mask.Row(0)[0] = 0xF0;
  RECTL dest{0, 0, 16, 4}, src{0, 0, 8, 2};
  POINTL maskOrigin{0, 0};
  ASSERT_TRUE(DrvStretchBlt(&so_, source.get(), mask.get(), nullptr, nullptr, nullptr, nullptr, &dest, &src,
                            &maskOrigin, kStretchColorOnColor));
  // 0xCC comes from the entry itself. The mask is then ORed with 0xEE, turning the selected pixels
  // white, and the source ANDed with 0x88, which puts it there and leaves the rest.
  EXPECT_EQ(Rops(), (std::vector<uint8_t>{0xCC, 0xEE, 0x88}));
  const auto images = Images();
  ASSERT_EQ(images.size(), 2u);
  // The mask as given (the source where it is 1), its source size, at the
  // destination.
  EXPECT_EQ(images[0].byte2, 0x20);
  EXPECT_EQ(images[0].bytes[56], 0xF0);
  EXPECT_EQ(images[0].sourceWidth, 8u);
  EXPECT_EQ(images[0].width, 16);
  EXPECT_EQ(images[1].byte2, 0x24);
  // The source image keeps the source only where the mask is 1 and is white
  // elsewhere: four black pixels, the first four of one row.
  ASSERT_EQ(images[1].sourceWidth, 8u);
  ASSERT_EQ(images[1].rows, 2u);
  // Eight pixels of three bytes make 24, already a multiple of four, so no padding is added.
  const size_t stride = 24;
  ASSERT_GE(images[1].bytes.size(), 56 + 2 * stride);
  std::vector<std::pair<uint32_t, uint32_t>> black;
  for (uint32_t row = 0; row < 2; ++row)
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t* px = images[1].bytes.data() + 56 + row * stride + x * 3;
      if (px[0] == 0 && px[1] == 0 && px[2] == 0) black.emplace_back(row, x);
    }
  ASSERT_EQ(black.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    // The first row may come first or last in the command, so the four pixels only have to share a
    // row and start at its left edge.
    EXPECT_EQ(black[i].first, black[0].first);
    EXPECT_EQ(black[i].second, i);
  }
}

// The first failed bitmap is the full intermediate; the test then looks at what is sent in its
// place.
TEST_F(StretchTest, WithoutMemoryForAnIntermediate) {
  struct Case {
    const char* name;
    LONG size;
    ULONG format;
    uint8_t byte1;
    uint32_t sourceWidth, rows;
  };
  // Source and destination are equal in size, so only the byte limit can cause halving: 2000
  // squared times 3 is 12,000,000, above it, while 20 squared times 3 is 1200.
  const Case cases[] = {
      {"32 bits, large: halved", 2000, BMF_32BPP, 0x02, 1000, 1000},
      {"32 bits, odd: halved exactly", 2001, BMF_32BPP, 0x02, 1000, 1000},
      {"32 bits, small: row by row", 20, BMF_32BPP, 0x00, 20, 20},
  };
  for (const Case& c : cases) {
    Sent().clear();
    StreamResetDisplayList(channel_);
    TestBitmap source(c.size, c.size, c.format);
    RECTL dest{0, 0, c.size, c.size}, src{0, 0, c.size, c.size};
    // Only the first bitmap fails. The one-row surface of ImageStretchSend is asked for afterwards
    // and must succeed, or the whole call would return FALSE.
    HostFaultSet("EngCreateBitmap", 1, ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_TRUE(DrvStretchBlt(&so_, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                              kStretchColorOnColor))
        << c.name;
    HostFaultClear();
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u) << c.name;
    EXPECT_EQ(images[0].byte1, c.byte1) << c.name;
    EXPECT_EQ(images[0].byte2, 0x24) << c.name;
    EXPECT_EQ(images[0].sourceWidth, c.sourceWidth) << c.name;
    EXPECT_EQ(images[0].rows, c.rows) << c.name;
    // The size field matches the bytes that follow.
    EXPECT_EQ(images[0].size, images[0].bytes.size()) << c.name;
    // The halved cases give 56 + 1000 * 3000 = 3,000,056 bytes, the small one 56 + 20 * 60 = 1256.
    EXPECT_EQ(images[0].size, 56 + c.rows * ((c.sourceWidth * 3 + 3) / 4 * 4)) << c.name;
  }
  // A 16-bit source is reduced instead.
  Sent().clear();
  StreamResetDisplayList(channel_);
  // 16 bits is not a format ImageStretchSend takes, so the loop of divisors runs and the first
  // one, 2, gets its surface.
  TestBitmap wide(40, 20, BMF_16BPP);
  RECTL dest{0, 0, 40, 20}, src{0, 0, 40, 20};
  HostFaultSet("EngCreateBitmap", 1, ERROR_NOT_ENOUGH_MEMORY);
  ASSERT_TRUE(DrvStretchBlt(&so_, wide.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                            kStretchColorOnColor));
  HostFaultClear();
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].byte1, 0x02);
  EXPECT_EQ(images[0].sourceWidth, 20u);
  EXPECT_EQ(images[0].rows, 10u);
  // The destination keeps its 40 columns though only 20 are sent; the device enlarges them again.
  EXPECT_EQ(images[0].width, 40);
}

TEST_F(StretchTest, RopsAndEntryChecks) {
  TestBitmap source(4, 4, BMF_24BPP);
  RECTL dest{0, 0, 8, 8}, src{0, 0, 4, 4};
  auto brush = HostBrush::Solid(0x0000FF);
  struct Case {
    DWORD rop4;
    uint8_t rop3;
    uint8_t mode;
  };
  // 0xCCAA without a mask becomes a plain copy. 0xAA66 takes 0x66 from the low byte, and its high
  // byte 0xAA makes the mix transparent, 1 where the others have 2.
  for (const Case& c : {Case{0xCCCC, 0xCC, 2}, Case{0xCCAA, 0xCC, 2}, Case{0xAA66, 0x66, 1}}) {
    Sent().clear();
    StreamResetDisplayList(channel_);
    // The first two cases set the same ROP and mix, and each expects to see both commands in its
    // own output, so the cached state is dropped in between.
    StateCacheInvalidate(&pdev_->stateCache);
    ASSERT_TRUE(DrvStretchBltROP(&so_, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                                 kStretchColorOnColor, brush->get(), c.rop4))
        << std::hex << c.rop4;
    EXPECT_EQ(Rops(), std::vector<uint8_t>{c.rop3}) << std::hex << c.rop4;
    ASSERT_EQ(OfOpcode(PDL_MIX).size(), 1u);
    EXPECT_EQ(OfOpcode(PDL_MIX)[0].bytes[1], c.mode);
    EXPECT_EQ(Images().size(), 1u);
  }
  // A surface of zeros belongs to no device state and is refused by the entry checks. The last
  // error is cleared first, so the code read afterwards comes from this call.
  SURFOBJ stranger{};
  SetLastError(0);
  EXPECT_FALSE(DrvStretchBlt(&stranger, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                             nullptr, kStretchColorOnColor));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The device surface is no source.
  EXPECT_FALSE(DrvStretchBlt(&so_, &so_, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                             kStretchColorOnColor));
  pdev_->hiddenFunc18 = 1;
  EXPECT_TRUE(DrvStretchBltROP(&so_, source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                               kStretchColorOnColor, nullptr, 0xCCCC));
}

// The caller asks for colour on colour, yet the driver must hand the job to the engine as
// halftone.
TEST_F(StretchTest, HalftonedStretchesGoToTheEngine) {
  pdev_->hiddenFunc30 = 1;
  pdev_->colorProcess = 1;
  pdev_->color = 1;
  TestBitmap target(8, 8, BMF_1BPP);
  // The target is a real bitmap, so the engine can draw into it, and this link leads the entry to
  // the device state set up above.
  target.get()->dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  TestBitmap source(4, 4, BMF_24BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) source.Put24(x, y, 0x808080);
  RECTL dest{0, 0, 8, 8}, src{0, 0, 4, 4};
  HostClearEngineBltCalls();
  ASSERT_TRUE(DrvStretchBlt(target.get(), source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                            nullptr, kStretchColorOnColor));
  EXPECT_EQ(HostEngineBltCalls(), std::vector<std::string>{"EngStretchBlt"});
  EXPECT_TRUE(Images().empty());
  // Grey halftoned: about half the pixels are set.
  int set = 0;
  for (LONG y = 0; y < 8; ++y)
    for (int b = 0; b < 8; ++b) set += (target.Row(y)[0] >> b) & 1;
  // 0x808080 is mid grey, so about 32 of the 64 pixels should be set. A stretch without halftoning
  // would set all of them or none and miss this range.
  EXPECT_GT(set, 16);
  EXPECT_LT(set, 48);
  EXPECT_EQ(kDefaultColorAdjustment.caSize, 24);
  EXPECT_EQ(kDefaultColorAdjustment.caRedGamma, 10000);
  EXPECT_EQ(kDefaultColorAdjustment.caBlueGamma, 10000);
  EXPECT_EQ(kDefaultColorAdjustment.caReferenceWhite, 10000);
  EXPECT_EQ(kDefaultColorAdjustment.caReferenceBlack, 0);
}

TEST_F(StretchTest, ColourTransformsArePairsOfTheirHandles) {
  const DHPDEV dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  uint8_t profile[16] = {1};
  HostClearIcmCalls();
  // Counts are compared with these starting values, not with zero, so handles left open elsewhere
  // do not matter.
  const size_t live = HostLiveColorTransforms(), profiles = HostLiveColorProfiles();
  HANDLE first = DrvIcmCreateColorTransform(dhpdev, nullptr, nullptr, 0, profile, sizeof profile, nullptr, 0, 0);
  HANDLE second = DrvIcmCreateColorTransform(dhpdev, nullptr, nullptr, 0, profile, sizeof profile, nullptr, 0, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(HostLiveColorTransforms(), live + 2);
  // Each delete removes its own pair once.
  EXPECT_TRUE(DrvIcmDeleteColorTransform(dhpdev, first));
  EXPECT_FALSE(DrvIcmDeleteColorTransform(dhpdev, first));
  EXPECT_FALSE(DrvIcmDeleteColorTransform(dhpdev, reinterpret_cast<HANDLE>(0x1234)));
  EXPECT_EQ(HostLiveColorTransforms(), live + 1);
  EXPECT_EQ(HostLiveColorProfiles(), profiles + 1);
  int deletes = 0;
  // Counts calls that begin with the name. One call shows that the repeated delete and the unknown
  // handle were turned away before reaching the system.
  for (const std::string& call : HostIcmCalls()) deletes += call.rfind("DeleteColorTransform", 0) == 0;
  EXPECT_EQ(deletes, 1);
  // A profile that cannot be opened gives no transform.
  EXPECT_EQ(DrvIcmCreateColorTransform(dhpdev, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0), nullptr);
  // Here the profile opens and the transform fails, so the unchanged profile count below proves
  // that the profile was closed again.
  HostFaultSet("CreateColorTransformW", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(DrvIcmCreateColorTransform(dhpdev, nullptr, nullptr, 0, profile, sizeof profile, nullptr, 0, 0), nullptr);
  EXPECT_EQ(HostLiveColorProfiles(), profiles + 1);
  // The rest go with the device state.
  IcmDeleteTransforms(pdev_);
  EXPECT_EQ(HostLiveColorTransforms(), live);
  EXPECT_EQ(HostLiveColorProfiles(), profiles);
  // A reset hands the kept pairs to the new device state.
  HANDLE third = DrvIcmCreateColorTransform(dhpdev, nullptr, nullptr, 0, profile, sizeof profile, nullptr, 0, 0);
  ASSERT_NE(third, nullptr);
  auto* next = static_cast<Pdev*>(PdevPoolAlloc(pool_, sizeof(Pdev)));
  ASSERT_NE(next, nullptr);
  std::memset(next, 0, sizeof *next);
  // Both magic values mark the zeroed block as a device state that the delete entry accepts, and
  // the pool is where the moved list is allocated.
  next->headMagic = next->tailMagic = kPdevMagic;
  next->pool = pool_;
  IcmMoveTransforms(pdev_, next);
  EXPECT_EQ(pdev_->icmPairCount, 0u);
  EXPECT_EQ(next->colorTransform, third);
  // The old state no longer lists the handle and must refuse it, while the new one deletes it.
  // That brings the count back to the start, so the move made no copy and lost nothing.
  EXPECT_FALSE(DrvIcmDeleteColorTransform(dhpdev, third));
  EXPECT_TRUE(DrvIcmDeleteColorTransform(reinterpret_cast<DHPDEV>(next), third));
  EXPECT_EQ(HostLiveColorTransforms(), live);
  SetLastError(0);
  // The handle does not matter here: a null device state is rejected before the list is searched.
  EXPECT_FALSE(DrvIcmDeleteColorTransform(nullptr, second));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

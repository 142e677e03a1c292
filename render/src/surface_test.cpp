/*
 * Drives the surface entry points through a host that plays the engine and records what the driver
 * asks of it. The fixture supplies a bare device state, and each test sets the mode fields,
 * enables a surface, looks at it through the host and disables it again. Failures are injected by
 * naming the engine call that should fail. The count of live surfaces is taken before a test and
 * compared after it, so a surface left behind on any path shows up. The banding tests also walk
 * whole pages with DrvStartBanding and DrvNextBand, following the returned origin until it is -1.
 */
#include "render/src/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/surface.h"
#include "platform/host.h"
#include "render/src/pdev_fixture_test.h"

namespace {

// The rows cover rounding down plus 32, a page shorter than the band, and a width of 0. The
// narrowest one works out as 307200 / 4 = 76800 lines, already a multiple of 32, plus 32.
TEST(SurfaceBandHeight, AOneBitBandOfAbout300KB) {
  struct Row {
    uint32_t width, pageHeight, height;
  };
  const Row rows[] = {
      {4960, 7014, 512},      // 620 row bytes: 495 lines, 480 + 32
      {1000, 5000, 2432},     // 128 row bytes: 2400 lines + 32
      {1000, 1000, 1000},     // the page is shorter than the band
      {4724, 6778, 544},      // 592 row bytes: 518 lines, 512 + 32
      {32, 100000, 76832},    // 4 row bytes
      {0, 100, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(SurfaceBandHeight(row.width, row.pageHeight), row.height) << row.width;
}

// A bare device state with an engine device, as the engine completes it.
class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DrvEnableSurface associates the surface with this handle, so it must be set before any test
    // enables one.
    pdev_->hdev = HostRegisterDeviceState(reinterpret_cast<DHPDEV>(pdev_.get()));
    pdev_->printablePage[0] = 4724;
    pdev_->printablePage[1] = 6778;
    pdev_->bandWidth = 4960;
    pdev_->bandPageHeight = 1024;
    pdev_->resolution = 600;
    // Taken before the test makes a surface; it is the level TearDown expects to return to.
    live_ = HostLiveSurfaceCount();
  }
  // The surface goes before the device state it is associated with. This also runs after a failed
  // ASSERT, so a surface still held in the state is deleted here and does not upset the count.
  void TearDown() override {
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev_.get()));
    HostForgetDeviceState(pdev_->hdev);
    HostFaultClear();
    EXPECT_EQ(HostLiveSurfaceCount(), live_);
  }
  HSURF Enable() { return DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev_.get())); }

  BarePdev pdev_;
  size_t live_ = 0;
};

TEST_F(SurfaceTest, TheSurfaceOfEachMode) {
  struct Row {
    const char* what;
    int16_t banding, colorProcess;
    uint32_t color;
    int16_t hidden30, hidden5;
    USHORT type;
    ULONG format;
    FLONG hooks;
    LONG width, height, stride;
  };
  // Vector rows take their size from printablePage. Band rows take the width from bandWidth and
  // 512 lines from SurfaceBandHeight, with strides of 4960 x 3 and 4960 / 8. The colour band sets
  // hidden5 to show that it changes vector hooks alone: 0xB stays 0xB.
  const Row rows[] = {
      {"vector colour", 0, 2, 2, 0, 0, STYPE_DEVICE, BMF_24BPP, 0x24EB, 4724, 6778, 0},
      {"vector without DrvStretchBltROP", 0, 2, 2, 0, 1, STYPE_DEVICE, BMF_24BPP, 0x4EB, 4724, 6778, 0},
      {"vector monochrome with hidden function 30", 0, 1, 1, 1, 0, STYPE_DEVICE, BMF_1BPP, 0x24EB, 4724, 6778, 0},
      {"vector monochrome without it", 0, 1, 1, 0, 0, STYPE_DEVICE, BMF_24BPP, 0x24EB, 4724, 6778, 0},
      {"vector colour process 1 in colour", 0, 1, 2, 1, 0, STYPE_DEVICE, BMF_24BPP, 0x24EB, 4724, 6778, 0},
      {"band in colour", 1, 2, 2, 0, 1, STYPE_BITMAP, BMF_24BPP, 0xB, 4960, 512, 14880},
      {"band monochrome", 1, 1, 1, 0, 0, STYPE_BITMAP, BMF_1BPP, 0xB, 4960, 512, 620},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pdev_->banding = row.banding;
    pdev_->colorProcess = row.colorProcess;
    pdev_->color = row.color;
    pdev_->hiddenFunc30 = row.hidden30;
    pdev_->hiddenFunc5 = row.hidden5;
    HSURF surface = Enable();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(pdev_->surface, surface);
    HostSurfaceInfo info;
    ASSERT_TRUE(HostGetSurface(surface, &info));
    EXPECT_TRUE(info.associated);
    EXPECT_EQ(info.hooks, row.hooks);
    EXPECT_EQ(info.banding, row.banding != 0);
    SURFOBJ* so = EngLockSurface(surface);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, row.type);
    EXPECT_EQ(so->iBitmapFormat, row.format);
    EXPECT_EQ(so->sizlBitmap.cx, row.width);
    EXPECT_EQ(so->sizlBitmap.cy, row.height);
    EXPECT_EQ(so->lDelta, row.stride);
    EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(pdev_.get()));
    // Only the device surface is created with a device handle; the band bitmap is not.
    if (row.type == STYPE_DEVICE) EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(pdev_.get()));
    // Disabling inside the loop lets each row begin without a surface, and the host must no longer
    // know the old handle.
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev_.get()));
    EXPECT_EQ(pdev_->surface, nullptr);
    EXPECT_FALSE(HostGetSurface(surface, nullptr));
  }
}

// Each refusal must leave the state's surface null and nothing alive in the host. The first two
// rows are refused by the size check before any engine call; the association rows fail after the
// surface exists, so they prove that it is deleted again.
TEST_F(SurfaceTest, ASurfaceThatCannotBeMadeIsNull) {
  struct Row {
    const char* what;
    int16_t banding;
    int32_t bandWidth, bandPageHeight;
    const char* fault;
  };
  const Row rows[] = {
      {"band width 0", 1, 0, 1024, nullptr},
      {"band page height 0", 1, 4960, 0, nullptr},
      {"the bitmap", 1, 4960, 1024, "EngCreateBitmap"},
      {"the association of a band", 1, 4960, 1024, "EngAssociateSurface"},
      {"the device surface", 0, 4960, 1024, "EngCreateDeviceSurface"},
      {"the association of a device surface", 0, 4960, 1024, "EngAssociateSurface"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pdev_->banding = row.banding;
    pdev_->bandWidth = row.bandWidth;
    pdev_->bandPageHeight = row.bandPageHeight;
    if (row.fault != nullptr) HostFaultSet(row.fault, 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(Enable(), nullptr);
    EXPECT_EQ(pdev_->surface, nullptr);
    EXPECT_EQ(HostLiveSurfaceCount(), live_);
    // Cleared per row so that an injected failure cannot reach the next one.
    HostFaultClear();
  }
  // A wrong magic makes the state invalid. The last error is zeroed first, so the value read
  // afterwards must come from DrvEnableSurface.
  pdev_->headMagic = 0;
  SetLastError(0);
  EXPECT_EQ(Enable(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Put back so that DrvDisableSurface in TearDown accepts the state again.
  pdev_->headMagic = kPdevMagic;
}

// Walks pages of several heights with a 1-bit band 4960 wide, which is 512 lines unless the page
// is shorter. A page of 1025 lines needs a third band for its single last line.
TEST_F(SurfaceTest, TheBandsOfAPage) {
  pdev_->banding = 1;
  pdev_->colorProcess = 1;
  pdev_->color = 1;
  struct Row {
    int32_t pageHeight;
    std::vector<int32_t> origins;  // band tops, then -1
  };
  const Row rows[] = {
      {1024, {0, 512, -1}},  // an exact multiple of the band: no band below the page
      {1000, {0, 512, -1}},
      {1025, {0, 512, 1024, -1}},
      {300, {0, -1}},        // one band as high as the page
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pageHeight);
    pdev_->bandPageHeight = row.pageHeight;
    pdev_->pageCount = 0;
    HSURF surface = Enable();
    ASSERT_NE(surface, nullptr);
    SURFOBJ* band = EngLockSurface(surface);
    ASSERT_NE(band, nullptr);
    auto* bits = static_cast<uint8_t*>(band->pvBits);
    auto white = [&] { return std::all_of(bits, bits + band->cjBits, [](uint8_t b) { return b == 0xFF; }); };
    // Starts away from zero, so the zeros checked below must have been written by DrvStartBanding.
    POINTL origin{7, 7};
    ASSERT_TRUE(DrvStartBanding(band, &origin));
    std::vector<int32_t> tops = {origin.y};
    EXPECT_EQ(origin.x, 0);
    // The limit of 10 ends the loop even if -1 never comes; the longest row needs three steps.
    for (int n = 0; n < 10 && origin.y != -1; ++n) {
      EXPECT_TRUE(white());
      // Half the band is blackened so that the next white check proves DrvNextBand wiped it after
      // sending.
      std::fill(bits, bits + band->cjBits / 2, 0);  // the engine draws into the band
      ASSERT_TRUE(DrvNextBand(band, &origin));
      tops.push_back(origin.y);
      EXPECT_EQ(origin.x, origin.y == -1 ? -1 : 0);
    }
    EXPECT_TRUE(white());
    EXPECT_EQ(tops, row.origins);
    // The last band ended the page.
    EXPECT_EQ(pdev_->pageCount, 1);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev_.get()));
  }
}

TEST_F(SurfaceTest, AnEmfSpoolPageIsStartedByTheFirstBand) {
  pdev_->banding = 1;
  pdev_->emfSpool = 1;
  HSURF surface = Enable();
  ASSERT_NE(surface, nullptr);
  SURFOBJ* band = EngLockSurface(surface);
  ASSERT_NE(band, nullptr);
  POINTL origin{};
  // The engine did not start the page: the band does, and leaves the mark
  // clear for the next page.
  pdev_->pageStartedByEngine = 0;
  ASSERT_TRUE(DrvStartBanding(band, &origin));
  EXPECT_EQ(pdev_->pageCount, 1);
  EXPECT_TRUE(pdev_->flags & kPdevPageOpen);
  EXPECT_EQ(pdev_->pageStartedByEngine, 0);
  while (origin.y != -1) ASSERT_TRUE(DrvNextBand(band, &origin));
  EXPECT_FALSE(pdev_->flags & kPdevPageOpen);
  // A page the engine started is not started again.
  pdev_->pageStartedByEngine = 1;
  // The count stays at 1 because DrvStartPage is not called when the mark is set.
  ASSERT_TRUE(DrvStartBanding(band, &origin));
  EXPECT_EQ(pdev_->pageCount, 1);
  // Once the output failed the page cannot start, and neither can the band.
  pdev_->pageStartedByEngine = 0;
  pdev_->flags |= kPdevOutputFailed;
  EXPECT_FALSE(DrvStartBanding(band, &origin));
  // The null point is turned down before a page start is tried.
  EXPECT_FALSE(DrvStartBanding(band, nullptr));
}

}  // namespace

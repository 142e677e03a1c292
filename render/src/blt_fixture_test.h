// A device state with an engine device for the image and brush tests:
// temporary surfaces can be associated with it, brush objects realize
// their patterns through DrvRealizeBrush, and engine bitmaps of every
// format are made and freed by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine_blt.h"
#include "platform/gdi/surface.h"
#include "render/src/brush.h"
#include "render/src/image.h"
#include "render/src/path_fixture_test.h"

// An engine bitmap, locked, deleted with the object.
class TestBitmap {
 public:
  TestBitmap(LONG width, LONG height, ULONG format, bool topDown = true) {
    handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(ImageGetStride(format, width)), format, topDown ? BMF_TOPDOWN : 0, nullptr));
    so_ = handle_ != nullptr ? EngLockSurface(handle_) : nullptr;
  }
  ~TestBitmap() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (handle_ != nullptr) EngDeleteSurface(handle_);
  }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;
  SURFOBJ* get() const { return so_; }
  // The row of the picture (top row 0).
  uint8_t* Row(LONG y) const { return static_cast<uint8_t*>(so_->pvScan0) + static_cast<ptrdiff_t>(so_->lDelta) * y; }
  void Put24(LONG x, LONG y, uint32_t color) const {
    uint8_t* p = Row(y) + 3 * x;
    p[0] = static_cast<uint8_t>(color);
    p[1] = static_cast<uint8_t>(color >> 8);
    p[2] = static_cast<uint8_t>(color >> 16);
  }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

class BltTest : public PathTest {
 protected:
  void SetUp() override {
    PathTest::SetUp();
    pdev_->hdev = HostRegisterDeviceState(reinterpret_cast<DHPDEV>(pdev_));
    so_.hdev = pdev_->hdev;
    HostSetDeviceEntry(pdev_->hdev, INDEX_DrvRealizeBrush, DdiToPfn(&DrvRealizeBrush));
    live_ = HostLiveSurfaceCount();
  }
  void TearDown() override {
    // Every temporary surface was deleted.
    EXPECT_EQ(HostLiveSurfaceCount(), live_);
    HostSetDeviceEntry(pdev_->hdev, INDEX_DrvRealizeBrush, nullptr);
    HostForgetDeviceState(pdev_->hdev);
    PathTest::TearDown();
  }

  // The image commands of the list, with their fields.
  struct Image {
    uint8_t byte1, byte2, byte3;
    uint32_t size;
    int32_t left, top, right, bottom, sourceX, sourceY;
    uint32_t sourceWidth, rows;
    int32_t x, y, width, height;
    std::vector<uint8_t> bytes;
  };
  std::vector<Image> Images() const {
    std::vector<Image> out;
    for (const Command& c : OfOpcode(PDL_IMAGE)) {
      const std::vector<uint8_t>& b = c.bytes;
      auto s = [&](size_t at) { return static_cast<int32_t>(U32(b, at)); };
      out.push_back(Image{b[1], b[2], b[3], U32(b, 4), s(8), s(12), s(16), s(20), s(24), s(28), U32(b, 32),
                          U32(b, 36), s(40), s(44), s(48), s(52), b});
    }
    return out;
  }
  std::vector<uint8_t> Rops() const {
    std::vector<uint8_t> rops;
    for (const Command& c : OfOpcode(PDL_ROP)) rops.push_back(c.bytes[1]);
    return rops;
  }

  size_t live_ = 0;
};

// The engine's fill of a union of rectangles on a bitmap (text runs,
// underlines, opaque boxes) against EngFillPath of the same rectangles'
// outlines in winding mode: the same pixels for every mix, clip and format.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine_objects.h"
#include "platform/gdi/surface.h"
#include "platform/src/gdi/engine_objects_internal.h"
#include "testsupport/host_fixture.h"

namespace {

using EngineRectFillTest = HostTest;

// A locked bitmap whose pixels vary, so that a mix that reads the
// destination shows where it was applied.
class Canvas {
 public:
  Canvas(LONG width, LONG height, ULONG format) {
    // Rows are padded to 4 bytes: 40 pixels take (40 + 31) / 32 * 4 = 8 bytes at 1 bit and (120 +
    // 3) / 4 * 4 = 120 bytes at 24 bits.
    const LONG stride = format == BMF_1BPP ? (width + 31) / 32 * 4 : (width * 3 + 3) / 4 * 4;
    handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, stride, format, BMF_TOPDOWN, nullptr));
    so_ = handle_ != nullptr ? EngLockSurface(handle_) : nullptr;
    if (so_ == nullptr) return;
    auto* bits = static_cast<uint8_t*>(so_->pvBits);
    // The value depends on the index alone, so two canvases of the same size and format start out
    // equal and can be compared after painting.
    for (ULONG i = 0; i < so_->cjBits; ++i) bits[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
  }
  ~Canvas() {
    // The lock is released before its surface is deleted; either step is skipped when the
    // constructor did not get that far.
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (handle_ != nullptr) EngDeleteSurface(handle_);
  }
  SURFOBJ* get() const { return so_; }
  std::vector<uint8_t> Bytes() const {
    const auto* bits = static_cast<const uint8_t*>(so_->pvBits);
    return std::vector<uint8_t>(bits, bits + so_->cjBits);
  }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

TEST_F(EngineRectFillTest, PaintsWhatTheFilledOutlinesWould) {
  struct Case {
    const char* name;
    ULONG format;
    MIX mix;
    int clip;  // 0 none, 1 a rectangle, 2 a region of several rectangles
    std::vector<RECTL> rects;
  };
  // The second rectangle covers part of the first (x 10 to 20, y 4 to 6) and all of the third, so
  // painting them one after another would xor or invert the shared pixels more than once.
  const std::vector<RECTL> overlapping = {{3, 2, 20, 6}, {10, 4, 30, 12}, {12, 5, 14, 7}, {0, 20, 5, 21}};
  // On the 40 by 24 canvas the first crosses the top left corner and the second the right and
  // bottom edges; the third has no width and the fourth no height.
  const std::vector<RECTL> outside = {{-10, -4, 6, 3}, {35, 10, 80, 30}, {8, 8, 8, 20}, {9, 9, 12, 9}};
  const Case cases[] = {
      {"copy, 24-bit", BMF_24BPP, 0x0D0D, 0, overlapping},
      {"xor, 24-bit, each pixel once", BMF_24BPP, 0x0707, 0, overlapping},
      {"not destination, 24-bit, rectangle clip", BMF_24BPP, 0x0606, 1, overlapping},
      {"merge, 24-bit, region clip", BMF_24BPP, 0x0F0F, 2, overlapping},
      {"copy, 24-bit, partly outside and empty ones", BMF_24BPP, 0x0D0D, 0, outside},
      {"copy, 24-bit, region clip", BMF_24BPP, 0x0D0D, 2, overlapping},
      {"black, 24-bit, rectangle clip", BMF_24BPP, 0x0101, 1, overlapping},
      {"copy, 1-bit", BMF_1BPP, 0x0D0D, 0, overlapping},
      {"xor, 1-bit, region clip", BMF_1BPP, 0x0707, 2, overlapping},
      {"copy, 1-bit, partly outside", BMF_1BPP, 0x0D0D, 1, outside},
      {"copy, 1-bit, region clip", BMF_1BPP, 0x0D0D, 2, overlapping},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas filled(40, 24, c.format), outlined(40, 24, c.format);
    ASSERT_NE(filled.get(), nullptr);
    ASSERT_NE(outlined.get(), nullptr);
    std::unique_ptr<HostClip> clip;
    if (c.clip == 1) clip = HostClip::Rect({5, 3, 33, 18}, 1);
    // The last overlapping rectangle, {0, 20, 5, 21}, lies outside this region and outside the
    // rectangle clip above, so it must leave no trace under either.
    if (c.clip == 2) clip = HostClip::Region({{0, 0, 40, 4}, {6, 4, 25, 10}, {28, 10, 40, 24}}, 2);
    CLIPOBJ* pco = clip ? clip->get() : nullptr;
    BRUSHOBJ brush{0x3060C0, nullptr, 0};
    ASSERT_TRUE(engine_objects::FillRectsOnBitmap(filled.get(), pco, c.rects, &brush, c.mix));
    HostPath path;
    for (const RECTL& r : c.rects) {
      // The path takes fixed-point coordinates with 16 units to a pixel, so x = 3 becomes 48. The
      // outlines all run in the same direction, because opposite windings would cancel out where
      // rectangles overlap.
      path.MoveTo(r.left * 16, r.top * 16);
      path.LineTo(r.right * 16, r.top * 16);
      path.LineTo(r.right * 16, r.bottom * 16);
      path.LineTo(r.left * 16, r.bottom * 16);
      path.Close();
    }
    POINTL origin{0, 0};
    ASSERT_TRUE(EngFillPath(outlined.get(), path.get(), pco, &brush, &origin, c.mix, FP_WINDINGMODE));
    // The whole buffers are compared, so stray writes into row padding count too: a 1-bit row uses
    // 5 of its 8 bytes.
    EXPECT_EQ(filled.Bytes(), outlined.Bytes());
  }
}

TEST_F(EngineRectFillTest, RefusesSurfacesItCannotPaint) {
  BRUSHOBJ brush{0, nullptr, 0};
  const std::vector<RECTL> rects = {{0, 0, 2, 2}};
  SURFOBJ device{};
  device.iType = STYPE_DEVICE;
  device.sizlBitmap = SIZEL{10, 10};
  // Cleared first, so that the error read below can only come from the refused call.
  SetLastError(0);
  EXPECT_FALSE(engine_objects::FillRectsOnBitmap(&device, nullptr, rects, &brush, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Canvas eight(8, 8, BMF_8BPP);
  if (eight.get() != nullptr) {
    EXPECT_FALSE(engine_objects::FillRectsOnBitmap(eight.get(), nullptr, rects, &brush, 0x0D0D));
  }
  EXPECT_FALSE(engine_objects::FillRectsOnBitmap(nullptr, nullptr, rects, &brush, 0x0D0D));
}

}  // namespace

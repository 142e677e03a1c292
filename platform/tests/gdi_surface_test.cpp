/*
 * Checks bitmap and device surfaces, and the stoppable local clock. A surface is created as a
 * handle, locked to get its SURFOBJ, whose fields are compared with the creation arguments, and
 * then deleted by handle. Device surfaces also need a registered device before they can be
 * associated with it. Live surface counts, taken before and after, show that refused or deleted
 * surfaces leave nothing behind.
 */
#include "platform/gdi/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine_time.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "testsupport/host_fixture.h"

namespace {

using GdiSurfaceTest = HostTest;

TEST_F(GdiSurfaceTest, BitmapsOfEveryFormatAndRowOrder) {
  struct Row {
    ULONG format;
    LONG width;
    // Bytes that hold the pixels, before padding: 10 pixels of 1 bit need 2 bytes, 5 pixels of 4
    // bits need 3.
    size_t rowBytes;
  };
  const Row rows[] = {{BMF_1BPP, 10, 2}, {BMF_4BPP, 5, 3}, {BMF_8BPP, 3, 3},
                      {BMF_16BPP, 3, 6}, {BMF_24BPP, 3, 9}, {BMF_32BPP, 3, 12}};
  const size_t live = HostLiveSurfaceCount();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(HostBitmapRowBytes(row.format, row.width), row.rowBytes);
    // Rounds the row up to a multiple of four bytes: 9 becomes 12, and 2 becomes 4.
    const LONG stride = static_cast<LONG>((row.rowBytes + 3) / 4 * 4);
    for (FLONG fl : {FLONG{0}, BMF_TOPDOWN, BMF_TOPDOWN | BMF_NOZEROINIT}) {
      HBITMAP bitmap = EngCreateBitmap(SIZEL{row.width, 4}, stride, row.format, fl, nullptr);
      ASSERT_NE(bitmap, nullptr);
      SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
      ASSERT_NE(so, nullptr);
      EXPECT_EQ(so->iType, STYPE_BITMAP);
      EXPECT_EQ(so->iBitmapFormat, row.format);
      EXPECT_EQ(so->sizlBitmap.cx, row.width);
      EXPECT_EQ(so->cjBits, static_cast<ULONG>(stride * 4));
      EXPECT_EQ(so->fjBitmap, fl);
      EXPECT_EQ(so->hsurf, reinterpret_cast<HSURF>(bitmap));
      ASSERT_NE(so->pvBits, nullptr);
      auto* bits = static_cast<uint8_t*>(so->pvBits);
      if (fl & BMF_TOPDOWN) {
        EXPECT_EQ(so->pvScan0, so->pvBits);
        EXPECT_EQ(so->lDelta, stride);
      } else {
        // The first row is the last in memory.
        EXPECT_EQ(so->pvScan0, bits + 3 * stride);
        // A negative step walks from the last row in memory back to the first. With four rows,
        // pvScan0 starts 3 strides in, and three steps reach pvBits.
        EXPECT_EQ(so->lDelta, -stride);
      }
      // With BMF_NOZEROINIT the contents are unspecified, so zeros are only required without it.
      if (!(fl & BMF_NOZEROINIT)) {
        for (ULONG i = 0; i < so->cjBits; ++i) ASSERT_EQ(bits[i], 0) << i;
      }
      EngUnlockSurface(so);
      EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
    }
  }
  EXPECT_EQ(HostLiveSurfaceCount(), live);
}

TEST_F(GdiSurfaceTest, BadBitmapsAreRefused) {
  struct Row {
    SIZEL size;
    // The row length in bytes, not pixels: 11 is refused for four 24-bit pixels, which need 12.
    LONG width;
    ULONG format;
  };
  // Each row breaks one rule: no format, a run-length format, a short row, an empty side, a
  // negative row length, and a size whose byte total does not fit in 32 bits.
  const Row rows[] = {{{4, 4}, 4, 0}, {{4, 4}, 4, BMF_4RLE}, {{4, 4}, 11, BMF_24BPP}, {{0, 4}, 4, BMF_8BPP},
                      {{4, 0}, 4, BMF_8BPP}, {{4, 4}, -4, BMF_8BPP}, {{0x7FFFFFFF, 0x7FFFFFFF}, 0x7FFFFFFF, BMF_8BPP}};
  const size_t live = HostLiveSurfaceCount();
  for (const Row& row : rows) {
    SetLastError(0);
    EXPECT_EQ(EngCreateBitmap(row.size, row.width, row.format, 0, nullptr), nullptr) << row.format << " " << row.width;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, 0), nullptr);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 10}, BMF_24BPP), nullptr);
  // These arguments are valid, so the null result and its error come from the fault.
  HostFaultSet("EngCreateBitmap", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(EngCreateBitmap(SIZEL{4, 4}, 4, BMF_8BPP, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HostFaultClear();
  EXPECT_EQ(HostLiveSurfaceCount(), live);
}

TEST_F(GdiSurfaceTest, TheCallersRowsAreUsedAsTheyAre) {
  std::vector<uint8_t> rows(8 * 3, 0xAB);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 3}, 8, BMF_8BPP, BMF_TOPDOWN, rows.data());
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->pvBits, rows.data());
  // The engine adds BMF_USERMEM itself, as the caller passed only BMF_TOPDOWN.
  EXPECT_EQ(so->fjBitmap, BMF_TOPDOWN | BMF_USERMEM);
  // The caller's bytes survive although BMF_NOZEROINIT was not given: zeroing does not apply to
  // supplied memory.
  EXPECT_EQ(rows[5], 0xAB);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
}

TEST_F(GdiSurfaceTest, DeviceSurfacesAreAssociatedWithTheirDevice) {
  // Only the address of this variable matters, as a recognisable value for both the device and the
  // surface handle.
  int state = 0;
  const DHPDEV dhpdev = reinterpret_cast<DHPDEV>(&state);
  const HDEV hdev = HostRegisterDeviceState(dhpdev);
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&state), SIZEL{100, 200}, BMF_24BPP);
  ASSERT_NE(surface, nullptr);
  HostSurfaceInfo info;
  ASSERT_TRUE(HostGetSurface(surface, &info));
  EXPECT_FALSE(info.associated);
  EXPECT_FALSE(EngMarkBandingSurface(surface));  // a device surface is no band
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An HDEV that was never registered is refused, and the surface stays free to be associated
  // later.
  EXPECT_FALSE(EngAssociateSurface(surface, reinterpret_cast<HDEV>(0x1234), 0x24EB));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HostFaultSet("EngAssociateSurface", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(EngAssociateSurface(surface, hdev, 0x24EB));
  HostFaultClear();
  ASSERT_TRUE(EngAssociateSurface(surface, hdev, 0x24EB));
  ASSERT_TRUE(HostGetSurface(surface, &info));
  EXPECT_TRUE(info.associated);
  EXPECT_EQ(info.hooks, 0x24EBu);
  EXPECT_EQ(info.hdev, hdev);
  SURFOBJ* so = EngLockSurface(surface);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhpdev, dhpdev);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&state));
  EXPECT_EQ(so->hdev, hdev);
  EXPECT_EQ(so->sizlBitmap.cy, 200);
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_TRUE(EngDeleteSurface(surface));
  EXPECT_FALSE(EngDeleteSurface(surface));
  EXPECT_EQ(EngLockSurface(surface), nullptr);
  // A null info pointer makes this a plain test of whether the handle still exists.
  EXPECT_FALSE(HostGetSurface(surface, nullptr));
  // The registration holds the address of a local variable, so it is dropped before the test
  // returns.
  HostForgetDeviceState(hdev);
}

TEST_F(GdiSurfaceTest, TheLocalClockCanBeStopped) {
  // SYSTEMTIME puts the weekday before the day: 1, 1, 5 means January, Monday, the 5th.
  HostStopLocalTime(SYSTEMTIME{2026, 1, 1, 5, 9, 4, 7, 250});
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2026);
  EXPECT_EQ(now.wSecond, 7);
  ENG_TIME_FIELDS fields{};
  EngQueryLocalTime(&fields);
  EXPECT_EQ(fields.usYear, 2026);
  EXPECT_EQ(fields.usMonth, 1);
  EXPECT_EQ(fields.usDay, 5);
  EXPECT_EQ(fields.usHour, 9);
  EXPECT_EQ(fields.usMinute, 4);
  EXPECT_EQ(fields.usSecond, 7);
  EXPECT_EQ(fields.usMilliseconds, 250);
  EXPECT_EQ(fields.usWeekday, 1);
  EngQueryLocalTime(nullptr);
  HostResumeLocalTime();
  GetLocalTime(&now);
  EXPECT_GT(now.wYear, 2000);
  // One differing field is enough to show that the clock has left the stopped minute. Seconds are
  // left out of the comparison.
  EXPECT_TRUE(now.wYear != 2026 || now.wMonth != 1 || now.wDay != 5 || now.wHour != 9 || now.wMinute != 4);
}

}  // namespace

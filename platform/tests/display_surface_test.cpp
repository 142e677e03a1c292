// DCs over part of a bitmap, as the window system makes them for windows.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "testsupport/host_fixture.h"

namespace {

using DisplaySurfaceTest = HostTest;

TEST_F(DisplaySurfaceTest, OriginAndBoundsOfAWindowDc) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP surface = CreateCompatibleBitmap(screen, 40, 30);
  HDC whole = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(whole, surface);
  PatBlt(whole, 0, 0, 40, 30, WHITENESS);
  // Point (0, 0) of this DC is (10, 5) of the surface, and its bounds are 20 x 10 pixels.
  HDC window = HostCreateSurfaceDc(surface, POINT{10, 5}, RECT{0, 0, 20, 10});
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(DeleteObject(surface));  // the window DC holds it
  // The oversized fill is cut to the bounds: only columns 10 to 29 and rows 5 to 14 of the surface
  // turn black, so 9 and 30 stay white.
  PatBlt(window, -5, -5, 100, 100, BLACKNESS);
  EXPECT_EQ(GetPixel(whole, 10, 5), 0u);
  EXPECT_EQ(GetPixel(whole, 29, 14), 0u);
  EXPECT_EQ(GetPixel(whole, 30, 14), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(whole, 9, 5), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(window, 0, 0), 0u);
  EXPECT_EQ(GetPixel(window, 20, 0), CLR_INVALID);
  RECT box{};
  EXPECT_EQ(GetClipBox(window, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 10);
  HBITMAP other = CreateBitmap(1, 1, 1, 1, nullptr);
  // A window DC does not let its bitmap be exchanged.
  EXPECT_EQ(SelectObject(window, other), nullptr);
  DeleteObject(other);
  EXPECT_TRUE(DeleteDC(window));
  // Both holders must let go, the window DC by its deletion and this one by reselecting, before
  // the surface can be deleted.
  SelectObject(whole, old);
  EXPECT_TRUE(DeleteObject(surface));
  DeleteDC(whole);
  DeleteDC(screen);
}

}  // namespace

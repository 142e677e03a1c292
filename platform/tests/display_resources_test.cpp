// Bitmaps, icons and cursors of a resource module.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "testsupport/host_fixture.h"

namespace {

// Gives each test the resource module, installed and loaded under a Windows path, and a memory DC
// through which Pixel reads bitmaps. SetUp checks that the built module exists first, so that a
// missing build fails with its path and not as a load error.
class DisplayResourcesTest : public HostTest {
 protected:
  void SetUp() override {
    const std::string built = TestBuildDir() + "/modules/testres.so";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    ASSERT_TRUE(HostInstallModule(built, u"C:\\Zelt\\Res", u"ZTRES.DLL"));
    module_ = LoadLibraryW(u"C:\\Zelt\\Res\\ZTRES.DLL");
    ASSERT_NE(module_, nullptr);
    mem_ = CreateCompatibleDC(nullptr);
  }
  void TearDown() override {
    DeleteDC(mem_);
    FreeLibrary(module_);
  }
  // Pixel (x, y) of a bitmap.
  COLORREF Pixel(HBITMAP bmp, int x, int y) {
    // A bitmap stays selected only for the one read: the previous object goes back at once,
    // because a bitmap still held by a DC cannot be deleted by the test.
    HGDIOBJ old = SelectObject(mem_, bmp);
    const COLORREF c = GetPixel(mem_, x, y);
    SelectObject(mem_, old);
    return c;
  }
  HMODULE module_ = nullptr;
  HDC mem_ = nullptr;
};

TEST_F(DisplayResourcesTest, FourBitBitmapByIdNameAndRle) {
  HBITMAP plain = LoadBitmapW(module_, MAKEINTRESOURCEW(900));
  HBITMAP rle = LoadBitmapW(module_, MAKEINTRESOURCEW(901));
  HBITMAP named = LoadBitmapW(module_, u"sample");
  ASSERT_TRUE(plain && rle && named);
  BITMAP bm{};
  GetObjectW(plain, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  // The resource holds 4-bit pixels, yet the loaded bitmap has the 32 bits of the display.
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // The first pixel of the data is the bottom-left one: white here.
  EXPECT_EQ(Pixel(plain, 0, bm.bmHeight - 1), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(plain, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(plain, 0, 1), RGB(204, 0, 51));  // the colour key of the pages
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(Pixel(rle, x, y), Pixel(plain, x, y)) << x << "," << y;
      EXPECT_EQ(Pixel(named, x, y), Pixel(plain, x, y));
    }
  // The raw data is the packed DIB.
  HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(900), RT_BITMAP);
  ASSERT_NE(res, nullptr);
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, res)));
  ASSERT_NE(data, nullptr);
  // A header of 40 bytes, six palette entries of 4, and three rows of 4: five 4-bit pixels take 20
  // bits, padded to 32. That makes 76 bytes.
  EXPECT_EQ(SizeofResource(module_, res), 40u + 6 * 4 + 3 * 4);
  BITMAPINFOHEADER h;
  // Copied out, since the resource bytes need not be aligned for the structure.
  std::memcpy(&h, data, sizeof h);
  EXPECT_EQ(h.biBitCount, 4);
  SetLastError(0);
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(999), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The memory DC serves as a handle that is no resource: its size is 0.
  EXPECT_EQ(SizeofResource(module_, reinterpret_cast<HRSRC>(mem_)), 0u);
  for (HBITMAP b : {plain, rle, named}) DeleteObject(b);
}

TEST_F(DisplayResourcesTest, BadBitmapDataIsRefused) {
  for (int id = 910; id <= 915; ++id) {
    // Cleared for each id, or the error left by the previous one would satisfy the check.
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(static_cast<WORD>(id))), nullptr) << id;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << id;
  }
}

TEST_F(DisplayResourcesTest, CursorsAreSharedIconsDraw) {
  HCURSOR a = LoadCursorW(module_, MAKEINTRESOURCEW(8000));
  HCURSOR b = LoadCursorW(module_, MAKEINTRESOURCEW(8000));
  ASSERT_NE(a, nullptr);
  // Both loads give one shared handle, which is why this test destroys the icon but no cursor.
  EXPECT_EQ(a, b);
  EXPECT_NE(LoadCursorW(module_, MAKEINTRESOURCEW(8001)), a);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT), arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_TRUE(wait && arrow);
  EXPECT_NE(wait, arrow);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), LoadCursorW(nullptr, IDC_HAND));
  HCURSOR before = SetCursor(a);
  EXPECT_EQ(GetCursor(), a);
  // The cursor is state outside this test, so the earlier one is put back.
  SetCursor(before);
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(module_, MAKEINTRESOURCEW(8999)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

  HICON icon = LoadIconW(module_, MAKEINTRESOURCEW(100));
  ASSERT_NE(icon, nullptr);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ old = SelectObject(mem_, bmp);
  PatBlt(mem_, 0, 0, 20, 20, WHITENESS);
  // Drawn at (2, 2), so target pixel (3, 3) is the icon's own (1, 1) and (4, 3) its (2, 1). The
  // white fill above is what shows through the transparent one.
  ASSERT_TRUE(DrawIcon(mem_, 2, 2, icon));
  EXPECT_EQ(GetPixel(mem_, 3, 3), 0u);           // the icon's diagonal
  EXPECT_EQ(GetPixel(mem_, 4, 3), 0xFFFFFFu);    // transparent
  EXPECT_TRUE(DestroyIcon(icon));
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(mem_, old);
  DeleteObject(bmp);
  DeleteDC(screen);
}

}  // namespace

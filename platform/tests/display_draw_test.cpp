// Handles and objects, clipping, vector drawing, the focus rectangle,
// paths and PNG pictures of the display graphics.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

using DisplayDrawTest = HostTest;

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> px;
    HostBitmapPixels(bmp, nullptr, nullptr, &px);
    return px;
  }
};

TEST_F(DisplayDrawTest, HandlesAreTypedAndNeverReused) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(DeleteObject(brush));
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HBRUSH again = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_NE(again, brush);
  // A brush handle is not a DC, a DC handle not a brush.
  SetLastError(0);
  EXPECT_EQ(GetTextColor(reinterpret_cast<HDC>(again)), CLR_INVALID);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HDC dc = CreateCompatibleDC(nullptr);
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An object still selected is not deleted and stays usable.
  HGDIOBJ old = SelectObject(dc, again);
  EXPECT_FALSE(DeleteObject(again));
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectW(again, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
  EXPECT_EQ(SelectObject(dc, old), again);
  EXPECT_TRUE(DeleteObject(again));
  // Stock objects survive DeleteObject.
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(DisplayDrawTest, ABitmapLivesInOneDcAtATime) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(2, 2, 1, 1, nullptr);
  HGDIOBJ oldA = SelectObject(a, bmp);
  ASSERT_NE(oldA, nullptr);
  SetLastError(0);
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  SelectObject(a, oldA);
  HGDIOBJ oldB = SelectObject(b, bmp);
  EXPECT_NE(oldB, nullptr);
  SelectObject(b, oldB);
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(a);
  DeleteDC(b);
}

TEST_F(DisplayDrawTest, TooLargeBitmapsAreRefused) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  struct Row {
    int w, h;
  } rows[] = {{32768, 1}, {1, 32768}, {20000, 20000}};
  for (const Row& r : rows) {
    SetLastError(0);
    EXPECT_EQ(CreateCompatibleBitmap(screen, r.w, r.h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(0);
    EXPECT_EQ(CreateBitmap(r.w, r.h, 1, 32, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  }
  DeleteDC(screen);
}

TEST_F(DisplayDrawTest, FaultsEndCreationQuietly) {
  HostFaultSet("CreateCompatibleDC", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_NE(dc, nullptr);
  DeleteDC(dc);
  HostFaultClear();
}

TEST_F(DisplayDrawTest, ClipRectanglesLimitDrawing) {
  Canvas c(10, 10);
  EXPECT_EQ(IntersectClipRect(c.dc, 2, 2, 8, 8), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(c.dc, 4, 4, 6, 6), COMPLEXREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 8);
  PatBlt(c.dc, 0, 0, 10, 10, BLACKNESS);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), CLR_INVALID);  // outside the clip
  EXPECT_EQ(GetPixel(c.dc, 2, 2), 0u);
  EXPECT_EQ(GetPixel(c.dc, 4, 4), CLR_INVALID);
  EXPECT_EQ(SelectClipRgn(c.dc, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(c.dc, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(c.dc, 10, 0), CLR_INVALID);
  HRGN rgn = CreateRectRgn(0, 0, 3, 3);
  EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(rgn));  // the DC keeps a copy
  PatBlt(c.dc, 0, 0, 10, 10, BLACKNESS);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), 0u);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), CLR_INVALID);
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), 0xFFFFFFu);
}

TEST_F(DisplayDrawTest, RectangleLinesAndPolygon) {
  Canvas c(12, 12);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ op = SelectObject(c.dc, pen), ob = SelectObject(c.dc, brush);
  ASSERT_TRUE(Rectangle(c.dc, 1, 1, 6, 6));
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 6, 6), 0xFFFFFFu);
  // A line leaves out its last point.
  MoveToEx(c.dc, 0, 10, nullptr);
  LineTo(c.dc, 5, 10);
  EXPECT_EQ(GetPixel(c.dc, 4, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 5, 10), 0xFFFFFFu);
  // The null pen fills one pixel less in each direction.
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 7, 1, 11, 5);
  EXPECT_EQ(GetPixel(c.dc, 7, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 9, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 10, 4), 0xFFFFFFu);
  const POINT tri[3] = {{6, 6}, {11, 6}, {6, 11}};
  SelectObject(c.dc, pen);
  Polygon(c.dc, tri, 3);
  EXPECT_EQ(GetPixel(c.dc, 7, 7), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 10, 10), 0xFFFFFFu);
  SelectObject(c.dc, op);
  SelectObject(c.dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST_F(DisplayDrawTest, FocusRectangleTwiceLeavesNoTrace) {
  Canvas c(9, 7);
  HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
  RECT half{0, 0, 5, 7};
  FillRect(c.dc, &half, b);
  DeleteObject(b);
  const std::vector<uint32_t> before = c.Pixels();
  RECT r{1, 1, 8, 6};
  ASSERT_TRUE(DrawFocusRect(c.dc, &r));
  EXPECT_NE(c.Pixels(), before);
  ASSERT_TRUE(DrawFocusRect(c.dc, &r));
  EXPECT_EQ(c.Pixels(), before);
}

TEST_F(DisplayDrawTest, PathsStrokeAndFill) {
  Canvas c(20, 20);
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
  HGDIOBJ ob = SelectObject(c.dc, brush);
  ASSERT_TRUE(BeginPath(c.dc));
  MoveToEx(c.dc, 2, 2, nullptr);
  LineTo(c.dc, 17, 2);
  LineTo(c.dc, 17, 17);
  LineTo(c.dc, 2, 17);
  CloseFigure(c.dc);
  ASSERT_TRUE(EndPath(c.dc));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), 0xFFFFFFu);  // nothing drawn while recording
  ASSERT_TRUE(FillPath(c.dc));
  EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(0, 128, 0));
  EXPECT_FALSE(StrokePath(c.dc));  // the path is used up
  BeginPath(c.dc);
  Arc(c.dc, 0, 0, 20, 20, 20, 10, 20, 10);
  EndPath(c.dc);
  ASSERT_TRUE(StrokePath(c.dc));
  EXPECT_EQ(GetPixel(c.dc, 0, 10), 0u);  // the circle's leftmost point
  SelectObject(c.dc, ob);
  DeleteObject(brush);
}

TEST_F(DisplayDrawTest, PngRoundTripAndFailedWrite) {
  Canvas c(3, 2);
  const COLORREF colours[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                               RGB(1, 2, 3),   RGB(250, 128, 7), RGB(255, 255, 255)};
  for (int i = 0; i < 6; ++i) SetPixel(c.dc, i % 3, i / 3, colours[i]);
  const std::string path = root_.path() + "/picture.png";
  ASSERT_TRUE(HostWritePng(c.dc, path));
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(path, &w, &h, &px));
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  for (int i = 0; i < 6; ++i) {
    const uint32_t p = px[static_cast<size_t>(i)];
    EXPECT_EQ(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF), colours[i]) << i;
  }
  ASSERT_TRUE(HostWritePng(c.bmp, root_.path() + "/bitmap.png"));
  // A folder that does not exist: nothing is left behind.
  const std::string missing = root_.path() + "/no-such-folder/x.png";
  EXPECT_FALSE(HostWritePng(c.dc, missing));
  EXPECT_FALSE(std::filesystem::exists(root_.path() + "/no-such-folder"));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(root_.path()))
    if (e.path().extension() != ".png" && e.is_regular_file()) ++files;
  EXPECT_EQ(files, 0u);
}

TEST_F(DisplayDrawTest, SystemColoursAndMetrics) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_MENUTEXT), RGB(0, 0, 0));
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_EQ(face, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_TRUE(DeleteObject(face));
  LOGBRUSH lb{};
  GetObjectW(face, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(240, 240, 240));
  HostSetFact("display.width", "1024");
  HostSetFact("display.height", "768");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  // A system colour index plus one stands for its brush.
  Canvas c(2, 2);
  RECT r{0, 0, 2, 2};
  FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_HIGHLIGHT + 1)));
  EXPECT_EQ(GetPixel(c.dc, 1, 1), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(DisplayDrawTest, JournalRecordsTransfers) {
  Canvas a(4, 4), b(4, 4);
  HostDrawJournalEnable(true);
  BitBlt(a.dc, 1, 1, 2, 2, b.dc, 0, 0, SRCAND);
  PatBlt(a.dc, 0, 0, 4, 4, PATCOPY);
  const auto records = HostDrawJournalTake();
  HostDrawJournalEnable(false);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].function, "BitBlt");
  EXPECT_EQ(records[0].rop, SRCAND);
  EXPECT_EQ(records[0].dest.right, 3);
  EXPECT_EQ(records[1].function, "PatBlt");
}

}  // namespace

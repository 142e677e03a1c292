// Pictures drawn as the pages draw them: colour keys read back pixel by
// pixel, the background behind keyed pixels, colour adjustment, the
// placement table and the preview buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/picture_draw.h"
#include "ui/engine/resource_bitmaps.h"

namespace {

// Draws pictures into memory surfaces or windows and compares what GetPixel reads back with the
// picture's own pixels, which PicturePixels loads separately. The fixture loads the model,
// installs the bitmap module and sets the state to neutral adjustment and the button-face
// background, so a test changes just the state it is about. Targets are usually painted red first,
// so red found later means that nothing was drawn there. The later tests leave the direct drawing
// path: they check the adjustment arithmetic, the rows of the placement table and the buffered
// route from PreviewBegin through a draw to PreviewFlush.
constexpr COLORREF kRed = RGB(255, 0, 0);

// A memory DC over a bitmap of its own, filled with one colour.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // The bitmap is made compatible with the screen DC, not with the new memory DC: a fresh memory
  // DC holds a 1 by 1 monochrome bitmap, and a bitmap compatible with it would be monochrome too,
  // losing the colours the tests compare.
  Surface(int w, int h, COLORREF colour) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Surface() {
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Turns 0x00RRGGBB, the order of PicturePixels, into a COLORREF, which keeps red in the low byte:
// 0xCC0033 becomes RGB(204, 0, 51), stored as 0x003300CC. Without it red and blue would be
// compared crosswise.
COLORREF Swap(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

class PictureDrawTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown, so TearDown
    // must cope with a half-finished setup.
    ASSERT_TRUE(LoadModel("sample.zmd"));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTCSXX.so", HostDriverFolder(), u"ZELTCSXX.DLL"));
    // 50 is the neutral setting: the adjustment test below expects a colour to come back unchanged
    // when the entries are all 50.
    for (int32_t& a : state_->pictureAdjust) a = 50;
    state_->pictureBackColor = GetSysColor(COLOR_BTNFACE);
  }
  void TearDown() override {
    // Destroying a top-level window destroys its children as well, so windows_ holds the
    // parentless ones alone. This comes before the base TearDown, while the fixture's state still
    // exists.
    for (HWND w : windows_) DestroyWindow(w);
    EngineTest::TearDown();
  }
  // The picture's own pixels, 0x00RRGGBB, top row first.
  std::vector<uint32_t> PicturePixels(uint16_t id, int* w, int* h) {
    std::vector<uint32_t> pixels;
    HBITMAP b = LoadBitmapById(&inst_, id);
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a failed load
    // the vector is empty and *w and *h keep the caller's values, which is why callers start them
    // at 0.
    EXPECT_NE(b, nullptr) << id;
    if (b != nullptr) {
      HostBitmapPixels(b, w, h, &pixels);
      DeleteObject(b);
    }
    return pixels;
  }
  HWND Window(int x, int y, int w, int h, HWND parent) {
    HWND made = CreateWindowExW(0, u"STATIC", u"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, w, h, parent,
                                nullptr, nullptr, nullptr);
    // A child window is left out of the list; its parent takes it down, and a second DestroyWindow
    // would act on a dead handle.
    if (parent == nullptr) windows_.push_back(made);
    return made;
  }
  static COLORREF WindowPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }
  std::vector<HWND> windows_;
};

// ---- Colour keys ----------------------------------------------------------------

TEST_F(PictureDrawTest, KeyedPixelsShowTheTargetAndTheOthersThePicture) {
  struct Case {
    const char* name;
    uint16_t id;
    bool keyed;        // the picture has a colour key
    COLORREF key;      // its key colour
  } cases[] = {
      {"4-bit keyed by its white bottom-left pixel", 6801, true, RGB(255, 255, 255)},
      {"8-bit keyed by RGB 204, 0, 51", 8300, true, RGB(204, 0, 51)},
      {"24-bit drawn as it is", 6230, false, 0},
      {"RLE4 keyed by the pixel read at (0, height - 1)", 7006, true, RGB(204, 0, 51)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int w = 0, h = 0;
    const std::vector<uint32_t> own = PicturePixels(c.id, &w, &h);
    // Stops here when the picture did not load; the loops below would otherwise have no pixels to
    // compare and pass without testing anything.
    ASSERT_GT(w, 0);
    // The target is 20 larger each way and the picture goes to (10, 10), which leaves a margin of
    // 10 on all four sides.
    Surface target(w + 20, h + 20, kRed);
    const RECT all{0, 0, w + 20, h + 20};
    PreviewDrawPicture(&inst_, nullptr, nullptr, target.dc, &all, 10, 10, c.id, kPictureOverTarget, 0);
    int keyed = 0, mismatched = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const COLORREF mine = Swap(own[static_cast<size_t>(y) * w + x]);
        const bool isKey = c.keyed && mine == c.key;
        // Counted so that a picture without a single key pixel cannot pass as a keyed one; the
        // check after the loops wants more than 0.
        keyed += isKey ? 1 : 0;
        const COLORREF want = isKey ? kRed : mine;
        // Mismatches are summed and checked once, so a wrong picture gives one failure with a
        // count instead of one for each pixel.
        if (GetPixel(target.dc, 10 + x, 10 + y) != want) ++mismatched;
      }
    }
    EXPECT_EQ(mismatched, 0);
    if (c.keyed) EXPECT_GT(keyed, 0) << "the fixture has key pixels";
  }
}

TEST_F(PictureDrawTest, NothingIsDrawnOutsideTheRectangle) {
  struct Case {
    uint16_t id;
    uint32_t flags;
  } cases[] = {{8300, 0}, {8300, kPictureOverTarget}, {7006, 0}, {6230, kPictureCopy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " flags " << c.flags);
    Surface target(60, 60, kRed);
    // A 10 by 10 rectangle, smaller than the pictures used here (8300 is 48 by 36, 7006 is 20 by
    // 20, 6230 is 36 by 24), so drawing that ignored the rectangle would spill over its right and
    // bottom edges.
    const RECT part{4, 4, 14, 14};
    PreviewDrawPicture(&inst_, nullptr, nullptr, target.dc, &part, 4, 4, c.id, c.flags, 0);
    int outside = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 60; ++x) {
        // Right and bottom are exclusive as in GDI rectangles: 13 is the last column and row
        // inside, 14 is already outside.
        const bool in = x >= 4 && x < 14 && y >= 4 && y < 14;
        if (!in && GetPixel(target.dc, x, y) != kRed) ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(PictureDrawTest, AlignmentFlagsMoveThePictureByItsSize) {
  int w = 0, h = 0;
  const std::vector<uint32_t> own = PicturePixels(6230, &w, &h);
  // With 6230 at 36 by 24 the rows work out as left 50, 50 - 18 = 32 or 50 - 36 = 14, and top 40,
  // 40 - 12 = 28 or 40 - 24 = 16. The picture stays within the 120 by 100 target in each case.
  struct Case {
    uint32_t flags;
    int left, top;  // where the picture's top-left lands for (x, y) = (50, 40)
  } cases[] = {
      {0, 50, 40},
      {kPictureCentreX, 50 - w / 2, 40},
      {kPictureRightX, 50 - w, 40},
      {kPictureMiddleY, 50, 40 - h / 2},
      {kPictureBottomY | kPictureRightX, 50 - w, 40 - h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Surface target(120, 100, kRed);
    const RECT all{0, 0, 120, 100};
    PreviewDrawPicture(&inst_, nullptr, nullptr, target.dc, &all, 50, 40, 6230, c.flags | kPictureCopy, 0);
    EXPECT_EQ(GetPixel(target.dc, c.left, c.top), Swap(own[0]));
    // The pixels run top row first, so own.back() is the bottom-right one. Checking two opposite
    // corners fixes both the position and the unscaled size.
    EXPECT_EQ(GetPixel(target.dc, c.left + w - 1, c.top + h - 1), Swap(own.back()));
    EXPECT_EQ(GetPixel(target.dc, c.left - 1, c.top - 1), kRed) << "copy keeps what is around";
  }
}

TEST_F(PictureDrawTest, TheCombineFlagsMixThePictureIntoTheTarget) {
  int w = 0, h = 0;
  const std::vector<uint32_t> own = PicturePixels(6230, &w, &h);
  const COLORREF under = RGB(0x10, 0xF0, 0x0F);
  const COLORREF mine = Swap(own[static_cast<size_t>(5) * w + 5]);
  // The expected values are the bitwise results on whole COLORREFs. For the merge case ~mine also
  // sets the unused top byte, and the 0xFFFFFF mask clears it again, because GetPixel returns that
  // byte as 0.
  struct Case {
    uint32_t flag;
    COLORREF want;
  } cases[] = {
      {kPictureCopy, mine},
      {kPicturePaint, static_cast<COLORREF>(mine | under)},
      {kPictureAnd, static_cast<COLORREF>(mine & under)},
      {kPictureMergePaint, static_cast<COLORREF>((~mine | under) & 0xFFFFFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Surface target(w, h, under);
    const RECT all{0, 0, w, h};
    PreviewDrawPicture(&inst_, nullptr, nullptr, target.dc, &all, 0, 0, 6230, c.flag, 0);
    EXPECT_EQ(GetPixel(target.dc, 5, 5), c.want);
  }
}

TEST_F(PictureDrawTest, AFilePictureWithTheStretchFlagFillsTheRectangle) {
  // A 2 x 2 24-bit file: blue, green over red, white (bottom-up rows).
  const std::filesystem::path file = root_.Host(u"C:\\pic.bmp");
  {
    // 54 bytes of headers (14 for the file, 40 for the bitmap) and two rows of 8: two pixels take
    // 6 bytes, and BMP rows are padded to a multiple of 4. That makes 70 bytes.
    std::vector<uint8_t> b(54 + 2 * 8, 0);
    // Writes the value low byte first, the byte order of BMP header fields, whatever the order of
    // the machine running the test.
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    // A positive height means that the rows are stored bottom-up, so the first row in the data
    // below is the lower one of the picture.
    put32(22, 2);
    b[26] = 1;
    b[28] = 24;
    // Bytes go blue, green, red: 0, 0, 255 is red. The first 8 bytes are the bottom row, red and
    // white, the next 8 the top row, blue and green, each ending in two padding bytes.
    const uint8_t rows[] = {0, 0, 255, 255, 255, 255, 0, 0, /**/ 255, 0, 0, 0, 255, 0, 0, 0};
    std::copy(std::begin(rows), std::end(rows), b.begin() + 54);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the picture is drawn from the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  Surface target(60, 40, kRed);
  // 40 by 20 for a 2 by 2 picture, so each source pixel covers 20 by 10. The position passed is
  // (0, 0), yet the picture is expected from (10, 10): with the stretch flag the rectangle decides
  // the place.
  const RECT r{10, 10, 50, 30};
  PreviewDrawPicture(&inst_, nullptr, nullptr, target.dc, &r, 0, 0, u"C:\\pic.bmp", kPictureStretch, 0);
  EXPECT_EQ(GetPixel(target.dc, 10, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(target.dc, 49, 10), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(target.dc, 10, 29), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.dc, 49, 29), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(target.dc, 9, 9), kRed);
  EXPECT_EQ(GetPixel(target.dc, 50, 30), kRed);

  Surface untouched(20, 20, kRed);
  const RECT small{0, 0, 20, 20};
  PreviewDrawPicture(&inst_, nullptr, nullptr, untouched.dc, &small, 0, 0, u"C:\\missing.bmp", kPictureStretch, 0);
  // The braces give the argument the type uint16_t, which selects the picture-id form of the call
  // rather than the path form used above.
  PreviewDrawPicture(&inst_, nullptr, nullptr, untouched.dc, &small, 0, 0, uint16_t{6999}, 0, 0);
  EXPECT_EQ(GetPixel(untouched.dc, 5, 5), kRed) << "a picture that cannot be loaded draws nothing";
}

// ---- The background behind keyed pixels --------------------------------------------

TEST_F(PictureDrawTest, KeyedPixelsTakeTheBackColourOrTheThemedTabBody) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/UxTheme.so", u"C:\\Windows\\System32", u"UxTheme.DLL"));
  const COLORREF themed = RGB(0x33, 0x66, 0xCC);
  ASSERT_TRUE(HostSetFact("uxtheme.colour", "0x3366CC"));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF custom = RGB(10, 200, 30);
  // Taken row by row: the themed colour is wanted in the one row that has styles on, version 6.0,
  // the button-face background, no modal dialog and noTheme 0. The themed rows after it change a
  // single one of these and must fall back to the back colour.
  struct Case {
    const char* name;
    bool stylesOn;
    const char* comctl;
    COLORREF back;
    uint32_t modal;
    int noTheme;
    COLORREF want;
  } cases[] = {
      {"styles off", false, "6.0", face, 0, 0, face},
      {"styles off, own colour", false, "6.0", custom, 0, 0, custom},
      {"themed page", true, "6.0", face, 0, 0, themed},
      {"themed, but a modal dialog", true, "6.0", face, 1, 0, face},
      {"themed, but old common controls", true, "5.82", face, 0, 0, face},
      {"themed, but not the button face", true, "6.0", custom, 0, 0, custom},
      {"themed, but no-theme asked", true, "6.0", face, 0, 1, face},
  };
  HWND pageWindow = Window(0, 0, 200, 150, nullptr);
  HWND controlWindow = Window(20, 20, 80, 60, pageWindow);
  DialogDescriptor page{};
  page.hwnd = pageWindow;
  ControlDescriptor control{};
  control.hwnd = controlWindow;
  // 8300 is drawn from its data, the RLE4 picture 7006 through its loaded bitmap.
  for (uint16_t id : {uint16_t{8300}, uint16_t{7006}}) {
    int w = 0, h = 0;
    const std::vector<uint32_t> own = PicturePixels(id, &w, &h);
    // Searches for the first pixel in the key colour, and below for the first in another colour.
    // The ASSERTs after the loops make sure both exist before their indices are used.
    size_t keyAt = 0;
    while (keyAt < own.size() && Swap(own[keyAt]) != kPictureColourKey) ++keyAt;
    ASSERT_LT(keyAt, own.size());
    size_t inkAt = 0;
    while (inkAt < own.size() && Swap(own[inkAt]) == kPictureColourKey) ++inkAt;
    ASSERT_LT(inkAt, own.size());
    // Turns the linear index back into column and row: in a picture 48 wide, index 100 is column 4
    // of row 2.
    const int kx = static_cast<int>(keyAt) % w, ky = static_cast<int>(keyAt) / w;
    const int ix = static_cast<int>(inkAt) % w, iy = static_cast<int>(inkAt) / w;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << id << ": " << c.name);
      ASSERT_TRUE(HostSetFact("uxtheme.active", c.stylesOn ? "1" : "0"));
      ASSERT_TRUE(HostSetFact("comctl32.version", c.comctl));
      page.modal = c.modal;
      state_->pictureBackColor = c.back;
      // Confirms that the version fact just set is the one in force, before the drawing that
      // depends on it; 5.82 reads as 582.
      EXPECT_EQ(ComctlVersion(), std::string(c.comctl) == "6.0" ? 600 : 582);
      Surface target(80, 60, kRed);
      const RECT all{0, 0, 80, 60};
      PreviewDrawPicture(&inst_, &page, &control, target.dc, &all, 2, 2, id, 0, c.noTheme);
      EXPECT_EQ(GetPixel(target.dc, 2 + kx, 2 + ky), c.want);
      // The far corner lies beyond the picture, which ends before (50, 38) at most, so the
      // background must have been filled over the whole rectangle.
      EXPECT_EQ(GetPixel(target.dc, 79, 59), c.want) << "outside the picture as well";
      EXPECT_EQ(GetPixel(target.dc, 2 + ix, 2 + iy), Swap(own[inkAt]));
    }
  }
}

// ---- Colour adjustment ----------------------------------------------------------------

TEST_F(PictureDrawTest, ColourAdjustmentUsesIntegerArithmeticTruncatingTowardsZero) {
  struct Case {
    const char* name;
    int adjust[6];  // brightness, contrast, saturation, red, green, blue
    COLORREF in;
    int grey;
    COLORREF want;
  } cases[] = {
      {"brightness 100 lifts grey 128 to 203", {100, 50, 50, 50, 50, 50}, RGB(128, 128, 128), 0, RGB(203, 203, 203)},
      {"all neutral: unchanged", {50, 50, 50, 50, 50, 50}, RGB(100, 150, 200), 0, RGB(100, 150, 200)},
      {"all neutral in grey mode: unchanged", {50, 50, 50, 50, 50, 50}, RGB(1, 2, 3), 1, RGB(1, 2, 3)},
      // L = 140 -> 153; r = -40, b = 60; G = 153 - (-1200 / 59) - 660 / 59 = 153 + 20 - 11.
      {"brightness 60 in colour", {60, 50, 50, 50, 50, 50}, RGB(100, 150, 200), 0, RGB(113, 162, 213)},
      {"brightness 60 in grey", {60, 50, 50, 50, 50, 50}, RGB(100, 150, 200), 1, RGB(153, 153, 153)},
      {"contrast 100", {50, 100, 50, 50, 50, 50}, RGB(100, 150, 200), 0, RGB(89, 158, 228)},
      {"red balance clamps at 255", {50, 50, 50, 100, 50, 50}, RGB(250, 0, 0), 0, RGB(255, 0, 0)},
      {"blue balance clamps at 0", {50, 50, 50, 50, 50, 0}, RGB(0, 0, 20), 0, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loads the whole row of settings for each case, so nothing carries over from the case before.
    for (int i = 0; i < 6; ++i) state_->pictureAdjust[i] = c.adjust[i];
    EXPECT_EQ(PictureAdjustColor(&inst_, c.in, c.grey), c.want);
  }
}

// ---- Placement table ------------------------------------------------------------------

TEST_F(PictureDrawTest, ThePlacementTableHoldsItsRowsInIdOrder) {
  const PicturePlacement* rows = PicturePlacementTable();
  int count = 0, centred = 0, offsets = 0;
  std::vector<uint16_t> stretched;
  for (const PicturePlacement* r = rows; r->pictureId != 0; ++r, ++count) {
    ASSERT_GE(r->pictureId, 6001);
    ASSERT_LE(r->pictureId, 8504);
    // Strictly rising ids are what the binary search in PicturePlacementIndex relies on. The count
    // check keeps r[-1] from being read at the first row.
    if (count > 0) ASSERT_GT(r->pictureId, r[-1].pictureId);
    EXPECT_EQ(r->underlayId, 0);
    EXPECT_NE(r->kind, 3u);
    // kPictureCentred holds more than one bit, so the masked value is compared with the whole
    // constant; a row with just one of the bits is not centred.
    centred += (r->flags & kPictureCentred) == kPictureCentred ? 1 : 0;
    offsets += (r->x != 0 || r->y != 0) ? 1 : 0;
    if ((r->flags & kPictureStretch) != 0) stretched.push_back(r->pictureId);
  }
  EXPECT_EQ(count, kPicturePlacementRows);
  // 46 + 100 + 6 + 8 + 2 + 1 + 3, the lengths of the centred ranges in picture_placement.cpp.
  // Changing a range there means changing this number.
  EXPECT_EQ(centred, 166);
  EXPECT_EQ(offsets, 18);
  EXPECT_EQ(stretched, (std::vector<uint16_t>{6205, 6206, 6207, 6208}));
  const struct {
    uint16_t id;
    int16_t x, y;
  } exact[] = {{6801, 99, 25},  {6802, 99, 11},  {6803, 34, 55},  {6804, 34, 78},  {6805, 99, 4},   {6806, 99, 0},
               {6821, 130, 71}, {6822, 130, 83}, {6823, 130, 97}, {6826, 130, 55}, {6831, 64, 71},  {6832, 64, 83},
               {6833, 64, 97},  {6836, 64, 55},  {7685, 71, 80},  {7686, 71, 94},  {7687, 122, 59}, {7688, 160, 68}};
  for (const auto& e : exact) {
    const PicturePlacement* r = PictureFindPlacement(e.id);
    ASSERT_NE(r, nullptr) << e.id;
    EXPECT_EQ(r->x, e.x) << e.id;
    EXPECT_EQ(r->y, e.y) << e.id;
  }
  EXPECT_EQ(PicturePlacementIndex(6001), 0);
  EXPECT_EQ(PicturePlacementIndex(8504), kPicturePlacementRows - 1);
  EXPECT_EQ(PicturePlacementIndex(6000), -1);
  // 0 is the id of the row that ends the table, so a lookup must refuse it rather than return that
  // end row.
  EXPECT_EQ(PictureFindPlacement(0), nullptr);
}

TEST_F(PictureDrawTest, APlacedPictureLandsAtItsRowsOffset) {
  HWND window = Window(0, 0, 200, 150, nullptr);
  state_->pictureBackColor = RGB(1, 2, 3);
  PreviewDrawPlacedPicture(&inst_, nullptr, nullptr, window, nullptr, 6801, 0, 1);
  int w = 0, h = 0;
  const std::vector<uint32_t> own = PicturePixels(6801, &w, &h);
  int mismatched = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF mine = Swap(own[static_cast<size_t>(y) * w + x]);
      // 6801 is keyed by white, so its white pixels show the back colour set above and the others
      // their own. The pixel is then looked for at the row's offset, (99, 25).
      const COLORREF want = mine == RGB(255, 255, 255) ? RGB(1, 2, 3) : mine;
      if (WindowPixel(window, 99 + x, 25 + y) != want) ++mismatched;
    }
  }
  EXPECT_EQ(mismatched, 0);
  EXPECT_EQ(state_->pictureBackColor, RGB(1, 2, 3)) << "the back colour is restored";
}

// ---- The preview buffer ----------------------------------------------------------------

TEST_F(PictureDrawTest, APreviewReachesTheWindowInOneStretchedCopyAtTheFlush) {
  HWND window = Window(0, 0, 120, 160, nullptr);
  {
    // The window is painted red first, so that a draw reaching it too early can be seen.
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT all{0, 0, 120, 160};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
  }
  int w = 0, h = 0;
  const std::vector<uint32_t> own = PicturePixels(6205, &w, &h);
  // The window must be exactly twice the picture in both directions, because the pixel positions
  // checked at the end assume a scale of 2.
  ASSERT_EQ(w * 2, 120);
  ASSERT_EQ(h * 2, 160);
  PreviewBegin(&inst_);
  HostDrawJournalEnable(true);
  PreviewDrawPlacedPicture(&inst_, nullptr, nullptr, window, nullptr, 6205, 0, 0);
  const size_t drawn = HostDrawJournalTake().size();
  // Started again after the first take, so that the records taken below come from the flush alone.
  HostDrawJournalEnable(true);
  EXPECT_EQ(state_->previewStretch, 1);
  EXPECT_EQ(WindowPixel(window, 60, 80), kRed) << "nothing reaches the window before the flush";
  PreviewFlush(&inst_, window, nullptr);
  const std::vector<HostDrawRecord> flush = HostDrawJournalTake();
  HostDrawJournalEnable(false);
  EXPECT_GT(drawn, 0u);
  ASSERT_EQ(flush.size(), 1u);
  EXPECT_EQ(flush[0].function, "StretchBlt");
  EXPECT_EQ(flush[0].dest.right - flush[0].dest.left, 120);
  EXPECT_EQ(flush[0].source.right - flush[0].source.left, w);
  EXPECT_EQ(WindowPixel(window, 119, 159), Swap(own.back())) << "the page fills the window";
  // At a scale of 2, window pixel (10, 20) comes from column 5 of row 10 of the picture.
  EXPECT_EQ(WindowPixel(window, 10, 20), Swap(own[static_cast<size_t>(10) * w + 5]));
  // The flush must also leave the buffer state empty, or the next preview would start with an old
  // DC or stretch flag.
  EXPECT_EQ(state_->previewPending, 0);
  EXPECT_EQ(state_->previewDc, nullptr);
  EXPECT_EQ(state_->previewStretch, 0);
}

TEST_F(PictureDrawTest, AnAdjustedPictureWithModeZeroDrawsNothingAndTheFlagLastsOnePicture) {
  Surface target(60, 60, kRed);
  const RECT all{0, 0, 60, 60};
  PreviewDrawAdjustedPicture(&inst_, target.dc, &all, 0, 0, 8300, 0);
  EXPECT_EQ(GetPixel(target.dc, 10, 10), kRed);
  EXPECT_EQ(state_->previewStretch, 0);

  HWND window = Window(0, 0, 100, 80, nullptr);
  state_->adjustNextPicture = 1;
  PreviewDrawPlacedPicture(&inst_, nullptr, nullptr, window, nullptr, 8300, 0, 1);
  // The draw above has to use up the flag, so a following picture is not adjusted by accident.
  EXPECT_EQ(state_->adjustNextPicture, 0);
}

}  // namespace

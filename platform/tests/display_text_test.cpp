// Fonts and text: metrics, extents against ABC widths, rotation, DrawTextW
// layout (prefixes, ellipsis, word breaks, measuring) and the refusal to
// draw without font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/display.h"
#include "platform/host.h"
#include "testsupport/host_fixture.h"

namespace {

// Draws into a white 200 x 200 bitmap selected in a memory DC. Use makes and selects a font, the
// tests draw or measure with it, and Ink reads back what reached the bitmap. The DC keeps one font
// at a time, while fonts_ collects them all for TearDown.
class DisplayTextTest : public HostTest {
 protected:
  void SetUp() override {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc_ = CreateCompatibleDC(screen);
    bmp_ = CreateCompatibleBitmap(screen, 200, 200);
    DeleteDC(screen);
    oldBmp_ = SelectObject(dc_, bmp_);
    PatBlt(dc_, 0, 0, 200, 200, WHITENESS);
  }
  void TearDown() override {
    SelectObject(dc_, oldBmp_);
    // The DC's first font goes back before the loop, so that none of the fonts being deleted is
    // still selected.
    if (oldFont_) SelectObject(dc_, oldFont_);
    for (HFONT f : fonts_) DeleteObject(f);
    DeleteDC(dc_);
    DeleteObject(bmp_);
  }
  // Makes a font, selects it and leaves its deletion to TearDown, so a test may call this
  // repeatedly and ignore the result. A negative height asks for a character height, a positive
  // one for a cell height; the escapement is in tenths of a degree.
  HFONT Use(LONG height, LONG weight = FW_NORMAL, BYTE italic = 0, LONG escapement = 0,
            const char16_t* face = u"MS Shell Dlg") {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfEscapement = escapement;
    lf.lfCharSet = DEFAULT_CHARSET;
    // The copy leaves out the terminator, which the zeroed structure supplies. The face name must
    // therefore be shorter than lfFaceName.
    std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face));
    HFONT f = CreateFontIndirectW(&lf);
    fonts_.push_back(f);
    HGDIOBJ old = SelectObject(dc_, f);
    // Only the first call sees the DC's original font; later calls replace fonts made here.
    if (!oldFont_) oldFont_ = old;
    return f;
  }
  // Bounding box of the non-white pixels.
  RECT Ink() {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    HostBitmapPixels(bmp_, &w, &h, &px);
    // Starts inside out, so the first ink pixel sets all four sides. Right and bottom are
    // exclusive: one pixel at (3, 4) gives {3, 4, 4, 5}. With no ink, right stays -1, which the
    // tests use as the sign of an empty bitmap.
    RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[static_cast<size_t>(y * w + x)] != 0xFFFFFF) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  HDC dc_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ oldBmp_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  std::vector<HFONT> fonts_;
};

TEST_F(DisplayTextTest, HeightsByCharacterAndByCell) {
  TEXTMETRICW tm{};
  Use(-20);
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  // For a negative height the internal leading is not counted: the cell is taller than 20 by just
  // that amount.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  Use(20);
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  // For a positive height the whole cell is 20, leading included.
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  // The dialog font.
  SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
  LOGFONTW lf{};
  // GetObjectW answers the number of bytes it stored.
  EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -11);
}

TEST_F(DisplayTextTest, ExtentIsTheSumOfAbcWidths) {
  const std::u16string text = u"Watermark: Confidential (jy)";
  struct Row {
    LONG height, weight;
    BYTE italic;
  } rows[] = {{-12, FW_NORMAL, 0}, {-24, FW_BOLD, 0}, {-17, FW_NORMAL, 1}, {30, FW_SEMIBOLD, 1}};
  for (const Row& r : rows) {
    Use(r.height, r.weight, r.italic);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size));
    long sum = 0;
    for (char16_t c : text) {
      ABC abc{};
      ASSERT_TRUE(GetCharABCWidthsW(dc_, c, c, &abc));
      // A character advances by A + B + C, where A and C may be negative. abcB is unsigned, so the
      // cast keeps the sum signed.
      sum += abc.abcA + static_cast<long>(abc.abcB) + abc.abcC;
    }
    EXPECT_EQ(size.cx, sum) << r.height;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    // The height of the extent is that of the cell, whatever the characters are.
    EXPECT_EQ(size.cy, tm.tmHeight);
  }
  // Weight 600 and more takes the bold face: wider for the same text.
  SIZE normal{}, bold{};
  Use(-20, 500);
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &normal);
  Use(-20, 600);
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &bold);
  EXPECT_GT(bold.cx, normal.cx);
  // An italic glyph leans past its advance: a negative C width.
  Use(-40, FW_NORMAL, 1);
  ABC abc{};
  GetCharABCWidthsW(dc_, u'f', u'f', &abc);
  EXPECT_LT(abc.abcC, 0);
}

TEST_F(DisplayTextTest, EscapementRotatesTheRun) {
  // 900 tenths of a degree is a quarter turn counterclockwise, so the run climbs from its origin.
  // Starting at y = 180 leaves it room above.
  Use(-24, FW_NORMAL, 0, 900);
  SetBkMode(dc_, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc_, 60, 180, u"WWWW", 4));
  const RECT ink = Ink();
  ASSERT_LT(ink.left, ink.right);
  // Four wide letters in a row make a box longer than it is high; after the turn it is higher than
  // wide.
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
  EXPECT_LE(ink.bottom, 181);  // the run goes up from its origin
  // Wiped first, or the box of the flat run would take in the rotated one as well.
  PatBlt(dc_, 0, 0, 200, 200, WHITENESS);
  Use(-24);
  TextOutW(dc_, 10, 10, u"WWWW", 4);
  const RECT flat = Ink();
  EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top);
}

TEST_F(DisplayTextTest, OpaqueBackgroundAndClippedOutput) {
  Use(-16);
  SetBkColor(dc_, RGB(0, 255, 0));
  SetTextColor(dc_, RGB(255, 0, 0));
  ASSERT_TRUE(TextOutW(dc_, 10, 10, u"Hi", 2));
  // The text origin is the top left corner of the cell, where no glyph ink is expected but the
  // background colour is.
  EXPECT_EQ(GetPixel(dc_, 10, 10), RGB(0, 255, 0));  // the cell's background
  SetBkMode(dc_, TRANSPARENT);
  PatBlt(dc_, 0, 0, 200, 200, WHITENESS);
  RECT box{20, 20, 60, 30};
  // ETO_OPAQUE fills the box although the background mode is now transparent, and ETO_CLIPPED cuts
  // the longer, taller text to it. The ink is then exactly the box, 40 x 10 pixels.
  ASSERT_TRUE(ExtTextOutW(dc_, 20, 20, ETO_OPAQUE | ETO_CLIPPED, &box, u"Clipped text", 12, nullptr));
  EXPECT_EQ(GetPixel(dc_, 59, 29), RGB(0, 255, 0));
  const RECT ink = Ink();
  EXPECT_EQ(ink.left, 20);
  EXPECT_EQ(ink.top, 20);
  EXPECT_EQ(ink.right, 60);
  EXPECT_EQ(ink.bottom, 30);
}

TEST_F(DisplayTextTest, DrawTextLayout) {
  Use(-12);
  // The journal notes the strings as they are finally drawn, one record for each line. The calls
  // below therefore give record 0 for the ellipsis, 1 and 2 for the prefixes, and 3 onwards for
  // the word breaks.
  HostDrawJournalEnable(true);
  // Ellipsis: the drawn string ends in "..." and fits the rectangle.
  RECT narrow{0, 0, 60, 20};
  const std::u16string name = u"A very long paper name that will not fit";
  // A count of -1 means that the string ends at its terminator.
  ASSERT_GT(DrawTextW(dc_, name.c_str(), -1, &narrow, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE), 0);
  // Prefixes: "&x" underlines x and is drawn without the mark; "&&" is "&".
  RECT wide{0, 40, 200, 60};
  DrawTextW(dc_, u"&Save && close", -1, &wide, DT_SINGLELINE);
  DrawTextW(dc_, u"&Save", -1, &wide, DT_SINGLELINE | DT_NOPREFIX);
  // Word breaks give one line per piece that fits.
  RECT column{0, 80, 70, 200};
  const int height = DrawTextW(dc_, u"one two three four", -1, &column, DT_WORDBREAK);
  const auto records = HostDrawJournalTake();
  HostDrawJournalEnable(false);
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[0].function, "DrawTextW");
  const std::u16string& drawn = records[0].text;
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
  SIZE size{};
  GetTextExtentPoint32W(dc_, drawn.c_str(), static_cast<int>(drawn.size()), &size);
  // Measured with the same font, the shortened string including its dots must fit the 60 pixels of
  // the rectangle.
  EXPECT_LE(size.cx, 60);
  EXPECT_EQ(records[1].text, u"Save & close");
  EXPECT_EQ(records[2].text, u"&Save");
  TEXTMETRICW tm{};
  GetTextMetricsW(dc_, &tm);
  // The three single-line calls took one record each; the rest are lines of the column.
  const size_t lines = records.size() - 3;
  EXPECT_GE(lines, 2u);
  // DrawTextW answers the height of all its lines: three lines of a 15-pixel cell would give 45.
  EXPECT_EQ(height, tm.tmHeight * static_cast<int>(lines));
  for (size_t i = 3; i < records.size(); ++i) {
    GetTextExtentPoint32W(dc_, records[i].text.c_str(), static_cast<int>(records[i].text.size()), &size);
    EXPECT_LE(size.cx, 70) << i;
  }
}

TEST_F(DisplayTextTest, DrawTextMeasuresAndCentres) {
  Use(-12);
  SIZE size{};
  GetTextExtentPoint32W(dc_, u"Tray 1", 6, &size);
  RECT calc{10, 10, 10, 10};
  // DT_CALCRECT draws nothing and sets the right and bottom sides from the text, keeping the
  // corner at (10, 10).
  const int h = DrawTextW(dc_, u"Tray 1", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right - calc.left, size.cx);
  EXPECT_EQ(calc.bottom - calc.top, size.cy);
  EXPECT_EQ(h, size.cy);
  HostDrawJournalEnable(true);
  RECT box{0, 0, 100, 50};
  // With DT_VCENTER the answer is the distance from the top of the box to the bottom of the text,
  // not the text height. A text of 31 x 13 would start at (34, 18) and answer 31.
  const int offset = DrawTextW(dc_, u"Tray 1", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const auto records = HostDrawJournalTake();
  HostDrawJournalEnable(false);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at.x, (100 - size.cx) / 2);
  EXPECT_EQ(records[0].at.y, (50 - size.cy) / 2);
  EXPECT_EQ(offset, (50 - size.cy) / 2 + size.cy);
  // Tabs expand to stops of eight average characters.
  TEXTMETRICW tm{};
  GetTextMetricsW(dc_, &tm);
  RECT tabbed{0, 0, 0, 0};
  DrawTextW(dc_, u"\tx", -1, &tabbed, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  SIZE x{};
  GetTextExtentPoint32W(dc_, u"x", 1, &x);
  // The tab begins at 0 and ends at the first stop, so the width is one full stop plus the letter.
  EXPECT_EQ(tabbed.right, 8 * tm.tmAveCharWidth + x.cx);
}

TEST_F(DisplayTextTest, TextInAPathAddsGlyphOutlines) {
  Use(-40);
  ASSERT_TRUE(BeginPath(dc_));
  ASSERT_TRUE(TextOutW(dc_, 10, 10, u"O", 1));
  ASSERT_TRUE(EndPath(dc_));
  // Between BeginPath and EndPath the text is only recorded, so the bitmap is still white.
  EXPECT_EQ(Ink().right, -1);  // nothing drawn yet
  // Stroking draws along the recorded outline with the current pen and does not fill it.
  ASSERT_TRUE(StrokePath(dc_));
  const RECT ink = Ink();
  EXPECT_GT(ink.right - ink.left, 10);
  // An outline: the middle of the O stays white.
  EXPECT_EQ(GetPixel(dc_, (ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), 0xFFFFFFu);
}

TEST_F(DisplayTextTest, WithoutFontFilesTextIsRefused) {
  const std::string empty = root_.path() + "/no-fonts";
  std::filesystem::create_directories(empty);
  // The font folder now exists but is empty, which tests absent files and not an absent folder.
  ASSERT_TRUE(HostSetFact("display.fonts", empty));
  Use(-12);
  SetLastError(0);
  EXPECT_FALSE(TextOutW(dc_, 0, 0, u"x", 1));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  SIZE size{};
  EXPECT_FALSE(GetTextExtentPoint32W(dc_, u"x", 1, &size));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  RECT r{0, 0, 50, 50};
  // DrawTextW reports failure as a height of 0.
  EXPECT_EQ(DrawTextW(dc_, u"x", -1, &r, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // None of the refused calls left a mark on the bitmap.
  EXPECT_EQ(Ink().right, -1);
}

}  // namespace

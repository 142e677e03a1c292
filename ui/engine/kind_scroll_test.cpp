// The position controls over hand-made windows of their classes: the
// brightness slider of the user-quality page (10 to 50 in the test model),
// a colour-balance slider with its thumb picture, the custom paper width
// spin, a scroll bar and a track bar.
#include "ui/engine/kind_scroll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "settings/model/item_names.h"
#include "settings/model/model_query.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/kinds_fixture_test.h"

namespace {

// Checks the position controls by sending them window messages and reading back item codes, window
// positions, events and painted pixels. The fixture finds a page of the test model, and Make ties
// one of its control descriptors to an item, a feature and a fresh window. A test then runs the
// init, puts the window at a known position, sends a message and compares the result, mostly over
// a table of cases. Cases in a table share the item, the window and the event recorder, so they
// set or clear what the previous one left behind. Drawing is diverted into a bitmap whose fill
// colour marks untouched pixels.
constexpr COLORREF kUnpainted = RGB(1, 2, 3);
constexpr int kWidth = 200;
// Row 17 / 2 = 8 is the one Painted samples; it runs through the bars of the signs.
constexpr int kHeight = 17;

// The control descriptors are entries of the page's own table and are changed in place, so a
// handle or kind set by a test stays there until it is overwritten.
class KindScrollTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    ItemSetCodeById(&inst_, Item::zdmPresetNo, 118);
    page_ = DialogFindById(&inst_, 1038);
    ASSERT_NE(page_, nullptr);
    page_->hwnd = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, Sheet(), nullptr,
                                  nullptr, nullptr);
    inst_.currentDialogId = 1038;
  }
  // Clears the window handles in the page tables before the base class tears down, so no
  // descriptor still names a window of a finished test. spinPage_ is null except in the test of
  // the custom width.
  void TearDown() override {
    for (DialogDescriptor* page : {page_, spinPage_}) {
      if (page == nullptr) continue;
      for (int i = 0; i < page->controlCount; ++i) page->controls[i].hwnd = nullptr;
      page->hwnd = nullptr;
    }
    KindsTest::TearDown();
  }
  // The control of the page bound to the item and feature of keyword (its
  // own when 0), over a new window of the class.
  ControlDescriptor* Make(DialogDescriptor* page, uint16_t id, const char16_t* cls, DWORD style,
                          uint16_t keyword = 0, int w = kWidth, int h = kHeight) {
    ControlDescriptor* control = DialogFindControlById(&inst_, page, id);
    if (control == nullptr) return nullptr;
    const uint16_t kw = keyword != 0 ? keyword : control->keywordId;
    control->item = ItemFindByKeyword(&inst_, kw);
    control->node = ModelFeatureByKeyword(kw, &inst_);
    // Clears the disabled bits, with which the handlers would refuse scroll messages.
    control->state = 0;
    control->hwnd = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 20, 20, w, h, page->hwnd,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    // Null covers a missing control, item or window, so one assertion in the test is enough. A
    // missing feature is let through, and the init would then take its fallback range.
    return control->item != nullptr && control->hwnd != nullptr ? control : nullptr;
  }
  ControlDescriptor* Brightness() { return Make(page_, 2264, u"SCROLLBAR", SBS_HORZ); }
  int Position(const ControlDescriptor* control) {
    return static_cast<int>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
  }
  // Goes through CtrlHandleMessage, so the choice of handler by kind is tested as well. The kind
  // also decides the message: vertical for spins, horizontal for the rest. A negative thumb
  // position is packed as a WORD, -5 as 0xFFFB.
  LRESULT Scroll(ControlDescriptor* control, WORD code, int16_t thumb = 0) {
    const UINT msg = control->kind == kKindSpin || control->kind == kKindSpinAlt ? WM_VSCROLL : WM_HSCROLL;
    return CtrlHandleMessage(&inst_, page_, control, msg, MAKEWPARAM(code, static_cast<WORD>(thumb)),
                             reinterpret_cast<LPARAM>(control->hwnd));
  }
  // Replaces the whole event handler. With on false the handler writes nothing, data[1] stays 0
  // and the slider counts as normal.
  void Reversed(bool on) {
    heard_.onEvent = [on](uint32_t event, uint64_t* data) {
      if (event == kUcfEventScrollReversed && on) data[1] = 1;
    };
  }
  // The columns of the middle row that the slider painted, drawn into a
  // bitmap of its size.
  std::vector<bool> Painted(ControlDescriptor* control, int mode, std::vector<uint32_t>* all = nullptr,
                            const std::string& png = "") {
    HDC screen = GetDC(nullptr);
    HDC hdc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    // The fill colour has to be one that the drawing does not use, or a painted column would pass
    // for an untouched one.
    HBRUSH fill = CreateSolidBrush(kUnpainted);
    const RECT whole{0, 0, kWidth, kHeight};
    FillRect(hdc, &whole, fill);
    DeleteObject(fill);
    // Set only around the one call, so the slider draws into this bitmap and later drawing is not
    // diverted.
    state_->paintDc = hdc;
    SliderDrawEx(&inst_, page_, control, mode);
    state_->paintDc = nullptr;
    if (!png.empty()) HostWritePng(hdc, png);
    // Taken out of the DC before its pixels are read and it is deleted.
    SelectObject(hdc, old);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    HostBitmapPixels(bitmap, &w, &h, &pixels);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    std::vector<bool> painted(kWidth);
    // The pixel words hold red in the high byte, 0x010203 here, while a COLORREF holds it in the
    // low byte. kUnpainted itself is 0x030201 and could not be compared directly.
    const uint32_t unpainted = (1u << 16) | (2u << 8) | 3u;
    for (int x = 0; x < kWidth && x < w; ++x) painted[x] = pixels[static_cast<size_t>((h / 2) * w + x)] != unpainted;
    if (all != nullptr) *all = pixels;
    return painted;
  }

  DialogDescriptor* page_ = nullptr;
  DialogDescriptor* spinPage_ = nullptr;
};

// Places the thumb through the window's range and position, without going through the item, and
// compares each column of the middle row with the expected layout.
TEST_F(KindScrollTest, TheSliderTakesTheFeaturesRangeAndDrawsItsThumbAtItsPosition) {
  ControlDescriptor* control = Brightness();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
  int low = 0, high = 0;
  SendMessageW(control->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 50);
  const int a = ScrollArrowWidth();
  const int l = a, r = kWidth - a;
  // With an arrow width of 17 the track runs from 17 to 183 and the thumb travels 149 pixels.
  // Position 30 in 10 to 50 is 20 of 40 steps, so the thumb starts at 17 + 149 * 20 / 40 = 91.
  // Position 10 puts it against the left button and 50 against the right one.
  struct Case {
    int minimum, maximum, position;
    int thumb;  // -1: nothing drawn
  } cases[] = {
      {0, 200, 50, l + (r - l - a) * 50 / 200},
      {10, 50, 30, l + (r - l - a) * 20 / 40},
      {10, 50, 10, l},
      {10, 50, 50, r - a},
      {7, 7, 7, -1},  // one value: no slider at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.position);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, c.minimum, c.maximum, 0, c.position, 0};
    SendMessageW(control->hwnd, SBM_SETSCROLLINFO, FALSE, reinterpret_cast<LPARAM>(&info));
    const std::vector<bool> painted = Painted(control, 0);
    // A range of one value has span 0, and SliderDrawEx returns before it asks for a DC, so even
    // the buttons stay unpainted.
    if (c.thumb < 0) {
      for (int x = 0; x < kWidth; ++x) ASSERT_FALSE(painted[x]) << x;
      continue;
    }
    for (int x = 0; x < l; ++x) EXPECT_TRUE(painted[x]) << "left button " << x;
    for (int x = r; x < kWidth; ++x) EXPECT_TRUE(painted[x]) << "right button " << x;
    // This control has no thumb picture, so between the buttons only the thumb itself may differ
    // from the fill colour.
    for (int x = l; x < r; ++x) EXPECT_EQ(painted[x], x >= c.thumb && x < c.thumb + a) << "track " << x;
  }
}

TEST_F(KindScrollTest, ANormalSliderShowsMinusThenPlusAndAReversedOneTheOpposite) {
  ControlDescriptor* control = Brightness();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
  SendMessageW(control->hwnd, SBM_SETPOS, 30, FALSE);
  const int a = ScrollArrowWidth();
  const COLORREF glyph = GetSysColor(COLOR_MENUTEXT);
  // Turns the system colour from COLORREF order into the red-high order of the pixel words.
  const uint32_t ink = (static_cast<uint32_t>(GetRValue(glyph)) << 16) | (GetGValue(glyph) << 8) | GetBValue(glyph);
  struct Case {
    int mode;
    bool leftPlus, rightPlus;
    const char* png;
  } cases[] = {{0, false, true, "/slider_normal.png"}, {1, true, false, "/slider_reversed.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<uint32_t> pixels;
    Painted(control, c.mode, &pixels, TestBuildDir() + c.png);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // The upright of a plus sign lies at the button's middle, above the bar.
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x)]; };
    EXPECT_EQ(at(a / 2, kHeight / 2), ink) << "left bar";
    EXPECT_EQ(at(kWidth - a + a / 2, kHeight / 2), ink) << "right bar";
    // For a face 17 high the bar covers rows 7 and 8 and the upright rows 4 to 12. Ink in row 5
    // can therefore come only from a plus sign.
    EXPECT_EQ(at(a / 2, 5) == ink, c.leftPlus);
    EXPECT_EQ(at(kWidth - a + a / 2, 5) == ink, c.rightPlus);
  }
}

// The order of the three runs matters: the first needs the library to be absent, the second
// installs it for the rest, and the third changes the kind so that the same library has to be left
// alone.
TEST_F(KindScrollTest, TheSliderSwitchesVisualStylesOffWhenTheThemeLibraryIsThere) {
  ControlDescriptor* control = Brightness();
  ASSERT_NE(control, nullptr);
  HostSetFact("uxtheme.journal", "");
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);  // no library: nothing else happens
  EXPECT_EQ(HostGetFact("uxtheme.journal"), "");
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/UxTheme.so", u"C:\\Windows\\System32", u"UxTheme.DLL"));
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
  // The journal was cleared before the first run and that run added nothing, so this entry comes
  // from the second one.
  EXPECT_EQ(HostGetFact("uxtheme.journal"), "SetWindowTheme    ;");
  control->kind = 82;  // a plain scroll bar keeps its styles
  HostSetFact("uxtheme.journal", "");
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
  EXPECT_EQ(HostGetFact("uxtheme.journal"), "");
}

// Covers steps, limits, signed thumb positions and mirroring in one table, then checks the
// opposite direction from item to window.
TEST_F(KindScrollTest, ScrollingStepsStopsAtTheLimitsAndMirrorsAReversedSlider) {
  ControlDescriptor* control = Brightness();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
  // from is what the window shows and stored is what the item must hold afterwards. Normal, from
  // 12, a page left gives 2, which is clamped to 10. Reversed, from 50, a line right is clamped
  // from 51 back to 50 and stored as 10 + 50 - 50 = 10.
  struct Case {
    bool reversed;
    int from;  // the scroll position
    WORD code;
    int16_t thumb;
    uint64_t stored;
  } cases[] = {
      {false, 30, SB_LINERIGHT, 0, 31}, {false, 30, SB_LINELEFT, 0, 29}, {false, 30, SB_PAGERIGHT, 0, 40},
      {false, 30, SB_PAGELEFT, 0, 20},  {false, 45, SB_PAGERIGHT, 0, 50}, {false, 12, SB_PAGELEFT, 0, 10},
      {false, 50, SB_LINERIGHT, 0, 50}, {false, 30, SB_THUMBTRACK, 44, 44}, {false, 30, SB_THUMBPOSITION, -5, 10},
      {false, 30, SB_LEFT, 0, 29},      {false, 30, SB_RIGHT, 0, 31},      {false, 30, SB_ENDSCROLL, 0, 30},
      {true, 20, SB_THUMBPOSITION, 20, 40}, {true, 30, SB_LINERIGHT, 0, 29}, {true, 50, SB_LINERIGHT, 0, 10},
      {true, 10, SB_LINELEFT, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.reversed ? "reversed " : "") << c.from << " code " << c.code);
    Reversed(c.reversed);
    // Each case puts the window back itself, because the step starts from the window's position
    // and not from the item's code.
    SendMessageW(control->hwnd, SBM_SETPOS, c.from, FALSE);
    EXPECT_EQ(Scroll(control, c.code, c.thumb), 1);
    EXPECT_EQ(ItemGetCode(&inst_, control->item), c.stored);
  }
  // The update shows the stored value, mirrored for a reversed slider.
  Reversed(true);
  // Writing the code does not move the window; only the update does. Reversed, 15 is shown at 10 +
  // 50 - 15 = 45.
  ItemWriteCode(&inst_, control->item, 15);
  CtrlUpdate(&inst_, page_, control);
  EXPECT_EQ(Position(control), 45);
  Reversed(false);
  CtrlUpdate(&inst_, page_, control);
  EXPECT_EQ(Position(control), 15);
}

// Tries the three reasons for refusing a message one by one: a foreign window, a disabled state
// bit and a disabled window.
TEST_F(KindScrollTest, ScrollMessagesCountOnlyFromTheControlsOwnEnabledWindow) {
  ControlDescriptor* control = Brightness();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
  ItemWriteCode(&inst_, control->item, 30);
  SendMessageW(control->hwnd, SBM_SETPOS, 30, FALSE);
  HWND other = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD, 0, 0, 10, 10, page_->hwnd, nullptr, nullptr, nullptr);
  // Called directly, because Scroll fills in the control's own window as the sender.
  EXPECT_EQ(CtrlKindScrollMessage(&inst_, page_, control, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(other)),
            0);
  control->state = 0x4;  // disabled
  EXPECT_EQ(Scroll(control, SB_LINERIGHT), 0);
  control->state = 0;
  EnableWindow(control->hwnd, FALSE);
  EXPECT_EQ(Scroll(control, SB_LINERIGHT), 0);
  // One check at the end is enough: had a message been accepted, the line step would have stored
  // 31.
  EXPECT_EQ(ItemGetCode(&inst_, control->item), 30u);
}

// Sends one scroll message to each kind over the same item and counts what follows from it: runs
// of the rules and change notices to the property sheet.
TEST_F(KindScrollTest, ScrollBarsAndSlidersRunTheRulesTrackBarsAndSpinsDoNot) {
  struct Case {
    uint16_t kind;
    const char16_t* cls;
    DWORD style;
    int rules;
    int sheetChanged;
  } cases[] = {
      {84, u"SCROLLBAR", SBS_HORZ, 1, 0},
      {82, u"SCROLLBAR", SBS_HORZ, 1, 0},
      {85, u"msctls_trackbar32", 0, 0, 0},
      {23, u"SCROLLBAR", SBS_VERT, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ControlDescriptor* control = Make(page_, 2264, c.cls, c.style);
    ASSERT_NE(control, nullptr);
    // The kind has to be set before CtrlInit and Scroll, which both act according to it.
    control->kind = c.kind;
    ItemWriteCode(&inst_, control->item, 30);
    CtrlInit(&inst_, page_, control);
    // The handler reads the track bar's position and ignores the scroll code, so the thumb must be
    // moved by hand for the code to change.
    if (c.kind == 85) SendMessageW(control->hwnd, TBM_SETPOS, TRUE, 33);
    // Cleared after the init, so that only the events of the scroll message are counted.
    heard_.events.clear();
    heard_.sheetChanged = 0;
    EXPECT_EQ(Scroll(control, SB_LINERIGHT), 1);
    // The new code differs by kind. SB_LINERIGHT has the number of SB_LINEDOWN, so it takes the
    // spin from 30 to 29, while the bars go to 31 and the track bar stores 33.
    EXPECT_NE(ItemGetCode(&inst_, control->item), 30u);
    EXPECT_EQ(Heard(kUcfEventRuleFollowUp), c.rules);
    EXPECT_EQ(heard_.sheetChanged, c.sheetChanged);
    // The next case makes a new window for the same descriptor, so the old one is removed first.
    DestroyWindow(control->hwnd);
    control->hwnd = nullptr;
  }
}

TEST_F(KindScrollTest, ATrackBarTakesTheRangeInTwoWordsAndStoresItsPosition) {
  ControlDescriptor* control = Make(page_, 2264, u"msctls_trackbar32", 0);
  ASSERT_NE(control, nullptr);
  control->kind = 85;
  ItemWriteCode(&inst_, control->item, 25);
  ASSERT_EQ(CtrlKindTrackbarInit(&inst_, page_, control), 1);
  EXPECT_EQ(SendMessageW(control->hwnd, TBM_GETRANGEMIN, 0, 0), 10);
  EXPECT_EQ(SendMessageW(control->hwnd, TBM_GETRANGEMAX, 0, 0), 50);
  EXPECT_EQ(SendMessageW(control->hwnd, TBM_GETPOS, 0, 0), 25);
  SendMessageW(control->hwnd, TBM_SETPOS, TRUE, 48);
  // The code in the message plays no part; 48 comes from the position set just before.
  EXPECT_EQ(Scroll(control, TB_THUMBPOSITION), 1);
  EXPECT_EQ(ItemGetCode(&inst_, control->item), 48u);
  ItemWriteCode(&inst_, control->item, 12);
  CtrlUpdate(&inst_, page_, control);
  EXPECT_EQ(SendMessageW(control->hwnd, TBM_GETPOS, 0, 0), 12);
}

// The first table runs with the feature's range of 10 to 50, and only then does a module answer
// the range event.
TEST_F(KindScrollTest, ASpinCountsUpOnLineUpAndAModuleMayChangeItsRange) {
  ControlDescriptor* control = Make(page_, 2264, u"SCROLLBAR", SBS_VERT);
  ASSERT_NE(control, nullptr);
  control->kind = kKindSpin;
  ItemWriteCode(&inst_, control->item, 30);
  EXPECT_EQ(CtrlKindSpinInit(&inst_, page_, control), 0);
  EXPECT_EQ(Position(control), 30);  // the init ends with the update
  // Up adds and down subtracts, stopping at 50 and at 10. A page up changes nothing because a spin
  // without the thumb extra has a page step of 0, and SB_TOP leaves a spin where it is.
  struct Case {
    int from;
    WORD code;
    int16_t thumb;
    uint64_t stored;
  } cases[] = {
      {30, SB_LINEUP, 0, 31},   {30, SB_LINEDOWN, 0, 29}, {50, SB_LINEUP, 0, 50},
      {10, SB_LINEDOWN, 0, 10}, {30, SB_PAGEUP, 0, 30},   {30, SB_THUMBPOSITION, 40, 40},
      {30, SB_TOP, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " code " << c.code);
    SendMessageW(control->hwnd, SBM_SETPOS, c.from, FALSE);
    EXPECT_EQ(Scroll(control, c.code, c.thumb), 1);
    EXPECT_EQ(ItemGetCode(&inst_, control->item), c.stored);
  }
  // The answer is written in the event's order, maximum in data[1] and minimum in data[2]. Without
  // the 1 in data[3] the init would ignore both numbers and keep the feature's range.
  heard_.onEvent = [](uint32_t event, uint64_t* data) {
    if (event != kUcfEventScrollRange) return;
    data[1] = 70;
    data[2] = static_cast<uint64_t>(-5);
    data[3] = 1;
  };
  // The range event is sent only by the init, so it has to run again for the new answer to reach
  // the window.
  CtrlKindSpinInit(&inst_, page_, control);
  int low = 0, high = 0;
  SendMessageW(control->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, -5);
  EXPECT_EQ(high, 70);
}

// Follows one width of 4800 dots, which is 4 inches at 1200 dots to the inch, through both display
// units and back.
TEST_F(KindScrollTest, ACustomWidthSpinShowsDisplayUnitsAndStoresDots) {
  spinPage_ = DialogFindById(&inst_, 1017);
  ASSERT_NE(spinPage_, nullptr);
  spinPage_->hwnd = page_->hwnd;
  inst_.currentDialogId = 1002;  // the custom-size module has no range of its own here
  ControlDescriptor* control =
      Make(spinPage_, 2225, u"SCROLLBAR", SBS_VERT, Kw("KVD_IDC_FREESIZE_EDIT_WIDTH_MM"), 17, 40);
  ASSERT_NE(control, nullptr);
  // Without this flag the spin would show the stored dots themselves and the conversions would not
  // be reached.
  ASSERT_NE(control->flags & 0x80000000u, 0u);
  // In hundredths of an inch 4 inches show as 400, and one step up is 4.01 inches or 4812 dots. In
  // tenths of a millimetre they show as 1016, and 1017 is 101.7 / 25.4 * 1200, about 4805 dots.
  struct Case {
    uint64_t unit;  // zdmDspUnit: 0 millimetres, else inches
    int low, high;  // display units
    int shown;      // 4 inches
    int32_t upDots;  // after one step up
  } cases[] = {{1, 100, 2000, 400, 4812}, {0, 254, 5080, 1016, 4805}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    // The unit is set before the init, which works out both the range and the shown position in
    // it.
    ItemSetValue(&inst_, Item::zdmDspUnit, c.unit);
    ItemWriteCode(&inst_, control->item, 4800);
    CtrlKindSpinInit(&inst_, spinPage_, control);
    int low = 0, high = 0;
    SendMessageW(control->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(Position(control), c.shown);
    heard_.events.clear();
    // Calls the handler directly, since Scroll passes page_ and this control belongs to spinPage_.
    EXPECT_EQ(CtrlKindSpinMessage(&inst_, spinPage_, control, WM_VSCROLL, SB_LINEUP,
                                  reinterpret_cast<LPARAM>(control->hwnd)),
              1);
    // One dot either way is allowed for the rounding between units and dots.
    EXPECT_LE(std::abs(static_cast<int32_t>(ItemGetCode(&inst_, control->item)) - c.upDots), 1);
    EXPECT_EQ(Heard(kUcfEventScrollPosition), 1);
  }
}

// ---- Slider feedback and colours -----------------------------------------------

TEST_F(KindScrollTest, PressingASliderButtonShowsAPressedCopyOverItAndTheTrackShowsNone) {
  ControlDescriptor* control = Brightness();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
  const int a = ScrollArrowWidth();
  RECT slider{};
  // The popup is compared in screen coordinates, so the slider's own screen rectangle supplies the
  // expected edges.
  GetWindowRect(control->hwnd, &slider);
  // The presses fall on the left button, the middle of the track and the right button. With an
  // arrow width of 17 the buttons cover x from 0 to 16 and from 183 to 199.
  struct Case {
    int x;
    bool popup;
    int left;  // screen x of the popup
  } cases[] = {{2, true, slider.left}, {kWidth / 2, false, 0}, {kWidth - 2, true, slider.right - a}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Reset for each case, so a handle from the previous press cannot be taken for a new popup.
    HWND popup = nullptr;
    EXPECT_EQ(CtrlKindScrollMessage(&inst_, page_, control, WM_LBUTTONDOWN, reinterpret_cast<WPARAM>(&popup),
                                    MAKELPARAM(c.x, 5)),
              0);
    ASSERT_EQ(popup != nullptr, c.popup);
    if (popup == nullptr) continue;
    RECT r{};
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, slider.top);
    EXPECT_EQ(r.right - r.left, a);
    EXPECT_EQ(r.bottom - r.top, kHeight);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(GetWindow(popup, GW_OWNER), Sheet());  // the page's top-level window owns a popup
    EXPECT_NE(GetWindowLongPtrW(popup, GWL_STYLE) & WS_POPUP, 0);
    // The handler has given the popup away through the pointer, so the test has to destroy it,
    // which also frees the record attached to it.
    DestroyWindow(popup);
  }
  control->state = 0x4;  // a disabled slider shows nothing
  HWND popup = nullptr;
  CtrlKindScrollMessage(&inst_, page_, control, WM_LBUTTONDOWN, reinterpret_cast<WPARAM>(&popup), MAKELPARAM(2, 5));
  EXPECT_EQ(popup, nullptr);
}

TEST_F(KindScrollTest, ASliderWithAThumbPictureAsksForTheNullBrush) {
  DestroyWindow(page_->hwnd);
  ASSERT_EQ(OpenPage(1038), page_);  // a dialog, which keeps the answer
  // Both controls are tied to the brightness item, so the thumb picture, which 2273 has and 2264
  // lacks, makes the difference.
  struct Case {
    uint16_t id;
    LRESULT answer;
  } cases[] = {{2273, 1}, {2264, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ControlDescriptor* control = Make(page_, c.id, u"SCROLLBAR", SBS_HORZ, Kw("KVD_IDC_USER_QUALITY_SCROLLBAR_BRIGHTNESS"));
    ASSERT_NE(control, nullptr);
    // A marker value, so that the null brush found afterwards can only have been put there by the
    // handler.
    SetWindowLongPtrW(page_->hwnd, DWLP_MSGRESULT, 77);
    EXPECT_EQ(CtrlHandleMessage(&inst_, page_, control, WM_CTLCOLORSCROLLBAR, 0,
                                reinterpret_cast<LPARAM>(control->hwnd)),
              c.answer);
    if (c.answer == 1) {
      EXPECT_EQ(GetWindowLongPtrW(page_->hwnd, DWLP_MSGRESULT),
                reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    }
  }
}

TEST_F(KindScrollTest, AScriptedUserMovesTheSliderOfARealPage) {
  DestroyWindow(page_->hwnd);
  // Written before the page is opened, so that opening it already places the slider at 30.
  ItemWriteCode(&inst_, ItemOf("KVD_IDC_USER_QUALITY_SCROLLBAR_BRIGHTNESS"), 30);
  ASSERT_EQ(OpenPage(1038), page_);
  ControlDescriptor* control = DialogFindControlById(&inst_, page_, 2264);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->hwnd, nullptr);
  ASSERT_EQ(Position(control), 30);
  std::vector<HostUiStep> steps;
  ASSERT_TRUE(HostUiScriptParse("scroll 2264 up\nscroll 2264 up\nscroll 2264 pagedown\n", &steps, nullptr));
  // The parsed steps name the control by number only; the window is filled in here before the
  // script is handed over.
  for (HostUiStep& step : steps) step.window = control->hwnd;
  HostUiScriptSet(std::move(steps));
  EXPECT_TRUE(HostUiRun());
  Pump();
  EXPECT_EQ(ItemGetCode(&inst_, control->item), 22u);  // 30 + 1 + 1 - 10
  // StorePosition sends no SBM_SETPOS itself, so the matching position also shows that the control
  // was updated after the last store.
  EXPECT_EQ(Position(control), 22);
}

TEST_F(KindScrollTest, AThumbPictureIsComposedOffScreenAndCopiedOverTheTrack) {
  const int a = ScrollArrowWidth();
  struct Case {
    uint16_t id;
    bool copied;
  } cases[] = {{2273, true}, {2264, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ControlDescriptor* control =
        Make(page_, c.id, u"SCROLLBAR", SBS_HORZ, Kw("KVD_IDC_USER_QUALITY_SCROLLBAR_BRIGHTNESS"));
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(CtrlKindScrollInit(&inst_, page_, control), 1);
    // Switched on just before the drawing, so the records of creating and setting up the control
    // stay out of the count.
    HostDrawJournalEnable(true);
    Painted(control, 0);
    // The picture is drawn into the off-screen bitmap from its origin (with
    // transfers of its own); the copy meant here is the one onto the
    // control's DC, which starts past the left arrow.
    std::vector<HostDrawRecord> copies;
    size_t transfers = 0;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function != "BitBlt") continue;
      ++transfers;
      if (r.dest.left != 0) copies.push_back(r);
    }
    HostDrawJournalEnable(false);
    // A slider without a picture must make no transfer at all, neither into the off-screen bitmap
    // nor onto the control.
    if (!c.copied) EXPECT_EQ(transfers, 0u);
    ASSERT_EQ(copies.size(), c.copied ? 1u : 0u);
    if (!c.copied) continue;
    EXPECT_EQ(copies[0].dest.left, a);
    // The copy ends where the right button begins, so the picture fills the track and leaves both
    // button faces alone.
    EXPECT_EQ(copies[0].dest.right, kWidth - a);
    EXPECT_EQ(copies[0].dest.top, 0);
    EXPECT_EQ(copies[0].dest.bottom, kHeight);
    EXPECT_EQ(copies[0].rop, static_cast<DWORD>(SRCCOPY));
  }
}

}  // namespace

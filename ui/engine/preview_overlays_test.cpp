// The watermark and copy-guard overlays drawn onto a preview buffer: the
// rotation table and boxes, the small-height rule, places, effects and
// combines (from the draw journal and the pixels), and the copy guard's
// controls, colour and rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/display.h"
#include "settings/model/control_extra.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/picture_draw.h"
#include "ui/engine/picture_fixture_test.h"
#include "ui/engine/preview_overlays.h"

namespace {

// The overlays cover two dots less each way than this, 118 by 168, which is why the tests below
// work with kW - 2 and kH - 2.
constexpr int kW = 120, kH = 170;  // the preview picture's size
// Neither white, black nor grey, so a pixel that an overlay has filled or inked can be told from
// one it left alone.
constexpr COLORREF kPaper = RGB(0x60, 0xA0, 0xE0);

// Watermark slots (1 to 13) as the tag-8 list counts them.
enum Slot { kText = 1, kFont, kStyle, kEffect, kColour, kDensity, kAngle, kPoint, kImage, kScale, kPosition, kTiling, kOpaque };

// Fixture with a preview control, its watermark items and a memory bitmap in place of the window.
// A test sets items, calls Begin or Watermark, reads the journal or the pixels of previewDc, and
// then flushes to target_ to end that preview before the next one.
class OverlayTest : public PictureFixtureTest {
 protected:
  void SetUp() override {
    PictureFixtureTest::SetUp();
    // Control 2039 carries the watermark items but is not a copy-guard preview, so the copy-guard
    // tests work on a copy of it with another controlId.
    preview_ = DialogFindControlById(&inst_, DialogFindById(&inst_, 1002), 2039);
    ASSERT_NE(preview_, nullptr);
    list_ = reinterpret_cast<const ExtraPreviewItems*>(CtrlGetExtra(preview_, kExtraPreviewItems));
    ASSERT_NE(list_, nullptr);
    // A4 at 600 dots per inch: the preview divides by 4960 / 600 = 8.
    ItemSetCodeById(&inst_, Item::zdmDstPaperLengthDot, 7014);
    ItemSetCodeById(&inst_, Item::zdmDstPaperWidthDot, 4960);
    ItemSetValue(&inst_, Item::zdmDstResolutionW, 600);
    ItemSetCodeById(&inst_, Item::zdmFuncSelectWaterMark, 1);
    ItemSetCodeById(&inst_, Item::zdmWmKind, 1);
    SetText(kText, u"DRAFT");
    Set(kPoint, 200);
    Set(kDensity, 50);
    Set(kPosition, 0);
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own flush, so a preview still pending is flushed
    // here, ahead of the base class's teardown. target_ is a member and outlives TearDown, so its
    // dc is still valid.
    if (state_->previewPending != 0) {
      state_->paintDc = target_.dc;
      const RECT all{0, 0, kW, kH};
      PreviewFlush(&inst_, nullptr, &all);
      state_->paintDc = nullptr;
    }
    PictureFixtureTest::TearDown();
  }
  // Slots count from 1 and ids from 0: kText (1) reads ids[0] and kOpaque (13) reads ids[12]. The
  // method can share its name with the scope in Item::zdm... because lookup before :: ignores
  // functions.
  uint16_t Item(int slot) const { return list_->ids[slot - 1]; }
  // Reads the value back, so a code the store changes or refuses shows up here and not as a
  // puzzling drawing later. A failed ASSERT leaves only this helper; the calling test runs on.
  void Set(int slot, uint64_t code) {
    ASSERT_NE(Item(slot), 0) << slot;
    ItemSetValue(&inst_, Item(slot), code);
    ASSERT_EQ(ItemGetValue(&inst_, Item(slot)), code) << "slot " << slot;
  }
  void SetText(int slot, const char16_t* text) {
    SettingItem* item = ItemFind(&inst_, Item(slot));
    ASSERT_NE(item, nullptr) << slot;
    ItemSetString(&inst_, item, text);
  }
  // A preview buffer holding the paper colour, as a picture of the preview
  // leaves it.
  HDC Begin() {
    PreviewBegin(&inst_);
    const RECT all{0, 0, kW, kH};
    // Makes the preview buffer that the overlays need. What the picture itself looks like does not
    // matter, as the fill below covers it.
    PreviewDrawPicture(&inst_, nullptr, preview_, target_.dc, &all, 0, 0, uint16_t{6230}, kPictureCopy, 0);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_NE(state_->previewDc, nullptr);
    HBRUSH brush = CreateSolidBrush(kPaper);
    FillRect(state_->previewDc, &all, brush);
    DeleteObject(brush);
    return state_->previewDc;
  }
  std::vector<HostDrawRecord> Watermark() {
    // Runs before the journal is switched on, so the records hold the overlay's calls and none
    // from the picture or the paper fill. The preview is left pending, so a caller can still read
    // pixels from previewDc and has to flush it afterwards.
    Begin();
    HostDrawJournalEnable(true);
    const RECT all{0, 0, kW, kH};
    PreviewDrawWatermark(&inst_, preview_, kW, kH, 0, &all);
    std::vector<HostDrawRecord> j = HostDrawJournalTake();
    HostDrawJournalEnable(false);
    return j;
  }
  static int Count(const std::vector<HostDrawRecord>& j, const std::string& f) {
    return static_cast<int>(std::count_if(j.begin(), j.end(), [&](const HostDrawRecord& r) { return r.function == f; }));
  }
  // Keeps the order of drawing, which the grouping into copy-guard rows relies on.
  static std::vector<HostDrawRecord> Texts(const std::vector<HostDrawRecord>& j) {
    std::vector<HostDrawRecord> out;
    for (const HostDrawRecord& r : j) {
      if (r.function == "TextOutW") out.push_back(r);
    }
    return out;
  }

  struct Target {
    HDC dc;
    HBITMAP bitmap;
    Target() {
      HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
      dc = CreateCompatibleDC(screen);
      // Made from the screen dc: a new memory dc holds a monochrome bitmap, and a bitmap
      // compatible with that would lose the colours.
      bitmap = CreateCompatibleBitmap(screen, kW, kH);
      DeleteDC(screen);
      SelectObject(dc, bitmap);
    }
    ~Target() {
      // The dc goes first, since a bitmap cannot be deleted while it is selected into one.
      DeleteDC(dc);
      DeleteObject(bitmap);
    }
  } target_;
  ControlDescriptor* preview_ = nullptr;
  const ExtraPreviewItems* list_ = nullptr;
};

// ---- Rotation and sizes -----------------------------------------------------------

TEST_F(OverlayTest, TheRotationTableAndTheTurnedBoxes) {
  // The values round to nearest: 100 cos 30 is 86.6 and gives 87, 100 sin 225 is -70.7 and gives
  // -71, 100 sin 359 is -1.7 and gives -2. Cutting off the fraction would give 86, -70 and -1.
  struct Trig {
    int degrees, sin, cos;
  } trig[] = {{0, 0, 100}, {30, 50, 87}, {45, 71, 71}, {90, 100, 0}, {225, -71, -71}, {359, -2, 100}};
  for (const Trig& t : trig) {
    EXPECT_EQ(PreviewSin(t.degrees), t.sin) << t.degrees;
    EXPECT_EQ(PreviewCos(t.degrees), t.cos) << t.degrees;
  }
  EXPECT_EQ(PreviewRotationIndex(900), 270);
  EXPECT_EQ(PreviewRotationIndex(0), 0);
  EXPECT_EQ(PreviewRotationIndex(3150), 45);
  const OverlayBox flat = PreviewTurnedBox(50, 20, POINT{1, 5}, 0, false);
  EXPECT_EQ(flat.width, 50);
  EXPECT_EQ(flat.height, 20);
  EXPECT_EQ(flat.origin.x, 1);
  EXPECT_EQ(flat.origin.y, 5);
  // At index 270 the sine is -100 and the cosine 0, so a point (x, y) goes to (y, -x). The 50 by
  // 20 box then spans y from -50 to 0 and is moved down by 50; the origin (1, 5) becomes (5, -1)
  // and ends at (5, 49).
  const OverlayBox upright = PreviewTurnedBox(50, 20, POINT{1, 5}, 270, false);
  EXPECT_EQ(upright.width, 20);
  EXPECT_EQ(upright.height, 50);
  EXPECT_EQ(upright.origin.x, 5);
  EXPECT_EQ(upright.origin.y, 49);
  // The longer side plus 12, 50 + 12 = 62, both ways, whatever the index.
  const OverlayBox circle = PreviewTurnedBox(50, 20, POINT{1, 5}, 270, true);
  EXPECT_EQ(circle.width, 62);
  EXPECT_EQ(circle.height, 62);
}

TEST_F(OverlayTest, ASmallTextHeightIsRaisedToTwoOrThreeWhenTurned) {
  // Height 2 is the case that the escapement alone decides: it stays 2 upright and becomes 3 when
  // turned. From 3 upwards nothing changes.
  struct Case {
    int64_t height;
    LONG escapement;
    LONG want;
  } cases[] = {{1, 0, 2}, {0, 0, 2}, {2, 0, 2}, {1, 900, 3}, {2, 900, 3}, {3, 900, 3}, {17, 0, 17}};
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewOverlayFontHeight(c.height, c.escapement), c.want) << c.height << " " << c.escapement;
  }
}

TEST_F(OverlayTest, TheAngleTurnsTheTextAndThePositionPlacesIt) {
  struct Case {
    uint64_t angle, position;
    LONG escapement;
    bool left, top;  // the text origin lies in the left third / top third
  } cases[] = {
      {0, 1, 0, true, true},        // position 1 is not listed: top left
      {0, 3, 0, true, true},        // nor is 3
      {90, 8, 900, true, false},    // bottom left
      {0, 32, 0, false, false},     // bottom right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Set(kAngle, c.angle);
    Set(kPosition, c.position);
    const std::vector<HostDrawRecord> texts = Texts(Watermark());
    // Tiling is not set, so one copy is expected.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"DRAFT");
    EXPECT_EQ(texts[0].escapement, c.escapement);
    // The thirds end at 118 / 3 = 39 across and 168 / 3 = 56 down; both sides of the comparison
    // are bool.
    EXPECT_EQ(texts[0].at.x < (kW - 2) / 3, c.left) << texts[0].at.x;
    EXPECT_EQ(texts[0].at.y < (kH - 2) / 3, c.top) << texts[0].at.y;
    if (c.position == 1) {
      EXPECT_EQ(texts[0].at.x, 1);
      EXPECT_EQ(texts[0].at.y, 5);
    }
    const RECT all{0, 0, kW, kH};
    state_->paintDc = target_.dc;
    PreviewFlush(&inst_, nullptr, &all);
    state_->paintDc = nullptr;
  }
}

TEST_F(OverlayTest, TiledTextDrawsACircleAroundEveryCopyOrOnlyOutlines) {
  Set(kTiling, 1);
  // Smaller than the 200 from SetUp, so that more than one copy fits into the preview.
  Set(kPoint, 60);
  struct Case {
    uint64_t effect;
    bool circles;
    int strokes;
  } cases[] = {{2, true, 0}, {3, false, 1}, {1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    Set(kEffect, c.effect);
    const std::vector<HostDrawRecord> j = Watermark();
    const int copies = Count(j, "TextOutW");
    EXPECT_GT(copies, 1) << "tiled";
    EXPECT_EQ(Count(j, "Arc"), c.circles ? copies : 0);
    // With effect 3 a single stroke serves several TextOutW calls, so the copies are gathered into
    // one path before it is stroked.
    EXPECT_EQ(Count(j, "StrokePath"), c.strokes);
    const RECT all{0, 0, kW, kH};
    state_->paintDc = target_.dc;
    PreviewFlush(&inst_, nullptr, &all);
    state_->paintDc = nullptr;
  }
}

TEST_F(OverlayTest, ASeeThroughWatermarkIsAndedSoWhiteLeavesThePreview) {
  struct Case {
    uint64_t opaque;
    DWORD rop;
  } cases[] = {{0, SRCAND}, {1, SRCCOPY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opaque);
    Set(kOpaque, c.opaque);
    Set(kPosition, 1);
    const std::vector<HostDrawRecord> j = Watermark();
    ASSERT_FALSE(j.empty());
    // The copy onto the preview buffer has to be the last call, after the bitmap is fully
    // composed.
    EXPECT_EQ(j.back().function, "BitBlt");
    EXPECT_EQ(j.back().rop, c.rop);
    EXPECT_EQ(j.back().dest.right - j.back().dest.left, kW - 2);
    // Far from the text the paper shows through.
    EXPECT_EQ(GetPixel(state_->previewDc, kW - 10, kH - 10), kPaper);
    bool inked = false;
    // Position 1 starts the text at (1, 5), so this corner is enough; the search stops at the
    // first pixel that is not paper.
    for (int y = 0; y < 30 && !inked; ++y) {
      for (int x = 0; x < 60 && !inked; ++x) inked = GetPixel(state_->previewDc, x, y) != kPaper;
    }
    EXPECT_TRUE(inked) << "the text is drawn";
    const RECT all{0, 0, kW, kH};
    state_->paintDc = target_.dc;
    PreviewFlush(&inst_, nullptr, &all);
    state_->paintDc = nullptr;
    // The flush also gives up the overlay bitmap, so the next case starts without one.
    EXPECT_EQ(state_->overlayBitmap, nullptr);
  }
}

TEST_F(OverlayTest, WithoutPaperSizeOrResolutionNothingIsDrawn) {
  // Each case brings the scale to 0 in its own way: no paper, one side 0, a resolution of 0 that
  // must not be divided by, and 100 / 600, which integer division makes 0.
  struct Case {
    uint64_t length, width, resolution;
  } cases[] = {{0, 0, 600}, {7014, 0, 600}, {7014, 4960, 0}, {100, 100, 600}};
  for (const Case& c : cases) {
    ItemSetCodeById(&inst_, Item::zdmDstPaperLengthDot, c.length);
    ItemSetCodeById(&inst_, Item::zdmDstPaperWidthDot, c.width);
    ItemSetValue(&inst_, Item::zdmDstResolutionW, c.resolution);
    // SetUp turns on only the watermark. Without this the copy guard would draw nothing for that
    // reason, and the test would prove nothing about the scale.
    ItemSetCodeById(&inst_, Item::zdmFuncSelectCopyProtect, 1);
    Begin();
    HostDrawJournalEnable(true);
    const RECT all{0, 0, kW, kH};
    PreviewDrawWatermark(&inst_, preview_, kW, kH, 0, &all);
    ControlDescriptor guard = *preview_;
    guard.controlId = 2931;
    PreviewDrawCopyGuard(&inst_, &guard, kW, kH, 0, &all);
    EXPECT_TRUE(HostDrawJournalTake().empty());
    HostDrawJournalEnable(false);
    state_->paintDc = target_.dc;
    PreviewFlush(&inst_, nullptr, &all);
    state_->paintDc = nullptr;
  }
}

// ---- Copy guard ---------------------------------------------------------------------

TEST_F(OverlayTest, OnlyTheTwoCopyGuardPreviewsDrawAndTheDensityGivesNoNegativeChannel) {
  ItemSetCodeById(&inst_, Item::zdmFuncSelectCopyProtect, 1);
  ItemSetCodeById(&inst_, Item::zdmCopyProtectColor, 0);
  // With colour 0 the channels fit 255 less 51 for each density step: 2 gives 255 - 102 = 153,
  // while 7 would give -102 and is held at 0. The channel is not compared for 2943 or for controls
  // that do not draw.
  struct Case {
    uint16_t controlId;
    uint64_t density;
    bool draws;
    BYTE channel;
  } cases[] = {
      {2931, 0, true, 255}, {2931, 2, true, 153}, {2931, 7, true, 0}, {2943, 2, true, 0}, {2039, 2, false, 0},
      {2930, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.controlId << " density " << c.density);
    ItemSetCodeById(&inst_, Item::zdmCopyProtectDensity, c.density);
    ItemSetCodeById(&inst_, Item::zdmCopyProtectFuncSelectCopyGuard, 0);
    ControlDescriptor control = *preview_;
    control.controlId = c.controlId;
    HDC dc = Begin();
    const RECT all{0, 0, kW, kH};
    PreviewDrawCopyGuard(&inst_, &control, kW, kH, 0, &all);
    const COLORREF mid = GetPixel(dc, kW / 2, kH / 2);
    // 2943 counts as a drawing control but gets no fill, so its centre stays paper like that of
    // the controls that draw nothing.
    if (!c.draws || c.controlId == 2943) {
      EXPECT_EQ(mid, kPaper) << "no fill";
    } else {
      EXPECT_EQ(mid, RGB(c.channel, c.channel, c.channel));
    }
    state_->paintDc = target_.dc;
    PreviewFlush(&inst_, nullptr, &all);
    state_->paintDc = nullptr;
  }
}

TEST_F(OverlayTest, RepeatedCopyGuardRowsTurnEveryEvenRowAndRunItFromTheRight) {
  ItemSetCodeById(&inst_, Item::zdmFuncSelectCopyProtect, 1);
  ItemSetCodeById(&inst_, Item::zdmCopyProtectFuncSelectRepeat, 1);
  ItemSetCodeById(&inst_, Item::zdmCopyProtectFuncSelectReverse, 1);
  ItemSetCodeById(&inst_, Item::zdmCopyProtectFontPoint, 120);
  ItemSetCodeById(&inst_, Item::zdmCopyProtectAngle, 0);
  ItemSetValue(&inst_, Item::zdmCopyProtectLinePitch, 700);
  SettingItem* text = ItemFind(&inst_, Item::zdmCopyProtectChar);
  ASSERT_NE(text, nullptr);
  ItemSetString(&inst_, text, u"COPY");
  ControlDescriptor control = *preview_;
  control.controlId = 2943;
  Begin();
  HostDrawJournalEnable(true);
  const RECT all{0, 0, kW, kH};
  PreviewDrawCopyGuard(&inst_, &control, kW, kH, 0, &all);
  const std::vector<HostDrawRecord> texts = Texts(HostDrawJournalTake());
  HostDrawJournalEnable(false);
  // Rows by their order of drawing: a row's copies share the font.
  std::vector<std::vector<HostDrawRecord>> rows;
  for (const HostDrawRecord& r : texts) {
    // A change of escapement starts a new row. This works only because reversing makes
    // neighbouring rows differ, 0 against 1800; rows of equal escapement would run together into
    // one.
    if (rows.empty() || rows.back().back().escapement != r.escapement) rows.emplace_back();
    rows.back().push_back(r);
  }
  // Four rows give at least two of each direction, so the alternation is seen to repeat.
  ASSERT_GE(rows.size(), 4u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // Rows count from 1, so i = 1 is row 2, the first turned one.
    const bool even = (i + 1) % 2 == 0;
    EXPECT_EQ(rows[i][0].escapement, even ? 1800 : 0);
    EXPECT_EQ(rows[i][0].text, u"COPY");
    if (even) {
      // Text at 1800 runs leftwards from its origin, so a turned row starts right of the middle,
      // 118 / 2 = 59, and each further copy lies to the left. A row may hold a single copy, hence
      // the size check.
      EXPECT_GT(rows[i][0].at.x, (kW - 2) / 2) << "runs from the right edge";
      if (rows[i].size() > 1) EXPECT_LT(rows[i][1].at.x, rows[i][0].at.x);
    } else {
      EXPECT_LT(rows[i][0].at.x, (kW - 2) / 2);
      if (rows[i].size() > 1) EXPECT_GT(rows[i][1].at.x, rows[i][0].at.x);
    }
  }
}

}  // namespace

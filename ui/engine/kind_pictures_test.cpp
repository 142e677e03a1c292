// The display-only kinds on the bound pages of a test model: option
// pictures with the feature modules' events, stepping to the next option,
// texts filled with the value, tabs and the settings tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/constant_table.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/keyword_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/picture_fixture_test.h"
#include "ui/engine/kind_pictures.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/picture_draw.h"
#include "ui/engine/resource_bitmaps.h"

namespace {

// What the module stand-in heard of the picture events.
struct PictureEvents {
  std::vector<uint64_t> optionsAsked;                     // event 56
  std::vector<std::pair<int64_t, int64_t>> overlays;      // event 7: the pair
  std::vector<int64_t> overlayRows;                       // event 7: the row
  std::vector<int32_t> brightnessAtOverlay;               // pictureAdjust[0] at event 7
  int printerPictures = 0;                                // event 29
  uint64_t answer = 0xFFFF;                               // adjustment answered to 56
};
// The event handler is a plain function without access to the fixture, so it reaches the running
// test's record through this pointer.
PictureEvents* gEvents = nullptr;

// Reads the event data as a row of 64-bit words, so the indices follow the field order of the
// event structures: word 1 is the option or x, word 2 the adjustment or y, and word 5 the picture
// row. Reordering those fields breaks this handler.
int RecordPictureEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  if (gEvents == nullptr || data == nullptr) return 0;
  auto* words = static_cast<uint64_t*>(data);
  if (event == kUcfEventOptionPicture) {
    gEvents->optionsAsked.push_back(words[1]);
    // Always written. The default 0xFFFF equals the preset value, so the drawing code sees no
    // adjustment unless a test changes the answer.
    words[2] = gEvents->answer;
  } else if (event == kUcfEventPreviewPicture) {
    gEvents->overlays.push_back({static_cast<int64_t>(words[1]), static_cast<int64_t>(words[2])});
    gEvents->overlayRows.push_back(static_cast<int64_t>(words[5]));
    // Has to be taken during the event, because DrawControlPictures sets all adjustments back to
    // 50 before it returns.
    gEvents->brightnessAtOverlay.push_back(inst->state->pictureAdjust[0]);
  } else if (event == kUcfEventPrinterPicture) {
    ++gEvents->printerPictures;
  }
  return 0;
}

// An unknown name gives 0, which the drawing code treats as the end of an option list; the first
// test therefore checks the codes it depends on.
uint16_t Code(const char* name) {
  const ConstantEntry* entry = ConstantFindByName(name);
  return entry != nullptr ? entry->code : 0;
}

class KindPicturesTest : public PictureFixtureTest {
 protected:
  void SetUp() override {
    PictureFixtureTest::SetUp();
    gEvents = &events_;
    // Routes the fixture's module row to the recorder, so every event sent while a test draws
    // arrives there.
    row_.EventHandler = RecordPictureEvent;
  }
  void TearDown() override {
    // Cleared before the base class takes the instance down, so an event sent during that time is
    // ignored.
    gEvents = nullptr;
    PictureFixtureTest::TearDown();
  }
  // Each test gets its own fixture object, so the record starts out empty.
  PictureEvents events_;
};

// ---- Option pictures ------------------------------------------------------------

TEST_F(KindPicturesTest, PicturesTellTheModulesWhatIsDrawnAndTheOverlayPairOfItsList) {
  ControlDescriptor* printer = Named(1002, "KVD_IDC_BASIC_BMP_PRINTER");
  ASSERT_NE(printer, nullptr);
  ASSERT_NE(printer->node, nullptr);
  ASSERT_NE(printer->item, nullptr);
  const uint16_t portrait = Code("IDB_I_1_M_P"), landscape = Code("IDB_I_1_M_L"), hidden = Code("IDB_I_0_CP");
  // The expected pairs rest on these two codes: 6013 is in overlay list A and 6014 in list B.
  ASSERT_EQ(portrait, 6013);
  ASSERT_EQ(landscape, 6014);
  struct Case {
    const char* name;
    uint16_t current;
    // Nonzero means the control is linked, which lifts the limit to the current option.
    uint16_t linked;
    uint16_t controlId;
    // Options expected in event 56, in list order. A hidden option is included if it was reached,
    // since the question comes before the hidden test.
    std::vector<uint64_t> asked;
    std::pair<int64_t, int64_t> pair;
    uint16_t drawn;
    int printerPictures;
  } cases[] = {
      {"list A: the current option only", portrait, 0, printer->controlId, {portrait}, {50, 69}, portrait, 0},
      {"list B", landscape, 0, printer->controlId, {landscape}, {68, 50}, landscape, 0},
      {"linked: the first offered option, the hidden one asked too", landscape, 1, printer->controlId,
       {hidden, portrait}, {50, 69}, portrait, 0},
      {"the unnumbered printer picture", portrait, 0, 0, {portrait}, {50, 69}, portrait, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also sets the answer back to 0xFFFF, so no case draws with an adjustment.
    events_ = PictureEvents{};
    // A fresh window for each case, so that the pixel checked below can't come from the case
    // before.
    HWND window = Window(u"STATIC", 0, 0, 160, 120, nullptr);
    printer->hwnd = window;
    printer->linkedControlId = c.linked;
    // The real number is put back right after drawing; the last case needs 0 only to trigger the
    // printer picture event.
    const uint16_t id = printer->controlId;
    printer->controlId = c.controlId;
    ItemWriteCode(&inst_, printer->item, c.current);
    // With neither DC nor rectangle, the control's own window and its client area are used.
    DrawControlPictures(&inst_, DialogFindById(&inst_, 1002), printer, nullptr, nullptr);
    printer->controlId = id;
    EXPECT_EQ(events_.optionsAsked, c.asked);
    // Checked fatally because the lines below index the first element.
    ASSERT_EQ(events_.overlays.size(), 1u) << "event 7 once per call";
    EXPECT_EQ(events_.overlays[0], c.pair);
    EXPECT_EQ(events_.overlayRows[0], PicturePlacementIndex(c.drawn));
    EXPECT_EQ(events_.printerPictures, c.printerPictures);
    // The picture is centred in the window.
    HBITMAP own = LoadBitmapById(&inst_, c.drawn);
    ASSERT_NE(own, nullptr);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    HostBitmapPixels(own, &w, &h, &pixels);
    DeleteObject(own);
    HDC dc = GetDC(window);
    // Pixels are stored row by row, so the middle one is at row h / 2 times the width, plus w / 2.
    const uint32_t mid = pixels[static_cast<size_t>(h / 2) * w + w / 2];
    // The window is 160 by 120, so its centre is (80, 60). A centred picture starts at 80 - w / 2,
    // and its own middle pixel therefore lands on x = 80. The pixel holds red in its high byte and
    // RGB puts it lowest, hence the shifts.
    EXPECT_EQ(GetPixel(dc, 80 - w / 2 + w / 2, 60 - h / 2 + h / 2),
              RGB((mid >> 16) & 0xFF, (mid >> 8) & 0xFF, mid & 0xFF));
    ReleaseDC(window, dc);
  }
  // The descriptor belongs to the shared instance, so the link set by the cases is undone.
  printer->linkedControlId = 0;
}

TEST_F(KindPicturesTest, AModulesAdjustmentLastsOneDrawingAndAllSixAreNeutralAfterwards) {
  ControlDescriptor* printer = Named(1002, "KVD_IDC_BASIC_BMP_PRINTER");
  ASSERT_NE(printer, nullptr);
  printer->hwnd = Window(u"STATIC", 0, 0, 160, 120, nullptr);
  ItemWriteCode(&inst_, printer->item, Code("IDB_I_1_M_P"));
  // The recorder writes this into event 56, which makes the drawing code apply an adjustment.
  events_.answer = 25;
  // A leftover value in an entry that the answer doesn't set, to show that the other entries are
  // reset too.
  state_->pictureAdjust[3] = 7;
  DrawControlPictures(&inst_, DialogFindById(&inst_, 1002), printer, nullptr, nullptr);
  ASSERT_EQ(events_.brightnessAtOverlay.size(), 1u);
  // The answer 25 plus the neutral 50, seen while the drawing was still going on.
  EXPECT_EQ(events_.brightnessAtOverlay[0], 75);
  // The mark outlives the drawing, although the adjustments themselves are reset.
  EXPECT_EQ(state_->pictureAdjusted, 1);
  for (int32_t a : state_->pictureAdjust) EXPECT_EQ(a, 50);
  EXPECT_EQ(state_->paintDc, nullptr);
}

TEST_F(KindPicturesTest, WithAGivenDcThePictureIsCentredInTheGivenRectangle) {
  ControlDescriptor* printer = Named(1002, "KVD_IDC_BASIC_BMP_PRINTER");
  ASSERT_NE(printer, nullptr);
  ItemWriteCode(&inst_, printer->item, Code("IDB_I_1_M_P"));
  // The bitmap is made compatible with the screen, not with the memory DC: a new memory DC holds a
  // monochrome bitmap, and one made from it would have no colours.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 160);
  DeleteDC(screen);
  // The former bitmap is kept so that it can be selected again before the cleanup.
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT all{0, 0, 200, 160};
  // A red ground shows which pixels the drawing left alone.
  FillRect(dc, &all, red);
  DeleteObject(red);
  const RECT cell{100, 40, 180, 140};  // centre (140, 90)
  DrawControlPictures(&inst_, DialogFindById(&inst_, 1002), printer, dc, &cell);
  HBITMAP own = LoadBitmapById(&inst_, Code("IDB_I_1_M_P"));
  ASSERT_NE(own, nullptr);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  HostBitmapPixels(own, &w, &h, &pixels);
  DeleteObject(own);
  const uint32_t mid = pixels[static_cast<size_t>(h / 2) * w + w / 2];
  // The cell runs from 100 to 180 and from 40 to 140, so the picture's middle pixel belongs at
  // (140, 90).
  EXPECT_EQ(GetPixel(dc, 140, 90), RGB((mid >> 16) & 0xFF, (mid >> 8) & 0xFF, mid & 0xFF));
  // x = 50 lies left of the cell, which starts at 100, and must still be red.
  EXPECT_EQ(GetPixel(dc, 50, 90), RGB(255, 0, 0)) << "nothing outside the rectangle";
  // The DC belongs to the caller and is deleted below, so the state must not keep it.
  EXPECT_EQ(state_->paintDc, nullptr);
  ASSERT_EQ(events_.overlays.size(), 1u);
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(KindPicturesTest, ClickingThePictureStepsThroughTheOfferedOptionsAndWraps) {
  ControlDescriptor* paper = Named(1001, "KVD_IDC_PRESET_CHOICE_PAPERSIZE");
  ASSERT_NE(paper, nullptr);
  ASSERT_NE(paper->node, nullptr);
  ItemWriteCode(&inst_, paper->item, Code("IDS_PAPERSIZE_A4"));
  // The last two entries show the wrap: from LEGAL the search starts again at the head of the list
  // and finds A4, and the next step goes on to A3.
  const uint16_t expected[] = {Code("IDS_PAPERSIZE_A3"), Code("IDS_PAPERSIZE_LEGAL"), Code("IDS_PAPERSIZE_A4"),
                               Code("IDS_PAPERSIZE_A3")};
  for (uint16_t want : expected) {
    EXPECT_EQ(CtrlPictureNextOption(&inst_, nullptr, paper, WM_LBUTTONUP, 0, 0), 1);
    EXPECT_EQ(ItemGetCode(&inst_, paper->item), want) << "LETTER is hidden and skipped";
  }
  // A code that no option has, so there is no place to step from; the call must report 0 and leave
  // the value alone.
  ItemWriteCode(&inst_, paper->item, 9999);
  EXPECT_EQ(CtrlPictureNextOption(&inst_, nullptr, paper, WM_LBUTTONUP, 0, 0), 0) << "no current entry";
  EXPECT_EQ(ItemGetCode(&inst_, paper->item), 9999u);
}

// ---- Texts ------------------------------------------------------------------------

TEST_F(KindPicturesTest, AStaticShowsItsOptionStringFilledWithTheValue) {
  ControlDescriptor* copies = Named(1003, "KVD_IDC_EDIT_STATIC_NUP");
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(copies->node, nullptr);
  copies->hwnd = Window(u"STATIC", 0, 0, 100, 20, nullptr);
  WCHAR text[64] = {};
  struct Case {
    uint64_t code;
    const char16_t* want;
  } cases[] = {{221, u"221 copies"}, {207, u"207 copies"}};  // codes of the N-up item's value map
  for (const Case& c : cases) {
    // The stored code itself is the number put into the text, so 221 must appear as "221 copies".
    ItemWriteCode(&inst_, copies->item, c.code);
    CtrlKindTextUpdate(&inst_, nullptr, copies);
    GetWindowTextW(copies->hwnd, text, 64);
    EXPECT_EQ(std::u16string(text), c.want);
  }
  ControlDescriptor* plain = Named(1001, "KVD_IDC_PRESET_STATIC_MEDIATYPE");
  ASSERT_NE(plain, nullptr);
  // Without a node there is no feature and no option list, so the update has nothing to load and
  // must not touch the window text.
  ASSERT_EQ(plain->node, nullptr);
  plain->hwnd = Window(u"STATIC", 0, 0, 100, 20, nullptr);
  // A known text makes a wrongly cleared or replaced caption visible.
  SetWindowTextW(plain->hwnd, u"kept");
  CtrlKindTextUpdate(&inst_, nullptr, plain);
  GetWindowTextW(plain->hwnd, text, 64);
  EXPECT_EQ(std::u16string(text), u"kept") << "a control without feature keeps its text";
}

// ---- Tabs ----------------------------------------------------------------------------

TEST_F(KindPicturesTest, ChoosingATabShowsItsGroupAndHidesTheOthers) {
  const uint16_t first[] = {101, 102};
  const uint16_t second[] = {201};
  // Each group is a caption id, the number of controls and their ids.
  const ExtraTabGroup groups[] = {{10, 2, first}, {11, 1, second}};
  ExtraTabGroups block{};
  // The tag is what the lookup of extra blocks goes by; without it the control would seem to have
  // no groups.
  block.tag = kExtraTabGroups;
  block.groupCount = 2;
  block.groups = groups;
  HWND pageWindow = Window(u"STATIC", 0, 0, 300, 200, nullptr);
  HWND tabs = Window(WC_TABCONTROLW, 0, 0, 300, 30, pageWindow, 100);
  // The ids must match the groups above, as the windows are found by id among the page's children.
  for (int id : {101, 102, 201}) Window(u"STATIC", 10, 40, 50, 20, pageWindow, id);
  DialogDescriptor page{};
  page.hwnd = pageWindow;
  ControlDescriptor control{};
  control.controlId = 100;
  control.kind = kKindTab;
  control.hwnd = tabs;
  control.extra = &block;
  // IsWindowVisible also takes the parents into account, so the page window itself has to be
  // visible for these checks.
  auto visible = [&](int id) { return IsWindowVisible(GetDlgItem(pageWindow, id)) != 0; };

  EXPECT_EQ(CtrlKindTabInit(&inst_, &page, &control), 0);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  WCHAR caption[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = caption;
  item.cchTextMax = 64;
  // Asks for the second tab, whose caption comes from string 11 of the test resources.
  SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::u16string(caption), u"Recycled paper");
  EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(&inst_));
  struct Case {
    int tab;
    bool first, second;
  } cases[] = {{0, true, false}, {1, false, true}, {0, true, false}};
  // The first round checks what the initialisation left behind, without selecting any tab.
  bool firstCheck = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    if (!firstCheck) {
      // Selecting a tab by message sends no TCN_SELCHANGE, so the test builds the notification
      // itself. The handler then asks the control for its selection, which must be set by then.
      SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(c.tab), 0);
      NMHDR header{tabs, 100, TCN_SELCHANGE};
      EXPECT_EQ(CtrlKindTabMessage(&inst_, &page, &control, WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&header)), 0);
    }
    firstCheck = false;
    EXPECT_EQ(visible(101), c.first);
    EXPECT_EQ(visible(102), c.first);
    EXPECT_EQ(visible(201), c.second);
  }
  // With two groups, index 5 matches neither, so both are hidden and none is shown.
  TabShowGroup(&page, &control, 5);
  EXPECT_FALSE(visible(101) || visible(102) || visible(201)) << "an index outside the groups shows nothing";
}

// ---- The settings tree -------------------------------------------------------------------

TEST_F(KindPicturesTest, TheTreeListsEveryPageWithItsControlsAndValues) {
  HWND tree = Window(WC_TREEVIEWW, 0, 0, 300, 400, nullptr);
  ControlDescriptor control{};
  control.hwnd = tree;
  // The page may be null here, since the tree is filled from the instance's dialog table.
  EXPECT_EQ(CtrlKindTreeInit(&inst_, nullptr, &control), 0);
  auto next = [&](HTREEITEM from, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  };
  auto textOf = [&](HTREEITEM at) {
    WCHAR buffer[256] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = at;
    item.pszText = buffer;
    item.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return std::u16string(buffer);
  };
  int roots = 0;
  HTREEITEM presetPage = nullptr;
  for (HTREEITEM r = next(nullptr, TVGN_ROOT); r != nullptr; r = next(r, TVGN_NEXT), ++roots) {
    // Rows are appended in table order, so the first root stands for the first dialog.
    if (roots == 0) presetPage = r;
  }
  EXPECT_EQ(roots, kDialogCount);
  ASSERT_NE(presetPage, nullptr);
  const DialogDescriptor& first = inst_.dialogs[0];
  // The name is plain ASCII and is widened char by char for the comparison.
  EXPECT_EQ(textOf(presetPage), std::u16string(first.name, first.name + std::char_traits<char>::length(first.name)));
  HTREEITEM child = next(presetPage, TVGN_CHILD);
  ASSERT_NE(child, nullptr);
  // Worked out with the same call and the same cast to int as the tree uses, so the test doesn't
  // depend on the stored value.
  const std::string value = std::to_string(static_cast<int>(CtrlGetValue(&inst_, &first.controls[0])));
  const std::u16string want = u"KVD_IDC_PRESET_ICONLIST\uFF1A" + std::u16string(value.begin(), value.end());
  EXPECT_EQ(first.dialogId, 1001);
  EXPECT_EQ(textOf(child), want);
  int children = 0;
  for (HTREEITEM c = child; c != nullptr; c = next(c, TVGN_NEXT)) ++children;
  // Controls without a keyword entry get a row as well, so the counts must agree exactly.
  EXPECT_EQ(children, first.controlCount);

  // A second initialisation starts again from an empty tree.
  CtrlKindTreeInit(&inst_, nullptr, &control);
  // Counting the roots again would give twice the number if the old rows had stayed.
  roots = 0;
  for (HTREEITEM r = next(nullptr, TVGN_ROOT); r != nullptr; r = next(r, TVGN_NEXT)) ++roots;
  EXPECT_EQ(roots, kDialogCount);
}

TEST_F(KindPicturesTest, TheKindTableNamesTheDisplayHandlers) {
  // These kinds all share one update handler. The lookup is asserted first, because a kind missing
  // from the table would otherwise be used through a null pointer.
  for (uint16_t kind : {1, 4, 5, 6, 44, 45, 46, 64, 65, 83, 101, 102}) {
    ASSERT_NE(CtrlFindKind(kind), nullptr) << kind;
    EXPECT_EQ(CtrlFindKind(kind)->OnUpdate, &CtrlKindTextUpdate) << kind;
  }
  EXPECT_EQ(CtrlFindKind(2)->OnLabelClick, &CtrlPictureNextOption);
  EXPECT_EQ(CtrlFindKind(2)->OnUpdate, &CtrlKindPictureInvalidate);
  EXPECT_EQ(CtrlFindKind(3)->OnUpdate, &CtrlKindIconUpdate);
  EXPECT_EQ(CtrlFindKind(104)->OnInit, &CtrlKindTabInit);
  EXPECT_EQ(CtrlFindKind(104)->OnMessage, &CtrlKindTabMessage);
  EXPECT_EQ(CtrlFindKind(105)->OnInit, &CtrlKindTreeInit);
}

}  // namespace

#include "ui/features/custom_sizes.h"

#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/ui_script.h"

#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/ui_lists.h"
#include "ui/features/features_fixture_test.h"

namespace {

constexpr uint16_t kKeywordInputLength = 1088;  // KVD_IDC_FREE_EDIT_LENGTH1
constexpr uint16_t kKeywordInputWidth = 1095;   // KVD_IDC_FREE_EDIT_WIDTH1
constexpr uint16_t kKeywordSlotDefault = 791;   // KVD_IDC_FREESIZE_BUTTON_DEFAULT
// The numeric defaults of the fixture's first length and width edits.
constexpr int32_t kLengthDefault = 14031;
constexpr int32_t kWidthDefault = 9921;
// A command code no row answers, sent by the slot list's default button.
constexpr uint16_t kDefaultButtonCommand = 4242;

class CustomSizeTest;
CustomSizeTest* g_sizes = nullptr;

class CustomSizeTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    ASSERT_TRUE(LoadModel("custom_sizes.zmd"));
    for (auto [control, keyword] : {std::pair<uint16_t, uint16_t>{2682, kKeywordInputLength},
                                    {2689, kKeywordInputWidth}}) {
      ControlDescriptor* c = Control(kDialogFreeSizeInput, control);
      ASSERT_NE(c, nullptr);
      c->node = ModelFindFeatureByKeyword(keyword, &inst_);
      ASSERT_NE(c->node, nullptr);
    }
    // A row after the ten that hears the default button's command.
    UcfModule recorder{};
    recorder.CommandHandler = &CustomSizeTest::RecordCommand;
    uiRows_.push_back(recorder);
    uiTable_ = {uiRows_.data(), static_cast<uint32_t>(uiRows_.size())};
    g_sizes = this;
    ItemSetValue(&inst_, Item::zdmDspUnit, 0);
    ItemSetValue(&inst_, Item::wdmDspUnit, 0);
  }
  void TearDown() override {
    g_sizes = nullptr;
    FeatureTest::TearDown();
  }
  static int RecordCommand(SettingsInstance* inst, uint16_t command, void*) {
    if (command != kDefaultButtonCommand || g_sizes == nullptr) return 0;
    // Stands for the button's rule: the edited slot's length becomes a mark
    // of the call, which the slot must take once the command ran.
    g_sizes->heard_.push_back(FreeSizeCurrentSlot(inst));
    ItemSetValue(inst, Item::wdmFreeSizeLength, 20000 + g_sizes->heard_.size());
    return 1;
  }
  uint64_t V(uint32_t id) { return ItemGetValue(&inst_, id); }
  void Set(uint32_t id, uint64_t v) { ItemSetValue(&inst_, id, v); }
  // Dialog 1013 closes with OK after the display unit was set to unit.
  void SwitchUnit(uint32_t unit) {
    Set(Item::zdmDspUnit, unit);
    DialogDescriptor* page = DialogFindById(&inst_, kDialogDisplayUnit);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(FreeSizeHandleControl(&inst_, page, nullptr, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, nullptr), 0);
  }
  // The custom paper size typed in inches on a tray the range table has no
  // row for, so the fixture's numeric records give the limits.
  void CustomPaperInInches() {
    Set(Item::dmPaperSize, 256);
    Set(Item::wdmInputFreeSizeType, 1);
    Set(Item::zdmPaperFreeSizeTray, 1);
    Set(Item::zdmPaperFreeSizeOrient, 2);
  }
  // The slots' own names, which the rows show with their sizes.
  static std::string SlotName8(int slot) { return "Size " + std::to_string(slot + 1); }
  static std::u16string SlotName(int slot) {
    const std::string n = SlotName8(slot);
    return std::u16string(n.begin(), n.end());
  }
  void NameSlots() {
    for (int i = 0; i < kFreeSizeUserSlots; ++i) {
      const std::string n = SlotName8(i);
      std::copy(n.begin(), n.end(), Slot(i).userName);
    }
  }
  FreeSizeSlot& Slot(int i) { return state_->freeSizeSlots[i]; }
  DialogDescriptor* SlotPage(ControlDescriptor** list) {
    DialogDescriptor* page = OpenPage(kDialogFreeSizeList);
    *list = Child(page, kControlFreeSizeSlots, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY);
    return page;
  }

  std::vector<int> heard_;
};

TEST_F(CustomSizeTest, UnitChangesKeepTheExactInchValues) {
  // mm -> inch -> mm: the length goes through 0.1 mm into 0.01 inch, and
  // back through the smallest 0.1 mm that gives the same inch value.
  struct Case {
    uint32_t mm;     // tenths of a millimetre shown before the change
    uint32_t inch;   // item 594 after switching to inches
  } const cases[] = {{889, 350}, {2100, 826}, {2362, 929}, {1000, 393}, {2540, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mm);
    CustomPaperInInches();
    const auto dots = static_cast<uint32_t>(ItemUnitsToDots(&inst_, 0, static_cast<int32_t>(c.mm)));
    Set(Item::zdmPaperFreeSizeLength, dots);
    Set(Item::zdmPaperFreeSizeWidth, dots);
    SwitchUnit(1);
    EXPECT_EQ(V(Item::wdmDspUnit), 1u);
    EXPECT_EQ(V(Item::zdmPaperINCHLength), c.inch);
    EXPECT_EQ(V(Item::zdmPaperINCHWidth), c.inch);
    SwitchUnit(0);
    const uint32_t back = static_cast<uint32_t>(ItemUnitsToDots(&inst_, 0, static_cast<int32_t>(UnitInchToMmCeil(c.inch))));
    EXPECT_EQ(V(Item::zdmPaperFreeSizeLength), back);
    EXPECT_EQ(V(Item::zdmPaperFreeSizeWidth), back);
    // The inch value typed survives a trip through millimetres.
    SwitchUnit(1);
    EXPECT_EQ(V(Item::zdmPaperINCHLength), c.inch);
    SwitchUnit(0);
  }
  EXPECT_EQ(ItemUnitsToDots(&inst_, 0, 889), 4200);
}

TEST_F(CustomSizeTest, UnitChangeOnlyForTheCustomPaperTypedInInches) {
  struct Case {
    const char* what;
    uint64_t paper;
    uint64_t inputType;
    uint32_t shownBefore;  // item 1117
    uint32_t unit;         // item 171 chosen in the dialog
    uint32_t length;       // item 341 before
    uint32_t inchLength;   // item 594 before
    uint32_t wantLength;
    uint32_t wantInch;
  } const cases[] = {
      {"to inches", 256, 1, 0, 1, 4200, 0, 4200, 350},
      {"to millimetres", 256, 1, 1, 0, 9000, 350, 4200, 350},
      {"no change of unit", 256, 1, 1, 1, 4200, 77, 4200, 77},
      {"same low byte", 256, 1, 0x100, 0, 9000, 350, 9000, 350},
      {"print size typed", 256, 0, 0, 1, 4200, 77, 4200, 77},
      {"another paper", 9, 1, 0, 1, 4200, 77, 4200, 77},
      {"another paper back", 9, 1, 1, 0, 9000, 350, 9000, 350},
      // A length at the first length edit's default keeps its dots and
      // shows them in inches as they are.
      {"default to inches", 256, 1, 0, 1, kLengthDefault, 0, kLengthDefault, 1170},
      {"default stays", 256, 1, 1, 0, kLengthDefault, 350, kLengthDefault, 350},
      // Above the edit's maximum (14173 dots): stored as that maximum.
      {"above the maximum", 256, 1, 0, 1, 20000, 0, 20000, 1181},
      {"far above the maximum", 256, 1, 0, 1, 202912700, 0, 202912700, 1181},
      {"the largest length", 256, 1, 0, 1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 1181},
      {"back above the maximum", 256, 1, 1, 0, 4200, 1500, 14172, 1500},
      // Past the inch values whose 0.1 mm fit in 32 bits: still above the
      // maximum, not a wrapped small length.
      {"back far above the maximum", 256, 1, 1, 0, 4200, 16909321, 14172, 16909321},
      {"back from the largest inch value", 256, 1, 1, 0, 4200, 0xFFFFFFFFu, 14172, 0xFFFFFFFFu},
      {"below the minimum", 256, 1, 0, 1, 600, 0, 600, 197},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CustomPaperInInches();
    Set(Item::dmPaperSize, c.paper);
    Set(Item::wdmInputFreeSizeType, c.inputType);
    Set(Item::wdmDspUnit, c.shownBefore);
    Set(Item::zdmDspUnit, c.shownBefore);
    Set(Item::zdmPaperFreeSizeLength, c.length);
    Set(Item::zdmPaperINCHLength, c.inchLength);
    SwitchUnit(c.unit);
    EXPECT_EQ(V(Item::zdmPaperFreeSizeLength), c.wantLength);
    EXPECT_EQ(V(Item::zdmPaperINCHLength), c.wantInch);
  }
}

TEST_F(CustomSizeTest, TheInputIsBoundToThePaperOrThePrintSize) {
  struct Row {
    uint16_t control;
    uint32_t paper;
    uint32_t print;
  } const rows[] = {{2682, 341, 345}, {2684, 341, 345}, {2687, 341, 345}, {2689, 340, 344}, {2694, 340, 344},
                    {2697, 342, 346}, {2701, 343, 347}, {2702, 343, 347}, {3073, 1163, 1165}, {3074, 1163, 1165}};
  for (uint16_t command : {200, 201, 200}) {
    EXPECT_EQ(FreeSizeHandleCommand(&inst_, command, nullptr), 1);
    for (const Row& r : rows) {
      ControlDescriptor* c = Control(kDialogFreeSizeInput, r.control);
      ASSERT_NE(c, nullptr) << r.control;
      ASSERT_NE(c->item, nullptr) << r.control;
      EXPECT_EQ(c->item->id, command == 200 ? r.paper : r.print) << command << " " << r.control;
    }
  }
  EXPECT_EQ(FreeSizeHandleCommand(&inst_, 206, nullptr), 0);
}

TEST_F(CustomSizeTest, TheCustomSizesTrayBecomesThePaperSource) {
  struct Case {
    uint16_t command;
    uint32_t paperItem;
    uint64_t paper;
    uint64_t source;  // dmDefaultSource afterwards
  } const cases[] = {{203, Item::dmPaperSize, 256, 4},      {203, Item::dmPaperSize, 9, 2},
                     {204, Item::zdmOutPaperSize, 448, 11}, {204, Item::zdmOutPaperSize, 256, 4},
                     {204, Item::zdmOutPaperSize, 9, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " " << c.paper);
    Set(Item::dmPaperSize, 9);
    Set(Item::zdmOutPaperSize, 9);
    Set(Item::zdmPaperFreeSizeTray, 4);
    Set(Item::zdmPrintFreeSizeTray, 11);
    Set(Item::dmDefaultSource, 2);
    Set(c.paperItem, c.paper);
    EXPECT_EQ(FreeSizeHandleCommand(&inst_, c.command, nullptr), 1);
    EXPECT_EQ(V(Item::dmDefaultSource), c.source);
  }
}

TEST_F(CustomSizeTest, LengthsAreKeptAtLeastAsLongAsWidths) {
  struct Case {
    const char* what;
    bool inches;
    uint32_t slotLength, slotWidth, paperLength, paperWidth, printLength, printWidth, inchLength, inchWidth;
    bool captured;
  } const cases[] = {
      {"all shorter", true, 100, 200, 300, 400, 500, 600, 7, 8, true},
      {"all longer", true, 200, 100, 400, 300, 600, 500, 8, 7, false},
      {"millimetres keep the inch items", false, 200, 100, 400, 300, 600, 500, 7, 8, false},
      // Unsigned: a negative length counts as very long.
      {"negative length", true, 0xFFFFFFFFu, 5, 400, 300, 600, 500, 8, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CustomPaperInInches();
    Set(Item::zdmDspUnit, c.inches ? 1 : 0);
    state_->freeSizeCurrentSlot = 4;
    Slot(4).length = 1;
    Set(Item::wdmFreeSizeLength, c.slotLength);
    Set(Item::wdmFreeSizeWidth, c.slotWidth);
    Set(Item::zdmPaperFreeSizeLength, c.paperLength);
    Set(Item::zdmPaperFreeSizeWidth, c.paperWidth);
    Set(Item::zdmPrintFreeSizeLength, c.printLength);
    Set(Item::zdmPrintFreeSizeWidth, c.printWidth);
    Set(Item::zdmPaperINCHLength, c.inchLength);
    Set(Item::zdmPaperINCHWidth, c.inchWidth);
    EXPECT_EQ(FreeSizeHandleCommand(&inst_, 202, nullptr), 1);
    EXPECT_GE(static_cast<uint32_t>(V(Item::wdmFreeSizeLength)), static_cast<uint32_t>(V(Item::wdmFreeSizeWidth)));
    EXPECT_EQ(V(Item::zdmPaperFreeSizeLength), std::max(c.paperLength, c.paperWidth));
    EXPECT_EQ(V(Item::zdmPaperFreeSizeWidth), std::min(c.paperLength, c.paperWidth));
    EXPECT_EQ(V(Item::zdmPrintFreeSizeLength), std::max(c.printLength, c.printWidth));
    EXPECT_EQ(V(Item::zdmPrintFreeSizeWidth), std::min(c.printLength, c.printWidth));
    const bool swapInch = c.inches && c.inchLength < c.inchWidth;
    EXPECT_EQ(V(Item::zdmPaperINCHLength), swapInch ? c.inchWidth : c.inchLength);
    EXPECT_EQ(V(Item::zdmPaperINCHWidth), swapInch ? c.inchLength : c.inchWidth);
    // The slot being edited takes the exchanged size at once.
    EXPECT_EQ(Slot(4).length, c.captured ? static_cast<int32_t>(c.slotWidth) : 1);
  }
}

TEST_F(CustomSizeTest, TheSlotListHoldsTenSlotsAndCapturesTheOldSlotBeforeSwitching) {
  ControlDescriptor* list = nullptr;
  DialogDescriptor* page = SlotPage(&list);
  ASSERT_NE(list, nullptr);
  NameSlots();
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    Slot(i).width = 3000 + i;
    Slot(i).length = 5000 + i;
  }
  // A list that does not hold ten rows is filled again.
  SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left over"));
  state_->freeSizeCurrentSlot = 6;
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, list, WM_INITDIALOG, 0, 0, nullptr), 1);
  ASSERT_EQ(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(SendMessageW(list->hwnd, LB_GETITEMDATA, i, 0), 109 + i);
    EXPECT_EQ(ListText(list->hwnd, i).rfind(SlotName(i), 0), 0u) << i;
  }
  EXPECT_EQ(FreeSizeCurrentSlot(&inst_), 0);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(V(Item::wdmFreeSizeLength), 5000u);

  // What was typed into slot 0 stays there when slot 7 is chosen.
  Set(Item::wdmFreeSizeLength, 7777);
  SendMessageW(list->hwnd, LB_SETCURSEL, 7, 0);
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, list, WM_COMMAND, MAKEWPARAM(kControlFreeSizeSlots, LBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(list->hwnd), nullptr),
            1);
  EXPECT_EQ(Slot(0).length, 7777);
  EXPECT_EQ(FreeSizeCurrentSlot(&inst_), 7);
  EXPECT_EQ(V(Item::wdmFreeSizeLength), 5007u);
  EXPECT_EQ(V(Item::wdmFreeSizeWidth), 3007u);

  // A focus on the list brings the current slot's row back.
  SendMessageW(list->hwnd, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, list, WM_COMMAND, MAKEWPARAM(kControlFreeSizeSlots, LBN_SETFOCUS),
                                  reinterpret_cast<LPARAM>(list->hwnd), nullptr),
            1);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 7);
  // An edit's change is captured into the current slot at once.
  ControlDescriptor* edit = Child(page, 2220, u"EDIT", 0, 150, 20);
  ASSERT_NE(edit, nullptr);
  Set(Item::wdmFreeSizeLength, 6100);
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, edit, WM_COMMAND, MAKEWPARAM(2220, EN_CHANGE),
                                  reinterpret_cast<LPARAM>(edit->hwnd), nullptr),
            1);
  EXPECT_EQ(Slot(7).length, 6100);
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, edit, WM_COMMAND, MAKEWPARAM(2220, EN_SETFOCUS),
                                  reinterpret_cast<LPARAM>(edit->hwnd), nullptr),
            0);
  // A spin steps only for its own window's scroll message.
  ControlDescriptor* spin = Child(page, 2221, u"STATIC", 0, 180, 20);
  ASSERT_NE(spin, nullptr);
  Set(Item::wdmFreeSizeLength, 6200);
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, spin, WM_VSCROLL, 0, reinterpret_cast<LPARAM>(edit->hwnd), nullptr), 0);
  EXPECT_EQ(Slot(7).length, 6100);
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, spin, WM_VSCROLL, 0, reinterpret_cast<LPARAM>(spin->hwnd), nullptr), 1);
  EXPECT_EQ(Slot(7).length, 6200);
}

TEST_F(CustomSizeTest, TenEditedSlotsAreRewrittenAndComeBackFromTheSettingsFile) {
  for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  ControlDescriptor* list = nullptr;
  DialogDescriptor* page = SlotPage(&list);
  ASSERT_NE(list, nullptr);
  ControlDescriptor* edit = Child(page, 2220, u"EDIT", 0, 150, 20);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(FreeSizeHandleControl(&inst_, page, list, WM_INITDIALOG, 0, 0, nullptr), 1);
  // Every slot chosen in turn and edited; each edit lands in its slot.
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    FreeSizeHandleControl(&inst_, page, list, WM_COMMAND, MAKEWPARAM(kControlFreeSizeSlots, LBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(list->hwnd), nullptr);
    Set(Item::wdmFreeSizeWidth, 3000 + 10 * i);
    Set(Item::wdmFreeSizeLength, 5000 + 10 * i);
    FreeSizeHandleControl(&inst_, page, edit, WM_COMMAND, MAKEWPARAM(2220, EN_CHANGE),
                          reinterpret_cast<LPARAM>(edit->hwnd), nullptr);
  }
  // OK of dialog 1017 rewrites the ten slots; a fresh load reads them back.
  ListRewriteFreeSizes(&inst_);
  for (int i = 0; i < kFreeSizeUserSlots; ++i) Slot(i) = FreeSizeSlot{};
  InstClearChangeFlags(&inst_, kChangeFreeSizesLoaded);
  ListLoadFreeSizes(&inst_);
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    EXPECT_EQ(Slot(i).width, 3000 + 10 * i) << i;
    EXPECT_EQ(Slot(i).length, 5000 + 10 * i) << i;
  }
  for (uint8_t*& copy : state_->undo) {
    MemFree(copy);
    copy = nullptr;
  }
}

TEST_F(CustomSizeTest, TheDefaultButtonRunsOncePerSlotAndLeavesSlotZero) {
  ControlDescriptor* list = nullptr;
  DialogDescriptor* page = SlotPage(&list);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(FreeSizeHandleControl(&inst_, page, list, WM_INITDIALOG, 0, 0, nullptr), 1);
  ControlDescriptor* button = Child(page, 2227, u"BUTTON", 0, 150, 20);
  ASSERT_NE(button, nullptr);
  button->node = ModelFindFeatureByKeyword(kKeywordSlotDefault, &inst_);
  ASSERT_NE(button->node, nullptr);
  button->commandCode = kDefaultButtonCommand;
  state_->freeSizeCurrentSlot = 5;
  SendMessageW(list->hwnd, LB_SETCURSEL, 5, 0);
  // The page offers every control's command to each control: another
  // control's command resets nothing.
  Slot(3).length = 1234;
  for (WPARAM other : {MAKEWPARAM(2220, EN_CHANGE), MAKEWPARAM(kControlFreeSizeSlots, LBN_SELCHANGE)}) {
    EXPECT_EQ(FreeSizeHandleControl(&inst_, page, button, WM_COMMAND, other, 0, nullptr), 0);
  }
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(Slot(3).length, 1234);
  EXPECT_EQ(FreeSizeCurrentSlot(&inst_), 5);
  EXPECT_EQ(FreeSizeHandleControl(&inst_, page, button, WM_COMMAND, MAKEWPARAM(2227, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(button->hwnd), nullptr),
            1);
  // The command of slot i runs before slot i becomes the current one.
  EXPECT_EQ(heard_, (std::vector<int>{5, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    // Each slot holds the model's default width and what its own run of
    // the command left in the length.
    EXPECT_EQ(Slot(i).width, 9921) << i;
    EXPECT_EQ(Slot(i).length, 20001 + i) << i;
  }
  EXPECT_EQ(FreeSizeCurrentSlot(&inst_), 0);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(V(Item::wdmFreeSizeLength), 20001u);
}

TEST_F(CustomSizeTest, TheHighlightFollowsTheCurrentSlot) {
  ControlDescriptor* list = nullptr;
  DialogDescriptor* page = SlotPage(&list);
  ASSERT_NE(list, nullptr);
  NameSlots();
  ASSERT_EQ(FreeSizeHandleControl(&inst_, page, list, WM_INITDIALOG, 0, 0, nullptr), 1);
  state_->freeSizeCurrentSlot = 3;
  HostDrawJournalEnable(true);
  HDC dc = GetDC(list->hwnd);
  struct Case {
    UINT row;
    UINT action;
    int want;
    COLORREF colour;
  } const cases[] = {{0, ODA_DRAWENTIRE, 1, GetSysColor(COLOR_MENUTEXT)},
                     {3, ODA_DRAWENTIRE, 1, GetSysColor(COLOR_HIGHLIGHTTEXT)},
                     {3, ODA_FOCUS, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kControlFreeSizeSlots;
    item.itemID = c.row;
    item.itemAction = c.action;
    // The list's own selection is row 0: it does not decide the colours.
    item.itemState = c.row == 0 ? ODS_SELECTED : 0;
    item.hwndItem = list->hwnd;
    item.hDC = dc;
    item.rcItem = {0, 0, 200, 16};
    HostDrawJournalTake();
    EXPECT_EQ(FreeSizeHandleControl(&inst_, page, list, WM_DRAWITEM, kControlFreeSizeSlots,
                                    reinterpret_cast<LPARAM>(&item), nullptr),
              c.want);
    std::vector<HostDrawRecord> texts;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function == "ExtTextOutW") texts.push_back(r);
    }
    if (c.want == 0) {
      EXPECT_TRUE(texts.empty());
      continue;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.rfind(SlotName(static_cast<int>(c.row)), 0), 0u);
    EXPECT_EQ(texts[0].color, c.colour);
  }
  ReleaseDC(list->hwnd, dc);
  HostDrawJournalEnable(false);
}

TEST_F(CustomSizeTest, TheInputDialogsTrayOrientationAndDefaultRederiveTheInchItems) {
  DialogDescriptor* page = OpenPage(kDialogFreeSizeInput);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* tray = Child(page, 2697, u"COMBOBOX", CBS_DROPDOWNLIST);
  ASSERT_NE(tray, nullptr);
  struct Case {
    const char* what;
    uint32_t unit;
    uint64_t inputType;
    int want;
    uint64_t inch;
  } const cases[] = {{"inches", 1, 1, 1, 1000}, {"millimetres", 0, 1, 0, 5}, {"print size", 1, 0, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CustomPaperInInches();
    Set(Item::zdmDspUnit, c.unit);
    Set(Item::wdmInputFreeSizeType, c.inputType);
    Set(Item::zdmPaperFreeSizeLength, 12000);
    Set(Item::zdmPaperFreeSizeWidth, 3000);
    Set(Item::zdmPaperINCHLength, 5);
    EXPECT_EQ(FreeSizeHandleControl(&inst_, page, tray, WM_COMMAND, MAKEWPARAM(2697, CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(tray->hwnd), nullptr),
              c.want);
    EXPECT_EQ(V(Item::zdmPaperINCHLength), c.inch);
  }
}

TEST_F(CustomSizeTest, RangesOfTheSizeControls) {
  // Tray 4, portrait, has a row in the range table; tray 1 has none.
  Set(Item::zdmDspUnit, 0);
  Set(Item::wdmInputFreeSizeType, 1);
  Set(Item::zdmPaperFreeSizeTray, 4);
  Set(Item::zdmPaperFreeSizeOrient, 2);
  Set(Item::wdmFreeSizeTray, 4);
  Set(Item::wdmFreeSizeOrient, 1);
  DialogDescriptor* input = DialogFindById(&inst_, kDialogFreeSizeInput);
  DialogDescriptor* slots = DialogFindById(&inst_, kDialogFreeSizeList);
  struct Case {
    DialogDescriptor* page;
    uint16_t control;
    int found;
    int32_t max, min;  // dots
  } const cases[] = {{input, 2682, 1, 14032, 6992}, {input, 2687, 1, 14032, 6992}, {input, 2691, 1, 14032, 6992},
                     {slots, 2220, 1, 20410, 6992}, {slots, 2399, 1, 14032, 3306}, {slots, 2682, 0, -1, -1},
                     {input, 2217, 0, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    int32_t max = -1, min = -1;
    EXPECT_EQ(FreeSizePageControlRange(&inst_, c.page, DialogFindControlById(&inst_, c.page, c.control), &max, &min),
              c.found);
    // The range is whole display units: each end converts back inside.
    EXPECT_LE(max, c.max);
    EXPECT_GE(min, c.min);
    if (c.found != 0) {
      EXPECT_GT(max, c.max - ItemUnitsToDots(&inst_, 0, 1));
      EXPECT_LT(min, c.min + ItemUnitsToDots(&inst_, 0, 1));
    }
  }
  // Without a table row the numeric record gives the range, rounded inward.
  Set(Item::zdmPaperFreeSizeTray, 1);
  int32_t min = 0, max = 0;
  ASSERT_EQ(FreeSizeControlLimits(&inst_, input, Control(kDialogFreeSizeInput, 2682), &min, &max), 1);
  EXPECT_EQ(min, 500);   // 2362 dots: 50 mm
  EXPECT_EQ(max, 3000);  // 14173 dots: 300 mm, whose own dots are 14172
  Set(Item::zdmDspUnit, 1);
  ASSERT_EQ(FreeSizeControlLimits(&inst_, input, Control(kDialogFreeSizeInput, 2682), &min, &max), 1);
  EXPECT_EQ(min, 197);   // 1.97 inch is the first whole 0.01 inch above 2362 dots
  EXPECT_EQ(max, 1181);
  EXPECT_EQ(FreeSizeIsDefaultValue(&inst_, kLengthDefault, 1), 1);
  EXPECT_EQ(FreeSizeIsDefaultValue(&inst_, kWidthDefault, 1), 0);
  EXPECT_EQ(FreeSizeIsDefaultValue(&inst_, kWidthDefault, 0), 1);
}

}  // namespace

namespace {

// The slot list as the page shows it: the resource module's template run by
// the engine's page procedure. The picture goes to $ZELT_PICTURE_DIR when
// set (to be looked at), else into the test's root.
TEST_F(CustomSizeTest, TheSlotListPagePicture) {
  HWND window = OpenTemplatePage(kDialogFreeSizeList);
  ASSERT_NE(window, nullptr);
  ControlDescriptor* list = Control(kDialogFreeSizeList, kControlFreeSizeSlots);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->hwnd, nullptr);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 10);
  // Named slots of growing sizes (the page loaded the empty stored ones),
  // all ten rows in view.
  NameSlots();
  for (int i = 0; i < kFreeSizeUserSlots; ++i) {
    Slot(i).width = 2362 + 472 * i;
    Slot(i).length = 4200 + 500 * i;
  }
  const auto rowHeight = static_cast<int>(SendMessageW(list->hwnd, LB_GETITEMHEIGHT, 0, 0));
  SetWindowPos(list->hwnd, HWND_TOP, 400, 150, 190, rowHeight * 10 + 4, SWP_SHOWWINDOW);
  ListApplyFreeSize(&inst_, 0);
  // Slot 4 chosen: its row is the highlighted one.
  SendMessageW(list->hwnd, LB_SETCURSEL, 4, 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kControlFreeSizeSlots, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list->hwnd));
  EXPECT_EQ(FreeSizeCurrentSlot(&inst_), 4);
  SendMessageW(list->hwnd, LB_SETTOPINDEX, 0, 0);
  SavePicture(window, "custom-size-slots.png");
}

}  // namespace

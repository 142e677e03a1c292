// The choice lists on the document page 1001 as a user works them: the
// media choice 2009 (an owner-drawn combo that refuses disabled options),
// also tried as a plain combo and as a list box, and the check list of
// Boolean settings.
#include "ui/engine/kind_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/ui_script.h"
#include "settings/model/control_extra.h"
#include "settings/model/item_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/kinds_fixture_test.h"
#include "ui/engine/page_messages.h"

namespace {

// Option codes of the media choice in testdata/models/ui_pages.zmd.
constexpr uint64_t kPlain = 10, kTransparency = 13, kThick = 15;
constexpr uint16_t kMediaChoice = 2009;
constexpr uint16_t kKindCombo = 43;
constexpr uint16_t kKindChoice = 48;
constexpr uint64_t kCustomPreset = 118;

// Opens page 1001 with chosen values and works its media control through real window messages. The
// base fixture supplies the instance, the page helpers and the record of events heard; each test
// destroys the page window itself when it needs to open the page again.
class KindListsTest : public KindsTest {
 protected:
  void SetUp() override {
    // The base fixture has to come first, since the lookups below use the instance it sets up. A
    // failed assertion here keeps the test body from running with null items.
    KindsTest::SetUp();
    media_ = ItemOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE");
    duplex_ = ItemOf("KVD_IDC_EDIT_CHOICE_DUPLEX");
    ASSERT_NE(media_, nullptr);
    ASSERT_NE(duplex_, nullptr);
    // No preset is chosen, so page 1001 reloads none after a command.
    ItemSetCodeById(&inst_, Item::zdmPresetNo, kCustomPreset);
  }
  // Page 1001 with the media choice bound, duplex as given.
  ControlDescriptor* OpenMedia(uint64_t duplex, uint64_t media) {
    // Both values are written before the page is opened, so the list is filled and its row
    // selected under the rules that follow from them.
    ItemWriteCode(&inst_, duplex_, duplex);
    ItemWriteCode(&inst_, media_, media);
    page_ = OpenPage(1001);
    if (page_ == nullptr) return nullptr;
    ControlDescriptor* control = DialogFindControlById(&inst_, page_, kMediaChoice);
    // Null also covers a control bound to another item or one without a window, so the callers'
    // single null check is enough.
    return control != nullptr && control->item == media_ && control->hwnd != nullptr ? control : nullptr;
  }
  // Compares rows by their option values, which is what the handlers use, and not by their texts.
  std::vector<uint64_t> Rows(HWND window, bool combo) {
    std::vector<uint64_t> rows;
    const auto n = static_cast<int>(SendMessageW(window, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      rows.push_back(static_cast<uint64_t>(SendMessageW(window, combo ? CB_GETITEMDATA : LB_GETITEMDATA, i, 0)));
    }
    return rows;
  }
  // -1 when no row is selected, for both window classes.
  int Selected(HWND window, bool combo) {
    return static_cast<int>(SendMessageW(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  }
  // The user picks the row of the control.
  void Pick(HWND window, int row, std::vector<HostUiStep> after = {}) {
    // The selection runs as a scripted user step, so the control sends its own notification. The
    // steps in after answer message boxes that open during that notification and must be queued
    // before the run starts.
    HostUiStep step = HostUiStep::Select(0, row);
    step.window = window;
    std::vector<HostUiStep> steps{step};
    for (HostUiStep& s : after) steps.push_back(std::move(s));
    HostUiScriptSet(std::move(steps));
    EXPECT_TRUE(HostUiRun());
    // Handles what was posted during the run, so that the caller sees the final state.
    Pump();
    for (const std::string& e : HostUiScriptErrors()) ADD_FAILURE() << e;
  }
  bool Written(const SettingItem* item) const { return (item->stateBits & kItemStateWriteMask) != 0; }
  // Clears the bit on every item, so that a bit found later comes from the action under test and
  // not from the setup.
  void ClearWrites() {
    for (uint32_t i = 0; i < inst_.itemCount; ++i) inst_.items[i].stateBits &= ~kItemStateWriteMask;
  }

  SettingItem* media_ = nullptr;
  SettingItem* duplex_ = nullptr;
  DialogDescriptor* page_ = nullptr;
};

// Checks both the filled rows and the selected one. With duplex 1 the thick option is hidden,
// leaving 10 and 13, and the value 13 selects row 1; a disabled option still gets its row.
TEST_F(KindListsTest, AChoiceOffersTheOptionsTheRulesDoNotHideAndShowsTheValue) {
  struct Case {
    uint64_t duplex, media;
    std::vector<uint64_t> rows;
    int selected;
  } cases[] = {
      {0, kThick, {kPlain, kTransparency, kThick}, 2},
      {1, kTransparency, {kPlain, kTransparency}, 1},  // thick hidden, transparency only disabled
      {0, kPlain, {kPlain, kTransparency, kThick}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    ControlDescriptor* control = OpenMedia(c.duplex, c.media);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Rows(control->hwnd, true), c.rows);
    EXPECT_EQ(Selected(control->hwnd, true), c.selected);
    WCHAR text[64] = {};
    SendMessageW(control->hwnd, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"Plain paper");  // the option's resource string
    // The next case has to open the page again to have its list filled under its own values.
    DestroyWindow(page_->hwnd);
  }
}

// Contrasts the two combo kinds after the value changes to one without a row: the plain combo
// clears its selection whether or not the item was written, while the choice combo keeps row 0 in
// both cases.
TEST_F(KindListsTest, AHiddenValueEmptiesAComboButAChoiceKeepsItsRowUntilTheItemIsWritten) {
  struct Case {
    uint16_t kind;
    bool written;
    int selected;  // after the value became thick while duplex hides it
  } cases[] = {{kKindCombo, false, -1}, {kKindCombo, true, -1}, {kKindChoice, false, 0}, {kKindChoice, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " written " << c.written);
    ControlDescriptor* control = OpenMedia(1, kPlain);
    ASSERT_NE(control, nullptr);
    // The kind is switched after opening, so that the same window goes through either kind's
    // update.
    control->kind = c.kind;
    ASSERT_EQ(Selected(control->hwnd, true), 0);
    ItemWriteCode(&inst_, media_, kThick);
    // The write above sets the item's write bit, so the unwritten case has to remove it before the
    // update.
    if (!c.written) ClearWrites();
    CtrlUpdate(&inst_, page_, control);
    EXPECT_EQ(Selected(control->hwnd, true), c.selected);
    DestroyWindow(page_->hwnd);
  }
  // A choice moves to a shown value only after a write.
  ControlDescriptor* control = OpenMedia(0, kPlain);
  // Duplex 0 shows the thick option, so now a matching row exists. The first update finds no write
  // bit and leaves row 0; the second comes after a write and moves to row 2.
  ASSERT_NE(control, nullptr);
  ItemWriteCode(&inst_, media_, kThick);
  ClearWrites();
  CtrlUpdate(&inst_, page_, control);
  EXPECT_EQ(Selected(control->hwnd, true), 0);
  ItemWriteCode(&inst_, media_, kThick);
  CtrlUpdate(&inst_, page_, control);
  EXPECT_EQ(Selected(control->hwnd, true), 2);
}

// Goes through the conditions of a refusal one at a time. Duplex 1 leaves transparency visible but
// disabled, so picking row 1 is refused when both the flag and a message string are there, and
// stored otherwise.
TEST_F(KindListsTest, ADisabledOptionIsRefusedWithTheControlsMessageOnlyWithTheRefuseFlag) {
  // Choice data with the refuse flag at 0. It is static because the control keeps a pointer to it
  // beyond this block.
  static const ExtraChoice kNoRefusal = {{kExtraChoice}, 0, 0, 7005, 0, 0, 0, nullptr};
  struct Case {
    bool refuse;
    uint16_t refusal;
    bool box;
    uint64_t stored;
  } cases[] = {
      {true, 10020, true, kPlain},
      {true, 0, false, kTransparency},  // no message: the rules decide
      {false, 10020, false, kTransparency},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refuse << " " << c.refusal);
    ControlDescriptor* control = OpenMedia(1, kPlain);
    ASSERT_NE(control, nullptr);
    if (!c.refuse) control->extra = &kNoRefusal;
    control->refusalStringId = c.refusal;
    ClearWrites();
    // The journal keeps the boxes of earlier cases, so just the increase is compared.
    const size_t boxes = HostMessageBoxJournal().size();
    std::vector<HostUiStep> answer;
    // An answer is scripted only where a box is expected, because an answer left over or missing
    // would upset the script.
    if (c.box) answer.push_back(HostUiStep::Answer(IDOK));
    Pick(control->hwnd, 1, std::move(answer));
    const auto journal = HostMessageBoxJournal();
    ASSERT_EQ(journal.size() - boxes, c.box ? 1u : 0u);
    if (c.box) {
      WCHAR text[1025] = {};
      ResLoadString(&inst_, c.refusal, text, 1025, 0);
      EXPECT_EQ(journal.back().caption, u"Information");
      EXPECT_EQ(journal.back().text, std::u16string(text));
      EXPECT_EQ(journal.back().type, static_cast<UINT>(MB_ICONINFORMATION));
      EXPECT_EQ(journal.back().owner, control->hwnd);
      // After the refusal the window shows the old row again and the item carries no write bit, so
      // the new value was not stored even for a moment.
      EXPECT_EQ(Selected(control->hwnd, true), 0);
      EXPECT_FALSE(Written(media_));
    }
    EXPECT_EQ(ItemGetCode(&inst_, media_), c.stored);
    DestroyWindow(page_->hwnd);
  }
}

// Row 0 repeats the current value: the combo runs the rules once without a read-back event, while
// the list box does nothing. Row 2 is a real change: both run the rules once, and the read-back
// event comes from the combo alone.
TEST_F(KindListsTest, TheSameChoiceRerunsTheRulesInAComboAndDoesNothingInAListBox) {
  struct Case {
    bool listBox;
    int row;
    uint64_t stored;
    int ruleRuns;  // follow-ups of the rules
    int readBacks;  // event 67
  } cases[] = {
      {false, 0, kPlain, 1, 0},
      {false, 2, kThick, 1, 1},
      {true, 0, kPlain, 0, 0},
      {true, 2, kThick, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.listBox ? "list " : "combo ") << c.row);
    ControlDescriptor* control = OpenMedia(0, kPlain);
    ASSERT_NE(control, nullptr);
    HWND window = control->hwnd;
    if (c.listBox) {
      control->kind = kKindListBox;
      // The combo window is exchanged for a list box under the same descriptor. LBS_NOTIFY is
      // needed, or the list box would not report a selection change.
      window = Replace(page_, control, u"LISTBOX", LBS_NOTIFY, 120, 80);
      // The new window is empty; init fills it through the handler of the kind set above.
      CtrlInit(&inst_, page_, control);
      ASSERT_EQ(Rows(window, false), (std::vector<uint64_t>{kPlain, kTransparency, kThick}));
      ASSERT_EQ(Selected(window, false), 0);
    }
    // Opening the page and init may have left write bits and events behind, so the counters start
    // from zero just before the pick.
    ClearWrites();
    heard_.events.clear();
    heard_.sheetChanged = 0;
    Pick(window, c.row);
    EXPECT_EQ(ItemGetCode(&inst_, media_), c.stored);
    // Rerunning the rules for an unchanged value must not make the sheet believe something was
    // edited.
    EXPECT_EQ(heard_.sheetChanged != 0, c.row != 0) << "the page tells the sheet of a write";
    EXPECT_EQ(Heard(kUcfEventRuleFollowUp), c.ruleRuns);
    EXPECT_EQ(Heard(kUcfEventComboReadBack), c.readBacks);
    DestroyWindow(page_->hwnd);
  }
}

TEST_F(KindListsTest, AComboOfAPageInTheBackgroundIgnoresTheChoice) {
  ControlDescriptor* control = OpenMedia(0, kPlain);
  ASSERT_NE(control, nullptr);
  // Makes another page the current one while the control still belongs to page 1001, so the
  // notification is ignored and the setting stays plain.
  inst_.currentDialogId = 1002;
  heard_.events.clear();
  Pick(control->hwnd, 2);
  EXPECT_EQ(ItemGetCode(&inst_, media_), kPlain);
  EXPECT_EQ(Heard(kUcfEventRuleFollowUp), 0);
}

// The list has three rows here, so the first row, which asks for nothing, is checked against the
// second and third.
TEST_F(KindListsTest, OpeningAComboOnItsSecondToFourthRowAsksForItsChoicesAgain) {
  ControlDescriptor* control = OpenMedia(0, kPlain);
  ASSERT_NE(control, nullptr);
  for (int row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    // Removes a request posted for the previous row, which would otherwise be taken for this
    // one's.
    Pump();
    SendMessageW(control->hwnd, CB_SETCURSEL, row, 0);
    // The handler is called directly, since setting the selection and opening the list for real
    // would bring in further messages.
    EXPECT_EQ(CtrlKindComboCommand(&inst_, page_, control, MAKEWPARAM(kMediaChoice, CBN_DROPDOWN), 0), 0);
    MSG msg{};
    // The filter lets just the one message through, and PM_REMOVE takes it off the queue. It is
    // found without pumping because the handler posted it to the control's own window.
    EXPECT_EQ(PeekMessageW(&msg, control->hwnd, kMsgReinitChoices, kMsgReinitChoices, PM_REMOVE) != 0, row != 0);
  }
}

// The prompt comes up while the new value is being applied. Cancelling leaves plain in place, so
// the value read afterwards equals the old one and no event goes out; confirming stores
// transparency and sends one.
TEST_F(KindListsTest, AChoiceRefusedAtItsConflictPromptSendsNoReadBack) {
  // The model of the base fixture is dropped, cache included, so that the other model is really
  // loaded in its place.
  inst_.image = nullptr;
  ModelCacheFreeAll();
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  // Repeats the step from SetUp, because the instance now runs on a freshly loaded model.
  ItemSetCodeById(&inst_, Item::zdmPresetNo, kCustomPreset);
  struct Case {
    int answer;
    uint64_t stored;
    int readBacks;
  } cases[] = {{IDCANCEL, kPlain, 0}, {IDOK, kTransparency, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ControlDescriptor* control = OpenMedia(0, kPlain);
    ASSERT_NE(control, nullptr);
    // Events from opening the page do not count towards the choice.
    heard_.events.clear();
    Pick(control->hwnd, 1, {HostUiStep::Answer(c.answer)});
    EXPECT_EQ(ItemGetCode(&inst_, media_), c.stored);
    EXPECT_EQ(Heard(kUcfEventComboReadBack), c.readBacks);
    DestroyWindow(page_->hwnd);
  }
}

// ---- The check list ---------------------------------------------------------------

TEST_F(KindListsTest, ACheckListRowTogglesOnlyItsItemAndTheSheetIsAlwaysTold) {
  page_ = OpenPage(1001);
  ASSERT_NE(page_, nullptr);
  // The hidden-function list of 1065 over a list of three rows; the items
  // of its extra list are 349, 350 and on.
  ControlDescriptor control = *DialogFindControlById(&inst_, DialogFindById(&inst_, 1065), 2817);
  ASSERT_NE(control.extra, nullptr);
  // The list's rows have items of their own, but the handler turns away a control without a bound
  // item, so any valid one will do. It is a copy of the descriptor, so the page's own entry is
  // unchanged.
  control.item = media_;
  control.state = 0;
  Replace(page_, &control, u"LISTBOX", LBS_NOTIFY | LBS_OWNERDRAWFIXED, 120, 80);
  for (uint16_t value : {10, 13, 15}) {
    const auto row = SendMessageW(control.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    SendMessageW(control.hwnd, LB_SETITEMDATA, row, value);
  }
  struct Case {
    UINT msg;
    WPARAM wParam;
    int row;
    bool disabled;
    uint32_t toggled;  // 0: none
  } cases[] = {
      {WM_CHAR, ' ', 0, false, 349},
      {WM_LBUTTONUP, 0, 1, false, 350},
      {WM_CHAR, ' ', -1, false, 0},   // no row selected
      {WM_LBUTTONUP, 0, 2, true, 0},  // the control is disabled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.msg << " row " << c.row);
    // Starts each case with the three items off, so that a value of 1 afterwards can come only
    // from the toggle under test.
    for (uint32_t id : {349u, 350u, 351u}) ItemSetCodeById(&inst_, id, 0);
    control.state = c.disabled ? 0x4 : 0;
    // Row -1 clears the selection, which gives the case with no current row.
    SendMessageW(control.hwnd, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
    heard_.sheetChanged = 0;
    EXPECT_EQ(CtrlKindCheckListMessage(&inst_, page_, &control, c.msg, c.wParam, 0), 0);
    // The neighbours are checked as well, so a toggle that lands on the wrong row's item is
    // caught.
    for (uint32_t id : {349u, 350u, 351u}) {
      EXPECT_EQ(ItemGetCodeById(&inst_, id), id == c.toggled ? 1u : 0u) << id;
    }
    // One notice per message, including the two cases in which nothing is toggled.
    EXPECT_EQ(heard_.sheetChanged, 1);
  }
  // A second toggle turns the item back off; other characters are not toggles.
  control.state = 0;
  // The item goes 0, 1, then stays 1 for the letter, then 0. If the letter toggled too, the last
  // step would end at 1.
  SendMessageW(control.hwnd, LB_SETCURSEL, 0, 0);
  CtrlKindCheckListMessage(&inst_, page_, &control, WM_CHAR, ' ', 0);
  EXPECT_EQ(ItemGetCodeById(&inst_, 349), 1u);
  CtrlKindCheckListMessage(&inst_, page_, &control, WM_CHAR, 'x', 0);
  CtrlKindCheckListMessage(&inst_, page_, &control, WM_CHAR, ' ', 0);
  EXPECT_EQ(ItemGetCodeById(&inst_, 349), 0u);
}

TEST_F(KindListsTest, ACheckListRowPastTheEndOfItsItemListTogglesNothing) {
  page_ = OpenPage(1001);
  ASSERT_NE(page_, nullptr);
  // The 0 in the middle ends the list, and 351 behind it serves as a trap: row 2 hits the 0 itself
  // and row 3 would reach 351 if the search did not stop there.
  static const uint16_t kTwoItems[] = {349, 350, 0, 351};
  ControlDescriptor control = *DialogFindControlById(&inst_, DialogFindById(&inst_, 1065), 2817);
  control.extra = reinterpret_cast<const ControlExtraData*>(kTwoItems);
  control.item = media_;
  control.state = 0;
  Replace(page_, &control, u"LISTBOX", LBS_NOTIFY, 120, 80);
  // Four rows, so that rows 2 and 3 can really be selected although the item list ends after two.
  for (int i = 0; i < 4; ++i) SendMessageW(control.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
  for (int row : {2, 3}) {
    SendMessageW(control.hwnd, LB_SETCURSEL, row, 0);
    CtrlKindCheckListMessage(&inst_, page_, &control, WM_CHAR, ' ', 0);
  }
  EXPECT_EQ(ItemGetCodeById(&inst_, 351), 0u);
}

// ---- Drawing ------------------------------------------------------------------------

TEST_F(KindListsTest, ARefusedDisabledOptionIsDrawnGreyAfterItsMarkAndOthersInTheirStateColour) {
  // Duplex 1 disables transparency, which gives row 1 the grey text and the mark; the other cases
  // use row 0 and vary the row's and the control's state.
  ControlDescriptor* control = OpenMedia(1, kPlain);
  ASSERT_NE(control, nullptr);
  HDC screen = GetDC(nullptr);
  HDC hdc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a bitmap compatible with a fresh memory context would
  // be monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  HGDIOBJ old = SelectObject(hdc, bitmap);
  ReleaseDC(nullptr, screen);
  struct Case {
    int row;
    UINT state;
    bool disabled;
    COLORREF colour;
    int x;  // of the text
  } cases[] = {
      {1, 0, false, GetSysColor(COLOR_GRAYTEXT), 16},  // transparency: disabled by the rules
      {0, ODS_SELECTED, false, GetSysColor(COLOR_HIGHLIGHTTEXT), 0},
      {0, 0, false, GetSysColor(COLOR_MENUTEXT), 0},
      {0, 0, true, GetSysColor(COLOR_GRAYTEXT), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // 0x4 is one of the two state bits the handlers read as disabled.
    control->state = c.disabled ? 0x4 : 0;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = kMediaChoice;
    item.itemID = static_cast<UINT>(c.row);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hwndItem = control->hwnd;
    item.hDC = hdc;
    // A row 16 high gives a mark 16 wide, so the text of the marked row is expected at x 16 and
    // that of the others at 0.
    item.rcItem = {0, 0, 200, 16};
    item.itemData = static_cast<ULONG_PTR>(SendMessageW(control->hwnd, CB_GETITEMDATA, c.row, 0));
    HostDrawJournalEnable(true);
    EXPECT_EQ(CtrlKindComboMessage(&inst_, page_, control, WM_DRAWITEM, kMediaChoice,
                                   reinterpret_cast<LPARAM>(&item)),
              1);
    std::vector<HostDrawRecord> texts;
    // Pictures and fills may be in the journal as well; the colour and position to check are those
    // of the text output.
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function == "ExtTextOutW") texts.push_back(r);
    }
    HostDrawJournalEnable(false);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, c.colour);
    EXPECT_EQ(texts[0].at.x, c.x);
  }
  // The old bitmap goes back into the context first, since a bitmap that is still selected cannot
  // be deleted.
  SelectObject(hdc, old);
  DeleteObject(bitmap);
  DeleteDC(hdc);
}

// A tip needs both an open list and a selected row, so each of the two is missing once.
TEST_F(KindListsTest, TheSelectedRowOfADroppedChoiceShowsItsTipBesideTheList) {
  ControlDescriptor* control = OpenMedia(0, kPlain);
  ASSERT_NE(control, nullptr);
  HDC screen = GetDC(nullptr);
  HDC hdc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  HGDIOBJ old = SelectObject(hdc, bitmap);
  ReleaseDC(nullptr, screen);
  struct Case {
    bool dropped;
    UINT state;
    bool tip;
  } cases[] = {{true, ODS_SELECTED, true}, {true, 0, false}, {false, ODS_SELECTED, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dropped << " " << c.state);
    // Removes the tip of the previous case, so that a tip window found after drawing belongs to
    // this one.
    if (state_->tipWindow != nullptr) DestroyWindow(state_->tipWindow);
    state_->tipWindow = nullptr;
    SendMessageW(control->hwnd, CB_SHOWDROPDOWN, c.dropped ? TRUE : FALSE, 0);
    SendMessageW(control->hwnd, CB_SETCURSEL, 2, 0);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = kMediaChoice;
    item.itemID = 2;
    // A selection change alone is enough to have the row painted, and with it the tip shown.
    item.itemAction = ODA_SELECT;
    item.itemState = c.state;
    item.hwndItem = control->hwnd;
    item.hDC = hdc;
    // Third row of a list with rows 16 high: its top at 32 is the distance expected below the
    // combo box.
    item.rcItem = {0, 32, 200, 48};
    item.itemData = kThick;
    CtrlKindComboMessage(&inst_, page_, control, WM_DRAWITEM, kMediaChoice, reinterpret_cast<LPARAM>(&item));
    ASSERT_EQ(state_->tipWindow != nullptr, c.tip);
    if (!c.tip) continue;
    EXPECT_EQ(state_->tipKey, 2);  // the row
    RECT combo{}, tip{};
    GetWindowRect(control->hwnd, &combo);
    GetWindowRect(state_->tipWindow, &tip);
    // Both rectangles are in screen coordinates, so this also covers the conversion to page
    // coordinates and back.
    EXPECT_EQ(tip.left, combo.right);
    EXPECT_EQ(tip.top, combo.bottom + 32);
  }
  SendMessageW(control->hwnd, CB_SHOWDROPDOWN, FALSE, 0);
  SelectObject(hdc, old);
  DeleteObject(bitmap);
  DeleteDC(hdc);
}

// Covers both handlers with an enabled and a disabled control, and one message from a foreign
// window, which must be answered with 0.
TEST_F(KindListsTest, PictureAndCheckListsAnswerTheirBackgroundBrush) {
  page_ = OpenPage(1001);
  ASSERT_NE(page_, nullptr);
  ASSERT_NE(state_->faceBrush, nullptr);
  ControlDescriptor control = *DialogFindControlById(&inst_, page_, kMediaChoice);
  control.item = media_;
  Replace(page_, &control, u"LISTBOX", LBS_OWNERDRAWFIXED, 120, 80);
  struct Case {
    uint16_t kind;
    bool disabled;
    bool ownWindow;
    LRESULT answer;
    HGDIOBJ brush;
  } cases[] = {
      {kKindPictureList, false, true, 1, GetStockObject(WHITE_BRUSH)},
      {kKindPictureList, true, true, 1, state_->faceBrush},
      {kKindCheckList, false, true, 1, GetStockObject(WHITE_BRUSH)},
      {kKindCheckList, true, true, 1, state_->faceBrush},
      {kKindPictureList, false, false, 0, nullptr},  // another list's message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " disabled " << c.disabled << " own " << c.ownWindow);
    control.kind = c.kind;
    control.state = c.disabled ? 0x4 : 0;
    // Cleared so that a brush found afterwards was put there by this case and not by the one
    // before.
    SetWindowLongPtrW(page_->hwnd, DWLP_MSGRESULT, 0);
    // The page window stands in for a list box other than the control's own.
    const LPARAM from = reinterpret_cast<LPARAM>(c.ownWindow ? control.hwnd : page_->hwnd);
    const LRESULT answer = c.kind == kKindCheckList
                               ? CtrlKindCheckListMessage(&inst_, page_, &control, WM_CTLCOLORLISTBOX, 0, from)
                               : CtrlKindPictureListMessage(&inst_, page_, &control, WM_CTLCOLORLISTBOX, 0, from);
    EXPECT_EQ(answer, c.answer);
    if (c.answer == 1) EXPECT_EQ(GetWindowLongPtrW(page_->hwnd, DWLP_MSGRESULT), reinterpret_cast<LONG_PTR>(c.brush));
  }
}

TEST_F(KindListsTest, ACheckListRowShowsItsOptionTextAfterTheCheckGreyedWhenDisabled) {
  ControlDescriptor* media = OpenMedia(1, kPlain);  // transparency disabled by the rules
  ASSERT_NE(media, nullptr);
  // A copy keeps the media feature's node, so the handler can ask the rules whether the row's
  // option is disabled.
  ControlDescriptor control = *media;
  control.kind = kKindCheckList;
  static const uint16_t kItems[] = {349, 350, 0};
  control.extra = reinterpret_cast<const ControlExtraData*>(kItems);
  Replace(page_, &control, u"LISTBOX", LBS_OWNERDRAWFIXED, 120, 80);
  HDC screen = GetDC(nullptr);
  HDC hdc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  HGDIOBJ old = SelectObject(hdc, bitmap);
  ReleaseDC(nullptr, screen);
  SIZE size{};
  // The text offset depends on the font height, so it is measured in the same context the rows are
  // drawn into.
  DlgTextExtent(hdc, u"Plain paper", &size);
  struct Case {
    int row;
    uint64_t option;
    bool disabled;
    const char16_t* text;
    COLORREF colour;
  } cases[] = {
      {0, kPlain, false, u"Plain paper", GetSysColor(COLOR_MENUTEXT)},
      {1, kTransparency, false, u"Transparency", GetSysColor(COLOR_GRAYTEXT)},  // its option is disabled
      {0, kPlain, true, u"Plain paper", GetSysColor(COLOR_GRAYTEXT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    control.state = c.disabled ? 0x4 : 0;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = static_cast<UINT>(c.row);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = control.hwnd;
    item.hDC = hdc;
    item.rcItem = {0, 0, 200, 16};
    // The option value is passed in the draw request itself; the list box needs no rows, since the
    // text is loaded by that value.
    item.itemData = c.option;
    HostDrawJournalEnable(true);
    EXPECT_EQ(CtrlKindCheckListMessage(&inst_, page_, &control, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)), 1);
    std::vector<HostDrawRecord> texts;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function == "ExtTextOutW") texts.push_back(r);
    }
    HostDrawJournalEnable(false);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.text);
    EXPECT_EQ(texts[0].color, c.colour);
    // The expected distance is the same for normal and greyed rows: twice the text height, which
    // leaves room for the check.
    EXPECT_EQ(texts[0].at.x, 2 * size.cy);
  }
  SelectObject(hdc, old);
  DeleteObject(bitmap);
  DeleteDC(hdc);
}

// A signed 16-bit setting reads back sign-extended; a choice over it
// compares the low 16 bits only, a list box all 32.
TEST_F(KindListsTest, ASixteenBitSettingMatchesItsRowByTheLowSixteenBits) {
  ControlDescriptor* media = OpenMedia(0, kPlain);
  ASSERT_NE(media, nullptr);
  SettingItem* narrow = nullptr;
  for (uint32_t i = 0; i < inst_.itemCount && narrow == nullptr; ++i) {
    SettingItem* item = &inst_.items[i];
    // Looks for a signed two-byte item. The loop ends at the first one that reads back wider than
    // 16 bits.
    if (ItemType(item) != 2 || ItemLength(item) != 2 || ItemRegion(item) == 0) continue;
    // The probe overwrites the item, so its value is saved here and restored below, whether or not
    // the item is the one sought.
    const uint64_t saved = ItemGetValue(&inst_, static_cast<uint32_t>(item->id));
    ItemWriteCode(&inst_, item, 0xFFFF);
    if ((ItemGetCode(&inst_, item) >> 16) != 0) narrow = item;  // read back wider than 16 bits
    ItemSetValue(&inst_, static_cast<uint32_t>(item->id), saved);
  }
  ASSERT_NE(narrow, nullptr) << "no signed 16-bit item";
  struct Case {
    uint16_t kind;
    int selected;
  } cases[] = {{kKindCombo, 1}, {kKindListBox, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ControlDescriptor control = *media;
    control.kind = c.kind;
    control.item = narrow;
    const bool combo = c.kind == kKindCombo;
    Replace(page_, &control, combo ? u"COMBOBOX" : u"LISTBOX", combo ? CBS_DROPDOWNLIST : 0, 120, 80);
    // The first row holds a value that matches in neither comparison, so finding row 1 shows a
    // real search and not a default to the first row.
    for (uint64_t data : {uint64_t{5}, uint64_t{0xFFFF}}) {
      const auto row = SendMessageW(control.hwnd, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
      // The rows are made by hand because the media options do not include the value needed here.
      SendMessageW(control.hwnd, combo ? CB_SETITEMDATA : LB_SETITEMDATA, row, static_cast<LPARAM>(data));
    }
    ItemWriteCode(&inst_, narrow, 0xFFFF);
    CtrlUpdate(&inst_, page_, &control);
    EXPECT_EQ(Selected(control.hwnd, combo), c.selected);
    DestroyWindow(control.hwnd);
  }
}

}  // namespace

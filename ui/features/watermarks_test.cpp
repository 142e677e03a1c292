// The watermark list of page 1003: the list combo filled from the stored
// entries, the enable rules of its buttons, the delete with its refusals
// and questions, the check box, and the editors opened for a new or an
// edited entry.
#include "ui/features/watermarks.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_fonts.h"
#include "platform/ui_script.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/page_refresh.h"
#include "ui/features/features_fixture_test.h"

namespace {

// One entry as a test wants it stored. The kind picks the item that takes the name: kind 1 goes to
// the text name, every other kind to the image name (see NameItem).
struct Stamp {
  uint64_t kind;
  std::u16string name;
};

// A page with a live list combo, check box and five buttons over a loaded model. A test normally
// runs Store, Fill, SelectRow and Press, then compares the combo (Rows, Selection) with the stored
// entries (StoredName). Store and StoredName both work through the current items, so a test sets
// or checks those items after Store and before StoredName.
class WatermarkTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    // Each undo slot gets its own zeroed buffer of full settings size. TearDown frees them and
    // nulls the slots before the base class takes down the rest.
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    // The face list is emptied first, so the font combo of the text editor sees just the faces
    // named here and in the test itself.
    HostClearFonts();
    HostAddFont(u"Arial", TRUETYPE_FONTTYPE);
    HostAddFont(u"Courier New", TRUETYPE_FONTTYPE);
    page_ = OpenPage(kPageWatermarks);
    ASSERT_NE(page_, nullptr);
    PageBindControls(&inst_, page_);
    // The editors' texts and the items they show.
    Bind(kPageTextWatermark, kTextWatermarkName, Item::wdmWmCharName);
    // The editors' edit fields reach the settings through the item of their descriptor. Image and
    // overlay editors share the same two items, so the stored kind is what tells their entries
    // apart.
    Bind(kPageTextWatermark, kTextWatermarkText, Item::wdmWmChar);
    Bind(kPageImageWatermark, kImageWatermarkName, Item::wdmWmImageName);
    Bind(kPageImageWatermark, kImageWatermarkFile, Item::wdmWmImage);
    Bind(kPageOverlay, kOverlayName, Item::wdmWmImageName);
    Bind(kPageOverlay, kOverlayFile, Item::wdmWmImage);
    list_ = Child(page_, kWatermarkList, u"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 200);
    check_ = Child(page_, kWatermarkCheck, u"BUTTON", BS_AUTOCHECKBOX, 210, 20);
    // Tops run 240, 264, 288, 312 and 336: 20 high with a gap of 4, starting below the check box,
    // which ends at 230.
    int y = 240;
    for (uint16_t id : {kWatermarkEdit, kWatermarkNewText, kWatermarkNewImage, kWatermarkNewOverlay, kWatermarkDelete}) {
      Child(page_, id, u"BUTTON", BS_PUSHBUTTON, y, 20);
      y += 24;
    }
    HostUiScriptReset();
  }
  // What the test created is released before FeatureTest::TearDown. Each freed pointer is nulled,
  // so nothing later can release it a second time.
  void TearDown() override {
    HostUiScriptReset();
    HostClearFonts();
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    MemFree(state_->printerList);
    state_->printerList = nullptr;
    // The brushes may not exist, as not every test makes the page paint, so null is skipped.
    for (HBRUSH__** brush : {&state_->faceBrush, &state_->whiteBrush}) {
      if (*brush != nullptr) DeleteObject(*brush);
      *brush = nullptr;
    }
    FeatureTest::TearDown();
  }
  // An item the model already gave the control is kept. A failed assertion leaves Bind alone:
  // SetUp carries on with the next call, and the failure is reported against the control id.
  void Bind(uint16_t dialog, uint16_t id, uint32_t item) {
    ControlDescriptor* c = Control(dialog, id);
    ASSERT_NE(c, nullptr) << id;
    if (c->item == nullptr) c->item = ItemFind(&inst_, item);
    ASSERT_NE(c->item, nullptr) << id;
  }
  // An unknown kind such as 7 also lands in the image name.
  static uint32_t NameItem(uint64_t kind) { return kind == 1 ? Item::wdmWmCharName : Item::wdmWmImageName; }
  // The buffer starts zeroed, so an item that writes nothing into it reads as an empty string.
  std::u16string Text(uint32_t id) {
    WCHAR text[kInstTextChars] = {};
    ItemGetString(&inst_, ItemFind(&inst_, id), text);
    return text;
  }
  void SetText(uint32_t id, const std::u16string& text) { ItemSetString(&inst_, ItemFind(&inst_, id), text.c_str()); }
  // The entries as stored, one after the other.
  void Store(const std::vector<Stamp>& stamps) {
    // Starting from a count of 0 drops the entries of an earlier Store. The count is not set again
    // here: saving entry after entry brings it up, to 7 for Seven().
    ListSetStampCount(&inst_, 0);
    for (size_t i = 0; i < stamps.size(); ++i) {
      ItemSetCodeById(&inst_, Item::zdmWmKind, stamps[i].kind);
      // Both names are cleared before one is set. Otherwise entry 1 of Seven(), an image, would be
      // saved with "mark0" still in its text name.
      SetText(Item::wdmWmCharName, u"");
      SetText(Item::wdmWmImageName, u"");
      SetText(NameItem(stamps[i].kind), stamps[i].name);
      ListSaveStamp(&inst_, static_cast<int>(i));
    }
  }
  // Kinds 1, 2, 3, 1, 2, 3, 1 with names mark0 to mark6. Entries 0-4 are the fixed ones, which
  // leaves 5 and 6 to delete.
  std::vector<Stamp> Seven() {
    std::vector<Stamp> stamps;
    for (int i = 0; i < 7; ++i) {
      stamps.push_back({static_cast<uint64_t>(1 + i % 3), u"mark" + std::u16string(1, static_cast<char16_t>(u'0' + i))});
    }
    return stamps;
  }
  // The name entry n is stored under.
  std::u16string StoredName(int n) {
    // Loading overwrites the current items with entry n, and its kind then decides which name to
    // read. Checks of the current items therefore have to come first.
    ListLoadStamp(&inst_, n);
    return Text(NameItem(ItemGetCodeById(&inst_, Item::zdmWmKind)));
  }
  void Fill() {
    // The handler leaves a combo that holds rows alone, so it must be emptied for the stored
    // entries to show.
    SendMessageW(list_->hwnd, CB_RESETCONTENT, 0, 0);
    ASSERT_EQ(UcfSendControlMessage(&inst_, page_, list_, WM_INITDIALOG, 0, 0), 1);
  }
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> rows;
    const LRESULT n = SendMessageW(list_->hwnd, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[256] = {};
      SendMessageW(list_->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
    return rows;
  }
  int Selection() { return static_cast<int>(SendMessageW(list_->hwnd, CB_GETCURSEL, 0, 0)); }
  // CB_SETCURSEL sends no notification to the parent. The CBN_SELCHANGE a user's choice would
  // cause is passed to the handler by hand.
  void SelectRow(int row) {
    SendMessageW(list_->hwnd, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    ASSERT_EQ(UcfSendControlMessage(&inst_, page_, list_, WM_COMMAND, MAKEWPARAM(kWatermarkList, CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(list_->hwnd)),
              1);
  }
  // The click goes straight to the control's handler, so the return value is the handler's own
  // answer. With an editor or a message box involved, the call comes back after the script has
  // closed it.
  int Press(uint16_t id) {
    ControlDescriptor* c = Control(kPageWatermarks, id);
    return UcfSendControlMessage(&inst_, page_, c, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(c->hwnd));
  }
  // Expected messages and captions are fetched by id, which keeps the tests free of the wording.
  std::u16string String(uint16_t id) {
    WCHAR text[kInstTextChars] = {};
    ResLoadString(&inst_, id, text, kInstTextChars, 0);
    return text;
  }

  // All three are set by SetUp. The button descriptors are looked up by id when they are needed.
  DialogDescriptor* page_ = nullptr;
  ControlDescriptor* list_ = nullptr;
  ControlDescriptor* check_ = nullptr;
};

// Kind 7 is no known kind, so its row reads "read error" instead of "odd" and the rows after it
// keep their numbers. The selection comes from the current-entry item, here 2.
TEST_F(WatermarkTest, TheListNamesEachEntryByItsKindAndLeavesTheSettingsAsTheyWere) {
  Store({{1, u"Secret"}, {2, u"Logo"}, {3, u"Letterhead"}, {7, u"odd"}, {1, u"Draft"}});
  // These follow Store, which leaves the last entry, "Draft" of kind 1, in the items. The values
  // differ from it and from entry 2, so a fill that failed to restore them would show.
  ItemSetCodeById(&inst_, Item::zdmWmID, 2);
  ItemSetCodeById(&inst_, Item::zdmWmKind, 3);
  SetText(Item::wdmWmCharName, u"current");
  Fill();
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Secret", u"Logo", u"Letterhead", u"read error", u"Draft"}));
  for (LRESULT i = 0; i < 5; ++i) EXPECT_EQ(SendMessageW(list_->hwnd, CB_GETITEMDATA, i, 0), i);
  EXPECT_EQ(Selection(), 2);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), 2u);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmKind), 3u);
  EXPECT_EQ(Text(Item::wdmWmCharName), u"current");
  // A list that holds rows is left as it is.
  Store({{1, u"Other"}});
  // Sent without emptying the combo: one entry is stored now, yet the five old rows stay.
  ASSERT_EQ(UcfSendControlMessage(&inst_, page_, list_, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(Rows().size(), 5u);
}

// Seven entries exist but the count claims 5000. The fill stops at 32 rows, still starts with
// mark0 and does not correct the stored count.
TEST_F(WatermarkTest, ADamagedStampCountListsNoMoreRowsThanTheListHolds) {
  Store(Seven());
  ListSetStampCount(&inst_, 5000);
  Fill();
  EXPECT_EQ(Rows().size(), static_cast<size_t>(kWatermarkMaxEntries));
  EXPECT_EQ(Rows().front(), u"mark0");
  EXPECT_EQ(ListGetStampCount(&inst_), 5000u);
}

// The New buttons turn grey at 32 rows and not at 31. Delete turns grey for rows 0-4 and without a
// selection, so row 4 of 7 is refused and row 5 is not. Edit is passed on with result 0.
TEST_F(WatermarkTest, TheButtonsAreGreyedForAFixedEntryAndAFullList) {
  // Otherwise the row stops the query unanswered: the rules decide.
  struct Case {
    int rows, selected;
    uint16_t button;
    int result;
    uint64_t answered;
  } cases[] = {
      {32, 10, kWatermarkNewText, 1, 1},  {32, 10, kWatermarkNewImage, 1, 1}, {32, 10, kWatermarkNewOverlay, 1, 1},
      {31, 10, kWatermarkNewText, 1, 0},  {31, 10, kWatermarkNewOverlay, 1, 0}, {32, 10, kWatermarkDelete, 1, 0},
      {7, 3, kWatermarkDelete, 1, 1},     {7, 4, kWatermarkDelete, 1, 1},     {7, 5, kWatermarkDelete, 1, 0},
      {7, -1, kWatermarkDelete, 1, 1},    {32, 3, kWatermarkEdit, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, row " << c.selected << ", button " << c.button);
    SendMessageW(list_->hwnd, CB_RESETCONTENT, 0, 0);
    // The rows go straight into the combo and no entries are stored, so the answers have to come
    // from the combo's row count and selection.
    for (int i = 0; i < c.rows; ++i) SendMessageW(list_->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"w"));
    // Row -1 clears the selection.
    SendMessageW(list_->hwnd, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    ControlDescriptor* button = Control(kPageWatermarks, c.button);
    button->state = 0x1;  // the hidden bits are kept
    UcfEnableQueryData query{reinterpret_cast<uint64_t>(button), reinterpret_cast<uint64_t>(page_), 0};
    EXPECT_EQ(WatermarkHandleEvent(&inst_, kUcfEventEnableQuery, &query, nullptr), c.result);
    EXPECT_EQ(query.answered, c.answered);
    // Greying adds bit 0x4 to the 0x1 already there, giving 0x5. An unanswered query leaves the
    // state at 0x1.
    EXPECT_EQ(button->state, c.answered != 0 ? 0x5 : 0x1);
  }
}

// Deleting entry 5 moves entry 6 into row 5, which stays selected. Deleting entry 6 leaves no row
// 6, so the selection falls back to 0. A refusal or a cancel keeps all seven entries and the
// selected row.
TEST_F(WatermarkTest, DeleteRefusesTheFixedEntriesAndAsksBeforeTheOthers) {
  struct Case {
    const char* name;
    int selected;
    bool overlayHidden;
    int answer;  // 0: no question
    uint16_t message;
    int count;
    int selectedAfter;
    std::vector<int> left;  // the old entries, in order
  } cases[] = {
      {"fixed entry", 3, false, 0, 10041, 7, 3, {0, 1, 2, 3, 4, 5, 6}},
      {"entry 5 of 7", 5, false, IDOK, 10029, 6, 5, {0, 1, 2, 3, 4, 6}},
      {"the last entry", 6, false, IDOK, 10029, 6, 0, {0, 1, 2, 3, 4, 5}},
      {"cancelled", 5, false, IDCANCEL, 10029, 7, 5, {0, 1, 2, 3, 4, 5, 6}},
      {"no overlays offered", 5, true, IDOK, 10063, 6, 5, {0, 1, 2, 3, 4, 6}},
  };
  const std::vector<Stamp> stamps = Seven();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(stamps);
    Fill();
    SelectRow(c.selected);
    // Setting and check box are both switched on beforehand, because a successful delete has to
    // switch both off.
    ItemSetCodeById(&inst_, Item::zdmFuncSelectWaterMark, 1);
    SendMessageW(check_->hwnd, BM_SETCHECK, BST_CHECKED, 0);
    // With the overlay button hidden the question is 10063 instead of 10029.
    Control(kPageWatermarks, kWatermarkNewOverlay)->state = c.overlayHidden ? 0x1 : 0x0;
    HostUiScriptReset();
    // The refusal of a fixed entry is a message box too. It also needs an answer, so 0 in the
    // table becomes IDOK here.
    HostUiScriptSet({HostUiStep::Answer(c.answer != 0 ? c.answer : IDOK)});
    EXPECT_EQ(Press(kWatermarkDelete), 1);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(c.message)});
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(ListGetStampCount(&inst_), static_cast<uint32_t>(c.count));
    EXPECT_EQ(Selection(), c.selectedAfter);
    std::vector<std::u16string> names;
    for (int n : c.left) names.push_back(stamps[static_cast<size_t>(n)].name);
    EXPECT_EQ(Rows(), names);
    const bool deleted = c.count < 7;
    if (deleted) {
      EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), static_cast<uint64_t>(c.selectedAfter));
      EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmFuncSelectWaterMark), 0u);
      EXPECT_EQ(SendMessageW(check_->hwnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
      // The item data is numbered anew after a delete: the old entry 6, now in row 5, must carry
      // 5.
      for (LRESULT i = 0; i < c.count; ++i) EXPECT_EQ(SendMessageW(list_->hwnd, CB_GETITEMDATA, i, 0), i);
    }
    // The store is compared entry by entry to show that the later ones moved down with the rows.
    // It comes last because StoredName replaces the current items.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(StoredName(static_cast<int>(i)), names[i]) << i;
  }
}

// Equal states give 0 and touch nothing. Switching on gives 1 and loads the selected entry;
// switching off also gives 1 but loads nothing.
TEST_F(WatermarkTest, TheCheckBoxActsOnlyWhenItsStateDiffersFromTheSetting) {
  struct Case {
    bool checked;
    uint64_t setting;
    int result;
    bool loads;
  } cases[] = {{true, 1, 0, false}, {false, 0, 0, false}, {true, 0, 1, true}, {false, 1, 1, false}};
  Store(Seven());
  Fill();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.checked << " " << c.setting);
    // The row is set without CBN_SELCHANGE. SelectRow would already load entry 4 and hide whether
    // the check box does it.
    SendMessageW(list_->hwnd, CB_SETCURSEL, 4, 0);
    ItemSetCodeById(&inst_, Item::zdmWmID, 0);
    SetText(Item::wdmWmCharName, u"untouched");
    SetText(Item::wdmWmImageName, u"untouched");
    ItemSetCodeById(&inst_, Item::zdmFuncSelectWaterMark, c.setting);
    SendMessageW(check_->hwnd, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    EXPECT_EQ(Press(kWatermarkCheck), c.result);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), c.loads ? 4u : 0u);
    // Entry 4 has kind 1 + 4 % 3 = 2, so after a load its name is in the image item. Without a
    // load both names read "untouched", whichever kind is current.
    EXPECT_EQ(Text(NameItem(ItemGetCodeById(&inst_, Item::zdmWmKind))), c.loads ? u"mark4" : u"untouched");
  }
}

// The new entry is appended at index 7 and selected, while entry 2, selected before, keeps its
// stored name.
TEST_F(WatermarkTest, ANewTextWatermarkStartsFromTheDefaultsAndIsStoredOnOk) {
  Store(Seven());
  Fill();
  SelectRow(2);
  // Leftovers for the new entry to clear: text, image file and the default-stamp value must all be
  // gone afterwards.
  SetText(Item::wdmWmChar, u"old text");
  SetText(Item::wdmWmImage, u"C:\\old.bmp");
  ItemSetValue(&inst_, Item::wdmWorkFuncValidDefaultStamp, 1);
  HostAddFont(u"MS Shell Dlg", TRUETYPE_FONTTYPE);  // the dialog font's face, kept by the font combo
  std::u16string face, title, nameShown;
  // The check step runs while the editor is open, the one time its window can be read. What it
  // finds is kept in the outer strings and compared after Press returns.
  HostUiScriptSet({HostUiStep::Check([&] {
                     HWND editor = DialogFindById(&inst_, kPageTextWatermark)->hwnd;
                     ASSERT_NE(editor, nullptr);
                     WCHAR text[256] = {};
                     GetWindowTextW(editor, text, 256);
                     title = text;
                     GetDlgItemTextW(editor, kTextWatermarkName, text, 256);
                     nameShown = text;
                     face = Text(Item::wdmWmFontName);
                   }),
                   HostUiStep::Type(kTextWatermarkName, u"Fresh"), HostUiStep::Click(IDOK)});
  EXPECT_EQ(Press(kWatermarkNewText), 1);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  EXPECT_EQ(nameShown, u"");
  EXPECT_EQ(face, u"MS Shell Dlg");
  EXPECT_EQ(title, u"Text watermark");  // no caption request: the US template's own
  EXPECT_EQ(InstGetChangeFlags(&inst_) & kChangeEditorFollowUp, 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmWorkFuncValidDefaultStamp), 0u);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmKind), 1u);
  EXPECT_EQ(Text(Item::wdmWmChar), u"");
  EXPECT_EQ(Text(Item::wdmWmImage), u"");
  EXPECT_EQ(ListGetStampCount(&inst_), 8u);
  ASSERT_EQ(Rows().size(), 8u);
  EXPECT_EQ(Rows()[7], u"Fresh");
  EXPECT_EQ(Selection(), 7);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), 7u);
  EXPECT_EQ(SendMessageW(list_->hwnd, CB_GETITEMDATA, 7, 0), 7);
  // Entry 7 is loaded here, after the checks of the current items above.
  EXPECT_EQ(StoredName(7), u"Fresh");
  EXPECT_EQ(StoredName(2), u"mark2");
}

// Rows 1, 2 and 3 have kinds 2, 3 and 1, so each of the three editors opens once. Press answers 1
// although the editor is cancelled.
TEST_F(WatermarkTest, EditingAnEntryCaptionsItsEditorAndCancelKeepsTheList) {
  struct Case {
    int row;
    uint16_t editor;
    uint16_t caption;
  } cases[] = {{1, kPageImageWatermark, 5006}, {2, kPageOverlay, 5007}, {3, kPageTextWatermark, 5005}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    Store(Seven());
    Fill();
    SelectRow(c.row);
    std::u16string title;
    HostUiScriptReset();
    HostUiScriptSet({HostUiStep::Check([&] {
                       HWND editor = DialogFindById(&inst_, c.editor)->hwnd;
                       ASSERT_NE(editor, nullptr);
                       WCHAR text[256] = {};
                       GetWindowTextW(editor, text, 256);
                       title = text;
                     }),
                     HostUiStep::Click(IDCANCEL)});
    EXPECT_EQ(Press(kWatermarkEdit), 1);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(title, String(c.caption));
    // The caption request is used up by the editor that opens, so it cannot retitle the next one.
    EXPECT_EQ(InstGetChangeFlags(&inst_) & kChangeEditorCaption, 0u);
    EXPECT_EQ(ListGetStampCount(&inst_), 7u);
    EXPECT_EQ(Rows()[static_cast<size_t>(c.row)], Seven()[static_cast<size_t>(c.row)].name);
    EXPECT_EQ(StoredName(c.row), Seven()[static_cast<size_t>(c.row)].name);
  }
}

TEST_F(WatermarkTest, EditingATextEntryRenamesItsRowAndStoresItInPlace) {
  Store(Seven());
  Fill();
  SelectRow(3);
  HostUiScriptSet({HostUiStep::Check([&] {
                     HWND editor = DialogFindById(&inst_, kPageTextWatermark)->hwnd;
                     ASSERT_NE(editor, nullptr);
                     // The whole text is replaced, so nothing of "mark3" remains in the new name.
                     SetDlgItemTextW(editor, kTextWatermarkName, u"Renamed");
                   }),
                   HostUiStep::Click(IDOK)});
  EXPECT_EQ(Press(kWatermarkEdit), 1);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  EXPECT_EQ(ListGetStampCount(&inst_), 7u);
  std::vector<std::u16string> names;
  for (const Stamp& s : Seven()) names.push_back(s.name);
  names[3] = u"Renamed";
  EXPECT_EQ(Rows(), names);
  EXPECT_EQ(Selection(), 3);
  // Every entry is compared, not just entry 3, so a save to the wrong index would show.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(StoredName(static_cast<int>(i)), names[i]) << i;
}

TEST_F(WatermarkTest, TheImageAndOverlayEditorsCloseWithOkOnlyOverAFileTheyCanUse) {
  std::vector<uint8_t> info40(64, 0), info124(64, 0);
  for (auto* bytes : {&info40, &info124}) {
    (*bytes)[0] = 'B';
    (*bytes)[1] = 'M';
  }
  // Byte 14 follows the 14-byte bitmap file header and starts the size of the info header: 40 is
  // the plain header, 124 the version 5 one. The other bytes stay zero.
  info40[14] = 40;
  info124[14] = 124;
  const std::pair<const char16_t*, const std::vector<uint8_t>*> files[] = {
      {u"C:\\marks\\small.bmp", &info40},
      {u"C:\\marks\\v5.bmp", &info124},
      {u"C:\\marks\\A.YPO", &info40},
      {u"C:\\marks\\a.ypx", &info40}};
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path host = root_.Host(name);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  }
  struct Case {
    uint16_t button, editor, nameEdit, fileEdit;
    const char16_t* file;
    bool accepted;
    uint64_t kind;
  } cases[] = {
      {kWatermarkNewImage, kPageImageWatermark, kImageWatermarkName, kImageWatermarkFile, u"C:\\marks\\small.bmp",
       true, 2},
      {kWatermarkNewImage, kPageImageWatermark, kImageWatermarkName, kImageWatermarkFile, u"C:\\marks\\v5.bmp",
       false, 2},
      {kWatermarkNewOverlay, kPageOverlay, kOverlayName, kOverlayFile, u"C:\\marks\\A.YPO", true, 3},
      {kWatermarkNewOverlay, kPageOverlay, kOverlayName, kOverlayFile, u"C:\\marks\\a.ypx", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
    Store(Seven());
    Fill();
    HostUiScriptReset();
    auto type = [&, c] {
      HWND editor = DialogFindById(&inst_, c.editor)->hwnd;
      ASSERT_NE(editor, nullptr);
      SetDlgItemTextW(editor, c.nameEdit, u"Added");
      SetDlgItemTextW(editor, c.fileEdit, c.file);
    };
    std::vector<HostUiStep> steps = {HostUiStep::Check(type), HostUiStep::Click(IDOK)};
    // A refused file brings up a message box and leaves the editor open. The script has to answer
    // the box and then cancel the editor, or Press would not return.
    if (!c.accepted) {
      steps.push_back(HostUiStep::Answer(IDOK));
      steps.push_back(HostUiStep::Click(IDCANCEL));
    }
    HostUiScriptSet(steps);
    EXPECT_EQ(Press(c.button), 1);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    const std::vector<std::u16string> boxes = Boxes();
    if (c.accepted) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(ListGetStampCount(&inst_), 8u);
      ASSERT_EQ(Rows().size(), 8u);
      EXPECT_EQ(Rows()[7], u"Added");
      // This loads entry 7, so the kind and the file checked next are the stored ones and not
      // leftovers of the editor.
      EXPECT_EQ(StoredName(7), u"Added");
      EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmKind), c.kind);
      EXPECT_EQ(Text(Item::wdmWmImage), c.file);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      // rfind from position 0 is a prefix test: the box starts with string 10043 and names the
      // file further on.
      EXPECT_EQ(boxes[0].rfind(String(10043), 0), 0u);
      EXPECT_NE(boxes[0].find(c.file), std::u16string::npos);
      EXPECT_EQ(ListGetStampCount(&inst_), 7u);
      EXPECT_EQ(Rows().size(), 7u);
    }
  }
}

// The same limits as in the query test, seen from outside: a whole page refresh has to carry the
// answers through to the button windows.
TEST_F(WatermarkTest, ARefreshOfThePageGreysTheButtonsTheRowDisables) {
  struct Case {
    int rows, selected;
    bool newEnabled, deleteEnabled;
  } cases[] = {{32, 10, false, true}, {31, 3, true, false}, {7, 5, true, true}, {7, -1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, row " << c.selected);
    SendMessageW(list_->hwnd, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < c.rows; ++i) SendMessageW(list_->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"w"));
    SendMessageW(list_->hwnd, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    // The current entry is kept in step with the selected row; without a row it is 0.
    ItemSetCodeById(&inst_, Item::zdmWmID, c.selected >= 0 ? static_cast<uint64_t>(c.selected) : 0);
    PageRefresh(&inst_, page_, 1);
    for (uint16_t id : {kWatermarkNewText, kWatermarkNewImage, kWatermarkNewOverlay}) {
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(page_->hwnd, id)) != 0, c.newEnabled) << id;
    }
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page_->hwnd, kWatermarkDelete)) != 0, c.deleteEnabled);
  }
}

TEST_F(WatermarkTest, TheDefaultButtonReloadsTheSelectedEntry) {
  Store(Seven());
  Fill();
  SelectRow(4);
  SetText(Item::wdmWmImageName, u"changed");
  // SetUp makes no window for this button. Top 380 lies below the last one, which ends at 356.
  ControlDescriptor* button = Child(page_, kWatermarkDefault, u"BUTTON", BS_PUSHBUTTON, 380, 20);
  EXPECT_EQ(UcfSendControlMessage(&inst_, page_, button, WM_COMMAND, MAKEWPARAM(kWatermarkDefault, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(button->hwnd)),
            1);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), 4u);
  // Entry 4 is of kind 2, so its name is in the image item, and the reload replaces "changed" with
  // the stored name.
  EXPECT_EQ(Text(Item::wdmWmImageName), u"mark4");
}

}  // namespace

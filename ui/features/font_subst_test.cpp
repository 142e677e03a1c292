/*
 * Runs the font-substitution page against a desktop and a printer whose fonts are set by hand, and
 * compares the lists, edits, stored table and drawing with exact expected values. The fixture
 * registers the fonts, Open builds the page and initialises its lists, Select plays a user's
 * click, and Stored reads the resulting table back out of the settings buffer. A substitution
 * table a test wants to see has to be set before Open, because the rows take their device fonts
 * while the family list is initialised.
 */
#include "ui/features/font_subst.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop_fonts.h"
#include "settings/storage/font_tables.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/features/features_fixture_test.h"
#include "ui/services/font_substitution.h"

namespace {

// Fills the face part of a row exactly, so no blank is added, and with its terminator also fills a
// 32-character name field.
const std::u16string k31 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";  // 31 characters

class FontSubstTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // The expected lists are exact, so no font other than those added below may be present.
    HostClearFonts();
    HostAddFont(u"Arial", TRUETYPE_FONTTYPE);
    // This family and the raster one after it must not be listed, which leaves the three rows the
    // tests count on.
    HostAddFont(u"@MS Mincho", TRUETYPE_FONTTYPE);
    HostAddFont(u"Small Fonts", RASTER_FONTTYPE);
    HostAddFont(k31, TRUETYPE_FONTTYPE);
    HostAddFont(u"Times New Roman", TRUETYPE_FONTTYPE);
    // Courier is device font 0, the one shown for a family without a pair. "@Gothic" has position
    // 2 in this table but is left out of list 2384, so Times is row 2 there although it is record
    // 3 here.
    DeviceFonts({u"Courier", u"Helvetica", u"@Gothic", u"Times"});
  }
  void TearDown() override {
    // The font items are released through the instance, so this comes before the base fixture is
    // torn down.
    PrnFreeFontItems(&inst_);
    FeatureTest::TearDown();
  }
  void DeviceFonts(std::initializer_list<const char16_t*> names) {
    auto* block = static_cast<DeviceFontRecord*>(MemAllocZeroed(names.size() * sizeof(DeviceFontRecord)));
    size_t i = 0;
    for (const char16_t* name : names) {
      // Ids count from 1 while positions count from 0: Courier is record 0 with id 1.
      block[i].id = static_cast<uint32_t>(i + 1);
      StrCopyW(block[i].name, 32, name);
      ++i;
    }
    ItemSetValue(&inst_, Item::zdmDeviceFontNum, names.size());
    // The slot lies in the raw settings buffer, so the pointer's bytes are copied rather than
    // assigned. After this only the slot holds the block, and the count set above must match its
    // length.
    std::memcpy(ItemPointerSlot(buffer_.data(), Item::zdmDeviceFont), &block, sizeof(block));
  }
  // Page 1009 with its two lists and the face edits of both pages.
  void Open(uint16_t pageId = 1009) {
    page_ = OpenPage(pageId);
    families_ = Child(page_, 2385, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 0);
    devices_ = Child(page_, 2384, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 130);
    // The edits must exist before the lists are initialised, since that already echoes the first
    // row's face on them. They are stacked 22 apart, at 260 and 282.
    for (uint16_t id : {2383, 2291}) {
      edits_.push_back(CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 260 + 22 * static_cast<int>(edits_.size()), 200,
                                       20, page_->hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                                       nullptr));
    }
    // ASSERT macros return from the function they stand in, so Open must return void, and a
    // failure here ends Open but not the test that called it.
    ASSERT_EQ(UcfSendControlMessage(&inst_, page_, families_, WM_INITDIALOG, 0, 0), 1);
    ASSERT_EQ(UcfSendControlMessage(&inst_, page_, devices_, WM_INITDIALOG, 0, 0), 1);
  }
  // Spells out the row layout without calling FontBuildRowText, so the two can disagree. "Arial"
  // gets 26 blanks to reach 31 characters, " > " takes 31 to 33, and the device font starts at 34.
  static std::u16string Row(const std::u16string& face, const std::u16string& device) {
    std::u16string row = face;
    // Without the test, a face longer than 31 characters would make the unsigned difference wrap
    // to a huge count.
    if (row.size() < 31) row.append(31 - row.size(), u' ');
    return row + u" > " + device;
  }
  std::u16string EditText(uint16_t id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(page_->hwnd, id, text, 64);
    return text;
  }
  int Select(ControlDescriptor* list, int index) {
    // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE a real click causes is sent by
    // hand.
    SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return UcfSendControlMessage(&inst_, page_, list, WM_COMMAND, MAKEWPARAM(list->controlId, LBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(list->hwnd));
  }
  // The character after the face must be a blank or the end of the row, so "Tim" does not find
  // "Times New Roman". A 31-character face is followed by the first blank of " > ".
  int FamilyIndex(const std::u16string& face) {
    const std::vector<std::u16string> rows = ListTexts(families_->hwnd);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].substr(0, face.size()) == face && (rows[i].size() == face.size() || rows[i][face.size()] == u' '))
        return static_cast<int>(i);
    }
    return -1;
  }
  // The stored table as face -> device pairs.
  std::vector<std::pair<std::u16string, std::u16string>> Stored() {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    FontSubstitutionPair* table = nullptr;
    std::memcpy(&table, ItemPointerSlot(buffer_.data(), Item::zdmFontTable), sizeof(table));
    const auto count = static_cast<uint32_t>(ItemGetValue(&inst_, Item::zdmFontTableNum));
    // A null table or a count of 0 gives an empty result.
    for (uint32_t i = 0; table != nullptr && i < count; ++i) out.emplace_back(table[i].trueType, table[i].device);
    return out;
  }

  DialogDescriptor* page_ = nullptr;
  ControlDescriptor* families_ = nullptr;
  ControlDescriptor* devices_ = nullptr;
  std::vector<HWND> edits_;
};

TEST_F(FontSubstTest, TheFamilyListHoldsTrueTypeFamiliesWithTheirSubstitutes) {
  FontSubstitutionPair* table = static_cast<FontSubstitutionPair*>(MemAllocZeroed(sizeof(FontSubstitutionPair)));
  StrCopyW(table[0].trueType, 32, u"Times New Roman");
  StrCopyW(table[0].device, 32, u"Times");
  FontSetSubstTable(&inst_, 1, table);
  Open();
  // No vertical family, no raster family; the 31-character face gets no
  // blanks and its device font still starts at character 34.
  const std::vector<std::u16string> expected = {Row(u"Arial", u"Courier"), k31 + u" > Courier",
                                                Row(u"Times New Roman", u"Times")};
  EXPECT_EQ(ListTexts(families_->hwnd), expected);
  EXPECT_EQ(expected[1].substr(kFontRowDeviceStart), u"Courier");
  // The first row is selected and its face echoed on both edits.
  EXPECT_EQ(SendMessageW(families_->hwnd, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(EditText(2383), u"Arial");
  EXPECT_EQ(EditText(2291), u"Arial");
  // The device list: every device font but the vertical one, none selected.
  EXPECT_EQ(ListTexts(devices_->hwnd), (std::vector<std::u16string>{u"Courier", u"Helvetica", u"Times"}));
  EXPECT_EQ(SendMessageW(devices_->hwnd, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(FontSubstTest, AFamilySelectionShowsItsFaceAndSelectsItsDeviceFont) {
  FontSubstitutionPair* table = static_cast<FontSubstitutionPair*>(MemAllocZeroed(sizeof(FontSubstitutionPair)));
  StrCopyW(table[0].trueType, 32, k31.c_str());
  StrCopyW(table[0].device, 32, u"Helvetica");
  FontSetSubstTable(&inst_, 1, table);
  Open();
  // Only the first face has a pair, for Helvetica in row 1. The others fall back to row 0, which
  // also shows that the device selection moves back.
  struct Case {
    std::u16string face;
    int device;
  } const cases[] = {{k31, 1}, {u"Times New Roman", 0}, {u"Arial", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face.begin(), c.face.end()));
    EXPECT_EQ(Select(families_, FamilyIndex(c.face)), 1);
    EXPECT_EQ(EditText(2383), c.face);
    EXPECT_EQ(EditText(2291), c.face);
    EXPECT_EQ(SendMessageW(devices_->hwnd, LB_GETCURSEL, 0, 0), c.device);
  }
  EXPECT_EQ(Stored().size(), 1u);  // a selection changes nothing stored
  EXPECT_EQ(g_featureSheetChanged, 0);
}

TEST_F(FontSubstTest, ChoosingADeviceFontRewritesTheRowAndTheStoredTable) {
  Open();
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  // The cases build on each other: each starts from the table the one before it left, so their
  // order matters. Pairs are stored in row order, not in the order chosen, which is why the
  // 31-character face, chosen later, stands before Times New Roman.
  struct Case {
    const char* name;
    std::u16string face;
    int device;
    Pairs stored;
  } const cases[] = {
      {"another font is stored", u"Arial", 1, Pairs{{u"Arial", u"Helvetica"}}},
      {"a second family", u"Times New Roman", 2, Pairs{{u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times"}}},
      {"a replacement", u"Arial", 2, Pairs{{u"Arial", u"Times"}, {u"Times New Roman", u"Times"}}},
      {"device font 0 removes the row", u"Arial", 0, Pairs{{u"Times New Roman", u"Times"}}},
      {"a 31-character face", k31, 1, Pairs{{k31, u"Helvetica"}, {u"Times New Roman", u"Times"}}},
      {"all back to the default", u"Times New Roman", 0, Pairs{{k31, u"Helvetica"}}},
  };
  int changed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int row = FamilyIndex(c.face);
    ASSERT_GE(row, 0);
    // The device choice applies to the selected family, so the family comes first.
    Select(families_, row);
    EXPECT_EQ(Select(devices_, c.device), 1);
    EXPECT_EQ(Stored(), c.stored);
    const std::u16string device = ListText(devices_->hwnd, c.device);
    EXPECT_EQ(ListText(families_->hwnd, row), c.face.size() == 31 ? c.face + u" > " + device : Row(c.face, device));
    EXPECT_EQ(SendMessageW(families_->hwnd, LB_GETCURSEL, 0, 0), row);
    // A rewritten row replaces the old one; a count of 4 would mean the old row stayed.
    EXPECT_EQ(SendMessageW(families_->hwnd, LB_GETCOUNT, 0, 0), 3);
    // One change is reported for each device choice, a return to device font 0 included.
    EXPECT_EQ(g_featureSheetChanged, ++changed);
  }
}

TEST_F(FontSubstTest, WithoutAFamilySelectedADeviceChoiceChangesNothing) {
  Open();
  // An index of -1 clears the selection.
  SendMessageW(families_->hwnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  const std::vector<std::u16string> before = ListTexts(families_->hwnd);
  EXPECT_EQ(Select(devices_, 1), 1);
  EXPECT_EQ(ListTexts(families_->hwnd), before);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(g_featureSheetChanged, 0);
}

TEST_F(FontSubstTest, ALongDeviceNameIsStoredCutAndTerminated) {
  Open();
  // A row whose device part is 40 characters long, as a list row may hold.
  const std::u16string longName(40, u'x');
  const std::u16string text = Row(u"Arial", longName);
  // The new row goes in at 0 and pushes the old Arial row to 1, where the next line deletes it.
  SendMessageW(families_->hwnd, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(families_->hwnd, LB_DELETESTRING, 1, 0);
  CollectFontSubstitutions(&inst_, families_->hwnd);
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].first, u"Arial");
  // Of the 40 characters 31 are kept, leaving room for the terminator in a 32-character field.
  EXPECT_EQ(stored[0].second, std::u16string(31, u'x'));
  // An empty list stores an empty table, not the printer's.
  SendMessageW(families_->hwnd, LB_RESETCONTENT, 0, 0);
  CollectFontSubstitutions(&inst_, families_->hwnd);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 0u);
}

TEST_F(FontSubstTest, TheDefaultButtonReloadsThePrintersTable) {
  Open();
  Select(families_, FamilyIndex(u"Arial"));
  Select(devices_, 1);
  ASSERT_EQ(Stored().size(), 1u);
  // The device choice above has already counted a change, so the counter restarts to count the
  // button's alone.
  g_featureSheetChanged = 0;
  ControlDescriptor* button = Child(page_, 2386, u"BUTTON", 0, 300, 20);
  EXPECT_EQ(UcfSendControlMessage(&inst_, page_, button, WM_COMMAND, MAKEWPARAM(2386, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(button->hwnd)),
            1);
  // The sample printer stores no pairs: the list shows the defaults again.
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(ListText(families_->hwnd, 0), Row(u"Arial", u"Courier"));
  EXPECT_EQ(g_featureSheetChanged, 1);
}

TEST_F(FontSubstTest, TheWatermarkCombosGetTheFacesWithTheirIndexes) {
  Open();
  // This descriptor belongs to no page; the callback is handed it directly through the context.
  ControlDescriptor combo{};
  combo.controlId = 2000;
  combo.hwnd = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, page_->hwnd,
                               reinterpret_cast<HMENU>(2000), nullptr, nullptr);
  FontEnumContext context{&inst_, &combo, state_->textBuffer};
  HDC dc = GetDC(GetDesktopWindow());
  // A null family name walks all the families.
  EnumFontFamiliesW(dc, nullptr, &FontEnumCallback, reinterpret_cast<LPARAM>(&context));
  ReleaseDC(GetDesktopWindow(), dc);
  const std::vector<std::u16string> faces = {u"Arial", k31, u"Times New Roman"};
  ASSERT_EQ(SendMessageW(combo.hwnd, CB_GETCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    WCHAR text[64] = {};
    SendMessageW(combo.hwnd, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), faces[static_cast<size_t>(i)]);
    // The item data counts listed faces only: the 31-character face is 1 although it was the
    // fourth font registered.
    EXPECT_EQ(SendMessageW(combo.hwnd, CB_GETITEMDATA, i, 0), i);
  }
}

TEST_F(FontSubstTest, RowsAreDrawnWithTheirLines) {
  Open();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Drawing goes to a memory bitmap of one row's size, so its pixels can be read back.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HostDrawJournalEnable(true);
  struct Case {
    ControlDescriptor** list;
    UINT state;
    std::vector<std::u16string> texts;
    std::vector<int> at;
    COLORREF color;
    bool lines;
  } const cases[] = {
      // The face part is the text up to character 32, its blanks included.
      {&families_, ODS_SELECTED, {Row(u"Arial", u"").substr(0, 32), u"Courier"}, {0, 150},
       GetSysColor(COLOR_HIGHLIGHTTEXT), true},
      {&families_, 0, {Row(u"Arial", u"").substr(0, 32), u"Courier"}, {0, 150}, GetSysColor(COLOR_MENUTEXT), true},
      {&devices_, 0, {u"Courier"}, {0}, GetSysColor(COLOR_MENUTEXT), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((*c.list)->controlId);
    RECT all = {0, 0, 300, 16};
    // Clears the lines drawn by the case before, which would otherwise still be found by the pixel
    // checks.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = (*c.list)->controlId;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hwndItem = (*c.list)->hwnd;
    item.hDC = dc;
    item.rcItem = {0, 0, 300, 16};
    // Drops what has been recorded so far, so the loop below sees this case's drawing only.
    HostDrawJournalTake();
    EXPECT_EQ(UcfSendControlMessage(&inst_, page_, *c.list, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item)),
              1);
    std::vector<std::u16string> texts;
    std::vector<int> at;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function != "ExtTextOutW") continue;
      texts.push_back(r.text);
      at.push_back(r.at.x);
      EXPECT_EQ(r.color, c.color);
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(at, c.at);
    // The line before the device font and the one along the bottom.
    EXPECT_EQ(GetPixel(dc, 149, 2) != GetPixel(dc, 148, 2), c.lines);
    // Row 15 is the last of the 16 pixel rows. Comparing it with the row above works for a
    // selected item too, whatever its background colour.
    EXPECT_EQ(GetPixel(dc, 100, 15) != GetPixel(dc, 100, 14), c.lines);
  }
  HostDrawJournalEnable(false);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

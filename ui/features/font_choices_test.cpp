// The face combos of the watermark row: filled from the machine's TrueType
// faces, selected, reset to the default face, and the one-time re-layout of
// the header and footer dialog.
#include <string>
#include <vector>

#include "platform/desktop_fonts.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "ui/features/features_fixture_test.h"
#include "ui/features/watermarks.h"

namespace {

// Runs the font combos and the header and footer re-layout against real windows, with a list of
// fonts that each test sets up itself. Messages mostly go in through UcfSendControlMessage, as the
// engine would send them, and the results are read back twice: from the combo and from the face
// item. The font list belongs to the host and not to the instance, so it is emptied before and
// after each test. A face test calls Fonts first, then opens a page, creates the combo on it and
// only then fills it.
class FontChoiceTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    HostClearFonts();
  }
  void TearDown() override {
    HostClearFonts();
    FeatureTest::TearDown();
  }
  void Fonts(const std::vector<std::pair<std::u16string, DWORD>>& fonts) {
    // The list is replaced, not extended, so one case's faces do not reach the next.
    HostClearFonts();
    for (const auto& [face, type] : fonts) HostAddFont(face, type);
  }
  std::u16string Face(uint32_t id) {
    WCHAR text[kInstTextChars] = {};
    ItemGetString(&inst_, ItemFind(&inst_, id), text);
    return text;
  }
  void SetFace(uint32_t id, const char16_t* face) { ItemSetString(&inst_, ItemFind(&inst_, id), face); }
  static std::vector<std::u16string> Rows(HWND combo) {
    std::vector<std::u16string> rows;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // The callback cuts face names to 31 characters, so 256 is ample.
      WCHAR text[256] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
    return rows;
  }
  static std::u16string Selected(HWND combo) {
    const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (row < 0) return u"<none>";
    WCHAR text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    return text;
  }
  ControlDescriptor* Combo(DialogDescriptor* page, uint16_t id) {
    // There is no CBS_SORT, so rows stay in the order the fonts were added and can be compared
    // with that list directly.
    return Child(page, id, u"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS);
  }
  RECT Rect(HWND dialog, uint16_t id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // Uses the same conversion as the code under test, which makes the results comparable with the
    // positions given to CreateWindowExW.
    RectScreenToClient(dialog, &r);
    return r;
  }
};

// Covers the three outcomes of a fill: the stored face, the default face, then row 0. The
// lower-case arial is not found as Arial, so it reaches Arial by way of the default face.
TEST_F(FontChoiceTest, TheComboListsTrueTypeFacesAndFallsBackForAFaceNotInstalled) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, DWORD>> fonts;
    const char16_t* stored;
    const char16_t* selected;  // and the face item afterwards
  } cases[] = {
      {"installed face kept",
       {{u"Courier New", TRUETYPE_FONTTYPE}, {u"Arial", TRUETYPE_FONTTYPE}},
       u"Arial",
       u"Arial"},
      {"missing face: the default face",
       {{u"Courier New", TRUETYPE_FONTTYPE}, {u"Arial", TRUETYPE_FONTTYPE}},
       u"Gone Sans",
       u"Arial"},
      {"missing face and no default face: row 0",
       {{u"Courier New", TRUETYPE_FONTTYPE}, {u"Tahoma", TRUETYPE_FONTTYPE}},
       u"Gone Sans",
       u"Courier New"},
      {"case counts", {{u"Courier New", TRUETYPE_FONTTYPE}, {u"Arial", TRUETYPE_FONTTYPE}}, u"arial", u"Arial"},
  };
  DialogDescriptor* page = OpenPage(kPageTextWatermark);
  ASSERT_NE(page, nullptr);
  // One combo serves all the cases, so each case has to empty it and store its own face.
  ControlDescriptor* combo = Combo(page, kTextWatermarkFont);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fonts(c.fonts);
    // This face and the next must not show up: one starts with @, the other is not TrueType.
    HostAddFont(u"@Vertical Gothic", TRUETYPE_FONTTYPE);
    HostAddFont(u"Raster Serif", RASTER_FONTTYPE);
    SetFace(Item::wdmWmFontName, c.stored);
    // FillFontCombo only adds rows, so the case before would otherwise still be listed.
    SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
    FillFontCombo(&inst_, page, combo, Item::wdmWmFontName);
    std::vector<std::u16string> faces;
    for (const auto& font : c.fonts) faces.push_back(font.first);
    EXPECT_EQ(Rows(combo->hwnd), faces);
    for (LRESULT i = 0; i < static_cast<LRESULT>(faces.size()); ++i) {
      EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
    }
    EXPECT_EQ(Selected(combo->hwnd), c.selected);
    // The item follows the selection: after the second case Gone Sans is gone and Arial is stored.
    EXPECT_EQ(Face(Item::wdmWmFontName), c.selected);
  }
}

TEST_F(FontChoiceTest, TheTextEditorsComboFillsOnInitAndTakesASelection) {
  Fonts({{u"Arial", TRUETYPE_FONTTYPE}, {u"Courier New", TRUETYPE_FONTTYPE}, {u"Tahoma", TRUETYPE_FONTTYPE}});
  DialogDescriptor* page = OpenPage(kPageTextWatermark);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* combo = Combo(page, kTextWatermarkFont);
  // A row that the init message has to remove before it fills the combo.
  SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left over"));
  SetFace(Item::wdmWmFontName, u"Tahoma");
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(Rows(combo->hwnd), (std::vector<std::u16string>{u"Arial", u"Courier New", u"Tahoma"}));
  EXPECT_EQ(Selected(combo->hwnd), u"Tahoma");
  // CB_SETCURSEL sends no notification to the parent, so the CBN_SELCHANGE command is sent by hand
  // below.
  SendMessageW(combo->hwnd, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_COMMAND, MAKEWPARAM(kTextWatermarkFont, CBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(combo->hwnd)),
            1);
  EXPECT_EQ(Face(Item::wdmWmFontName), u"Courier New");
  // Another control's command is not the combo's.
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_COMMAND, MAKEWPARAM(2312, EN_CHANGE), 0), 0);
}

// Each case first moves the combo away from the expected face, then presses the button, and last
// tries the reset without a combo.
TEST_F(FontChoiceTest, TheDefaultButtonsSelectTheDefaultFaceOrTheLockedOne) {
  // The three faces tell the outcomes apart: row 0 is Courier New, the default is Arial in row 1,
  // and the locked face is Tahoma in row 2.
  Fonts({{u"Courier New", TRUETYPE_FONTTYPE}, {u"Arial", TRUETYPE_FONTTYPE}, {u"Tahoma", TRUETYPE_FONTTYPE}});
  struct Case {
    const char* name;
    uint16_t dialog, combo, button;
    uint32_t item;
    bool locked;
    const char16_t* selected;
  } cases[] = {
      {"header and footer", kPageHeaderFooter, kHeaderFooterFont, kHeaderFooterDefault, Item::zdmHFFontName, false,
       u"Arial"},
      {"header and footer, locked", kPageHeaderFooter, kHeaderFooterFont, kHeaderFooterDefault, Item::zdmHFFontName,
       true, u"Tahoma"},
      {"copy guard", kPageCopyGuard, kCopyGuardFont, kCopyGuardDefault, Item::zdmCopyProtectFontName, false, u"Arial"},
      {"copy guard, locked", kPageCopyGuard, kCopyGuardFont, kCopyGuardDefault, Item::zdmCopyProtectFontName, true,
       u"Tahoma"},
      {"text editor, locked", kPageTextWatermark, kTextWatermarkFont, kTextWatermarkDefault, Item::wdmWmFontName,
       true, u"Arial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogDescriptor* page = OpenPage(c.dialog);
    ASSERT_NE(page, nullptr);
    ControlDescriptor* combo = Combo(page, c.combo);
    ControlDescriptor* button = Child(page, c.button, u"BUTTON", BS_PUSHBUTTON, 200, 20);
    // Written for unlocked cases too, because the value of the case before is still in the
    // instance.
    ItemSetValue(&inst_, 10418, c.locked ? 1 : 0);
    SetFace(c.item, u"Tahoma");
    ASSERT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_INITDIALOG, 0, 0), 1);
    SendMessageW(combo->hwnd, CB_SETCURSEL, 0, 0);
    ASSERT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_COMMAND, MAKEWPARAM(c.combo, CBN_SELCHANGE), 0), 1);
    // Proves that the item has left Tahoma; otherwise a button that did nothing could pass the
    // locked cases.
    ASSERT_EQ(Face(c.item), u"Courier New");
    // The item now says Tahoma while the combo still shows Courier New, so a locked button must
    // read the item. For the text editor Tahoma goes into the header and footer's item instead,
    // and the expected Arial shows that this page ignores it.
    if (c.locked) SetFace(c.item == Item::wdmWmFontName ? Item::zdmHFFontName : c.item, u"Tahoma");
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, button, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(button->hwnd)),
              1);
    EXPECT_EQ(Selected(combo->hwnd), c.selected);
    EXPECT_EQ(Face(c.item), c.selected);
    DestroyWindow(combo->hwnd);
    // The descriptor must lose the handle as well, since the reset looks at it to tell whether the
    // combo exists.
    combo->hwnd = nullptr;
    // Without its combo the button changes no face.
    SetFace(c.item, u"Courier New");
    FontComboResetDefault(&inst_, page, button, c.item, c.combo);
    EXPECT_EQ(Face(c.item), u"Courier New");
  }
  // Leaves the instance unlocked after the last case, which was a locked one.
  ItemSetValue(&inst_, 10418, 0);
}

TEST_F(FontChoiceTest, TheHeaderAndFooterDialogIsLaidOutOnceOnItsFirstInit) {
  DialogDescriptor* page = OpenPage(kPageHeaderFooter);
  ASSERT_NE(page, nullptr);
  // The dialog as a popup owned by the sheet, as a modal dialog is.
  HWND sheet = GetParent(page->hwnd);
  // The fixture's page is a child window. It is replaced by a borderless popup, whose client area
  // is the whole window, so the coordinates below need no correction.
  DestroyWindow(page->hwnd);
  RECT sheetRect{};
  GetWindowRect(sheet, &sheetRect);
  // The offsets of 90 and 70 differ from the final 0 and 20, so a dialog that was not moved would
  // fail the check.
  page->hwnd = CreateWindowExW(0, u"FeatureTestPage", u"1024", WS_POPUP | WS_VISIBLE, sheetRect.left + 90,
                               sheetRect.top + 70, 500, 400, sheet, nullptr, nullptr, nullptr);
  ASSERT_NE(page->hwnd, nullptr);
  // The marker ends at 150 + 10 = 160 and the buttons start at 350, so 190 rows should vanish.
  // 3196 lies just past the folded range and must stay.
  struct Place {
    uint16_t id;
    int x, y, w, h;
  } places[] = {{kHeaderFooterMarker, 20, 150, 300, 10},
                {IDOK, 200, 350, 60, 20},
                {IDCANCEL, 270, 350, 60, 20},
                {9, 340, 350, 60, 20},
                {kHeaderFooterDefault, 10, 350, 80, 20},
                {kHeaderFooterUnit, 400, 40, 50, 18},
                {kHeaderFooterUnitLabel, 300, 90, 80, 14},
                {3181, 20, 170, 100, 30},
                {3195, 20, 210, 100, 30},
                {3198, 20, 250, 100, 30},
                {3209, 20, 290, 100, 30},
                {3196, 200, 170, 100, 30}};
  for (const Place& p : places) {
    // Plain static windows will do for every id, because the re-layout looks only at rectangles.
    ASSERT_NE(CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, p.x, p.y, p.w, p.h, page->hwnd,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(p.id)), nullptr, nullptr),
              nullptr);
  }
  EXPECT_EQ(WatermarkHandleControl(&inst_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  auto check = [&] {
    // The two ends of the folded range and both ids listed apart from it.
    for (uint16_t id : {3181, 3195, 3198, 3209}) {
      const RECT r = Rect(page->hwnd, id);
      EXPECT_EQ(r.left, 20) << id;
      EXPECT_EQ(r.top, 150) << id;
      EXPECT_EQ(r.right - r.left, 1) << id;
      EXPECT_EQ(r.bottom - r.top, 1) << id;
    }
    const RECT other = Rect(page->hwnd, 3196);  // not one of the folded controls
    EXPECT_EQ(other.top, 170);
    EXPECT_EQ(other.right - other.left, 100);
    for (const Place& p : places) {
      if (p.id != IDOK && p.id != IDCANCEL && p.id != 9 && p.id != kHeaderFooterDefault) continue;
      const RECT r = Rect(page->hwnd, p.id);
      EXPECT_EQ(r.left, p.x) << p.id;
      EXPECT_EQ(r.top, 150) << p.id;
      EXPECT_EQ(r.right - r.left, p.w) << p.id;
      EXPECT_EQ(r.bottom - r.top, p.h) << p.id;
    }
    const RECT unit = Rect(page->hwnd, kHeaderFooterUnit);
    EXPECT_EQ(unit.left, 400);
    // The unit field moves from 40 to its label's top at 90 and keeps its left edge.
    EXPECT_EQ(unit.top, 90);
    RECT frame{};
    GetWindowRect(page->hwnd, &frame);
    EXPECT_EQ(frame.left, sheetRect.left);
    // The 20 is the height of the OK button.
    EXPECT_EQ(frame.top, sheetRect.top + 20);
    EXPECT_EQ(frame.right - frame.left, 500);
    EXPECT_EQ(frame.bottom - frame.top, 400 - (350 - 160));
  };
  check();
  // A second init of the same window changes nothing.
  EXPECT_EQ(WatermarkHandleControl(&inst_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  // A second pass would otherwise compute 210 - (150 - 160) = 220 and make the dialog taller; the
  // equal tops of OK and marker prevent it.
  check();
}

}  // namespace

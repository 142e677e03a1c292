/*
 * Drives the three controls of the user quality sets with window messages and checks what each
 * message answers and changes. The fixture builds page 1006, binds its controls to setting items
 * and writes two set names to the INI; a test then puts list, check and items into a known state,
 * sends one message and reads items, INI text, draw records or pixels back. Rows count from 0 and
 * row r stands for stored value 32 + r. Two tests capture the painted list, for which they replace
 * the page's window procedure and reach the running fixture through a global pointer. The tests of
 * the save dialog use the same fixture with another model.
 */
#include "ui/features/quality_sets.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/ui_script.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/features/features_fixture_test.h"

namespace {

// Page 1006 with its check, the owner-drawn list of the eight sets (rows
// 135 and 136 here) and the save button; the sets' names are kept beside
// their keys in the printer's section of the settings INI.
class QualitySetTest : public FeatureTest {
 public:
  // Public because QualityPageProc, a free function, calls it through g_qualityTest; it hands the
  // draw message on exactly as the page received it.
  LRESULT Draw(WPARAM wParam, LPARAM lParam) {
    return UcfSendControlMessage(&inst_, page_, list_, WM_DRAWITEM, wParam, lParam);
  }

 protected:
  // SetUp calls this after construction has finished, so the override of a derived fixture is the
  // one that picks the model.
  virtual const char* Model() const { return "device_config.zmd"; }
  void SetUp() override {
    FeatureTest::SetUp();
    ASSERT_TRUE(LoadModel(Model()));  // the sets' keys come with a model
    // The instance only borrows these buffers from undo_. TearDown has to null the pointers again
    // before the base fixture is torn down.
    for (int i = 0; i < 3; ++i) state_->undo[i] = undo_[static_cast<size_t>(i)].data();  // as an instance has
    page_ = OpenPage(1006);
    check_ = Child(page_, kControlQualityCheck, u"BUTTON", BS_AUTOCHECKBOX, 0, 20);
    list_ = Child(page_, kControlQualityList, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 30, 100);
    save_ = Child(page_, kControlQualitySave, u"BUTTON", BS_PUSHBUTTON, 140, 20);
    // An owner-drawn list without LBS_HASSTRINGS keeps the lParam as item data instead of a text.
    // Rows 0 and 1 thus carry the codes of sets 0 and 1, and row 2 carries 0, the case of a row
    // without data.
    for (LPARAM data : {LPARAM{135}, LPARAM{136}, LPARAM{0}}) SendMessageW(list_->hwnd, LB_ADDSTRING, 0, data);
    Bind(check_, Item::zdmUseUserMacro);
    Bind(list_, Item::zdmUserPrintMacro);
    Bind(Control(1021, 2281), Item::wdmUserSetName);
    ini_ = PathGetSettingsIni(&inst_);
    section_ = IniGetPrinterSection(&inst_);
    // A fatal failure in SetUp keeps the test body from running, so no test writes names with an
    // empty path or section.
    ASSERT_FALSE(ini_.empty());
    ASSERT_FALSE(section_.empty());
    IniWriteString(section_.c_str(), u"QualityList0Name", u"Fine", ini_.c_str());
    IniWriteString(section_.c_str(), u"QualityList1Name", u"Draft", ini_.c_str());
    // Differs from both stored names, so a test can tell from the item alone whether a set was
    // loaded.
    ItemSetString(&inst_, Name(), u"Current");
  }
  // Takes back what SetUp lent out, the items in the controls and the undo buffers, before the
  // base fixture cleans up.
  void TearDown() override {
    for (ControlDescriptor* c : bound_) c->item = nullptr;
    for (uint8_t*& copy : state_->undo) copy = nullptr;
    FeatureTest::TearDown();
  }
  // Remembers the control so that TearDown can unbind it. The assertion leaves only this function;
  // the failure is still recorded as fatal.
  void Bind(ControlDescriptor* c, uint32_t item) {
    ASSERT_NE(c, nullptr);
    c->item = ItemFind(&inst_, item);
    bound_.push_back(c);
  }
  SettingItem* Name() { return ItemFind(&inst_, Item::wdmUserSetName); }
  // The buffer holds 63 characters and a terminator, which is ample for the short names used here;
  // a test with longer names has to enlarge it.
  std::u16string NameText() {
    WCHAR text[64] = {};
    ItemGetString(&inst_, Name(), text);
    return text;
  }
  // Packs the message as Windows does for a control notification: id in the low word, notification
  // code in the high word, window handle in lParam. The call goes straight to the control's
  // handling, so its answer can be checked.
  int Command(ControlDescriptor* c, WORD code) {
    return UcfSendControlMessage(&inst_, page_, c, WM_COMMAND, MAKEWPARAM(c->controlId, code),
                                 reinterpret_cast<LPARAM>(c->hwnd));
  }

  DialogDescriptor* page_ = nullptr;
  ControlDescriptor* check_ = nullptr;
  ControlDescriptor* list_ = nullptr;
  ControlDescriptor* save_ = nullptr;
  std::u16string ini_;
  std::u16string section_;
  std::vector<ControlDescriptor*> bound_;
  // Owns the memory behind state_->undo: three zeroed buffers of the full settings size.
  std::vector<std::vector<uint8_t>> undo_ = std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(kSettingsBufferSize));
};

// Covers all four pairs of check state and stored setting. A pair that differs is answered with 1,
// and a pair that already agrees with 0, so that the message stays unhandled.
TEST_F(QualitySetTest, TheCheckActsOnlyWhenItsStateDiffersFromTheSetting) {
  struct Case {
    int checked;
    uint64_t inUse;
    int answer;
  } const cases[] = {{BST_CHECKED, 0, 1}, {BST_UNCHECKED, 1, 1}, {BST_CHECKED, 1, 0}, {BST_UNCHECKED, 0, 0}};
  SendMessageW(list_->hwnd, LB_SETCURSEL, 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.checked) + " " + std::to_string(c.inUse));
    SendMessageW(check_->hwnd, BM_SETCHECK, static_cast<WPARAM>(c.checked), 0);
    // Written for each case, because a click that was handled in the case before may have changed
    // the setting.
    ItemSetValue(&inst_, Item::zdmUseUserMacro, c.inUse);
    EXPECT_EQ(Command(check_, BN_CLICKED), c.answer);
  }
}

// Draws single rows with hand-made draw requests and reads the text calls back from the draw
// journal. The disabled case passes ODS_SELECTED without ODS_DISABLED, so its grey text has to
// come from the window's enabled state, which also outranks the selection.
TEST_F(QualitySetTest, RowsShowEachSetsNameReadUnderAnUndoPoint) {
  struct Case {
    const char* what;
    UINT row;
    UINT action;
    UINT state;
    bool enabled;
    int answer;
    std::u16string text;  // empty: nothing drawn
    int colour;
  } const cases[] = {
      {"selected", 0, ODA_DRAWENTIRE, ODS_SELECTED, true, 1, u"Fine", COLOR_HIGHLIGHTTEXT},
      {"plain", 1, ODA_DRAWENTIRE, 0, true, 1, u"Draft", COLOR_MENUTEXT},
      {"a selection draw", 1, ODA_SELECT, ODS_SELECTED, true, 1, u"Draft", COLOR_HIGHLIGHTTEXT},
      {"disabled", 0, ODA_DRAWENTIRE, ODS_SELECTED, false, 1, u"Fine", COLOR_GRAYTEXT},
      {"no item data", 2, ODA_DRAWENTIRE, 0, true, 1, u"", 0},
      {"a focus draw is the list's", 0, ODA_FOCUS, ODS_FOCUS, true, 0, u"", 0},
  };
  HostDrawJournalEnable(true);
  HDC dc = GetDC(list_->hwnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnableWindow(list_->hwnd, c.enabled ? TRUE : FALSE);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kControlQualityList;
    item.itemID = c.row;
    item.itemAction = c.action;
    item.itemState = c.state;
    item.hwndItem = list_->hwnd;
    item.hDC = dc;
    // Taken from the list, as the system fills it in for a real draw; row 2 yields 0 and must draw
    // no text.
    item.itemData = static_cast<ULONG_PTR>(SendMessageW(list_->hwnd, LB_GETITEMDATA, c.row, 0));
    item.rcItem = {4, 20, 300, 36};
    // Empties the journal, so that the records read after the call belong to this draw alone.
    HostDrawJournalTake();
    EXPECT_EQ(UcfSendControlMessage(&inst_, page_, list_, WM_DRAWITEM, kControlQualityList,
                                    reinterpret_cast<LPARAM>(&item)),
              c.answer);
    std::vector<HostDrawRecord> texts;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function == "ExtTextOutW") texts.push_back(r);
    }
    if (c.text.empty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].text, c.text);
      // The rectangle starts at x 4 and is 36 - 20 = 16 high. The picture's box is as wide as the
      // row is high, and a gap of 10 follows, which puts the name at 30.
      EXPECT_EQ(texts[0].at.x, 4 + 16 + 10) << "after the picture's box";
      EXPECT_EQ(texts[0].color, GetSysColor(c.colour));
    }
    EXPECT_EQ(NameText(), u"Current") << "the settings come back after the name was read";
  }
  ReleaseDC(list_->hwnd, dc);
  HostDrawJournalEnable(false);
}

// The page's list as the user sees it: its rows drawn by the row when the
// list paints, the selected row in the highlight colours.
QualitySetTest* g_qualityTest = nullptr;
// The page's procedure from before the swap. QualityPageProc passes on to it whatever it does not
// draw, and the tests put it back at their end.
WNDPROC g_pageProc = nullptr;
LRESULT QualityPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

TEST_F(QualitySetTest, TheListAsItIsSeen) {
  // Has to be set before the list paints; while it is null, QualityPageProc leaves every draw
  // message to the old procedure.
  g_qualityTest = this;
  g_pageProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(page_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&QualityPageProc)));
  SendMessageW(list_->hwnd, LB_SETCURSEL, 1, 0);
  ShowWindow(GetParent(page_->hwnd), SW_SHOW);
  const std::string png = (std::filesystem::temp_directory_path() / "zelt-quality-list.png").string();
  ASSERT_TRUE(HostUiCaptureWindow(list_->hwnd, png));
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
  const auto height = static_cast<int>(SendMessageW(list_->hwnd, LB_GETITEMHEIGHT, 0, 0));
  // Both rows are sampled below, so the picture must be taller than two of them or the pixel index
  // could leave the vector.
  ASSERT_GT(h, 2 * height);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF keeps red in its lowest byte, while the pixels are compared with red in the highest
  // of three, so the channels are put together anew.
  const uint32_t rgb = (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
  // Right of the names: row 1 is selected, row 0 is not.
  const int x = w - 10;
  // Samples the middle of a row: with a height of 20, row 1 is read at y 30 and row 0 at y 10. The
  // mask drops the top byte of the pixel.
  EXPECT_EQ(px[static_cast<size_t>(height + height / 2) * w + x] & 0xFFFFFF, rgb);
  EXPECT_NE(px[static_cast<size_t>(height / 2) * w + x] & 0xFFFFFF, rgb);
  // The page gets its own procedure back before the fixture pointer is cleared and the fixture
  // goes away.
  SetWindowLongPtrW(page_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pageProc));
  g_qualityTest = nullptr;
}

// Each row shows its set's own picture in the box left of the name, the
// greyed one while the list is disabled: the dots of set 1 are blue, of set
// 2 green, and grey in both greyed pictures.
TEST_F(QualitySetTest, EachRowShowsItsSetsPicture) {
  struct Case {
    const char* what;
    bool enabled;
    uint32_t row0, row1;  // a colour found in each row's box
    uint32_t absent;      // a colour found in neither box
  } const cases[] = {
      {"enabled", true, 0x2060A0, 0x20A040, 0x8C8C8C},
      {"disabled", false, 0x8C8C8C, 0x8C8C8C, 0x2060A0},
  };
  g_qualityTest = this;
  g_pageProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(page_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&QualityPageProc)));
  // Fixes the row height at 20, which boxHas relies on: row 1 then covers y 20 to 39, hence the
  // check for at least 40 lines below.
  SendMessageW(list_->hwnd, LB_SETITEMHEIGHT, 0, 20);
  // An index of -1 clears the selection, so neither row is drawn in the highlight colours.
  SendMessageW(list_->hwnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ShowWindow(GetParent(page_->hwnd), SW_SHOW);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnableWindow(list_->hwnd, c.enabled ? TRUE : FALSE);
    const std::string png =
        (std::filesystem::temp_directory_path() / (std::string("zelt-quality-pictures-") + c.what + ".png")).string();
    ASSERT_TRUE(HostUiCaptureWindow(list_->hwnd, png));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
    ASSERT_GE(h, 40);
    // Searches only x 0 to 29. In a row 20 high that starts at x 0, the name begins at 20 + 10 =
    // 30, so text pixels cannot be mistaken for the picture.
    auto boxHas = [&](int row, uint32_t colour) {
      for (int y = row * 20; y < row * 20 + 20; ++y)
        for (int x = 0; x < 30 && x < w; ++x)
          if ((px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == colour) return true;
      return false;
    };
    EXPECT_TRUE(boxHas(0, c.row0));
    EXPECT_TRUE(boxHas(1, c.row1));
    EXPECT_FALSE(boxHas(0, c.absent));
    EXPECT_FALSE(boxHas(1, c.absent));
  }
  // The last case leaves the list disabled.
  EnableWindow(list_->hwnd, TRUE);
  SetWindowLongPtrW(page_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pageProc));
  g_qualityTest = nullptr;
}

// The cases build on each other: row 1 stores 33, row 0 stores 32, and -1 is not handled, so value
// and name must still be those of row 0. Changing the order changes what the last case expects.
TEST_F(QualitySetTest, ChoosingARowLoadsItsSetAndAppliesTheList) {
  struct Case {
    int row;
    int answer;
    uint64_t value;  // stored value of item 179 afterwards
    std::u16string name;
  } const cases[] = {{1, 1, 33, u"Draft"}, {0, 1, 32, u"Fine"}, {-1, 0, 32, u"Fine"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so the notification has to be sent by
    // hand afterwards.
    SendMessageW(list_->hwnd, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
    EXPECT_EQ(Command(list_, LBN_SELCHANGE), c.answer);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserPrintMacro), c.value);
    EXPECT_EQ(NameText(), c.name);
  }
}

// The page procedure offers a command to every control of the page: each
// of the three takes only its own.
TEST_F(QualitySetTest, ACommandOfAnotherControlIsLeftAlone) {
  struct Case {
    const char* what;
    ControlDescriptor* target;
    WORD code;
  } const cases[] = {
      {"check", check_, BN_CLICKED},
      {"list", list_, LBN_SELCHANGE},
      {"save button", save_, BN_CLICKED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything is set up so that wrongly handling the command would show: the check disagrees
    // with its setting, and the selected row 1 is neither the stored set 32 nor the current name.
    ItemSetString(&inst_, Name(), u"Current");
    ItemSetValue(&inst_, Item::zdmUseUserMacro, 0);
    ItemSetValue(&inst_, Item::zdmUserPrintMacro, 32);
    SendMessageW(check_->hwnd, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(list_->hwnd, LB_SETCURSEL, 1, 0);
    HostUiScriptReset();
    // A radio of the page (2126) was clicked, or a combo's choice changed.
    EXPECT_EQ(UcfSendControlMessage(&inst_, page_, c.target, WM_COMMAND, MAKEWPARAM(2126, c.code), 0), 0);
    EXPECT_EQ(NameText(), u"Current");
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUseUserMacro), 0u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserPrintMacro), 32u);
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
}

TEST_F(QualitySetTest, TheSaveButtonStoresNothingUnlessItsDialogEndedWithOk) {
  IniWriteString(section_.c_str(), u"QualityList1Name", u"Draft", ini_.c_str());
  ItemSetValue(&inst_, Item::zdmUserPrintMacro, 32);
  // Without a selected row the button is the button kind's.
  SendMessageW(list_->hwnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Command(save_, BN_CLICKED), 0);
  // The set of the row is loaded; a dialog that never opened is no OK, even
  // when an earlier dialog ended with one.
  SendMessageW(list_->hwnd, LB_SETCURSEL, 1, 0);
  state_->okPressed = 1;
  EXPECT_EQ(Command(save_, BN_CLICKED), 1);
  EXPECT_EQ(NameText(), u"Draft");
  // Loading the set of row 1 for the dialog does not move the stored value to 33; only an OK does
  // that.
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserPrintMacro), 32u);
  EXPECT_EQ(state_->okPressed, 0);
}

// Command 310 selects row stored - 32 and loads that set when sets are in use; 325 writes the
// current name to that set, again only when in use. Stored values 40 and 31 would give rows 8 and
// -1, outside the eight sets, and change nothing. The command is answered with 1 in each case.
TEST_F(QualitySetTest, TheQualityCommandsFollowTheStoredSet) {
  struct Case {
    uint16_t code;
    uint64_t inUse;
    uint64_t stored;
    int selected;                // row of the list afterwards
    std::u16string name;         // item 927 afterwards
    std::u16string setOneName;   // QualityList1Name afterwards
  } const cases[] = {
      {310, 1, 33, 1, u"Draft", u"Draft"},
      {310, 0, 32, 0, u"Current", u"Draft"},  // selected, not loaded
      {310, 1, 40, -1, u"Current", u"Draft"},  // no user set
      {325, 1, 33, -1, u"Current", u"Current"},
      {325, 0, 33, -1, u"Current", u"Draft"},
      {325, 1, 31, -1, u"Current", u"Draft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.inUse) + " " + std::to_string(c.stored));
    // Command 325 overwrites this name, so each case writes it again before it starts.
    IniWriteString(section_.c_str(), u"QualityList1Name", u"Draft", ini_.c_str());
    ItemSetString(&inst_, Name(), u"Current");
    SendMessageW(list_->hwnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ItemSetValue(&inst_, Item::zdmUseUserMacro, c.inUse);
    ItemSetValue(&inst_, Item::zdmUserPrintMacro, c.stored);
    EXPECT_EQ(CmmHandleCommand(&inst_, c.code, nullptr), 1);
    EXPECT_EQ(SendMessageW(list_->hwnd, LB_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(NameText(), c.name);
    WCHAR text[64] = {};
    IniReadString(section_.c_str(), u"QualityList1Name", u"", text, 64, ini_.c_str());
    EXPECT_EQ(std::u16string(text), c.setOneName);
  }
}

// The save button's rule opens the real save dialog; the user picks a
// slot, names the set and ends the dialog.
class QualitySaveTest : public QualitySetTest {
 protected:
  // A separate model, in which the save button's keyword has a feature; the test below looks that
  // feature up first.
  const char* Model() const override { return "quality_save.zmd"; }
};

TEST_F(QualitySaveTest, OkOfTheSaveDialogStoresTheSetInTheChosenSlot) {
  struct Case {
    const char* what;
    int slot;        // row chosen in the dialog's slot list
    int button;
    uint64_t stored;  // item 179 afterwards
    int saved;        // the slot whose name is the typed one, or -1
  } const cases[] = {
      {"ok, the fourth slot", 3, IDOK, 35, 3},
      {"ok, the last slot", 7, IDOK, 39, 7},
      {"cancel", 5, IDCANCEL, 33, -1},
  };
  save_->node = InstFeatureByKeyword(&inst_, save_->keywordId);
  ASSERT_NE(save_->node, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int s = 0; s < 8; ++s) {
      // Gives all eight slots the same old name, so that a name saved to a wrong slot is noticed.
      // The key takes a single digit, which is enough for slots 0 to 7.
      IniWriteString(section_.c_str(), (u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + s)) + u"Name").c_str(),
                     u"Old", ini_.c_str());
    }
    ItemSetValue(&inst_, Item::zdmUserPrintMacro, 33);
    SendMessageW(list_->hwnd, LB_SETCURSEL, 1, 0);
    HostUiScriptReset();
    // The steps must be queued before the click, because the dialog runs inside the Command call.
    // The name field is emptied before the typing, so that the result is exactly the typed text.
    HostUiScriptSet({HostUiStep::Check([&] { EXPECT_EQ(inst_.currentDialogId, 1033); }),
                     HostUiStep::Select(2457, c.slot),
                     HostUiStep::Check([] { SetDlgItemTextW(GetActiveWindow(), 2455, u""); }),
                     HostUiStep::Capture((std::filesystem::temp_directory_path() / "zelt-quality-save.png").string()),
                     HostUiStep::Type(2455, u"Photo"), HostUiStep::Click(c.button)});
    EXPECT_EQ(Command(save_, BN_CLICKED), 1);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(state_->okPressed, c.button == IDOK ? 1 : 0);
    // Slot s is stored as 32 + s, so the fourth slot (3) gives 35 and the last (7) gives 39; a
    // cancel leaves the 33 set above.
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserPrintMacro), c.stored);
    for (int s = 0; s < 8; ++s) {
      SCOPED_TRACE(s);
      WCHAR text[64] = {};
      IniReadString(section_.c_str(), (u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + s)) + u"Name").c_str(),
                    u"", text, 64, ini_.c_str());
      EXPECT_EQ(std::u16string(text), s == c.saved ? u"Photo" : u"Old");
    }
  }
}

// The list asks its parent, the page, to draw its rows. Only an answer of 1 counts as drawn; any
// other answer, and every other message, goes to the page's former procedure.
LRESULT QualityPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && g_qualityTest != nullptr && g_qualityTest->Draw(wParam, lParam) == 1) return TRUE;
  return CallWindowProcW(g_pageProc, window, message, wParam, lParam);
}

}  // namespace

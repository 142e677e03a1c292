// The preset list 2001 of page 1001 over presets of the settings INI: its
// rows, a choice the rules refuse, and the painting of its rows, which must
// leave the settings as they were.
#include "ui/engine/kind_preset_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/ui_script.h"
#include "settings/model/item_names.h"
#include "settings/storage/preset_list.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/kind_lists.h"
#include "ui/engine/kinds_fixture_test.h"

namespace {

constexpr uint16_t kPresetList = 2001;
constexpr uint64_t kFirstPreset = 119;  // IDS_PRESET_KEY1, the key "PresetList0"
// Lies just below the first preset, so as a starting value it matches no row and a later choice
// shows as a change.
constexpr uint64_t kCustomPreset = 118;
// Option codes and stored values of the media type in the test model.
constexpr uint64_t kPlain = 10, kThick = 15;

// Builds presets in the settings INI, opens the page and drives the list through the general
// CtrlHandleMessage and CtrlHandleCommand, so the dispatch to this kind is exercised too. Presets
// must be written before OpenList, because the rows are made when the page opens. Draw and Pick
// both work on the page that OpenList stored last.
class KindPresetListTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    ItemSetValue(&inst_, Item::zdmOSKind, 2);
    ItemSetCodeById(&inst_, Item::zdmPresetNo, kCustomPreset);
    duplex_ = ItemOf("KVD_IDC_EDIT_CHOICE_DUPLEX");
    ASSERT_NE(duplex_, nullptr);
  }
  static std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  }
  // Key(0) is "PresetList0" and Key(0, u"Name") is "PresetList0Name".
  static std::u16string Key(int n, const char16_t* part = u"") { return u"PresetList" + Number(n) + part; }
  // count presets in the settings INI; preset n sets duplex to n % 2 and
  // thick media for odd n.
  void Presets(int count) {
    // Entries of an earlier, larger call are not removed; after 16 and then 3 presets it is Count
    // that says how many are offered.
    Put(SettingsIni(), printerSection_, u"Count", Number(count));
    for (int n = 0; n < count; ++n) {
      // Preset 1 gets duplex 1 and media 257, which reads back as code 15 (kThick); preset 2 gets
      // duplex 0 and media 1, which reads back as code 10 (kPlain).
      const std::u16string path = folder_ + u"\\p" + Key(n) + u".yst";
      Put(path, printerSection_, u"YstVersion", u"322");
      Put(path, printerSection_, u"YstMachine", u"18");
      Put(path, printerSection_, u"YstLanguage", u"1");
      Put(path, printerSection_, ItemKeyName(&inst_, duplex_->id), n % 2 ? u"1" : u"0");
      Put(path, printerSection_, ItemKeyName(&inst_, Item::zdmMediaType), n % 2 ? u"257" : u"1");
      // Two entries for each preset: the key leads to the preset's file, and the key with "Name"
      // holds the name to show.
      Put(SettingsIni(), printerSection_, Key(n), path);
      Put(SettingsIni(), printerSection_, Key(n, u"Name"), u"Preset " + Key(n));
    }
  }
  ControlDescriptor* OpenList() {
    page_ = OpenPage(1001);
    if (page_ == nullptr) return nullptr;
    ControlDescriptor* control = DialogFindControlById(&inst_, page_, kPresetList);
    // The node is checked as well because the handlers pass it on to the rules. On null, page_ may
    // still hold an opened page.
    return control != nullptr && control->hwnd != nullptr && control->node != nullptr ? control : nullptr;
  }
  std::vector<uint64_t> Rows(HWND window) {
    std::vector<uint64_t> rows;
    const auto n = static_cast<int>(SendMessageW(window, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) rows.push_back(static_cast<uint64_t>(SendMessageW(window, LB_GETITEMDATA, i, 0)));
    return rows;
  }
  // The row drawn into a bitmap as the list asks for it.
  LRESULT Draw(ControlDescriptor* control, int row, UINT action, UINT state, std::vector<HostDrawRecord>* texts = nullptr) {
    HDC screen = GetDC(nullptr);
    HDC hdc = CreateCompatibleDC(screen);
    // Made from the screen DC, since a fresh memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 108, 107);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = kPresetList;
    item.itemID = static_cast<UINT>(row);
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = control->hwnd;
    item.hDC = hdc;
    item.rcItem = {0, 0, 108, 107};
    // Read from the list as Windows would supply it; with 0 here the handler would load the preset
    // but draw no row.
    item.itemData = static_cast<ULONG_PTR>(SendMessageW(control->hwnd, LB_GETITEMDATA, row, 0));
    if (texts != nullptr) HostDrawJournalEnable(true);
    const LRESULT answer =
        CtrlHandleMessage(&inst_, page_, control, WM_DRAWITEM, kPresetList, reinterpret_cast<LPARAM>(&item));
    if (texts != nullptr) {
      for (const HostDrawRecord& r : HostDrawJournalTake()) {
        // Other drawing calls are journalled as well; only the text calls matter to the callers.
        if (r.function == "DrawTextW") texts->push_back(r);
      }
      HostDrawJournalEnable(false);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(hdc, old);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    return answer;
  }
  // A row of the list is clicked: it is selected and the control's command
  // runs (the scripted steps answer what comes up meanwhile).
  void Pick(ControlDescriptor* control, int row, std::vector<HostUiStep> answers = {}) {
    // Set before the command runs, because a rule's warning comes up inside that call and needs
    // its answer waiting.
    HostUiScriptSet(std::move(answers));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is delivered by hand below.
    SendMessageW(control->hwnd, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    EXPECT_EQ(CtrlHandleCommand(&inst_, page_, control, MAKEWPARAM(kPresetList, LBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(control->hwnd)),
              1);
    Pump();
    // A scripted answer left over means an expected warning never appeared, so this also proves
    // that a refusal was announced.
    EXPECT_EQ(HostUiScriptRemaining(), 0u);
    for (const std::string& e : HostUiScriptErrors()) ADD_FAILURE() << e;
  }

  SettingItem* duplex_ = nullptr;
  DialogDescriptor* page_ = nullptr;
};

// The last case shows that the count limits the rows and not the option values: with 120 hidden,
// 122 moves up and there are still three rows.
TEST_F(KindPresetListTest, TheListShowsNoMorePresetsThanTheIniHoldsAndNoHiddenOnes) {
  struct Case {
    int count;
    uint64_t duplex;
    std::vector<uint64_t> rows;
  } cases[] = {
      {0, 0, {}},
      {3, 0, {119, 120, 121}},
      {16, 0, {119, 120, 121, 122, 123}},  // the model offers five
      {3, 1, {119, 121, 122}},             // the second is hidden while duplex is on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " presets, duplex " << c.duplex);
    Presets(c.count);
    // Written before the page opens, since the rows depend on the duplex setting at that moment.
    ItemWriteCode(&inst_, duplex_, c.duplex);
    ControlDescriptor* control = OpenList();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Rows(control->hwnd), c.rows);
    if (!c.rows.empty()) {
      WCHAR text[64] = {};
      SendMessageW(control->hwnd, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(std::u16string(text), u"PresetList0");
    }
    // Each case opens its own page, so the window of this one must go first.
    DestroyWindow(page_->hwnd);
  }
}

TEST_F(KindPresetListTest, AChosenPresetIsLoadedAndARefusedOneFallsBackToTheFirstWithABeep) {
  struct Case {
    int row;
    bool refused;
    uint64_t preset, duplex, media;
  } cases[] = {
      {1, false, kFirstPreset + 1, 1, kThick},
      {3, false, kFirstPreset + 3, 1, kThick},
      {2, true, kFirstPreset, 0, kPlain},  // the rules refuse the third preset
  };
  Presets(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The preset loaded by the previous case would otherwise still be in force, and its duplex
    // setting could hide rows when the page opens.
    ItemSetCodeById(&inst_, Item::zdmPresetNo, kCustomPreset);
    ItemWriteCode(&inst_, duplex_, 0);
    ItemSetCodeById(&inst_, Item::zdmMediaType, kPlain);
    ControlDescriptor* control = OpenList();
    ASSERT_NE(control, nullptr);
    // The beep journal runs on across the cases, so only the entries after this point belong to
    // the current one.
    const size_t beeps = HostBeepJournal().size();
    std::vector<HostUiStep> answer;
    if (c.refused) answer.push_back(HostUiStep::Answer(IDOK));  // the rule's warning
    Pick(control, c.row, std::move(answer));
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmPresetNo), c.preset);
    EXPECT_EQ(ItemGetCode(&inst_, duplex_), c.duplex);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmMediaType), c.media);
    // Duplex is off when the page opens, so no row is hidden and a row number is the preset's
    // value minus 119: 122 is row 3. After a refusal the selection must have moved from row 2 to
    // row 0.
    EXPECT_EQ(SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0), static_cast<LRESULT>(c.preset - kFirstPreset));
    const auto all = HostBeepJournal();
    const std::vector<UINT> beeped(all.begin() + static_cast<long>(beeps), all.end());
    EXPECT_EQ(beeped, c.refused ? std::vector<UINT>{0xFFFFFFFFu} : std::vector<UINT>{});
    DestroyWindow(page_->hwnd);
  }
}

TEST_F(KindPresetListTest, PaintingTheRowsLeavesSettingsUndoCopiesAndSnapshotsAsTheyWere) {
  Presets(5);
  ControlDescriptor* control = OpenList();
  ASSERT_NE(control, nullptr);
  // The current media is plain although preset 120 stores thick, so the cases below can tell a
  // kept choice from a loaded one.
  ItemWriteCode(&inst_, duplex_, 1);
  ItemSetCodeById(&inst_, Item::zdmMediaType, kPlain);
  ItemSetCodeById(&inst_, Item::zdmPresetNo, kFirstPreset + 1);
  CtrlKindListSelectValue(&inst_, page_, control);
  ASSERT_EQ(SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0), 1);

  const std::vector<uint8_t> settings(inst_.buffer, inst_.buffer + kSettingsBufferSize);
  std::vector<std::vector<uint8_t>> undo;
  // The contents of the undo copies are saved, as the paint's own undo bracket could overwrite
  // them. For the snapshots below, the pointers are enough to show that the same ones came back.
  for (uint8_t* copy : state_->undo) undo.emplace_back(copy, copy + kSettingsBufferSize);
  std::array<uint8_t*, kInstPresetSnapshots> snapshots{};
  std::copy(std::begin(state_->presetSnapshots), std::end(state_->presetSnapshots), snapshots.begin());
  const uint32_t flags = InstGetChangeFlags(&inst_);

  // What each row's thumbnail is drawn for: the settings when the rules'
  // follow-up runs.
  struct Seen {
    uint64_t media, duplex;
  };
  std::vector<Seen> seen;
  // The follow-up comes after the preset is loaded and the kept choices are put back, but before
  // the row is drawn, so it catches the settings the thumbnail is drawn from.
  heard_.onEvent = [&](uint32_t event, uint64_t*) {
    if (event == kUcfEventRuleFollowUp) {
      seen.push_back({ItemGetCodeById(&inst_, Item::zdmMediaType), ItemGetCode(&inst_, duplex_)});
    }
  };
  struct Case {
    int row;
    UINT action, state;
    Seen thumbnail;
  } cases[] = {
      {0, ODA_DRAWENTIRE, 0, {kPlain, 0}},
      {1, ODA_DRAWENTIRE, ODS_SELECTED, {kPlain, 1}},  // the selected preset keeps the current media
      {1, ODA_SELECT, ODS_SELECTED, {kThick, 1}},      // a selection change shows the preset's own
      {2, ODA_DRAWENTIRE, ODS_FOCUS, {kPlain, 0}},
      {3, ODA_DRAWENTIRE, 0, {kThick, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " action " << c.action);
    seen.clear();
    EXPECT_EQ(Draw(control, c.row, c.action, c.state), 1);
    // Exactly one follow-up for each paint; it is an ASSERT because seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].media, c.thumbnail.media);
    EXPECT_EQ(seen[0].duplex, c.thumbnail.duplex);
    // Compares the whole buffer, so a changed item that no case names is caught too.
    EXPECT_EQ(std::memcmp(inst_.buffer, settings.data(), kSettingsBufferSize), 0) << "settings";
    for (size_t i = 0; i < undo.size(); ++i) {
      EXPECT_EQ(std::memcmp(state_->undo[i], undo[i].data(), kSettingsBufferSize), 0) << "undo copy " << i;
    }
    EXPECT_TRUE(std::equal(snapshots.begin(), snapshots.end(), std::begin(state_->presetSnapshots)));
    EXPECT_EQ(InstGetChangeFlags(&inst_), flags);
  }
  // A focus change alone loads nothing.
  seen.clear();
  // The message is still answered with 1, since the focus rectangle is drawn.
  EXPECT_EQ(Draw(control, 0, ODA_FOCUS, ODS_FOCUS), 1);
  EXPECT_TRUE(seen.empty());
}

TEST_F(KindPresetListTest, TheNameIsDrawnInABandAtTheRowsFootInTheStatesColour) {
  Presets(3);
  ControlDescriptor* control = OpenList();
  ASSERT_NE(control, nullptr);
  struct Case {
    UINT state;
    bool disabled;
    COLORREF colour;
  } cases[] = {
      {0, false, RGB(0, 0, 0)},
      {ODS_SELECTED, false, GetSysColor(COLOR_HIGHLIGHTTEXT)},
      {ODS_SELECTED, true, GetSysColor(COLOR_GRAYTEXT)},  // a disabled list greys every row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.disabled);
    // 0x4 is one of the two bits the list takes for disabled. In the last case it is set together
    // with ODS_SELECTED, and grey must win over the highlight.
    control->state = c.disabled ? 0x4 : 0;
    std::vector<HostDrawRecord> texts;
    EXPECT_EQ(Draw(control, 0, ODA_DRAWENTIRE, c.state, &texts), 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, c.colour);
    // The row is 107 high, so the text must start between 54 and 106.
    EXPECT_GT(texts[0].at.y, 107 / 2);  // the band is at the foot of the row
    EXPECT_LT(texts[0].at.y, 107);
  }
}

}  // namespace

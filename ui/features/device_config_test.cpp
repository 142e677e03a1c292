/*
 * Drives page 1011 the way its dialog would: messages go through UcfSendControlMessage or
 * CtrlInit, and the results are read back from the instance's items, the native windows and a
 * journal of drawing calls. The fixture opens the page with its option list. OpenTrays adds the
 * tray view and its editing controls and loads the model first, because binding a control to its
 * node needs the model image. The option tests need only the list, while the tray tests fill the
 * view through CtrlInit or through a command that rebuilds it. Item codes and descriptor state
 * persist between the cases of one test, so the loops set what each case depends on or build on
 * the case before.
 */
#include "ui/features/device_config.h"

#include <string>
#include <vector>

#include "settings/model/model_query.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/features/features_fixture_test.h"
#include "ui/services/static_tables.h"

namespace {

// Single selection makes selecting one row deselect the previous one, so SelectedRow has at most
// one answer. Owner drawing of a list view works only in report style.
constexpr DWORD kViewStyle = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;

class DeviceConfigTest : public FeatureTest {
 protected:
  // The options are added here without a model. OpenTrays, or a test itself, loads one when it
  // needs strings, nodes or trays.
  void SetUp() override {
    FeatureTest::SetUp();
    page_ = OpenPage(1011);
    options_ = Child(page_, 2164, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0, 100);
    for (uint32_t id : {143u, 144u, 147u, 148u, 286u, 352u}) {
      // An owner-drawn list box without LBS_HASSTRINGS stores the lParam itself as the entry's
      // data. That is why Click can find an option by comparing LB_GETITEMDATA with the id.
      SendMessageW(options_->hwnd, LB_ADDSTRING, 0, static_cast<LPARAM>(id));
    }
    for (ControlDescriptor* c : {options_}) Bind(c);
  }
  // Undoes what Bind and the tests put into the descriptors, including the disabled bit some tests
  // set in state, so none of them keeps a pointer into this test's instance. It runs before the
  // base class tears down.
  void TearDown() override {
    for (ControlDescriptor* c : bound_) {
      c->item = nullptr;
      c->node = nullptr;
      c->state = 0;
    }
    FeatureTest::TearDown();
  }
  // Connects a descriptor to the item and, when a model image is loaded, to the feature node of
  // its keyword. Without an image the node is left as it was. Each descriptor bound is recorded
  // for TearDown.
  void Bind(ControlDescriptor* c) {
    c->item = ItemFindByKeyword(&inst_, c->keywordId);
    if (inst_.image != nullptr) c->node = InstFeatureByKeyword(&inst_, c->keywordId);
    bound_.push_back(c);
  }
  // The tray page: the model's tray list, the view and the controls that
  // edit its selected row.
  void OpenTrays() {
    // The load has to precede the Bind calls below: without an image Bind would skip the nodes,
    // and the check on the tray view's node would fail.
    ASSERT_TRUE(LoadModel("device_config.zmd"));
    trays_ = Child(page_, 2166, u"SysListView32", kViewStyle, 110, 120);
    // The button kinds' commands read the buttons' check state: the radios
    // and the lock box are buttons, the combos stand-in windows.
    for (uint16_t id : {2168, 2170}) Bind(Child(page_, id, u"STATIC", 0, 240, 10));
    for (uint16_t id : {2173, 2175}) Bind(Child(page_, id, u"BUTTON", BS_RADIOBUTTON, 240, 10));
    Bind(Child(page_, 2551, u"BUTTON", BS_CHECKBOX, 240, 10));
    Bind(trays_);
    ASSERT_NE(trays_->node, nullptr);
  }
  // Selects the entry whose data is the option id, then hands the message straight to the engine.
  // The selection is made by hand because the message does not pass through the list box first,
  // and LB_SETCURSEL sends no notification of its own. An id that is not in the list leaves the
  // selection alone, but the message is still sent. WM_CHAR carries a space as its character.
  int Click(uint32_t optionId, UINT message = WM_LBUTTONUP) {
    const auto n = static_cast<int>(SendMessageW(options_->hwnd, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      if (static_cast<uint32_t>(SendMessageW(options_->hwnd, LB_GETITEMDATA, i, 0)) == optionId) {
        SendMessageW(options_->hwnd, LB_SETCURSEL, i, 0);
      }
    }
    return UcfSendControlMessage(&inst_, page_, options_, message, message == WM_CHAR ? u' ' : 0, 0);
  }
  uint64_t Code(uint32_t id) { return ItemGetCodeById(&inst_, id); }
  uint64_t Value(uint16_t controlId) { return CtrlGetValue(&inst_, Control(1011, controlId)); }
  // The lParam of each row from top to bottom. The page stores the tray code there, so the result
  // shows both which trays are listed and their order.
  std::vector<LPARAM> TrayRows() {
    std::vector<LPARAM> out;
    const auto n = static_cast<int>(SendMessageW(trays_->hwnd, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = i;
      SendMessageW(trays_->hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      out.push_back(item.lParam);
    }
    return out;
  }
  // Starting at -1 includes row 0 in the search; the answer is -1 when no row is selected.
  int SelectedRow() { return static_cast<int>(SendMessageW(trays_->hwnd, LVM_GETNEXTITEM, -1, LVNI_SELECTED)); }
  // The mask limits the change to the selected bit. The list view notifies its parent only when
  // the state really changes, so selecting an already selected row sends nothing.
  void SelectTrayRow(int index) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessageW(trays_->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
  }
  // Packs the message as Windows does: the control id in the low word, the notification code in
  // the high word and the window in lParam. The control's window must already exist, since its
  // handle is taken from the descriptor.
  int Command(uint16_t id, WORD code) {
    ControlDescriptor* c = Control(1011, id);
    return UcfSendControlMessage(&inst_, page_, c, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(c->hwnd));
  }

  DialogDescriptor* page_ = nullptr;
  ControlDescriptor* options_ = nullptr;
  ControlDescriptor* trays_ = nullptr;
  // The descriptors TearDown has to reset, in the order they were bound.
  std::vector<ControlDescriptor*> bound_;
};

TEST_F(DeviceConfigTest, TheOptionRowsAreFoundById) {
  for (uint32_t id : {143u, 147u, 352u, 13111u}) {
    const DeviceOptionRow* row = ModelDeviceOptionFind(id, 0);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->id, id);
  }
  // 286 is an entry of the list box and still has no row, so callers must cope with a null answer
  // for an option the user can click.
  EXPECT_EQ(ModelDeviceOptionFind(286, 0), nullptr);
  EXPECT_EQ(ModelDeviceOptionFind(0, 0), nullptr);
  // No row of this system requires another: nothing depends.
  ItemSetCodeById(&inst_, Item::zdmOutputOptionTypeUpperBin, 1);
  // The changed row is the upper bin, just marked installed. A result of 0 means no further row
  // was installed, so neither rebuild nor repaint is asked for.
  EXPECT_EQ(ApplyDependentOptions(&inst_, ModelDeviceOptionFind(147, 0)), 0u);
}

// Each case writes the codes before the click and compares them after it. Removing an option
// leaves its rivals alone, while installing one clears them: 147 going from 0 to 1 in 10056 takes
// 10057 from 1 to 0, and 148 clears both 10056 and 10060. Options 143 and 144 share their two
// items and differ in the second, 10110, which is 1 for one step and 2 for two.
TEST_F(DeviceConfigTest, AClickInstallsOrRemovesTheOption) {
  struct Write {
    uint32_t item;
    uint64_t code;
  };
  struct Case {
    const char* name;
    uint32_t option;
    std::vector<Write> before;
    std::vector<Write> after;
    UINT message = WM_LBUTTONUP;
  } const cases[] = {
      {"removing the upper bin", 147, {{10056, 1}, {10057, 1}}, {{10056, 0}, {10057, 1}}},
      {"installing it removes the mailbox", 147, {{10056, 0}, {10057, 1}}, {{10056, 1}, {10057, 0}}},
      {"the space bar does the same", 147, {{10056, 0}, {10057, 1}}, {{10056, 1}, {10057, 0}}, WM_CHAR},
      {"installing the mailbox", 148, {{10057, 0}, {10056, 1}, {10060, 1}}, {{10057, 1}, {10056, 0}, {10060, 0}}},
      {"removing the one-step tray", 143, {{10023, 1}, {10110, 1}}, {{10023, 0}, {10110, 0}}},
      {"installing two steps", 144, {{10023, 0}, {10110, 0}}, {{10023, 1}, {10110, 2}}},
      // The memory type marks the option by 196: nothing is written to it.
      {"installed memory 606", 352, {{10013, 196}, {10012, 606}}, {{10013, 196}, {10012, 606}}},
      {"an option without a row", 286, {{10062, 0}, {10056, 1}}, {{10062, 0}, {10056, 1}}},
  };
  int changed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Write& w : c.before) ItemSetCodeById(&inst_, w.item, w.code);
    // A value that is none of the clicked options, so the check below proves that the click wrote
    // the item.
    ItemSetValue(&inst_, Item::IDC_OPTION_CHOICE_OPTION, 5);
    EXPECT_EQ(Click(c.option, c.message), 0);  // the list box handles the message too
    for (const Write& w : c.after) EXPECT_EQ(Code(w.item), w.code) << w.item;
    // The list's own item is cleared and the list kind's command runs as a
    // selection change, so the item ends on the clicked entry's data.
    EXPECT_EQ(ItemGetValue(&inst_, Item::IDC_OPTION_CHOICE_OPTION), c.option);
    // The counter runs on across the cases and rises by one even where no code changed, as for 352
    // and 286.
    EXPECT_EQ(g_featureSheetChanged, ++changed);
  }
}

// With the list enabled the same click would take the upper bin from 1 to 0. Here the code stays
// 1, yet the sheet is still told once.
TEST_F(DeviceConfigTest, ADisabledListChangesNothingButStillReports) {
  ItemSetCodeById(&inst_, Item::zdmOutputOptionTypeUpperBin, 1);
  // Bit 2 of state is the disabled bit that the page and the icon choice look at.
  options_->state = 1u << 2;
  EXPECT_EQ(Click(147), 0);
  EXPECT_EQ(Code(Item::zdmOutputOptionTypeUpperBin), 1u);
  EXPECT_EQ(g_featureSheetChanged, 1);
  // Other messages of the list are not the page's.
  EXPECT_EQ(UcfSendControlMessage(&inst_, page_, options_, WM_CHAR, u'x', 0), 0);
  EXPECT_EQ(UcfSendControlMessage(&inst_, page_, options_, WM_LBUTTONDOWN, 0, 0), 0);
  // Still 1: neither a character other than the space nor the button going down counts as a click.
  EXPECT_EQ(g_featureSheetChanged, 1);
}

// The picture is 7003 for installed and 7001 for not installed, plus one when greyed, giving 7004
// and 7002. An option without a row counts as not installed. For 286 the code of 10062 decides the
// greying: 0 gives 7002 and 1 gives 7001. 289 lies outside that range and stays 7001 although
// 10062 is 0.
TEST_F(DeviceConfigTest, OptionPictures) {
  struct Case {
    const char* name;
    uint32_t option;
    uint32_t item;
    uint64_t code;
    bool disabled;
    uint16_t icon;
  } const cases[] = {
      {"installed", 147, 10056, 1, false, 7003},
      {"not installed", 147, 10056, 0, false, 7001},
      {"installed, list disabled", 147, 10056, 1, true, 7004},
      {"not installed, list disabled", 147, 10056, 0, true, 7002},
      {"no row, no remote unit", 286, 10062, 0, false, 7002},
      {"no row, with the remote unit", 286, 10062, 1, false, 7001},
      {"no row outside the remote range", 289, 10062, 0, false, 7001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetCodeById(&inst_, c.item, c.code);
    // Written in both directions, because the bit set by one case would otherwise grey the next.
    options_->state = c.disabled ? (1u << 2) : 0;
    EXPECT_EQ(DeviceOptionIcon(&inst_, options_, c.option), c.icon);
  }
}

TEST_F(DeviceConfigTest, AnOptionRowIsDrawnTwoTextHeightsIn) {
  ASSERT_TRUE(LoadModel("device_config.zmd"));  // the strings come with a model
  HostDrawJournalEnable(true);
  HDC dc = GetDC(options_->hwnd);
  TEXTMETRICW metrics{};
  // Measured on the same DC the row is drawn to, so the expected indent follows the font: a text
  // height of 16 would put the text at x 32.
  GetTextMetricsW(dc, &metrics);
  struct Case {
    uint32_t option;
    uint64_t remote;
    std::u16string text;
    COLORREF color;
  } const cases[] = {
      {147, 0, u"Upper output bin", GetSysColor(COLOR_MENUTEXT)},
      {286, 0, u"", GetSysColor(COLOR_GRAYTEXT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ItemSetValue(&inst_, Item::zdmOutputOptionTypeRemote, c.remote);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = 2164;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = options_->hwnd;
    item.hDC = dc;
    item.rcItem = {0, 16, 300, 32};
    item.itemData = c.option;
    // Taking the journal empties it, so the loop below sees only what this row draws.
    HostDrawJournalTake();
    EXPECT_EQ(UcfSendControlMessage(&inst_, page_, options_, WM_DRAWITEM, 2164, reinterpret_cast<LPARAM>(&item)), 1);
    int texts = 0;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function != "ExtTextOutW") continue;
      ++texts;
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(r.at.x, 2 * metrics.tmHeight);
      EXPECT_EQ(r.color, c.color);
    }
    // Exactly one text call per row, even for 286, whose text is empty but which is still drawn in
    // the grey colour.
    EXPECT_EQ(texts, 1);
  }
  ReleaseDC(options_->hwnd, dc);
  HostDrawJournalEnable(false);
}

// With duplex at 1 the rules hide the tray with code 5, which is tray index 2, and its field
// zdmTrayField0 + 2 follows: 1 while shown, 0 while hidden. The four cases cross shown or hidden
// with a field that already agrees or does not, to show that it is written only on a difference.
TEST_F(DeviceConfigTest, TheTrayListShowsTheTraysTheRulesLeave) {
  OpenTrays();
  struct Case {
    const char* name;
    uint64_t duplex;
    uint64_t fieldBefore;
    std::vector<LPARAM> rows;
    uint64_t fieldAfter;
    bool written;
  } const cases[] = {
      {"all shown, the field set", 0, 0, {2, 3, 5, 8}, 1, true},
      {"all shown, the field already set", 0, 1, {2, 3, 5, 8}, 1, false},
      {"tray 3 hidden", 1, 1, {2, 3, 8}, 0, true},
      {"tray 3 hidden, the field already clear", 1, 0, {2, 3, 8}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view has to be empty, since the page does not fill one that already has rows.
    SendMessageW(trays_->hwnd, LVM_DELETEALLITEMS, 0, 0);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, c.duplex);
    ItemSetCodeById(&inst_, Item::zdmTrayField0 + 2, c.fieldBefore);
    // Clears the bits so that bit 0, checked below, can only come from a write made during
    // CtrlInit.
    ItemFind(&inst_, Item::zdmTrayField0 + 2)->stateBits = 0;
    // Starts on the last tray, so the later check for 2 proves that filling the view resets the
    // choice.
    ItemSetValue(&inst_, Item::IDC_OPTION_CHOICE_SOURCE, 8);
    EXPECT_EQ(CtrlInit(&inst_, page_, trays_), 0);  // the page took it: no kind initialisation
    EXPECT_EQ(TrayRows(), c.rows);
    EXPECT_EQ(Code(Item::zdmTrayField0 + 2), c.fieldAfter);
    EXPECT_EQ((ItemFind(&inst_, Item::zdmTrayField0 + 2)->stateBits & 1) != 0, c.written);
    // The view starts on the first tray.
    EXPECT_EQ(ItemGetValue(&inst_, Item::IDC_OPTION_CHOICE_SOURCE), 2u);
    EXPECT_EQ(SelectedRow(), 0);
  }
  // Four columns of a quarter of the width each, with their titles.
  RECT client{};
  GetClientRect(trays_->hwnd, &client);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SendMessageW(trays_->hwnd, LVM_GETCOLUMNWIDTH, i, 0), client.right / 4);
  // A fifth column does not exist, so its width reads 0; together with the loop above this fixes
  // the count at four.
  EXPECT_EQ(SendMessageW(trays_->hwnd, LVM_GETCOLUMNWIDTH, 4, 0), 0);
}

// The two conditions are tested apart. The foreign row 999 must survive alone, then the view is
// emptied so that only the running refresh can be what keeps it from being filled.
TEST_F(DeviceConfigTest, AViewWithRowsOrARunningRefreshIsLeftAlone) {
  OpenTrays();
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.lParam = 999;
  SendMessageW(trays_->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  CtrlInit(&inst_, page_, trays_);
  EXPECT_EQ(TrayRows(), (std::vector<LPARAM>{999}));
  SendMessageW(trays_->hwnd, LVM_DELETEALLITEMS, 0, 0);
  state_->refreshRunning = 1;
  CtrlInit(&inst_, page_, trays_);
  state_->refreshRunning = 0;
  EXPECT_TRUE(TrayRows().empty());
}

// Tray 0 and tray 1 get different values in all four settings, so a control still showing the
// other tray fails its check.
TEST_F(DeviceConfigTest, TheSelectedTrayDrivesItsControls) {
  OpenTrays();
  // Tray 0 and tray 1 (codes 2 and 3): paper, media, orientation, lock.
  struct Tray {
    int n;
    uint64_t paper, media, orient, lock;
  } const trays[] = {{0, 41, 10, 1, 1}, {1, 40, 13, 0, 0}};  // A4 and A3
  for (const Tray& t : trays) {
    ItemSetCodeById(&inst_, Item::zdmTray1Paper + t.n, t.paper);
    ItemSetCodeById(&inst_, Item::zdmTray1Media + t.n, t.media);
    ItemSetCodeById(&inst_, Item::zdmTrayOrient0 + t.n, t.orient);
    ItemSetCodeById(&inst_, Item::zdmTrayLock0 + t.n, t.lock);
  }
  auto expectTray = [&](const Tray& t) {
    EXPECT_EQ(Value(2168), t.paper);
    EXPECT_EQ(Value(2170), t.media);
    // The radio pair has one value, the id of the chosen button: 2175 for a nonzero orientation
    // code and 2173 for 0.
    EXPECT_EQ(Value(2173), t.orient != 0 ? 2175u : 2173u);
    EXPECT_EQ(Value(2551), t.lock);
  };
  CtrlInit(&inst_, page_, trays_);
  expectTray(trays[0]);
  // Selecting the second row moves the controls to tray 1.
  SelectTrayRow(1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::IDC_OPTION_CHOICE_SOURCE), 3u);
  expectTray(trays[1]);
  // Selecting the row of the current tray again rewrites nothing.
  CtrlSetValue(&inst_, Control(1011, 2168), 77);
  SelectTrayRow(1);
  // 77 is a marker. Had the controls been loaded again, the paper control would show tray 1's 40.
  EXPECT_EQ(Value(2168), 77u);
}

TEST_F(DeviceConfigTest, TheEditingControlsWriteTheSelectedTray) {
  OpenTrays();
  CtrlInit(&inst_, page_, trays_);
  // Kept to show at the end that edits made for tray 2 do not spill into its neighbours.
  const uint64_t paper0 = Code(Item::zdmTray1Paper), lock1 = Code(Item::zdmTrayLock0 + 1);
  SelectTrayRow(2);  // code 5: tray 2
  ASSERT_EQ(ItemGetValue(&inst_, Item::IDC_OPTION_CHOICE_SOURCE), 5u);
  struct Case {
    const char* name;
    uint16_t control;
    uint64_t value;
    WORD code;
    UINT message;
    int answer;
    uint32_t item;
    uint64_t written;
    int changed;
  } const cases[] = {
      {"paper", 2168, 41, CBN_SELCHANGE, WM_COMMAND, 1, Item::zdmTray1Paper + 2, 41, 0},
      {"media", 2170, 13, CBN_SELCHANGE, WM_COMMAND, 1, Item::zdmTray1Media + 2, 13, 0},
      {"paper, another notification", 2168, 40, CBN_DROPDOWN, WM_COMMAND, 0, Item::zdmTray1Paper + 2, 41, 0},
      {"landscape", 2175, 2175, BN_CLICKED, WM_COMMAND, 1, Item::zdmTrayOrient0 + 2, 1, 1},
      {"portrait on a paint", 2173, 2173, 0, WM_PAINT, 0, Item::zdmTrayOrient0 + 2, 0, 0},
      {"lock", 2551, 1, BN_CLICKED, WM_COMMAND, 1, Item::zdmTrayLock0 + 2, 1, 0},
  };
  // The cases build on each other. The ignored drop-down notification expects the 41 written by
  // the first case, and the portrait case expects 0 where the landscape case left 1, which shows
  // that the paint message writes the orientation too. BN_CLICKED is 0, so the paint case, whose
  // code is 0, also gets its button checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, because only the landscape click is expected to report a change.
    g_featureSheetChanged = 0;
    ControlDescriptor* control = Control(1011, c.control);
    CtrlSetValue(&inst_, control, c.value);
    // A click leaves the button in its new state before BN_CLICKED arrives;
    // the button kinds' commands read that state.
    if (c.code == BN_CLICKED) CheckDlgButton(page_->hwnd, c.control, c.value != 0 ? BST_CHECKED : BST_UNCHECKED);
    const int answer = c.message == WM_COMMAND ? Command(c.control, c.code)
                                               : UcfSendControlMessage(&inst_, page_, control, c.message, 0, 0);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Code(c.item), c.written);
    EXPECT_EQ(g_featureSheetChanged, c.changed);
  }
  // The other trays kept theirs.
  EXPECT_EQ(Code(Item::zdmTray1Paper), paper0);
  EXPECT_EQ(Code(Item::zdmTrayLock0 + 1), lock1);
}

TEST_F(DeviceConfigTest, RemovingTheOneStepTrayBuildsTheTrayListAgain) {
  OpenTrays();
  ItemSetCodeById(&inst_, Item::zdmSourceOptionType1Step, 1);
  ItemSetCodeById(&inst_, Item::zdm1StepOptionNum, 1);
  LVITEMW stale{};
  stale.mask = LVIF_PARAM;
  stale.lParam = 999;
  // The marker row tells a rebuild from an untouched view: 999 is gone only if the view was
  // emptied before being filled.
  SendMessageW(trays_->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&stale));
  Click(143);
  EXPECT_EQ(Code(Item::zdmSourceOptionType1Step), 0u);
  EXPECT_EQ(Code(Item::zdm1StepOptionNum), 0u);
  EXPECT_EQ(TrayRows(), (std::vector<LPARAM>{2, 3, 5, 8}));
  // An option without rebuildTrays leaves the view as it is.
  SendMessageW(trays_->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&stale));
  Click(147);
  // The four trays plus the marker inserted again; a rebuild would have left four.
  EXPECT_EQ(TrayRows().size(), 5u);
}

TEST_F(DeviceConfigTest, TheDefaultButtonBuildsTheTrayListAgain) {
  OpenTrays();
  // Creates the button's window before Command reads its handle from the descriptor.
  ControlDescriptor* button = Child(page_, 2176, u"BUTTON", 0, 300, 20);
  LVITEMW stale{};
  stale.mask = LVIF_PARAM;
  stale.lParam = 999;
  SendMessageW(trays_->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&stale));
  EXPECT_EQ(Command(2176, BN_CLICKED), 1);
  EXPECT_EQ(TrayRows(), (std::vector<LPARAM>{2, 3, 5, 8}));
  EXPECT_EQ(g_featureSheetChanged, 1);
  (void)button;
}

// The index comes from the table and not from the row position: code 8 is the fourth row of the
// full tray view, but its tray index is 28. Unknown codes must give -1, because 0 is a valid index
// and would name the first tray.
TEST_F(DeviceConfigTest, TrayIndexesOfTheTrayTable) {
  struct Case {
    uint64_t code;
    int tray;
  } const cases[] = {
      {2, 0}, {3, 1}, {5, 2}, {8, 28}, {13113, 25},
      {13551, -1},  // tray 286: it has no tray items
      {9999, -1},   // not in the table: not tray 0
      {0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceConfigTrayIndex(c.code), c.tray) << c.code;
}

// Draws the first row, code 2 and tray 0, through WM_DRAWITEM and reads the texts and their x
// positions from the journal.
TEST_F(DeviceConfigTest, TrayRowsAreDrawnColumnByColumn) {
  OpenTrays();
  CtrlInit(&inst_, page_, trays_);
  ItemSetCodeById(&inst_, Item::zdmTray1Paper, 41);    // A4
  ItemSetCodeById(&inst_, Item::zdmTray1Media, 1201);  // plain paper, the one media the trays' table names
  HostDrawJournalEnable(true);
  HDC dc = GetDC(trays_->hwnd);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTVIEW;
  item.CtlID = 2166;
  item.itemID = 0;
  item.itemAction = ODA_DRAWENTIRE;
  // The selected state is what makes the highlight text colour the expected one below.
  item.itemState = ODS_SELECTED;
  item.hwndItem = trays_->hwnd;
  item.hDC = dc;
  item.rcItem = {0, 20, 400, 36};
  HostDrawJournalTake();
  EXPECT_EQ(UcfSendControlMessage(&inst_, page_, trays_, WM_DRAWITEM, 2166, reinterpret_cast<LPARAM>(&item)), 1);
  std::vector<std::u16string> texts;
  std::vector<int> at;
  for (const HostDrawRecord& r : HostDrawJournalTake()) {
    // Empty texts are skipped, so a column drawn without a name adds no entry.
    if (r.function != "ExtTextOutW" || r.text.empty()) continue;
    texts.push_back(r.text);
    at.push_back(r.at.x);
    EXPECT_EQ(r.color, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  const auto width = static_cast<int>(SendMessageW(trays_->hwnd, LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Tray 1", String(41, 0), String(1201, 0)}));
  // The x positions show the columns used: name in 0, paper in 1 and media in 3. With a width of
  // 100 they are 0, 100 and 300; column 2 adds no text.
  EXPECT_EQ(at, (std::vector<int>{0, width, 3 * width}));
  // A value the tray items' tables give no option draws no name: not the
  // string whose id is its number (media value 2, paper value 2 would read
  // "Tray 1").
  ItemSetValue(&inst_, Item::zdmTray1Paper, 2);
  ItemSetValue(&inst_, Item::zdmTray1Media, 2);
  EXPECT_EQ(UcfSendControlMessage(&inst_, page_, trays_, WM_DRAWITEM, 2166, reinterpret_cast<LPARAM>(&item)), 1);
  texts.clear();
  for (const HostDrawRecord& r : HostDrawJournalTake()) {
    if (r.function == "ExtTextOutW" && !r.text.empty()) texts.push_back(r.text);
  }
  // Only the tray's own name is left, once, so neither the paper nor the media column fell back to
  // a string of the same number.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Tray 1"}));
  ReleaseDC(trays_->hwnd, dc);
  HostDrawJournalEnable(false);
}

}  // namespace

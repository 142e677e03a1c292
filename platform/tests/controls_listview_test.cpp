// The report list view: rows and columns, selection and its notification,
// owner drawing, the scripted user's choice.
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace {

using ListViewTest = ControlTest;

// Gives back the index the view chose for the row, which need not be the one asked for. The cast
// drops const because LVITEMW has one text pointer for reading and writing; an insert just reads
// it.
int Insert(HWND view, int at, const char16_t* text, LPARAM param, UINT state = 0) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  item.iItem = at;
  item.pszText = const_cast<WCHAR*>(text);
  item.lParam = param;
  item.stateMask = LVIS_SELECTED;
  item.state = state;
  return static_cast<int>(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// Reads the first column, since iSubItem stays zero. The buffer holds 63 characters and the
// terminator, so longer texts would come back cut.
std::vector<std::u16string> Texts(HWND view) {
  std::vector<std::u16string> out;
  const auto n = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR text[64] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = text;
    item.cchTextMax = 64;
    EXPECT_TRUE(SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    out.push_back(text);
  }
  return out;
}

// LVM_SETITEMSTATE takes the row from wParam and changes just the bits in stateMask, so focus is
// left alone. Clearing works by keeping the mask and sending a zero state.
void Select(HWND view, int index, bool on = true) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = on ? LVIS_SELECTED : 0;
  SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
}

// Starting at -1 puts the search before row 0, so the first selected row is found. With none
// selected the answer is -1.
int Selected(HWND view) { return static_cast<int>(SendMessageW(view, LVM_GETNEXTITEM, -1, LVNI_SELECTED)); }

// The LVN_ITEMCHANGED records the parent received.
struct Change {
  int item;
  UINT oldState, newState;
  LPARAM param;
  // Lets the tests compare whole vectors of records, order included.
  bool operator==(const Change&) const = default;
};
// A window procedure carries no test object, so the records live in a global that the tests clear
// before use.
std::vector<Change> g_changes;
// Notes the change, then hands the message on to ParentProc, so the fixture's own handling still
// takes place. Notifications whose uChanged holds more than the state are not recorded.
LRESULT CALLBACK ChangeParent(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
    if (nm->hdr.code == LVN_ITEMCHANGED && nm->uChanged == LVIF_STATE) {
      g_changes.push_back({nm->iItem, nm->uOldState, nm->uNewState, nm->lParam});
    }
  }
  return ParentProc(h, m, w, l);
}

class ListViewChangeTest : public ListViewTest {
 protected:
  void SetUp() override {
    ListViewTest::SetUp();
    // Must come before the view is made, so that the notifications from its inserts pass through
    // ChangeParent too.
    SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChangeParent));
    g_changes.clear();
    view_ = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 10, 10, 400, 200, 301);
    ASSERT_NE(view_, nullptr);
    // The params 2, 3 and 8 differ from the indexes 0, 1 and 2, so a record that mixes up the two
    // fails the comparison.
    Insert(view_, 0, u"Tray 1", 2);
    Insert(view_, 1, u"Tray 2", 3);
    Insert(view_, 2, u"Bypass", 8);
  }
  HWND view_ = nullptr;
};

TEST_F(ListViewTest, RowsAndColumns) {
  HWND view = Make(WC_LISTVIEWW, LVS_REPORT, 10, 10, 400, 200, 300);
  ASSERT_NE(view, nullptr);
  WCHAR name[32] = {};
  GetClassNameW(view, name, 32);
  EXPECT_EQ(std::u16string(name), u"SysListView32");
  EXPECT_EQ(Insert(view, 0, u"b", 20), 0);
  EXPECT_EQ(Insert(view, 0, u"a", 10), 0);    // before the first
  EXPECT_EQ(Insert(view, 99, u"c", 30), 2);   // past the end: at the end
  EXPECT_EQ(Texts(view), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  // Row 1 is now "b": inserting "a" at 0 pushed it down, and its param 20 moved with it.
  item.iItem = 1;
  EXPECT_TRUE(SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 20);
  // Three rows have indexes 0 to 2, so 3 is the first that fails.
  item.iItem = 3;
  EXPECT_FALSE(SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // A short buffer gets the text cut and terminated.
  WCHAR small[2] = {u'x', u'x'};
  LVITEMW cut{};
  cut.mask = LVIF_TEXT;
  cut.pszText = small;
  cut.cchTextMax = 2;
  SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cut));
  EXPECT_EQ(std::u16string(small), u"a");
  // Columns: inserted at a place, their widths read back, deleted.
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<WCHAR*>(u"title");
    // The widths are 50, 100 and 150, so a shift after a delete shows.
    column.cx = 50 * (i + 1);
    EXPECT_EQ(SendMessageW(view, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column)), i);
  }
  EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 2, 0), 150);
  EXPECT_TRUE(SendMessageW(view, LVM_DELETECOLUMN, 0, 0));
  // With column 0 gone, the 100 wide column has moved to index 0, and index 2 is past the end and
  // answers 0.
  EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0), 100);
  EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 2, 0), 0);
  EXPECT_FALSE(SendMessageW(view, LVM_DELETECOLUMN, 5, 0));
  EXPECT_TRUE(SendMessageW(view, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewChangeTest, ASelectionChangeIsToldToTheParent) {
  // The cases run in order on one view, each starting from the selection left by the one before.
  // The third starts with row 1 selected, so it expects row 1 losing the bit, then row 2 gaining
  // it.
  struct Case {
    const char* name;
    int index;
    bool on;
    std::vector<Change> changes;
    int selected;
  } const cases[] = {
      {"the first selection", 1, true, {{1, 0, LVIS_SELECTED, 3}}, 1},
      {"the same row again: no change", 1, true, {}, 1},
      {"another row: the old one first", 2, true, {{1, LVIS_SELECTED, 0, 3}, {2, 0, LVIS_SELECTED, 8}}, 2},
      {"cleared", 2, false, {{2, LVIS_SELECTED, 0, 8}}, -1},
      {"a row that does not exist", 7, true, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_changes.clear();
    Select(view_, c.index, c.on);
    EXPECT_EQ(g_changes, c.changes);
    EXPECT_EQ(Selected(view_), c.selected);
  }
}

TEST_F(ListViewChangeTest, TheScriptedUserSelectsByIndexOrText) {
  ASSERT_TRUE(Run({On(view_, HostUiStep::Select(0, 1))}));
  EXPECT_EQ(Selected(view_), 1);
  ASSERT_FALSE(g_changes.empty());
  // The scripted choice sets focus as well as selection, unlike Select above. Only the last record
  // is compared, so earlier ones are allowed.
  EXPECT_EQ(g_changes.back(), (Change{1, 0, LVIS_SELECTED | LVIS_FOCUSED, 3}));
  ASSERT_TRUE(Run({On(view_, HostUiStep::SelectText(0, u"Bypass"))}));
  EXPECT_EQ(Selected(view_), 2);
  // A row that is not there is a script error.
  HostUiScriptSet({On(view_, HostUiStep::SelectText(0, u"Tray 9"))});
  HostUiRun();
  EXPECT_FALSE(HostUiScriptErrors().empty());
  HostUiScriptReset();
}

TEST_F(ListViewTest, AnOwnerDrawnViewHasTheParentDrawEachRow) {
  HWND view = Make(WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDRAWFIXED, 10, 10, 400, 200, 302);
  Insert(view, 0, u"one", 1);
  Insert(view, 1, u"two", 2, LVIS_SELECTED);
  // Drops what the inserts caused, so that the count below covers this one repaint.
  Hooks().notes.clear();
  InvalidateRect(view, nullptr, TRUE);
  // Sends WM_PAINT at once instead of waiting for a message loop, so the notes are complete on
  // return.
  UpdateWindow(view);
  const std::vector<ParentNote> drawn = Notes(WM_DRAWITEM);
  ASSERT_EQ(drawn.size(), 2u);
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].id, 302);
    EXPECT_EQ(drawn[i].code, i);
    EXPECT_EQ(drawn[i].type, ODT_LISTVIEW);
    // The note's state packs two values: the draw action in the high 16 bits and the item state in
    // the low ones.
    EXPECT_EQ(drawn[i].state >> 16, ODA_DRAWENTIRE);
    EXPECT_EQ((drawn[i].state & ODS_SELECTED) != 0, i == 1);
  }
}

}  // namespace

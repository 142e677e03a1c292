// The tab control with more tabs than its width holds: a single row
// scrolls by its arrows and by the selection, TCS_MULTILINE wraps the tabs
// into rows and moves the display area below them.
#include "controls_fixture.h"
#include "platform/user_controls.h"

namespace {

constexpr const char16_t* kTitles[] = {u"Favorites", u"Basic",     u"Layout",   u"Finishing",
                                       u"Others",    u"Quality",   u"Stamps",   u"Job types"};

class TabTest : public ControlTest {
 protected:
  // Eight tabs, wider together than the 300 pixels of the control.
  HWND MakeTabs(DWORD style, int id, int y = 0) {
    HWND tabs = Make(WC_TABCONTROLW, style, 0, y, 300, 200, id);
    for (int i = 0; i < 8; ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPWSTR>(kTitles[i]);
      SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    return tabs;
  }
};

RECT ItemRect(HWND tabs, int i) {
  RECT rc{};
  SendMessageW(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rc));
  return rc;
}

int Shown(HWND tabs) {
  RECT client{};
  GetClientRect(tabs, &client);
  int shown = 0;
  for (int i = 0; i < 8; ++i) {
    const RECT rc = ItemRect(tabs, i);
    shown += rc.left >= 0 && rc.right <= client.right ? 1 : 0;
  }
  return shown;
}

TEST_F(TabTest, ATooNarrowRowScrollsToEveryTab) {
  HWND tabs = MakeTabs(WS_VISIBLE, 70);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), 1);
  ASSERT_LT(Shown(tabs), 8) << "the fixture's tabs must not fit";
  RECT client{};
  GetClientRect(tabs, &client);
  // Selecting a tab beyond the end brings it into view, whole and left of
  // the arrows.
  struct Case {
    int select;
  } cases[] = {{7}, {0}, {5}, {3}};
  for (const Case& c : cases) {
    SendMessageW(tabs, TCM_SETCURSEL, c.select, 0);
    const RECT rc = ItemRect(tabs, c.select);
    EXPECT_GE(rc.left, 0) << c.select;
    EXPECT_LE(rc.right, client.right - 2 * (ItemRect(tabs, 0).bottom - ItemRect(tabs, 0).top)) << c.select;
  }
  // The right arrow moves the row one tab along, the left one back.
  SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
  const RECT first = ItemRect(tabs, 0);
  const int arrowY = (first.top + first.bottom) / 2;
  ASSERT_TRUE(Run({On(tabs, HostUiStep::ClickAt(0, client.right - 3, arrowY))}));
  EXPECT_EQ(ItemRect(tabs, 1).left, first.left) << "tab 1 now stands where tab 0 stood";
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0) << "the arrows select nothing";
  ASSERT_TRUE(Run({On(tabs, HostUiStep::ClickAt(0, client.right - 3 - (first.bottom - first.top), arrowY))}));
  EXPECT_EQ(ItemRect(tabs, 0).left, first.left);
  DestroyWindow(tabs);
}

// A script's select of a tab scrolled out of the row first moves the row by
// its arrows, as a user would, then clicks the tab: every tab can be chosen
// by its index from either end of the row.
TEST_F(TabTest, AScriptSelectReachesATabScrolledOutOfTheRow) {
  HWND tabs = MakeTabs(WS_VISIBLE, 73);
  ASSERT_LT(Shown(tabs), 8) << "the fixture's tabs must not fit";
  struct Case {
    int select;
  } const cases[] = {{7}, {6}, {0}, {5}, {1}, {7}, {2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Run({On(tabs, HostUiStep::Select(0, c.select))})) << c.select;
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), c.select);
  }
  DestroyWindow(tabs);
}

TEST_F(TabTest, MultilineTabsWrapIntoRowsAboveTheDisplayArea) {
  HWND single = MakeTabs(WS_VISIBLE, 71, 210);  // below the other, out of its way
  HWND rows = MakeTabs(WS_VISIBLE | TCS_MULTILINE, 72);
  const LRESULT count = SendMessageW(rows, TCM_GETROWCOUNT, 0, 0);
  EXPECT_GE(count, 2);
  EXPECT_EQ(Shown(rows), 8);
  RECT client{};
  GetClientRect(rows, &client);
  for (int i = 0; i < 8; ++i) {
    const RECT rc = ItemRect(rows, i);
    EXPECT_GE(rc.left, 0) << i;
    EXPECT_LE(rc.right, client.right) << i;
  }
  // The display area starts below the last row.
  RECT oneRow{0, 0, 300, 200};
  RECT wrapped{0, 0, 300, 200};
  SendMessageW(single, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&oneRow));
  SendMessageW(rows, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&wrapped));
  const LONG rowHeight = ItemRect(rows, 0).bottom - ItemRect(rows, 0).top;
  EXPECT_EQ(wrapped.top - oneRow.top, (count - 1) * rowHeight);
  EXPECT_GE(wrapped.top, ItemRect(rows, 7).bottom);
  // A click on a tab of the second row selects it.
  const RECT last = ItemRect(rows, 7);
  ASSERT_TRUE(Run({On(rows, HostUiStep::ClickAt(0, (last.left + last.right) / 2, (last.top + last.bottom) / 2))}));
  EXPECT_EQ(SendMessageW(rows, TCM_GETCURSEL, 0, 0), 7);
  DestroyWindow(single);
  DestroyWindow(rows);
}

}  // namespace

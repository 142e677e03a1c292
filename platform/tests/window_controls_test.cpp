// The dialog manager with the standard controls: measuring while a
// template is made, picking rows as a user does, and the dialog keys that
// move within a group of radio buttons.
#include "window_fixture.h"

namespace {

// What the dialog procedure was asked, in order: the item of each
// WM_MEASUREITEM, then "init" for WM_INITDIALOG.
std::vector<std::string> g_asked;

// The result carries the chosen row out of the modal call: OK ends the dialog with 100 plus the
// row, so row 2 gives 102. What the dialog was asked goes to g_asked, which the tests compare in
// order.
INT_PTR CALLBACK ListDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (Logged(m)) MessageLog().push_back({h, m, w, l});
  switch (m) {
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      // itemID is unsigned, and the combo box's selection field is measured as item -1. The cast
      // makes it print as -1 and not as 4294967295.
      g_asked.push_back("measure " + std::to_string(mi->CtlID) + " item " + std::to_string(static_cast<int>(mi->itemID)));
      mi->itemHeight = 18;
      return TRUE;
    }
    case WM_INITDIALOG:
      g_asked.push_back("init");
      // The tests count on this order: Legal is row 1, A4 is row 2 and Custom is row 11.
      for (const WCHAR* s : {u"Letter", u"Legal", u"A4", u"A5", u"B5", u"Folio", u"Postcard", u"Envelope", u"A3",
                             u"Tabloid", u"Executive", u"Custom"})
        SendDlgItemMessageW(h, 20, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      return TRUE;
    case WM_COMMAND:
      // The row is read while the combo box still exists. Adding 100 keeps a row apart from the
      // button ids, since a bare row 2 would equal IDCANCEL.
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(h, LOWORD(w) == IDOK ? 100 + SendDlgItemMessageW(h, 20, CB_GETCURSEL, 0, 0) : IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

class WindowControlsTest : public WindowTest {};

// No row exists yet when the combo box asks for its sizes. It asks once for the selection field
// and once for item 0, and that one height then serves the list.
TEST_F(WindowControlsTest, OwnerDrawComboIsMeasuredBeforeInitDialog) {
  // The list is global and would still hold entries from an earlier dialog.
  g_asked.clear();
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, ListDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  const std::vector<std::string> expected = {"measure 20 item -1", "measure 20 item 0", "init"};
  EXPECT_EQ(g_asked, expected);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 20, CB_GETITEMHEIGHT, 0, 0), 18);
}

TEST_F(WindowControlsTest, SelectPicksARowAsAUserDoes) {
  struct Case {
    const char* name;
    HostUiStep select;
    INT_PTR result;
  };
  const Case cases[] = {
      {"by index in view", HostUiStep::Select(20, 2), 102},
      {"by text", HostUiStep::SelectText(20, u"Legal"), 101},
      {"a row below the dropped list's view", HostUiStep::Select(20, 11), 111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageLog().clear();
    // The pick comes first, then Enter presses OK, which turns the selection into the dialog's
    // result.
    HostUiScriptSet({c.select, HostUiStep::Key(0, VK_RETURN)});
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, ListDialogProc, 0), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << (HostUiScriptErrors().empty() ? "" : HostUiScriptErrors()[0]);
    int changes = 0;
    // WM_COMMAND carries the control id in the low word and the notification in the high word.
    // CB_SETCURSEL sends no CBN_SELCHANGE, so exactly one shows that the row was picked as a user
    // would.
    for (const auto& m : MessageLog())
      if (m.message == WM_COMMAND && LOWORD(m.wParam) == 20 && HIWORD(m.wParam) == CBN_SELCHANGE) ++changes;
    EXPECT_EQ(changes, 1);
  }
  // The step finds no row and Enter never follows, so the modal loop runs out of script and
  // cancels the dialog.
  HostUiScriptSet({HostUiStep::SelectText(20, u"No such paper")});
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, ListDialogProc, 0), IDCANCEL);
  EXPECT_EQ(HostUiScriptErrors().size(), 2u);  // the row, then the dialog left waiting
}

TEST_F(WindowControlsTest, ArrowsMoveWithinTheRadioGroup) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(104), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  ShowWindow(dlg, SW_SHOW);
  std::vector<std::vector<UINT>> states;
  // Each snapshot holds the check states of 41, 42 and 43, then the id of the focused control, so
  // check and focus are compared together.
  auto note = [&] {
    states.push_back({IsDlgButtonChecked(dlg, 41), IsDlgButtonChecked(dlg, 42), IsDlgButtonChecked(dlg, 43),
                      static_cast<UINT>(GetDlgCtrlID(GetFocus()))});
  };
  // The click gives the group a checked button to start from. Each Down then moves both check and
  // focus by one, and the third goes from 43 back to 41.
  HostUiScriptSet({HostUiStep::Click(41), HostUiStep::Check(note), HostUiStep::Key(0, VK_DOWN),
                   HostUiStep::Check(note), HostUiStep::Key(0, VK_DOWN), HostUiStep::Check(note),
                   HostUiStep::Key(0, VK_DOWN), HostUiStep::Check(note), HostUiStep::Key(0, VK_TAB),
                   HostUiStep::Check(note)});
  EXPECT_TRUE(HostUiRun());
  const std::vector<std::vector<UINT>> expected = {
      {1, 0, 0, 41}, {0, 1, 0, 42}, {0, 0, 1, 43}, {1, 0, 0, 41},  // the group wraps
      {1, 0, 0, 44},                                               // Tab leaves the group
  };
  EXPECT_EQ(states, expected);
  // Button 41 is still checked from the wrap above, so this also shows that the rest of the range
  // is cleared.
  CheckRadioButton(dlg, 41, 43, 43);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 41), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 43), 1u);
  EXPECT_TRUE(CheckDlgButton(dlg, 44, BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 44), 0u);
}

}  // namespace

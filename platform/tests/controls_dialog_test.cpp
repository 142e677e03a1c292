// Every standard control in a dialog made from a template, driven by the
// scripted user as a person would drive a property page, and its picture.
#include <set>

#include "platform/host.h"
#include "window_fixture.h"

namespace {

// Fills the lists of template 200 when the dialog starts; OK and Cancel end it.
INT_PTR CALLBACK EveryControlProc(HWND h, UINT m, WPARAM w, LPARAM) {
  // WM_INITDIALOG arrives before the dialog is shown, so the controls are filled by the time the
  // scripted user acts on them.
  if (m == WM_INITDIALOG) {
    // The order matters because no sort is asked for here: "Letter" has to be row 1, the index the
    // first test reads back after picking it by its text.
    for (const char16_t* s : {u"A4", u"Letter", u"Legal", u"A5"})
      SendDlgItemMessageW(h, 209, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(h, 209, CB_SETCURSEL, 0, 0);
    // Six rows, so that index 4, the one the script selects, is a row well away from the starting
    // row 1.
    for (const char16_t* s : {u"Tray 1", u"Tray 2", u"Manual feed", u"Envelope feeder", u"Large capacity", u"Tray 3"})
      SendDlgItemMessageW(h, 210, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(h, 210, LB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(h, 211, SBM_SETRANGE, 0, 100);
    SendDlgItemMessageW(h, 211, SBM_SETPOS, 30, TRUE);
    // The track bar messages take the redraw flag in wParam and the value in lParam, the reverse
    // of SBM_SETPOS above. The range is packed into one lParam, low end first. Starting at 12
    // leaves room for the one step to 13.
    SendDlgItemMessageW(h, 212, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    SendDlgItemMessageW(h, 212, TBM_SETPOS, TRUE, 12);
    for (const char16_t* s : {u"Basic", u"Layout", u"Paper"}) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPWSTR>(s);
      // Index 99 lies past the end, so each tab is added after the ones before it: Basic is 0,
      // Layout 1 and Paper 2.
      SendDlgItemMessageW(h, 213, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
    }
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPWSTR>(u"Paper page");
    // The returned handle is kept because the second insert needs it as its parent. The same
    // record is used again, so its mask and TVI_LAST still hold and just the parent and the text
    // change.
    auto page = reinterpret_cast<HTREEITEM>(SendDlgItemMessageW(h, 214, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    ins.hParent = page;
    ins.item.pszText = const_cast<LPWSTR>(u"Paper size: A4");
    SendDlgItemMessageW(h, 214, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    // Expanding comes after the child is inserted, since an item without children has nothing to
    // expand.
    SendDlgItemMessageW(h, 214, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(page));
    // 202 starts checked so that the later click on 203 has a check to take away; the test expects
    // 202 unchecked afterwards.
    CheckDlgButton(h, 202, BST_CHECKED);
    return TRUE;
  }
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    // The button's id becomes the return value of DialogBoxParamW, which is how both tests learn
    // whether the dialog ended by IDOK or by IDCANCEL.
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

using ControlDialogTest = WindowTest;

TEST_F(ControlDialogTest, AUserFillsADialogOfEveryControl) {
  const std::string png = TestBuildDir() + "/controls_dialog.png";
  HWND dialog = nullptr;
  std::set<int> unpainted;
  std::vector<LRESULT> seen;
  // The script is set first because DialogBoxParamW does not return until the dialog ends. The
  // lambdas hold references to the locals above, which outlive that call. The first step must
  // store the dialog handle before a later check uses it.
  HostUiScriptSet({
      HostUiStep::Check([&] { dialog = GetActiveWindow(); }),
      HostUiStep::Click(203),                     // Landscape
      HostUiStep::Click(205),                     // Rotate
      HostUiStep::Key(207, VK_END),               // after the "1"
      HostUiStep::Type(207, u"x3"),               // digits only: "13"
      HostUiStep::SelectText(209, u"Letter"),     // the combo, as a user opens and picks
      HostUiStep::Select(210, 4),                 // a row of the list
      HostUiStep::Select(213, 2),                 // the third tab
      HostUiStep::Key(212, VK_RIGHT),             // the track bar one step on
      HostUiStep::Capture(png),
      HostUiStep::Check([&] {
        // The order of these pushes is the order of the expected values at the end: four buttons,
        // the number, the combo, the list, the tab and the track bar.
        for (int id : {202, 203, 204, 205}) seen.push_back(IsDlgButtonChecked(dialog, id));
        seen.push_back(GetDlgItemInt(dialog, 207, nullptr, FALSE));
        seen.push_back(SendDlgItemMessageW(dialog, 209, CB_GETCURSEL, 0, 0));
        seen.push_back(SendDlgItemMessageW(dialog, 210, LB_GETCURSEL, 0, 0));
        seen.push_back(SendDlgItemMessageW(dialog, 213, TCM_GETCURSEL, 0, 0));
        seen.push_back(SendDlgItemMessageW(dialog, 212, TBM_GETPOS, 0, 0));
        // Every control painted something on the picture.
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        // A failed ASSERT leaves just this lambda, so the click on OK still follows and the dialog
        // can end.
        ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
        RECT dr{};
        // Window rectangles are in screen coordinates; subtracting the dialog's corner turns them
        // into positions on the picture.
        GetWindowRect(dialog, &dr);
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
          RECT rc{};
          GetWindowRect(c, &rc);
          std::set<uint32_t> colours;
          for (int y = rc.top - dr.top; y < rc.bottom - dr.top && y < h; ++y)
            for (int x = rc.left - dr.left; x < rc.right - dr.left && x < w; ++x)
              if (x >= 0 && y >= 0) colours.insert(px[static_cast<size_t>(y * w + x)]);
          // A single colour means bare background. A control that lies wholly outside the picture
          // gives an empty set and is reported as well.
          if (colours.size() < 2) unpainted.insert(GetDlgCtrlID(c));
        }
      }),
      HostUiStep::Click(IDOK),
  });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(200), nullptr, EveryControlProc, 0), IDOK);
  for (const auto& e : HostUiScriptErrors()) ADD_FAILURE() << e;
  // 203 took the check from 202, and 205 was switched on. The number is 13 because the "x" was
  // refused, and the track bar went from 12 to 13.
  EXPECT_EQ(seen, (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED, 13, 1, 4, 2, 13}));
  EXPECT_TRUE(unpainted.empty()) << "control " << (unpainted.empty() ? 0 : *unpainted.begin()) << " painted nothing";
}

TEST_F(ControlDialogTest, EscapeClosesADroppedComboBeforeItCancelsTheDialog) {
  std::vector<LRESULT> states;
  HWND dialog = nullptr;
  HostUiScriptSet({
      HostUiStep::Check([&] { dialog = GetActiveWindow(); }),
      HostUiStep::Click(209),
      HostUiStep::Check([&] { states.push_back(SendDlgItemMessageW(dialog, 209, CB_GETDROPPEDSTATE, 0, 0)); }),
      HostUiStep::Key(209, VK_ESCAPE),
      HostUiStep::Check([&] {
        // Two values are needed here: the list must be closed and the dialog must still exist.
        // Either one alone would also fit a wrong handling of the key.
        states.push_back(SendDlgItemMessageW(dialog, 209, CB_GETDROPPEDSTATE, 0, 0));
        states.push_back(IsWindow(dialog));
      }),
      HostUiStep::Key(209, VK_ESCAPE),
  });
  // The second Escape finds no open list, reaches EveryControlProc as IDCANCEL and ends the dialog
  // with that value.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(200), nullptr, EveryControlProc, 0), IDCANCEL);
  for (const auto& e : HostUiScriptErrors()) ADD_FAILURE() << e;
  EXPECT_EQ(states, (std::vector<LRESULT>{TRUE, FALSE, TRUE})) << "the first Esc only closes the list";
}

}  // namespace

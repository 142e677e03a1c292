// The dialog manager: dialogs from templates, the modal loop and its end,
// results of the dialog procedure, the dialog keys, and message boxes.
#include <cstdlib>
#include <filesystem>

#include "window_fixture.h"

namespace {

// Runs dialogs and message boxes against scripted user input and checks what they return and which
// messages they sent. A test queues its steps with HostUiScriptSet before it enters
// DialogBoxParamW, MessageBoxW or HostUiRun, because a modal call returns only once its dialog or
// box has ended; the loop inside takes the steps one by one. TestDialogProc logs messages to
// MessageLog and copies help requests to g_help, which tests read afterwards along with
// HostUiScriptErrors. Modeless dialogs are added to the fixture's made_ list as soon as they
// exist.
struct HelpAsked {
  UINT size;
  int type;
  int id;
  HANDLE item;
};
// Filled by TestDialogProc on WM_HELP. It is shared by the whole process, so a test that counts
// entries clears it first.
std::vector<HelpAsked> g_help;

// A dialog procedure that logs and answers as a page would.
INT_PTR CALLBACK TestDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (Logged(m)) MessageLog().push_back({h, m, w, l});
  switch (m) {
    // TRUE leaves the first focus to the dialog manager, which the Tab test relies on when it
    // expects control 11 to have it.
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      // 42 differs from IDOK, so a test can tell that the result came through this procedure.
      if (LOWORD(w) == IDOK) EndDialog(h, 42);
      if (LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL);
      return TRUE;
    case WM_USER + 1:
      // For an ordinary message the return value only says that it was handled; what the sender
      // gets is taken from DWLP_MSGRESULT. SendMessageW therefore yields 55 and not TRUE.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, 55);
      return TRUE;
    // The colour messages are an exception: the brush is returned directly and not through
    // DWLP_MSGRESULT.
    case WM_CTLCOLORSTATIC: return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_INFOBK));
    case WM_HELP: {
      const auto* hi = reinterpret_cast<const HELPINFO*>(l);
      // The values are copied because the HELPINFO belongs to the sender and may be gone once the
      // message returns.
      g_help.push_back({hi->cbSize, hi->iContextType, hi->iCtrlId, hi->hItemHandle});
      return TRUE;
    }
    default: return FALSE;
  }
}

class WindowDialogTest : public WindowTest {
 protected:
  // A visible, enabled window, so a test can see a modal dialog or box disable it and enable it
  // again.
  HWND Owner() { return Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 640, 480}); }
};

// Each bad template is tried both ways because failure is reported differently: the modal call
// returns -1, the modeless one a null handle.
TEST_F(WindowDialogTest, TemplatesThatCannotBeShown) {
  struct Case {
    const char* name;
    WORD id;
    DWORD error;
  };
  const Case cases[] = {
      {"missing template", 999, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"control of an unknown class", 102, ERROR_CANNOT_FIND_WND_CLASS},
      {"more than 1024 controls", 103, ERROR_INVALID_DATA},
  };
  HWND owner = Owner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, an error left by the previous case could pass for this one's.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(c.id), owner, TestDialogProc, 0), -1);
    EXPECT_EQ(GetLastError(), c.error);
    // A failed modal call must not leave the owner disabled, or the user could no longer reach it.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(c.id), owner, TestDialogProc, 0), nullptr);
  }
  // No dialog ever got as far as waiting for input; one that had, with no script set, would have
  // left an error.
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

// A caption over the limit does not make the template fail: the dialog is made with the first 1024
// characters.
TEST_F(WindowDialogTest, LongCaptionIsCut) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(106), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  EXPECT_EQ(GetWindowTextLengthW(dlg), 1024);
}

TEST_F(WindowDialogTest, ScriptEndingEarlyCancelsAndEnablesTheOwner) {
  HWND owner = Owner();
  bool ownerDisabled = false;
  // The step runs inside the modal loop, the only time the owner's disabled state can be seen. By
  // the time DialogBoxParamW returns, the owner is enabled again.
  HostUiScriptSet({HostUiStep::Check([&] { ownerDisabled = !IsWindowEnabled(owner); })});
  // After the single step the script is empty while the dialog still waits, so it is cancelled and
  // one error is recorded.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(105), owner, TestDialogProc, 0), IDCANCEL);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(HostUiScriptErrors().size(), 1u);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(WindowDialogTest, EndDialogValueAndTheDialogKeys) {
  struct Case {
    const char* name;
    int key;
    INT_PTR result;
  };
  // Both keys reach the procedure as WM_COMMAND: Enter with the default button's id, which it
  // turns into 42, and Esc with IDCANCEL, which it passes on.
  const Case cases[] = {{"Enter: the default button IDOK", VK_RETURN, 42}, {"Esc: IDCANCEL", VK_ESCAPE, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptSet({HostUiStep::Key(0, c.key)});
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(105), nullptr, TestDialogProc, 0), c.result);
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
}

TEST_F(WindowDialogTest, ACheckStepMayEndTheDialog) {
  // The dialog's handle is not known outside the modal call, so the step looks it up as the active
  // window. Ending the dialog here uses up the script with nothing left waiting, hence no error.
  HostUiScriptSet({HostUiStep::Check([] {
    HWND dlg = GetActiveWindow();
    EndDialog(dlg, 77);
  })});
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(105), nullptr, TestDialogProc, 0), 77);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(WindowDialogTest, ControlsExistBeforeSetFontAndInitDialog) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), nullptr, TestDialogProc, 1234);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  std::vector<UINT> toDialog;
  LPARAM initParam = 0;
  // SIZE_MAX stands for no child created yet. If no creation was logged before WM_INITDIALOG, the
  // EXPECT_LT below fails, as it should.
  size_t firstChildCreate = SIZE_MAX;
  for (size_t i = 0; i < MessageLog().size(); ++i) {
    const auto& m = MessageLog()[i];
    if (m.hwnd == dlg && (m.message == WM_SETFONT || m.message == WM_INITDIALOG)) {
      toDialog.push_back(m.message);
      if (m.message == WM_INITDIALOG) {
        // The last argument of CreateDialogParamW arrives as the lParam of WM_INITDIALOG.
        initParam = m.lParam;
        EXPECT_LT(firstChildCreate, i);
      }
    }
    if (m.hwnd != dlg && m.message == WM_CREATE && firstChildCreate == SIZE_MAX) firstChildCreate = i;
  }
  EXPECT_EQ(toDialog, (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
  EXPECT_EQ(initParam, 1234);
  // Each control was given the dialog's font after it was made.
  EXPECT_EQ(Count(GetDlgItem(dlg, 12), WM_SETFONT), 1);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)) != nullptr, true);
  // Controls sit where MapDialogRect puts their template rectangles.
  RECT du{7, 30, 67, 44};
  // The rectangle is converted in place from dialog units, which depend on the dialog's font, to
  // pixels in the client area.
  ASSERT_TRUE(MapDialogRect(dlg, &du));
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, 12), &r);
  // GetWindowRect answers in screen coordinates, so the client area's origin is moved to the
  // screen and subtracted before comparing.
  POINT origin{0, 0};
  ClientToScreen(dlg, &origin);
  EXPECT_EQ(r.left - origin.x, du.left);
  EXPECT_EQ(r.bottom - origin.y, du.bottom);
  // The hidden panel's visible child is not visible.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 13)));
}

TEST_F(WindowDialogTest, ProcedureResults) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(105), nullptr, TestDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  EXPECT_EQ(SendMessageW(dlg, WM_USER + 1, 0, 0), 55);  // the message result
  EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK)));
  // The procedure does not handle this message and sets no result, so the default answer of 0
  // comes back.
  EXPECT_EQ(SendMessageW(dlg, WM_USER + 2, 0, 0), 0);
  SetWindowLongPtrW(dlg, DWLP_USER, 0x1234);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 0x1234);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(TestDialogProc));
  // DM_GETDEFID packs a flag into the high word and the button id into the low word, so only the
  // low word is compared.
  EXPECT_EQ(LOWORD(static_cast<uint64_t>(SendMessageW(dlg, DM_GETDEFID, 0, 0))), IDOK);
  // A dialog without a procedure is allowed.
  HWND plain = CreateDialogParamW(module_, MAKEINTRESOURCEW(105), nullptr, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  made_.push_back(plain);
  EXPECT_EQ(GetWindowLongPtrW(plain, DWLP_DLGPROC), 0);
}

TEST_F(WindowDialogTest, TabMovesAlongTheTabStops) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), nullptr, TestDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  ShowWindow(dlg, SW_SHOW);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 11));
  std::vector<int> visited;
  auto note = [&] { visited.push_back(GetDlgCtrlID(GetFocus())); };
  // Starting from 11, Tab goes to 12, then 14, then wraps to 11, and Shift+Tab steps back over the
  // wrap to 14. Focus never lands on 13.
  HostUiScriptSet({HostUiStep::Key(0, VK_TAB), HostUiStep::Check(note), HostUiStep::Key(0, VK_TAB),
                   HostUiStep::Check(note), HostUiStep::Key(0, VK_TAB), HostUiStep::Check(note),
                   HostUiStep::Key(0, VK_TAB, MK_SHIFT), HostUiStep::Check(note)});
  EXPECT_TRUE(HostUiRun());
  EXPECT_EQ(visited, (std::vector<int>{12, 14, 11, 14}));
  EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 11), FALSE), GetDlgItem(dlg, 12));
}

TEST_F(WindowDialogTest, F1AsksForHelpOnTheFocusedControl) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), nullptr, TestDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  ShowWindow(dlg, SW_SHOW);
  g_help.clear();
  // Showing this template puts the focus on 11, so a report naming 12 proves that the key went to
  // the control the step names.
  HostUiScriptSet({HostUiStep::Key(12, VK_F1)});
  EXPECT_TRUE(HostUiRun());
  ASSERT_EQ(g_help.size(), 1u);  // passed up from the control to the dialog
  EXPECT_EQ(g_help[0].size, sizeof(HELPINFO));
  EXPECT_EQ(g_help[0].type, HELPINFO_WINDOW);
  EXPECT_EQ(g_help[0].id, 12);
  EXPECT_EQ(g_help[0].item, GetDlgItem(dlg, 12));
}

TEST_F(WindowDialogTest, APageIsAChildDialogTheTabKeyEnters) {
  HWND sheet = CreateDialogParamW(module_, MAKEINTRESOURCEW(105), nullptr, TestDialogProc, 0);
  ASSERT_NE(sheet, nullptr);
  made_.push_back(sheet);
  HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(107), sheet, nullptr, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), sheet);
  // This style makes the search for tab stops go into the page's controls instead of passing over
  // the page as a single window.
  EXPECT_TRUE(GetWindowLongW(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  // Only the position is compared, so the right and bottom edges stay zero.
  RECT du{6, 4, 0, 0};
  MapDialogRect(sheet, &du);
  RECT r{};
  GetWindowRect(page, &r);
  POINT origin{0, 0};
  ClientToScreen(sheet, &origin);
  EXPECT_EQ(r.left - origin.x, du.left);  // placed in the sheet's client area
  EXPECT_EQ(r.top - origin.y, du.top);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 71)));  // the page is not shown yet
  // A control counts as visible only if every parent up to the top window is visible too, so both
  // sheet and page must be shown before 71 can take part.
  ShowWindow(sheet, SW_SHOW);
  ShowWindow(page, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 71)));
  SetFocus(GetDlgItem(page, 71));
  std::vector<int> visited;
  auto note = [&] { visited.push_back(GetDlgCtrlID(GetFocus())); };
  // Tab goes from 71 to 72 and back to 71. The sheet has no stop of its own, as the null result
  // below confirms once the page is hidden.
  HostUiScriptSet({HostUiStep::Key(0, VK_TAB), HostUiStep::Check(note), HostUiStep::Key(0, VK_TAB),
                   HostUiStep::Check(note)});
  EXPECT_TRUE(HostUiRun());
  EXPECT_EQ(visited, (std::vector<int>{72, 71}));
  ShowWindow(page, SW_HIDE);
  EXPECT_EQ(GetNextDlgTabItem(sheet, nullptr, FALSE), nullptr);  // a hidden page's controls are no stops
}

TEST_F(WindowDialogTest, MessageBoxes) {
  HWND owner = Owner();
  struct Case {
    const char* name;
    UINT type;
    std::vector<HostUiStep> script;
    int result;
    size_t errors;
  };
  std::vector<Case> cases;
  cases.push_back({"answered no", MB_YESNO | MB_ICONQUESTION, {HostUiStep::Answer(IDNO)}, IDNO, 0});
  // With no answer scripted the box must still end: it returns Cancel if it has that button,
  // otherwise its first button, and records one error either way.
  cases.push_back({"unscripted yes/no/cancel: cancel", MB_YESNOCANCEL, {}, IDCANCEL, 1});
  cases.push_back({"unscripted yes/no: the first button", MB_YESNO, {}, IDYES, 1});
  // An answer for a button the box does not have is an error and does not become the result.
  cases.push_back({"an answer the box lacks", MB_OK, {HostUiStep::Answer(IDNO)}, IDOK, 1});
  // The default button is the one MB_DEFBUTTONn names, the first without one
  // or when the box has fewer buttons.
  cases.push_back({"default of yes/no", MB_YESNO, {HostUiStep::Answer(kHostUiAnswerDefault)}, IDYES, 0});
  cases.push_back({"default button 2 of yes/no", MB_YESNO | MB_DEFBUTTON2, {HostUiStep::Answer(kHostUiAnswerDefault)},
                   IDNO, 0});
  // While a box is up, this answer picks the default button just as kHostUiAnswerDefault does; the
  // two differ only when there is none, as the end of the test shows.
  cases.push_back({"default button 3 of yes/no/cancel", MB_YESNOCANCEL | MB_DEFBUTTON3,
                   {HostUiStep::Answer(kHostUiAnswerDefaultIfUp)}, IDCANCEL, 0});
  cases.push_back({"default button 3 of OK/cancel", MB_OKCANCEL | MB_DEFBUTTON3,
                   {HostUiStep::Answer(kHostUiAnswerDefault)}, IDOK, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case expects one journal entry and its own number of errors, so nothing may carry over
    // from the case before.
    HostUiScriptReset();
    HostUiScriptSet(c.script);
    MessageLog().clear();
    // The paint is left pending before the box opens, so the count below shows that the box's own
    // loop keeps serving the owner's messages.
    InvalidateRect(owner, nullptr, TRUE);
    PostMessageW(owner, WM_PAINT, 0, 0);
    EXPECT_EQ(MessageBoxW(owner, u"Delete it?", u"Zelt", c.type), c.result);
    EXPECT_GE(Count(owner, WM_PAINT), 1);  // dispatched while the box was up
    EXPECT_EQ(HostUiScriptErrors().size(), c.errors);
    auto journal = HostMessageBoxJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].owner, owner);
    EXPECT_EQ(journal[0].text, u"Delete it?");
    EXPECT_EQ(journal[0].caption, u"Zelt");
    EXPECT_EQ(journal[0].type, c.type);
    EXPECT_EQ(journal[0].answer, c.result);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  HostUiScriptReset();
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  EXPECT_EQ(HostBeepJournal(), (std::vector<UINT>{MB_ICONEXCLAMATION}));
  // An answer is a fault when no box waits for it, and HostUiRun then reports failure.
  HostUiScriptSet({HostUiStep::Answer(IDOK)});
  EXPECT_FALSE(HostUiRun());  // no box is up
  HostUiScriptSet({HostUiStep::Answer(kHostUiAnswerDefault)});
  EXPECT_FALSE(HostUiRun());
  HostUiScriptSet({HostUiStep::Answer(kHostUiAnswerDefaultIfUp)});
  EXPECT_TRUE(HostUiRun());  // no box up: nothing to answer, no fault
}

// A message box has no window: while it waits, a step other than an
// answer must not reach the dialog under it. Each is refused with an error
// that names the box; the answer after it still ends the box, and the
// dialog then takes the steps meant for it.
TEST_F(WindowDialogTest, StepsWhileABoxWaitsAreRefusedNamingTheBox) {
  struct Case {
    const char* name;
    HostUiStep step;
  };
  const Case cases[] = {
      {"Enter", HostUiStep::Key(0, VK_RETURN)},
      {"a click on the default button", HostUiStep::Click(IDOK)},
      {"typing", HostUiStep::Type(0, u"x")},
      {"a key to a control", HostUiStep::Key(IDOK, VK_SPACE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    // Zero is no button's id, so IDNO can only have come from the box.
    int boxAnswer = 0;
    // The box opens from within a step, nested in the dialog's modal loop, and takes the steps
    // that follow until it is answered. The step under test is refused, Answer(IDNO) ends the box,
    // and Esc then reaches the dialog.
    HostUiScriptSet({HostUiStep::Check([&] {
                       boxAnswer = MessageBoxW(GetActiveWindow(), u"Overwrite it?", u"Zelt", MB_YESNO);
                     }),
                     c.step, HostUiStep::Answer(IDNO), HostUiStep::Key(0, VK_ESCAPE)});
    // Not 42: the step never pressed the dialog's default button.
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(105), nullptr, TestDialogProc, 0), IDCANCEL);
    EXPECT_EQ(boxAnswer, IDNO);
    const std::vector<std::string> errors = HostUiScriptErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("a message box waits (\"Overwrite it?\", caption \"Zelt\")"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("only `answer` reaches it"), std::string::npos) << errors[0];
  }
  // With no box up the same steps run as before.
  HostUiScriptReset();
  HostUiScriptSet({HostUiStep::Key(0, VK_RETURN)});
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(105), nullptr, TestDialogProc, 0), 42);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(WindowDialogTest, PictureOfADialog) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), nullptr, TestDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  made_.push_back(dlg);
  ShowWindow(dlg, SW_SHOW);
  const std::string png = root_.path() + "/dialog.png";
  ASSERT_TRUE(HostUiCaptureWindow(dlg, png));
  int w = 0;
  int h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
  RECT r{};
  GetWindowRect(dlg, &r);
  // The picture covers the whole window with its frame and caption, so its pixels are counted from
  // the window's corner and not from the client area.
  EXPECT_EQ(w, r.right - r.left);
  EXPECT_EQ(h, r.bottom - r.top);
  // The caption bar, then the dialog face, then a control's own colour.
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
  // A COLORREF keeps red in the lowest byte and the picture keeps it in the highest of the three.
  // RGB(0x33, 0x66, 0xCC) is 0xCC6633 as a COLORREF and becomes 0x3366CC here.
  auto rgb = [](COLORREF c) { return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
  EXPECT_EQ(at(w / 2, 8), rgb(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(at(w - 10, h - 10), rgb(GetSysColor(COLOR_3DFACE)));
  RECT c{};
  GetWindowRect(GetDlgItem(dlg, 12), &c);
  // Both rectangles are in screen coordinates, so their difference is a place in the picture;
  // three pixels further in clears the control's border.
  EXPECT_EQ(at(c.left - r.left + 3, c.top - r.top + 3), rgb(GetSysColor(COLOR_WINDOW)));
  // With the variable set, the picture is also copied to the path it holds. Without
  // overwrite_existing, copy_file would throw if a file from an earlier run were there.
  if (const char* keep = std::getenv("ZELT_KEEP_PNG")) std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

// The old-style file dialogs: a caller's template and hook, the folder
// list from the drive root, patterns and folders typed into the name,
// several names at once, and the errors a caller sees.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/commdlg.h"
#include "platform/files.h"
#include "window_fixture.h"

namespace {

// The hook is a plain function without a context argument, so it reports to the tests through
// these globals; Reset clears them.
std::vector<UINT> g_hookSeen;
LPARAM g_hookInit = 0;
bool g_hookStopsOk = false;

UINT_PTR HookProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  (void)h;
  if (m == WM_INITDIALOG) g_hookInit = l;
  if (m == WM_COMMAND) g_hookSeen.push_back(LOWORD(w));
  // TRUE tells the dialog that the hook has dealt with the message, so OK does not close it. FALSE
  // leaves the message to the dialog's own handling.
  return (m == WM_COMMAND && LOWORD(w) == IDOK && g_hookStopsOk) ? TRUE : FALSE;
}

// Reads a list box of the active window, so it gives the dialog's rows only from a script step
// that runs while the dialog is up. A count of zero or an error (-1) gives no rows.
std::vector<std::u16string> Rows(int id) {
  std::vector<std::u16string> rows;
  HWND list = GetDlgItem(GetActiveWindow(), id);
  const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR text[MAX_PATH] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.emplace_back(text);
  }
  return rows;
}

LRESULT Selected(int id) { return SendMessageW(GetDlgItem(GetActiveWindow(), id), LB_GETCURSEL, 0, 0); }

// Puts a text in the name and presses OK, as a user who selected the old one would.
std::vector<HostUiStep> Enter(const std::u16string& text) {
  // The text is captured by value because the step runs later, when the argument of Enter may be
  // gone.
  return {HostUiStep::Check([text] { SetDlgItemTextW(GetActiveWindow(), edt1, text.c_str()); }),
          HostUiStep::Click(IDOK)};
}

class FileDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Reset();
  }
  // Puts back everything a dialog run may change: the hook's globals, the name buffer and the
  // record. Answers calls it again for each case, so it has to cope with folders and files that
  // are already there.
  void Reset() {
    g_hookSeen.clear();
    g_hookInit = 0;
    g_hookStopsOk = false;
    // Parents come before children, since CreateDirectoryW makes only the last folder of a path.
    for (const char16_t* dir : {u"C:\\work", u"C:\\work\\sets", u"C:\\work\\sets\\old"})
      ASSERT_TRUE(CreateDirectoryW(dir, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (const char16_t* f : {u"C:\\work\\sets\\a.yst", u"C:\\work\\sets\\b.yst", u"C:\\work\\sets\\c.txt",
                              u"C:\\work\\sets\\old\\x.yst"}) {
      std::ofstream(root_.Host(f)) << "x";
    }
    std::memset(file_, 0, sizeof file_);
    ofn_ = OPENFILENAMEW{};
    ofn_.lStructSize = sizeof ofn_;
    ofn_.hInstance = module_;
    // The filters are pairs of a label and a pattern, and the literal's own terminator supplies
    // the second null that ends the list. The index below counts from 1, so 2 picks *.* and c.txt
    // is listed at first.
    ofn_.lpstrFilter = u"Settings (*.yst)\0*.yst\0All files\0*.*\0";
    ofn_.nFilterIndex = 2;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = 260;
    ofn_.lpstrInitialDir = u"C:\\work\\sets";
    ofn_.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    ofn_.lpfnHook = HookProc;
    ofn_.lpTemplateName = MAKEINTRESOURCEW(310);
  }
  // Longer than the 260 given as nMaxFile, which leaves room for a marker just past the part the
  // dialog may write.
  WCHAR file_[300];
  OPENFILENAMEW ofn_{};
};

TEST_F(FileDialogTest, FoldersPatternsAndAName) {
  std::vector<HostUiStep> steps = {HostUiStep::Check([&] {
    EXPECT_EQ(g_hookInit, reinterpret_cast<LPARAM>(&ofn_)) << "the hook's WM_INITDIALOG carries the record";
    // The folder list holds the path from the drive down to the current folder and then its
    // subfolders; row 2, sets, is the current one.
    EXPECT_EQ(Rows(lst2), (std::vector<std::u16string>{u"C:\\", u"work", u"sets", u"old"}));
    EXPECT_EQ(Selected(lst2), 2);
    EXPECT_EQ(Rows(lst1), (std::vector<std::u16string>{u"a.yst", u"b.yst", u"c.txt"}));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(GetActiveWindow(), chx1)));
  })};
  for (auto& s : Enter(u"*.yst")) steps.push_back(s);
  steps.push_back(HostUiStep::Check([] {
    EXPECT_TRUE(IsWindowVisible(GetActiveWindow())) << "a pattern filters without closing";
    EXPECT_EQ(Rows(lst1), (std::vector<std::u16string>{u"a.yst", u"b.yst"}));
  }));
  for (auto& s : Enter(u"old")) steps.push_back(s);
  steps.push_back(HostUiStep::Check([] {
    // The rows are the same as before because old has no subfolders; only the selection shows that
    // the dialog moved down.
    EXPECT_EQ(Rows(lst2), (std::vector<std::u16string>{u"C:\\", u"work", u"sets", u"old"}));
    EXPECT_EQ(Selected(lst2), 3);
    EXPECT_EQ(Rows(lst1), (std::vector<std::u16string>{u"x.yst"}));
  }));
  for (auto& s : Enter(u"..")) steps.push_back(s);
  steps.push_back(HostUiStep::Check([] { EXPECT_EQ(Selected(lst2), 2); }));
  for (auto& s : Enter(u"a.yst")) steps.push_back(s);
  // The script is set before the call because GetOpenFileNameW returns only when the dialog has
  // closed.
  HostUiScriptSet(steps);
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(file_), u"C:\\work\\sets\\a.yst");
  EXPECT_EQ(ofn_.nFileOffset, 13);
  EXPECT_EQ(ofn_.nFileExtension, 15);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(FileDialogTest, Answers) {
  struct Case {
    const char* name;
    DWORD flags;
    DWORD maxFile;
    bool hookStopsOk;
    std::vector<HostUiStep> steps;
    BOOL ok;
    DWORD error;
    // Null marks the case where the buffer gets the size needed instead of a name.
    const char16_t* file;
    WORD offset;
  };
  // Empties the name first, so that the typed text replaces the old one instead of joining it.
  auto typed = [](const char16_t* text) {
    return std::vector<HostUiStep>{HostUiStep::Check([] { SetDlgItemTextW(GetActiveWindow(), edt1, u""); }),
                                   HostUiStep::Type(edt1, text), HostUiStep::Click(IDOK)};
  };
  const Case cases[] = {
      {"a name typed in", 0, 260, false, typed(u"b.yst"), TRUE, 0, u"C:\\work\\sets\\b.yst", 13},
      {"two names", OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES, 260, false, typed(u"a.yst b.yst"), TRUE, 0,
       u"C:\\work\\sets a.yst b.yst", 13},
      {"a chosen row", 0, 260, false,
       {HostUiStep::Select(lst1, 2), HostUiStep::Click(IDOK)}, TRUE, 0, u"C:\\work\\sets\\c.txt", 13},
      {"cancel", 0, 260, false, {HostUiStep::Click(IDCANCEL)}, FALSE, 0, u"", 0},
      {"a buffer too small", 0, 10, false, typed(u"a.yst"), FALSE, FNERR_BUFFERTOOSMALL, nullptr, 0},
      {"a hook keeping the dialog open", 0, 260, true,
       {HostUiStep::Type(edt1, u"a.yst"), HostUiStep::Click(IDOK),
        HostUiStep::Check([] { EXPECT_TRUE(IsWindowVisible(GetActiveWindow())); }), HostUiStep::Click(IDCANCEL)},
       FALSE, 0, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ofn_.Flags |= c.flags;
    ofn_.nMaxFile = c.maxFile;
    g_hookStopsOk = c.hookStopsOk;
    // The marker sits on the first character past the size given, index 10 or 260, and must
    // survive the call.
    file_[c.maxFile] = u'#';
    HostUiScriptSet(c.steps);
    EXPECT_EQ(GetOpenFileNameW(&ofn_), c.ok);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    EXPECT_EQ(file_[c.maxFile], u'#') << "nothing past nMaxFile";
    if (c.file) {
      EXPECT_EQ(std::u16string(file_), c.file);
      if (c.ok) {
        EXPECT_EQ(ofn_.nFileOffset, c.offset);
      }
    } else {
      // C:\work\sets\a.yst has 18 characters and a terminator, which makes 19; the count comes
      // back in the first character of the buffer.
      EXPECT_EQ(file_[0], 19) << "the size needed";
    }
    if (c.hookStopsOk) {
      // Shows that the click reached the hook, so the dialog stayed open by the hook's answer and
      // not because OK was never pressed.
      EXPECT_NE(std::find(g_hookSeen.begin(), g_hookSeen.end(), static_cast<UINT>(IDOK)), g_hookSeen.end());
    }
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
}

TEST_F(FileDialogTest, RecordsThatCannotBeShown) {
  struct Case {
    const char* name;
    std::function<void(OPENFILENAMEW&)> change;
    DWORD error;
  };
  const Case cases[] = {
      {"a record of another size", [](OPENFILENAMEW& o) { o.lStructSize = 100; }, CDERR_STRUCTSIZE},
      {"no buffer", [](OPENFILENAMEW& o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
      {"a missing template", [](OPENFILENAMEW& o) { o.lpTemplateName = MAKEINTRESOURCEW(999); },
       CDERR_FINDRESFAILURE},
      {"a hook flag without a hook", [](OPENFILENAMEW& o) { o.lpfnHook = nullptr; }, CDERR_NOHOOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils one field of a fresh copy, so the error can be put down to that field
    // alone.
    OPENFILENAMEW o = ofn_;
    c.change(o);
    EXPECT_FALSE(GetSaveFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  // No dialog got as far as sending WM_INITDIALOG to the hook.
  EXPECT_EQ(g_hookInit, 0);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(FileDialogTest, TheHostsOwnTemplateWithADefaultExtension) {
  // Assigned, not combined: this drops the template and hook flags, so the hook and template name
  // still in the record are not used.
  ofn_.Flags = OFN_HIDEREADONLY;
  ofn_.lpstrDefExt = u"yst";
  HostUiScriptSet({HostUiStep::Check([] {
                     EXPECT_EQ(Rows(lst2), (std::vector<std::u16string>{u"C:\\", u"work", u"sets", u"old"}));
                     SetDlgItemTextW(GetActiveWindow(), edt1, u"");
                   }),
                   HostUiStep::Capture(TestBuildDir() + "/file_dialog.png"), HostUiStep::Type(edt1, u"new"),
                   HostUiStep::Click(IDOK)});
  ASSERT_TRUE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(file_), u"C:\\work\\sets\\new.yst");
  // The name starts at 13, new takes three characters and the added dot one, so the extension is
  // at 17.
  EXPECT_EQ(ofn_.nFileExtension, 17);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

}  // namespace

// The host program's sheet job: templates of the resource module as the
// pages of a sheet run through the common property-sheet service, what
// each page received, the service calls, the result and the refusals.
#include "tools/zelt-host/sheets/show_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "testsupport/host_fixture.h"

namespace {

class HostSheet : public HostTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", u"C:\\Zelt", u"ZELTRSUS.DLL"));
  }
  static std::string Run(const std::vector<int>& ids, const std::string& script, const std::string& png, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowSheet(ids, u"C:\\Zelt\\ZELTRSUS.DLL", script, png, out);
    std::string text;
    std::rewind(out);
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostSheet, RunsAndReports) {
  struct Case {
    const char* name;
    const char* script;
    int rc;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no script: OK at once",
       "",
       0,
       {"page 4001:\n  WM_INITDIALOG\n  PSN_SETACTIVE\n", "  PSN_KILLACTIVE\n  PSN_APPLY (closing)\n",
        "page 4006: never shown\n", "  CPSFUNC_ADD_HPROPSHEETPAGE -> added\n", "  CPSFUNC_SET_RESULT 1 -> 1\n",
        "result: 1\n", "script errors: 0\n"}},
      {"second page, then cancel",
       "page 1\npress cancel\n",
       0,
       {"page 4006:\n  WM_INITDIALOG\n  PSN_SETACTIVE\n  PSN_RESET\n", "result: 0\n", "script errors: 0\n"}},
      {"a step that finds nothing", "click 31337\n", 2, {"script errors: 1\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int rc = -1;
    const std::string text = Run({4001, 4006}, c.script, "", &rc);
    EXPECT_EQ(rc, c.rc) << text;
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // No step of the sheet's script outlives it: a later modal loop would run it.
    EXPECT_EQ(HostUiScriptRemaining(), 0u);
  }
}

TEST_F(HostSheet, SavesEachShownPage) {
  const std::string dir = root_.path() + "/pages";
  int rc = -1;
  const std::string text = Run({4001, 4006}, "page 1\n", dir, &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_TRUE(std::filesystem::exists(dir + "/page-4001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/page-4006.png"));
}

TEST_F(HostSheet, Refusals) {
  struct Case {
    const char* name;
    std::vector<int> ids;
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"no page", {}, "", "sheet: no page\n"},
      {"an id out of range", {4001, 70000}, "", "sheet: 70000 is no template id (1-65535)\n"},
      {"a missing template", {4001, 9999}, "", "sheet: cannot be shown"},
      {"a bad page line", {4001}, "page x\n", "sheet: script line 1: page takes a page number from 0\n"},
      {"a bad press line", {4001}, "press later\n", "sheet: script line 1: press takes ok, cancel, help or apply\n"},
      {"a file line without a name", {4001}, "file\n",
       "sheet: script line 1: file takes a file name and ok, save, load or delete\n"},
      {"a hover line without its point", {4001}, "hover 2001\n",
       "sheet: script line 1: hover takes a control id and a point X Y within it\n"},
      {"a hover line with more", {4001}, "hover 2001 3 4 5\n",
       "sheet: script line 1: hover takes a control id and a point X Y within it\n"},
      {"a hover line with a negative id", {4001}, "hover -2 3 4\n",
       "sheet: script line 1: hover takes a control id and a point X Y within it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int rc = -1;
    const std::string text = Run(c.ids, c.script, "", &rc);
    EXPECT_EQ(rc, 1) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

// The `file` step types into the file dialog that is up and presses the
// button it names; the report tells what it typed and where the file is.
TEST_F(HostSheet, FileStepsTypeIntoTheFileDialogAndPressItsButton) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\sets", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  {
    HANDLE f = CreateFileW(u"C:\\sets\\old.yst", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, "12345", 5, &written, nullptr);
    CloseHandle(f);
  }
  struct Case {
    const char* name;
    const char* script;
    const char16_t* chosen;  // null: cancelled
    std::string report;
  } const cases[] = {
      {"a new file", "file C:\\sets\\new.yst\n", u"C:\\sets\\new.yst",
       "typed C:\\sets\\new.yst, pressed ok; no such file now\n"},
      {"an existing file, OK named", "file C:\\sets\\old.yst ok\n", u"C:\\sets\\old.yst",
       "typed C:\\sets\\old.yst, pressed ok; the file is there, 5 bytes\n"},
      {"a relative name", "file old.yst\n", u"C:\\sets\\old.yst", "typed old.yst, pressed ok\n"},
      {"no dialog up", "press cancel\nfile old.yst\n", nullptr, "  old.yst, ok: no file dialog was up\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HostUiStep> steps;
    std::string error;
    ASSERT_TRUE(HostParseSheetScript(c.script, &steps, &error)) << error;
    // `press cancel` has no sheet here: the dialog's own Cancel instead.
    if (c.chosen == nullptr) steps.front() = HostUiStep::Click(IDCANCEL);
    HostUiScriptReset();
    HostUiScriptSet(steps);
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = u"C:\\sets";
    const BOOL chosen = GetSaveFileNameW(&ofn);
    EXPECT_EQ(chosen != 0, c.chosen != nullptr);
    if (c.chosen != nullptr) EXPECT_EQ(std::u16string(file), c.chosen);
    FILE* out = std::tmpfile();
    HostPrintFileSteps(out);
    std::string text;
    std::rewind(out);
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    EXPECT_NE(text.find(c.report), std::string::npos) << text;
    if (c.chosen != nullptr) EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
}

// The `hover` step moves the mouse onto the control at its point.
TEST_F(HostSheet, HoverMovesTheMouseOntoTheControl) {
  static std::vector<POINT> moves;
  moves.clear();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_MOUSEMOVE) moves.push_back(POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))});
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"HoverTarget";
  RegisterClassExW(&wc);
  HWND top = CreateWindowExW(0, u"STATIC", u"page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  HWND target = CreateWindowExW(0, u"HoverTarget", u"", WS_CHILD | WS_VISIBLE, 40, 30, 100, 50, top,
                                reinterpret_cast<HMENU>(2067), nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  SetActiveWindow(top);
  std::vector<HostUiStep> steps;
  std::string error;
  ASSERT_TRUE(HostParseSheetScript("hover 2067 12 34\n", &steps, &error)) << error;
  HostUiScriptReset();
  HostUiScriptSet(steps);
  EXPECT_TRUE(HostUiRun());
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().x, 12);
  EXPECT_EQ(moves.back().y, 34);
  DestroyWindow(top);
  HostUiScriptReset();
}

}  // namespace

// The property-sheet frame (page records and handles, pages made on their
// first activation, the notifications of OK, Cancel, Apply and Help, the
// frame's messages and commands it does not own) and the common
// property-sheet service that runs a sheet function.
#include <cstring>

#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/winddiui.h"
#include "window_fixture.h"

namespace {

// What the pages saw, as "page:event" words.
std::vector<std::string> g_events;
// Control ids of 10000 and up that reached a page as WM_COMMAND, in order of arrival.
std::vector<int> g_commands;
std::vector<LPARAM> g_initCopies;  // WM_INITDIALOG lParam of each page made
// Set by each page as it is made and kept after the sheet closes, so that IsWindow on it can show
// that the frame is gone.
HWND g_frame = nullptr;
// Indexed by the page's lParam; null until that page has had its WM_INITDIALOG.
HWND g_pages[3] = {};

// What a page answers to the frame's notifications. Zero accepts, so a default value describes a
// page that lets itself be left and applied.
struct PageAnswers {
  LRESULT apply = 0;
  LRESULT kill = 0;
  bool renameOk = false;  // the page gives the frame's OK button the id 22222
};
PageAnswers g_answers[3];

const char* NameOf(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "set";
    case PSN_KILLACTIVE: return "kill";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_HELP: return "help";
    default: return "other";
  }
}

// The dialog procedure shared by the test pages. WM_INITDIALOG takes the page's index from the
// record's lParam and stores it in DWLP_USER, from which later messages read it. Before that the
// slot reads 0, so page has no meaning during WM_INITDIALOG.
INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const int page = static_cast<int>(GetWindowLongPtrW(h, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG: {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l);
      SetWindowLongPtrW(h, DWLP_USER, psp->lParam);
      g_initCopies.push_back(l);
      g_frame = GetParent(h);
      g_pages[psp->lParam] = h;
      // Done while the page is being made, so the OK button has lost IDOK before a script step can
      // click it.
      if (g_answers[psp->lParam].renameOk) SetWindowLongPtrW(GetDlgItem(g_frame, IDOK), GWLP_ID, 22222);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const PSHNOTIFY*>(l);
      std::string e = std::to_string(page) + ":" + NameOf(n->hdr.code);
      // PSN_APPLY's lParam tells the two ways of applying apart: "apply1" when OK closes the
      // sheet, "apply0" when Apply leaves it open.
      if (n->hdr.code == PSN_APPLY) e += std::to_string(n->lParam);
      g_events.push_back(e);
      LRESULT answer = 0;
      if (n->hdr.code == PSN_APPLY) answer = g_answers[page].apply;
      if (n->hdr.code == PSN_KILLACTIVE) answer = g_answers[page].kill;
      // A dialog procedure's own return value only says that the message was handled. The frame
      // reads the answer from DWLP_MSGRESULT, so it must be set before returning TRUE.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_COMMAND:
      // Smaller ids, such as IDOK, are handled without being recorded, so g_commands cannot show
      // whether they arrived.
      if (LOWORD(w) >= 10000) g_commands.push_back(LOWORD(w));
      return TRUE;
    default: return FALSE;
  }
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : " ") + e;
  return s;
}

class SheetFrameTest : public WindowTest {
 protected:
  // The records are globals and outlive a test, so each test starts by clearing them.
  void SetUp() override {
    WindowTest::SetUp();
    ResetPages();
  }
  // Tests that run several sheets call this before each row. It also clears the answers, so a
  // row's answers must be set after it.
  static void ResetPages() {
    g_events.clear();
    g_commands.clear();
    g_initCopies.clear();
    g_frame = nullptr;
    for (int i = 0; i < 3; ++i) {
      g_pages[i] = nullptr;
      g_answers[i] = PageAnswers{};
    }
  }
  // Page index uses template 300 + index and carries the index in lParam, where PageProc looks for
  // it. The returned record points at module_ and static data, so it can be copied freely.
  PROPSHEETPAGEW Record(int index, DWORD size = PROPSHEETPAGEW_V3_SIZE) {
    PROPSHEETPAGEW p{};
    p.dwSize = size;
    p.hInstance = module_;
    p.pszTemplate = MAKEINTRESOURCEW(300 + index);
    p.pfnDlgProc = PageProc;
    p.lParam = index;
    return p;
  }
  // A sheet of the three pages as records (the stride is each record's size).
  INT_PTR Run(DWORD flags, UINT start = 0) {
    // Shows a sheet of three pages and returns when it has closed: 1 after OK, 0 after Cancel.
    // PropertySheetW blocks meanwhile, so the steps of a script must be set before Run is called.
    records_[0] = Record(0);
    records_[1] = Record(1);
    records_[2] = Record(2);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags | PSH_PROPSHEETPAGE;
    h.hInstance = module_;
    h.pszCaption = u"Zelt Test";
    h.nPages = 3;
    h.nStartPage = start;
    h.ppsp = nullptr;
    // Records of 96 bytes laid end to end, as a caller passing dwSize 96 does.
    static unsigned char packed[3 * PROPSHEETPAGEW_V3_SIZE];
    // The frame has to step from record to record by dwSize, 96 bytes, not by the size of the
    // structure it was built with. Page 1 thus begins at byte 96 and page 2 at byte 192.
    for (int i = 0; i < 3; ++i) std::memcpy(packed + i * PROPSHEETPAGEW_V3_SIZE, &records_[i], PROPSHEETPAGEW_V3_SIZE);
    h.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(packed);
    return PropertySheetW(&h);
  }
  PROPSHEETPAGEW records_[3]{};
};

TEST_F(SheetFrameTest, RecordSizes) {
  struct Case {
    DWORD size;
    bool accepted;
  };
  // 72 is the smallest size accepted, so 71 marks the edge. Sizes above the known ones pass too,
  // as 200 shows.
  const Case pages[] = {{0, false}, {71, false}, {72, true}, {88, true}, {96, true}, {104, true}, {200, true}};
  for (const Case& c : pages) {
    SCOPED_TRACE(c.size);
    // At least a whole structure, so that the memcpy below fits, and at least c.size bytes, so
    // that a reader trusting dwSize stays inside the buffer.
    std::vector<unsigned char> bytes(std::max<size_t>(c.size, sizeof(PROPSHEETPAGEW)), 0);
    PROPSHEETPAGEW r = Record(0);
    r.dwSize = c.size;
    std::memcpy(bytes.data(), &r, sizeof r);
    SetLastError(0);
    HPROPSHEETPAGE h = CreatePropertySheetPageW(reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()));
    EXPECT_EQ(h != nullptr, c.accepted);
    // No sheet takes over this handle, so the test has to destroy it.
    if (h) {
      EXPECT_TRUE(DestroyPropertySheetPage(h));
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }
  // 95 and 97 miss 96 by one byte on either side: a header's size must match, while a page record
  // may be larger than known.
  const DWORD badHeaders[] = {0, 40, 95, 97, 200};
  PROPSHEETPAGEW r = Record(0);
  for (DWORD size : badHeaders) {
    SCOPED_TRACE(size);
    PROPSHEETHEADERW h{};
    h.dwSize = size;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.nPages = 1;
    h.ppsp = &r;
    SetLastError(0);
    EXPECT_EQ(PropertySheetW(&h), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(SheetFrameTest, SheetsThatCannotBeShown) {
  PROPSHEETPAGEW missing = Record(0);
  missing.pszTemplate = MAKEINTRESOURCEW(999);
  PROPSHEETPAGEW tooSmall = Record(0);
  tooSmall.dwSize = 40;
  struct Case {
    const char* name;
    const PROPSHEETPAGEW* page;
    UINT count;
  };
  // The first row points at a record but counts none, so the count decides. In the other rows the
  // count is right and the page itself is at fault.
  const Case cases[] = {
      {"no page", &missing, 0},
      {"a page without its template", &missing, 1},
      {"a record below the smallest size", &tooSmall, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.nPages = c.count;
    h.ppsp = c.page;
    EXPECT_EQ(PropertySheetW(&h), -1);
  }
  EXPECT_TRUE(g_events.empty());
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(SheetFrameTest, PagesAreMadeOnTheirFirstActivation) {
  // The steps run inside Run's blocking call, while the frame is up. An ASSERT in a step leaves
  // that step alone, not the test.
  HostUiScriptSet({
      HostUiStep::Check([&] {
        ASSERT_NE(g_frame, nullptr);
        EXPECT_NE(g_pages[0], nullptr);
        EXPECT_EQ(g_pages[1], nullptr);
        EXPECT_EQ(g_pages[2], nullptr);
        ASSERT_EQ(g_initCopies.size(), 1u);
        const auto* copy = reinterpret_cast<const PROPSHEETPAGEW*>(g_initCopies[0]);
        // The frame hands WM_INITDIALOG its own copy, so a page must not expect to find the
        // caller's record there.
        EXPECT_NE(copy, &records_[0]) << "the page gets the frame's copy";
        EXPECT_EQ(copy->dwSize, PROPSHEETPAGEW_V3_SIZE);
        EXPECT_EQ(copy->lParam, 0);
        EXPECT_EQ(GetParent(g_pages[0]), g_frame);
        EXPECT_TRUE(IsWindowVisible(g_pages[0]));
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(g_frame, PSM_GETCURRENTPAGEHWND, 0, 0)), g_pages[0]);
        WCHAR caption[64] = {};
        GetWindowTextW(g_frame, caption, 64);
        EXPECT_EQ(std::u16string(caption), u"Zelt Test");
      }),
      HostUiStep::Select(IDD_PROPSHEET_TABCONTROL, 1),
      HostUiStep::Check([&] {
        // The old page is asked to let go before the new one is made and activated.
        EXPECT_EQ(Joined(g_events), "0:set 0:kill 1:set");
        ASSERT_NE(g_pages[1], nullptr);
        EXPECT_EQ(g_pages[2], nullptr);
        // A page that is left stays alive but hidden; it still takes part in OK and Cancel.
        EXPECT_FALSE(IsWindowVisible(g_pages[0]));
        EXPECT_TRUE(IsWindowVisible(g_pages[1]));
        EXPECT_EQ(reinterpret_cast<const PROPSHEETPAGEW*>(g_initCopies.at(1))->lParam, 1);
      }),
      HostUiStep::Capture(TestBuildDir() + "/sheet_frame.png"),
      HostUiStep::Click(IDOK),
  });
  EXPECT_EQ(Run(0), 1);
  // OK first asks the current page to let go, then applies the pages in order. Page 2 was never
  // shown, so it has no window and gets nothing.
  EXPECT_EQ(Joined(g_events), "0:set 0:kill 1:set 1:kill 0:apply1 1:apply1");
  EXPECT_FALSE(IsWindow(g_frame));
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(SheetFrameTest, ButtonSequences) {
  struct Case {
    const char* name;
    DWORD flags;
    // Answers of pages 0 and 1; no row goes to page 2.
    PageAnswers answers[2];
    std::vector<HostUiStep> steps;
    INT_PTR result;
    const char* events;
  };
  // Makes a step that checks that the frame is still up and shows the given page. The number is
  // captured by value because the step runs after this call has returned.
  auto stillOpenOn = [](int page) {
    return HostUiStep::Check([page] {
      EXPECT_TRUE(IsWindow(g_frame));
      EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(g_frame, PSM_GETCURRENTPAGEHWND, 0, 0)), g_pages[page]);
    });
  };
  // The event strings show how far a sequence gets. When page 0 answers PSNRET_INVALID, "1:kill
  // 0:apply1 0:set" shows that page 1 is not asked to apply and page 0 comes to the front. When
  // page 0 refuses PSN_KILLACTIVE, both the tab change and OK end at "0:kill", with no apply after
  // it. Cancel sends no kill at all, so a page cannot hold it up.
  const Case cases[] = {
      {"cancel resets every page made",
       0,
       {},
       {HostUiStep::Select(IDD_PROPSHEET_TABCONTROL, 1), HostUiStep::Click(IDCANCEL)},
       0,
       "0:set 0:kill 1:set 0:reset 1:reset"},
      {"a page answering invalid keeps the sheet open on it",
       0,
       {{}, {PSNRET_INVALID_NOCHANGEPAGE, 0, false}},
       {HostUiStep::Select(IDD_PROPSHEET_TABCONTROL, 1), HostUiStep::Click(IDOK), stillOpenOn(1),
        HostUiStep::Click(IDCANCEL)},
       0,
       "0:set 0:kill 1:set 1:kill 0:apply1 1:apply1 0:reset 1:reset"},
      {"an earlier page answering invalid is shown",
       0,
       {{PSNRET_INVALID, 0, false}, {}},
       {HostUiStep::Select(IDD_PROPSHEET_TABCONTROL, 1), HostUiStep::Click(IDOK), stillOpenOn(0),
        HostUiStep::Click(IDCANCEL)},
       0,
       "0:set 0:kill 1:set 1:kill 0:apply1 0:set 0:reset 1:reset"},
      {"a page refusing to be left keeps its tab and OK",
       0,
       {{0, TRUE, false}, {}},
       {HostUiStep::Select(IDD_PROPSHEET_TABCONTROL, 1), stillOpenOn(0), HostUiStep::Click(IDOK),
        HostUiStep::Click(IDCANCEL)},
       0,
       "0:set 0:kill 0:kill 0:reset"},
      {"help goes to the current page",
       PSH_HASHELP,
       {},
       {HostUiStep::Click(IDHELP), HostUiStep::Click(IDCANCEL)},
       0,
       "0:set 0:help 0:reset"},
      {"apply after a change applies without closing",
       0,
       {},
       {HostUiStep::Check([] {
          // Apply stays disabled until a page reports a change with PSM_CHANGED, naming itself by
          // its window. Once everything has applied it is disabled again.
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(g_frame, IDD_PROPSHEET_APPLYNOW)));
          SendMessageW(g_frame, PSM_CHANGED, reinterpret_cast<WPARAM>(g_pages[0]), 0);
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(g_frame, IDD_PROPSHEET_APPLYNOW)));
        }),
        HostUiStep::Click(IDD_PROPSHEET_APPLYNOW), stillOpenOn(0),
        HostUiStep::Check([] { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(g_frame, IDD_PROPSHEET_APPLYNOW))); }),
        HostUiStep::Click(IDOK)},
       1,
       "0:set 0:kill 0:apply0 0:kill 0:apply1"},
      {"the script running out cancels",
       0,
       {},
       {},
       0,
       "0:set 0:reset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the answers are set, since it clears them.
    ResetPages();
    g_answers[0] = c.answers[0];
    g_answers[1] = c.answers[1];
    HostUiScriptSet(c.steps);
    EXPECT_EQ(Run(c.flags), c.result);
    EXPECT_EQ(Joined(g_events), c.events);
    EXPECT_FALSE(IsWindow(g_frame));
    // The row without steps ends by running out of script, so its script errors are not checked.
    if (!c.steps.empty()) {
      EXPECT_TRUE(HostUiScriptErrors().empty());
    }
  }
}

TEST_F(SheetFrameTest, TheFrameButtons) {
  struct Case {
    DWORD flags;
    bool apply;
    bool help;
    bool contextHelp;
  };
  // Apply is there unless a flag takes it away, Help appears only on request, and the context help
  // mark in the caption is on unless switched off.
  const Case cases[] = {
      {0, true, false, true},
      {PSH_NOAPPLYNOW, false, false, true},
      {PSH_HASHELP | PSH_NOCONTEXTHELP, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ResetPages();
    // The buttons can be looked up only while the frame exists, so the checks run as a step and
    // Cancel then closes the sheet.
    HostUiScriptSet({HostUiStep::Check([&] {
                       EXPECT_NE(GetDlgItem(g_frame, IDOK), nullptr);
                       EXPECT_NE(GetDlgItem(g_frame, IDCANCEL), nullptr);
                       EXPECT_EQ(GetDlgItem(g_frame, IDD_PROPSHEET_APPLYNOW) != nullptr, c.apply);
                       EXPECT_EQ(GetDlgItem(g_frame, IDHELP) != nullptr, c.help);
                       EXPECT_EQ((GetWindowLongW(g_frame, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0, c.contextHelp);
                     }),
                     HostUiStep::Click(IDCANCEL)});
    EXPECT_EQ(Run(c.flags), 0);
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
}

TEST_F(SheetFrameTest, CommandsTheFrameDoesNotOwnGoToThePage) {
  g_answers[0].renameOk = true;
  HostUiStep post = HostUiStep::Check([] {
    // Clicking the renamed button sent the frame 22222 instead of IDOK. Had the frame gone by the
    // button rather than its id, a kill and an apply would stand here.
    EXPECT_EQ(Joined(g_events), "0:set") << "the renamed OK runs no OK sequence";
    SendMessageW(g_frame, WM_COMMAND, 11111, 0);
    SendMessageW(g_frame, WM_COMMAND, IDOK, 0);
    // Posted, not sent, so the press is handled after this step has returned.
    PostMessageW(g_frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  HostUiScriptSet({HostUiStep::Click(22222), post});
  EXPECT_EQ(Run(0), 1);
  // Both unknown ids reached the page, the clicked one and the sent one.
  EXPECT_EQ(g_commands, (std::vector<int>{22222, 11111}));
  // One OK sequence in all, although both a bare IDOK and a press of OK went to the frame.
  EXPECT_EQ(Joined(g_events), "0:set 0:kill 0:apply1");
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(SheetFrameTest, ScriptedPagesAndButtons) {
  g_answers[0].renameOk = true;  // the press works whatever OK's id is now
  // Goes straight from page 0 to page 2, so page 1 is never made and is missing from the events
  // below. Help goes to page 2, the current one.
  HostUiScriptSet({HostSheetSelectPage(2), HostSheetPressButton(PSBTN_HELP), HostSheetPressButton(PSBTN_OK)});
  EXPECT_EQ(Run(PSH_HASHELP), 1);
  EXPECT_EQ(Joined(g_events), "0:set 0:kill 2:set 2:help 2:kill 0:apply1 2:apply1");
  EXPECT_TRUE(HostUiScriptErrors().empty());

  HostUiScriptSet({HostSheetPressButton(PSBTN_OK)});
  EXPECT_FALSE(HostUiRun());
  EXPECT_EQ(HostUiScriptErrors().size(), 1u) << "a press with no sheet up is a script error";
}

TEST_F(SheetFrameTest, HandlesAndTheStartPage) {
  HPROPSHEETPAGE pages[3];
  for (int i = 0; i < 3; ++i) {
    // The record lives for one turn of the loop, so the handle must keep what it needs from it.
    // The size is the smallest one accepted.
    PROPSHEETPAGEW r = Record(i, PROPSHEETPAGEW_V1_SIZE);
    pages[i] = CreatePropertySheetPageW(&r);
    ASSERT_NE(pages[i], nullptr);
  }
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  // Without PSH_PROPSHEETPAGE the frame reads phpage, an array of handles, instead of records.
  h.dwFlags = PSH_NOAPPLYNOW;
  h.pszCaption = u"Handles";
  h.nPages = 3;
  h.nStartPage = 2;
  h.phpage = pages;
  HostUiScriptSet({HostUiStep::Check([] {
                     // Starting on page 2 makes that page alone; page 0 is made when the selection
                     // moves to it.
                     EXPECT_EQ(g_pages[0], nullptr);
                     EXPECT_NE(g_pages[2], nullptr);
                     SendMessageW(g_frame, PSM_SETCURSEL, 0, 0);
                   }),
                   HostUiStep::Click(IDOK)});
  EXPECT_EQ(PropertySheetW(&h), 1);
  // Pages apply in their order in the sheet, 0 before 2, though page 2 was shown first.
  EXPECT_EQ(Joined(g_events), "2:set 2:kill 0:set 0:kill 0:apply1 2:apply1");
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

// ---- The common property-sheet service ----------------------------------

// A sheet function as a driver writes one, steered by the test.
struct SheetFunction {
  // Returned from INIT if zero or negative, before any page is added; otherwise INIT goes on and
  // returns 1.
  LONG initAnswer = 1;
  int pages = 2;
  // Reported as the info header's cbSize, so that a test can give a size the service refuses.
  WORD headerSize = sizeof(PROPSHEETUI_INFO_HEADER);
  bool setResultOnApply = true;  // DESTROY after PSN_APPLY sends CPSFUNC_SET_RESULT 1
  // What it saw.
  std::vector<std::string> reasons;
  // A copy taken on entry to INIT, before the function calls back into the service.
  PROPSHEETUI_INFO atInit{};
  // Starts at -1 so that the answer 0, for a page that was not added, differs from never having
  // asked.
  LONG_PTR nullPageAnswer = -1;
  // Whether the frame was already destroyed, or never made, when DESTROY came.
  bool windowsGoneAtDestroy = false;
  HMODULE module = nullptr;
};
SheetFunction g_sheet;

// The driver's side of the service: it is called once per reason, notes the reason and acts as
// g_sheet says. What lParam points to depends on the reason: the info header to fill in for
// GET_INFO_HEADER, the result to take over for SET_RESULT.
LONG SheetProc(PROPSHEETUI_INFO* info, LPARAM lParam) {
  static const char* const kNames[] = {"init", "header", "destroy", "result", "icon"};
  g_sheet.reasons.push_back(info->Reason <= 4 ? kNames[info->Reason] : "other");
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_sheet.atInit = *info;
      if (g_sheet.initAnswer <= 0) return g_sheet.initAnswer;
      // Tries a null page first; the service must answer 0 and carry on, without adding a tab.
      g_sheet.nullPageAnswer = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, 0, 0);
      for (int i = 0; i < g_sheet.pages; ++i) {
        PROPSHEETPAGEW p{};
        p.dwSize = PROPSHEETPAGEW_V3_SIZE;
        p.hInstance = g_sheet.module;
        p.pszTemplate = MAKEINTRESOURCEW(300 + i);
        p.pfnDlgProc = PageProc;
        p.lParam = i;
        HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
        // Once added, a page belongs to the service. If adding fails it is still this function's
        // and has to be destroyed here.
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(h), 0))
          DestroyPropertySheetPage(h);
      }
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      h->cbSize = g_sheet.headerSize;
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = const_cast<LPWSTR>(u"Zelt Printer");
      h->hInst = g_sheet.module;
      h->IconID = 64082;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      // Storing the value in info->Result is what carries it to the caller of
      // CommonPropertySheetUIW.
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY: {
      g_sheet.windowsGoneAtDestroy = !g_frame || !IsWindow(g_frame);
      // "0:apply1" stands in the events only after a closing apply, so a cancelled sheet sets no
      // result and the caller gets 0.
      bool applied = std::find(g_events.begin(), g_events.end(), "0:apply1") != g_events.end();
      // The service answers this call by calling SheetProc again with SET_RESULT, while DESTROY is
      // still running. That is why the reasons read "init header destroy result".
      if (applied && g_sheet.setResultOnApply) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
      return 1;
    }
    default: return -1;
  }
}

class SheetServiceTest : public SheetFrameTest {
 protected:
  // The base fixture goes first: it sets up the windows and clears the page records. g_sheet needs
  // module_ to find the page templates.
  void SetUp() override {
    SheetFrameTest::SetUp();
    g_sheet = SheetFunction{};
    g_sheet.module = module_;
    HostComPropSheetReset();
  }
};

TEST_F(SheetServiceTest, ReasonsAndResults) {
  struct Case {
    const char* name;
    LONG initAnswer;
    WORD headerSize;
    std::vector<HostUiStep> steps;
    LONG answer;
    ULONG_PTR result;  // 77: left alone
    const char* reasons;
    const char* events;
  };
  // After a refused INIT the function is not called again, not even with DESTROY. An info header
  // of 48 bytes is refused later, when INIT has already succeeded, so DESTROY does follow. In all
  // these cases the caller's result keeps its 77.
  const Case cases[] = {
      {"INIT refusing shows nothing", -1, sizeof(PROPSHEETUI_INFO_HEADER), {}, -1, 77, "init", ""},
      {"INIT answering 0 shows nothing", 0, sizeof(PROPSHEETUI_INFO_HEADER), {}, -1, 77, "init", ""},
      {"cancel", 1, sizeof(PROPSHEETUI_INFO_HEADER), {HostUiStep::Click(IDCANCEL)}, 1, 0, "init header destroy",
       "0:set 0:reset"},
      {"OK with a result of 1",
       1,
       sizeof(PROPSHEETUI_INFO_HEADER),
       {HostUiStep::Select(IDD_PROPSHEET_TABCONTROL, 1), HostUiStep::Click(IDOK)},
       1,
       1,
       "init header destroy result",
       "0:set 0:kill 1:set 1:kill 0:apply1 1:apply1"},
      {"an info header of another size", 1, 48, {}, -1, 77, "init header destroy", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPages();
    // A fresh value drops the reasons of the row before; module and the row's own settings must be
    // filled in after it.
    g_sheet = SheetFunction{};
    g_sheet.module = module_;
    g_sheet.initAnswer = c.initAnswer;
    g_sheet.headerSize = c.headerSize;
    HostComPropSheetReset();
    HostUiScriptSet(c.steps);
    ULONG_PTR result = 77;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, SheetProc, 0x5150, &result), c.answer);
    EXPECT_EQ(result, c.result);
    std::vector<std::string> reasons = g_sheet.reasons;
    EXPECT_EQ(Joined(reasons), c.reasons);
    EXPECT_EQ(Joined(g_events), c.events);
    EXPECT_EQ(g_sheet.atInit.cbSize, sizeof(PROPSHEETUI_INFO));
    EXPECT_EQ(g_sheet.atInit.lParamInit, 0x5150);
    EXPECT_EQ(g_sheet.atInit.UserData, 0u);
    EXPECT_EQ(g_sheet.atInit.Result, 0u);
    EXPECT_NE(g_sheet.atInit.hComPropSheet, nullptr);
    EXPECT_NE(g_sheet.atInit.pfnComPropSheet, nullptr);
    // These hold only where a sheet was shown; rows refused in INIT never reach the null page or
    // DESTROY.
    if (c.answer == 1) {
      EXPECT_TRUE(g_sheet.windowsGoneAtDestroy);
      EXPECT_EQ(g_sheet.nullPageAnswer, 0) << "a null page is not added";
      EXPECT_TRUE(HostUiScriptErrors().empty());
    }
    // Counts the calls the service received, so a result set twice would show here although the
    // final value looked right.
    int setResults = 0;
    for (const auto& call : HostComPropSheetJournal())
      if (call.function == CPSFUNC_SET_RESULT) {
        ++setResults;
        EXPECT_EQ(call.lParam2, 1);
      }
    EXPECT_EQ(setResults, c.result == 1 ? 1 : 0);
  }
}

TEST_F(SheetServiceTest, TheSheetHasTheHeadersTitleAndNoApply) {
  HostUiScriptSet({HostUiStep::Check([] {
                     WCHAR caption[64] = {};
                     GetWindowTextW(g_frame, caption, 64);
                     // The header gives "Zelt Printer"; PSUIHDRF_PROPTITLE makes the service add
                     // the word Properties.
                     EXPECT_EQ(std::u16string(caption), u"Zelt Printer Properties");
                     EXPECT_EQ(GetDlgItem(g_frame, IDD_PROPSHEET_APPLYNOW), nullptr);
                     // Two tabs for the two pages SheetProc added; the null page left none.
                     EXPECT_EQ(SendMessageW(GetDlgItem(g_frame, IDD_PROPSHEET_TABCONTROL), TCM_GETITEMCOUNT, 0, 0), 2);
                   }),
                   HostUiStep::Click(IDCANCEL)});
  ULONG_PTR result = 77;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, SheetProc, 0, &result), 1);
  // Cancel writes 0 over the 77, unlike a sheet that was never shown.
  EXPECT_EQ(result, 0u);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(SheetServiceTest, TheServiceIsASystemLibraryATestCanTakeAway) {
  HMODULE m = LoadLibraryA("compstui.dll");
  ASSERT_NE(m, nullptr);
  // Looking the function up by name must give the same one the tests link against, so both ways of
  // calling reach one service.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "CommonPropertySheetUIW")),
            reinterpret_cast<void*>(&CommonPropertySheetUIW));
  FreeLibrary(m);
  // The fact takes a comma-separated list, and names match without regard to case: COMPSTUI.DLL
  // hides compstui.dll.
  ASSERT_TRUE(HostSetFact("system.absent", "uxtheme.dll,COMPSTUI.DLL"));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("compstui.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A library that is not in the list still loads.
  EXPECT_NE(m = LoadLibraryA("comctl32.dll"), nullptr);
  FreeLibrary(m);
  ASSERT_TRUE(HostSetFact("system.absent", ""));
  EXPECT_NE(m = LoadLibraryA("compstui.dll"), nullptr);
  FreeLibrary(m);
}

TEST_F(SheetServiceTest, Comctl32Version) {
  struct Case {
    const char* fact;
    DWORD major;
    DWORD minor;
  };
  // The text before the dot is the major version and the rest the minor: "5.82" gives 5 and 82.
  const Case cases[] = {{"", 6, 0}, {"5.82", 5, 82}, {"6.0", 6, 0}};
  HMODULE m = LoadLibraryW(u"comctl32.dll");
  ASSERT_NE(m, nullptr);
  // Fetched once, before the facts change, so the version has to be worked out at each call and
  // not when the library is loaded.
  auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(m, "DllGetVersion"));
  ASSERT_NE(get, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    ASSERT_TRUE(HostSetFact("comctl32.version", c.fact));
    DLLVERSIONINFO v{};
    v.cbSize = sizeof v;
    EXPECT_EQ(get(&v), S_OK);
    EXPECT_EQ(v.dwMajorVersion, c.major);
    EXPECT_EQ(v.dwMinorVersion, c.minor);
  }
  DLLVERSIONINFO small{};
  // Too small for the structure, so the call must refuse it instead of writing past the size it
  // was given.
  small.cbSize = 12;
  EXPECT_EQ(get(&small), E_INVALIDARG);
  FreeLibrary(m);
}

}  // namespace

// The script text of the host program: each step a line, bad lines named.
#include "window_fixture.h"

namespace {

// Eleven script lines give nine steps, because the comment and the blank line produce none; the
// indices below therefore count steps and not lines.
TEST(WindowScriptParse, StepsOfEachVerb) {
  std::vector<HostUiStep> steps;
  std::string error;
  ASSERT_TRUE(HostUiScriptParse("# a comment\n"
                                "click 1001\r\n"
                                "click 5 10 -3\n"
                                "\n"
                                "type 1152 two words\n"
                                "select 1121 3\n"
                                "select 1121 \"A4 paper\"\n"
                                "key 1152 enter\n"
                                "wait 250\n"
                                "answer no\n"
                                "png /tmp/x y.png\n",
                                &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 9u);
  EXPECT_EQ(steps[0].kind, HostUiStepKind::Click);
  // The source line ends in "\r\n", so the carriage return must not become part of the id.
  EXPECT_EQ(steps[0].id, 1001);
  EXPECT_FALSE(steps[0].hasPoint);
  EXPECT_TRUE(steps[1].hasPoint);
  // After the id 5, the point is X 10 and Y -3; a negative coordinate is accepted.
  EXPECT_EQ(steps[1].at.y, -3);
  // Everything after the id is the text, inner spaces included, and no quotes are needed.
  EXPECT_EQ(steps[2].text, u"two words");
  // For select, a bare number goes to index, while a quoted word goes to text without its quotes,
  // as the next step shows.
  EXPECT_EQ(steps[3].index, 3);
  EXPECT_EQ(steps[4].text, u"A4 paper");
  EXPECT_EQ(steps[5].key, VK_RETURN);
  EXPECT_EQ(steps[6].ms, 250u);
  EXPECT_EQ(steps[7].answer, IDNO);
  EXPECT_EQ(steps[8].path, "/tmp/x y.png");
  // A step keeps its source line as well as the parsed path, and the space in the path does not
  // end it.
  EXPECT_EQ(steps[8].line, "png /tmp/x y.png");
}

TEST(WindowScriptParse, BadLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"jump 5", "line 1: unknown step 'jump'"},
      {"click\n", "line 1: a control id (0-65535) must follow click"},
      {"\nclick 70000", "line 2: a control id"},
      {"click 5 10", "line 1: a point is two numbers X Y"},
      {"key 5 hyper", "line 1: unknown key 'hyper'"},
      {"wait -1", "line 1: wait takes milliseconds"},
      {"wait 5x", "line 1: wait takes milliseconds"},
      {"answer maybe", "line 1: answer takes"},
      {"select 5 \"open", "line 1: select takes a row number"},
      {"png", "line 1: png takes a file path"},
      {"scroll 5 sideways", "line 1: scroll takes up, down, pageup, pagedown or a position"},
      {"scroll", "line 1: a control id (0-65535) must follow scroll"},
  };
  for (const Case& c : cases) {
    std::vector<HostUiStep> steps;
    std::string error;
    EXPECT_FALSE(HostUiScriptParse(c.text, &steps, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
  }
}

class WindowScriptTest : public WindowTest {};

TEST_F(WindowScriptTest, StepOnAMissingControlIsAnError) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 100, 100});
  ASSERT_NE(top, nullptr);
  // Neither id exists in the window. Two errors and no remaining steps show that the run goes on
  // after the first failure and still uses up the script, although it returns false.
  HostUiScriptSet({HostUiStep::Click(77), HostUiStep::Type(78, u"x")});
  EXPECT_FALSE(HostUiRun());
  ASSERT_EQ(HostUiScriptErrors().size(), 2u);
  EXPECT_EQ(HostUiScriptErrors()[0], "step Click 77: no such control in the window");
  EXPECT_EQ(HostUiScriptRemaining(), 0u);
}

// A direction word is kept in text, and a number goes to index with text left empty; the empty
// text tells the two forms apart.
TEST(WindowScriptParse, ScrollMovesByADirectionOrToAPosition) {
  std::vector<HostUiStep> steps;
  std::string error;
  ASSERT_TRUE(HostUiScriptParse("scroll 2264 up\nscroll 2264 pagedown\nscroll 20444 -7\n", &steps, &error)) << error;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].kind, HostUiStepKind::Position);
  EXPECT_EQ(steps[0].id, 2264);
  EXPECT_EQ(steps[0].text, u"up");
  EXPECT_EQ(steps[1].text, u"pagedown");
  EXPECT_TRUE(steps[2].text.empty());
  EXPECT_EQ(steps[2].index, -7);
}

// What the owner hears for each direction: up raises the value (right on a
// horizontal bar, up on a vertical one); a track bar moves itself first.
TEST_F(WindowScriptTest, ScrollTellsTheOwnerAsTheArrowsTrackAndThumbDo) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 300, 200});
  ASSERT_NE(top, nullptr);
  HWND across = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 200, 17, top,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND upright = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 40, 17, 60, top,
                                 reinterpret_cast<HMENU>(2), nullptr, nullptr);
  HWND track = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE, 40, 40, 200, 30, top,
                               reinterpret_cast<HMENU>(3), nullptr, nullptr);
  ASSERT_NE(across, nullptr);
  ASSERT_NE(upright, nullptr);
  ASSERT_NE(track, nullptr);
  SendMessageW(track, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  // The track bar starts at 50 and keeps its position between cases, so the rows for id 3 depend
  // on their order: up gives 51, down returns to 50, and the last sets 80.
  SendMessageW(track, TBM_SETPOS, TRUE, 50);
  struct Case {
    int id;
    const char16_t* direction;  // null: to position
    int position;
    UINT msg;
    WORD code;
    int trackPos;  // the track bar's position afterwards (-1: not a track bar)
  } cases[] = {
      {1, u"up", 0, WM_HSCROLL, SB_LINERIGHT, -1},       {1, u"down", 0, WM_HSCROLL, SB_LINELEFT, -1},
      {1, u"pageup", 0, WM_HSCROLL, SB_PAGERIGHT, -1},   {1, u"pagedown", 0, WM_HSCROLL, SB_PAGELEFT, -1},
      {1, nullptr, 44, WM_HSCROLL, SB_THUMBPOSITION, -1}, {2, u"up", 0, WM_VSCROLL, SB_LINEUP, -1},
      {2, u"pagedown", 0, WM_VSCROLL, SB_PAGEDOWN, -1},  {3, u"up", 0, WM_HSCROLL, TB_LINEDOWN, 51},
      {3, u"down", 0, WM_HSCROLL, TB_LINEUP, 50},        {3, nullptr, 80, WM_HSCROLL, TB_THUMBPOSITION, 80},
  };
  for (const Case& c : cases) {
    // The pointer difference is the row's index in the table, so a failure names both the control
    // and the case.
    SCOPED_TRACE(testing::Message() << c.id << " case " << (&c - cases));
    // Drops the messages of window creation and of the case before, so that the count of one below
    // belongs to this step alone.
    MessageLog().clear();
    HostUiScriptSet({c.direction ? HostUiStep::Position(c.id, c.direction) : HostUiStep::PositionAt(c.id, c.position)});
    EXPECT_TRUE(HostUiRun());
    std::vector<LoggedMessage> heard;
    for (const LoggedMessage& m : MessageLog()) {
      // Both scroll messages are collected, so one sent for the wrong axis fails the checks below
      // instead of passing unseen.
      if (m.message == WM_HSCROLL || m.message == WM_VSCROLL) heard.push_back(m);
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].hwnd, top);
    EXPECT_EQ(heard[0].message, c.msg);
    EXPECT_EQ(LOWORD(heard[0].wParam), c.code);
    // The owner tells its scroll bars apart by lParam, which carries the control's handle.
    EXPECT_EQ(reinterpret_cast<HWND>(heard[0].lParam), GetDlgItem(top, c.id));
    // The high word is compared only for a move to a position, where it must carry the new value,
    // such as 44 or 80.
    if (!c.direction) EXPECT_EQ(static_cast<int>(HIWORD(heard[0].wParam)), c.position);
    if (c.trackPos >= 0) EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), c.trackPos);
  }
}

}  // namespace

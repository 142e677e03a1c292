// The script text of the host program: each step a line, bad lines named.
#include "window_fixture.h"

namespace {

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
  EXPECT_EQ(steps[0].id, 1001);
  EXPECT_FALSE(steps[0].hasPoint);
  EXPECT_TRUE(steps[1].hasPoint);
  EXPECT_EQ(steps[1].at.y, -3);
  EXPECT_EQ(steps[2].text, u"two words");
  EXPECT_EQ(steps[3].index, 3);
  EXPECT_EQ(steps[4].text, u"A4 paper");
  EXPECT_EQ(steps[5].key, VK_RETURN);
  EXPECT_EQ(steps[6].ms, 250u);
  EXPECT_EQ(steps[7].answer, IDNO);
  EXPECT_EQ(steps[8].path, "/tmp/x y.png");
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
  HostUiScriptSet({HostUiStep::Click(77), HostUiStep::Type(78, u"x")});
  EXPECT_FALSE(HostUiRun());
  ASSERT_EQ(HostUiScriptErrors().size(), 2u);
  EXPECT_EQ(HostUiScriptErrors()[0], "step Click 77: no such control in the window");
  EXPECT_EQ(HostUiScriptRemaining(), 0u);
}

}  // namespace

// Sheet controls as a user's keyboard reaches them: typing into a text edit
// whose setting keeps another form of a character than the one typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

using HostControlSweep = HostFeaturePagesTest;

// A character the stored form cannot hold is shown as the stored form has
// it, and the characters typed after it still follow it: the caret stays
// where the user typed.
TEST_F(HostControlSweep, TypingACharacterTheSettingStoresOtherwiseKeepsTheCaret) {
  struct Case {
    const char* what;
    std::string steps;
    std::vector<std::string> lines;  // each must be in the report
    std::vector<std::string> absent;
  } const cases[] = {
      // Typing on into the edit that has the focus goes on at the caret.
      {"preset name in the preset manager",
       "click 2002\ntype 2145 ab\xE6\x97\xA5" "cd\ntype 2145 x\xF0\x9F\x98\x80" "y\ntexts\nkey 2145 esc\n",
       {"wdmPresetName := \"ab?cd\"", "2145 Edit \"ab?cdx??y\""}, {"cdab?", "ycdx??ab?"}},
      {"text watermark", "page 2\nclick 2091\ntype 2310 ab\xE6\x97\xA5" "cd\ntexts\nclick 1\n",
       {"2310 Edit \"ab?cd\"", "wdmWmCharName := \"ab?cd\"", "kind 1 ab?cd\n"}, {"cdab?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = -1;
    const std::string report = Sheet(c.steps, &rc);
    EXPECT_EQ(rc, 0) << report;
    EXPECT_NE(report.find("script errors: 0"), std::string::npos) << report;
    for (const std::string& line : c.lines) EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    for (const std::string& line : c.absent) EXPECT_EQ(report.find(line), std::string::npos) << line << "\n" << report;
  }
}

}  // namespace

// The host program's dialog job: a template of the resource module driven
// by a script, the controls' states it prints, and the refusals.
#include "tools/zelt-host/sheets/show_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/modules.h"
#include "testsupport/host_fixture.h"

namespace {

// Installs the resource module under the path that Run loads it from, before each test.
class HostDialog : public HostTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", u"C:\\Zelt", u"ZELTRSUS.DLL"));
  }
  // Returns the printed text and hands the exit code back through rc, so a failing test can show
  // both.
  static std::string Run(int id, const std::string& script, const std::string& png, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowDialog(id, u"C:\\Zelt\\ZELTRSUS.DLL", script, png, out);
    std::string text;
    std::rewind(out);
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

// The spool-folder dialog: its name edit, its check box and its folder list.
TEST_F(HostDialog, ScriptFillsTheSpoolFolderDialog) {
  const std::string png = root_.path() + "/4015.png";
  // HostShowDialog returns 0, 1 or 2, so -1 cannot pass for an answer of its own.
  int rc = -1;
  // The script presses no closing button. The result 1 expected below is IDOK from the step that
  // HostShowDialog adds at the end, and the single click turns the check box to 1.
  const std::string text = Run(4015, "type 1152 office.zst\nclick 2897\n", png, &rc);
  ASSERT_EQ(rc, 0) << text;
  for (const char* line : {"dialog 4015: result 1\n", "  1152  Edit  \"office.zst\"  enabled  visible\n",
                           "  2897  Button  \"For all printers\"  check 1  enabled  visible\n",
                           "  1121  ListBox  \"\"  selection -1  enabled  visible\n", "script errors: 0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  int w = 0;
  int h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
  EXPECT_GT(w, 250);  // the dialog, not a corner of it
}

// Covers the three exit codes. A click on control 2 is Cancel where the dialog has that button,
// giving result 2 with code 0. Where it is missing, the dialog still comes up and is closed, but
// the script error makes the code 2. Code 1 stands for a refusal: a missing template, an
// unreadable script or an id above 65535.
TEST_F(HostDialog, ClosingButtonsAndScriptErrors) {
  struct Case {
    const char* name;
    int id;
    const char* script;
    int rc;
    // Matched as a part of the output, so a case may give just the start of a message.
    const char* expected;
  };
  const Case cases[] = {
      {"Cancel clicked", 4001, "click 2\n", 0, "dialog 4001: result 2\n"},
      {"Enter presses the default button", 4001, "key 1152 enter\n", 0, "dialog 4001: result 1\n"},
      {"a step on a missing control", 4006, "click 2\n", 2, "  step 'click 2': no such control in the window\n"},
      {"no such template", 4999, "", 1, "dialog 4999: cannot be shown (error 1814 ERROR_RESOURCE_NAME_NOT_FOUND)\n"},
      {"a bad script line", 4006, "click\n", 1, "dialog: script line 1: a control id"},
      {"an id out of range", 70000, "", 1, "dialog: 70000 is no template id"},
  };
  for (const Case& c : cases) {
    int rc = -1;
    const std::string text = Run(c.id, c.script, "", &rc);
    EXPECT_EQ(rc, c.rc) << c.name << "\n" << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << "\n" << text;
  }
}

}  // namespace

// The host program's sheet job: the printer-interface DLL's own sheets run
// through the property-sheet service and the script.
#include "tools/zelt-host/show_driver_sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"
#include "tools/zelt-host/model_swap.h"
#include "tools/zelt-host/show_caps.h"
#include "tools/zelt-host/show_install.h"

namespace {

class HostDriverSheet : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    const std::filesystem::path models =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
    std::filesystem::copy_file(models / "sample.zmd", root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  }
  std::string Run(bool device, const std::string& script, const std::string& png, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowDriverSheet(device, script, png, out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostDriverSheet, SheetsThroughTheDll) {
  struct Case {
    const char* what;
    bool device;
    const char* script;
    int rc;
    std::vector<std::string> lines;  // each must be in the report
    std::vector<std::string> absent;
  } const cases[] = {
      {"document OK", false, "", 0,
       {"pages added: 8", "header: flags 6, title \"Zelt Sample Printer\", icon 64082, module set", "CPSFUNC 9 (0, 1)",
        "result: 1", "output devmode: 220 + 1016 bytes"},
       {"script errors: 1"}},
      {"document cancelled", false, "press cancel\n", 0, {"result: 0", "output devmode: not written"},
       {"CPSFUNC 9"}},
      // A fresh printer's device sheet first says that the default presets
      // are set up (message 7004): the user answers it, then the sheet gets OK.
      {"device OK", true, "answer ok\n", 0, {"pages added: 3", "page 4019", "pages as shown:\n  page 1011: ", "result: 1"},
       {"output devmode", "the script ran out", "with no sheet up"}},
      {"a script it cannot read", false, "press sideways\n", 1, {"sheet: script line 1"}, {"reason INIT"}},
      {"the landscape radio button clicked", false, "page 1\nclick 2027\n", 0, {"dmOrientation 2", "result: 1"},
       {"dmOrientation 1"}},
      {"untouched", false, "", 0, {"dmOrientation 1", "message boxes: 0\nwatermarks: 0\n"}, {"dmOrientation 2"}},
      // A text watermark made on the edit page, then an image watermark
      // over a file that is not there, refused and cancelled.
      {"watermarks", false,
       "page 2\nclick 2091\ntype 2310 Confidential\nclick 1\nclick 2092\ntype 2339 Logo\n"
       "type 2341 C:\\missing.bmp\nclick 1\nanswer ok\nclick 2\n",
       0, {"message boxes: 1\n  The operation could not be completed. | C:\\missing.bmp\n",
           "watermarks: 1\n  0 kind 1 Confidential\n", "script errors: 0"},
       {"Logo"}},
  };
  for (const Case& c : cases) {
    int rc = -1;
    const std::string text = Run(c.device, c.script, "", &rc);
    EXPECT_EQ(rc, c.rc) << c.what << "\n" << text;
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line;
    for (const std::string& line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << c.what << ": " << line;
  }
}

TEST_F(HostDriverSheet, PicturesOfEachPage) {
  const std::string dir = root_.path() + "/pages";
  int rc = -1;
  Run(true, "answer ok\n", dir, &rc);
  EXPECT_EQ(rc, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::filesystem::exists(dir + "/page-" + std::to_string(i) + ".png")) << i;
  EXPECT_FALSE(std::filesystem::exists(dir + "/page-3.png"));
}

void ExpectPageListing(const std::string& text, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Each page is listed as the user first sees it: on the sample printer
// nothing is hidden, and only the watermark delete button is disabled (the
// sample printer has no watermark to delete).
TEST_F(HostDriverSheet, EachPageListsItsHiddenAndDisabledControlsAndIcons) {
  int rc = -1;
  const std::string text = Run(false, "", root_.path() + "/pages", &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectPageListing(text, {"pages as shown:\n  page 1001: 42 controls\n    hidden: none\n    disabled: none\n"
                           "    information icons beside: none\n",
                           "  page 1002: 54 controls\n    hidden: none\n",
                           "  page 1003: 45 controls\n    hidden: none\n    disabled: 2406\n"});
}

// With thick media as the model's default, in a process of its own: the
// landscape button of the basic page is hidden and duplex on the edit page
// is disabled, with an information icon beside it.
TEST_F(HostDriverSheet, ThickMediaByDefaultHidesAndDisablesWithAnIcon) {
  const std::string models =
      (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models").string();
  ModelSwap swap(models + "/sheet_states.zmd");
  ASSERT_TRUE(swap.ok());
  int rc = -1;
  const std::string text = Run(false, "", root_.path() + "/pages", &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectPageListing(text, {"  page 1002: 54 controls\n    hidden: 2027\n    disabled: none\n",
                           "  page 1003: 45 controls\n    hidden: none\n    disabled: 2086 2406\n"
                           "    information icons beside: 2086\n"});
}

// The install job: a fresh printer initialised and asked for its default
// devmode, first with no room.
TEST_F(HostDriverSheet, InstallJob) {
  FILE* out = std::tmpfile();
  EXPECT_EQ(HostShowInstall(out), 0);
  std::string text;
  std::rewind(out);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
  std::fclose(out);
  for (const char* line : {"PRINTER_EVENT_INITIALIZE: TRUE", "CDM_DRIVER_DEFAULT, size 0: FALSE (error 122), size 1236",
                           "CDM_DRIVER_DEFAULT, size 1236: TRUE", "install marks:"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace

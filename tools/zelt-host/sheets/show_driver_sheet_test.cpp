// The host program's sheet job: the printer-interface DLL's own sheets run
// through the property-sheet service and the script.
#include "tools/zelt-host/sheets/show_driver_sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/sheets/driver_sheet_fixture_test.h"
#include "tools/zelt-host/common/model_swap.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/setup/show_install.h"
#include "tools/zelt-host/sheets/show_presets.h"
#include "tools/zelt-host/common/sample_instance.h"

namespace {

class HostDriverSheet : public HostDriverSheetTest {};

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
       0, {"message boxes: 1\n  This file cannot be used here: it is missing or not of the kind asked for. | C:\\missing.bmp\n",
           "watermarks: 1\n  0 kind 1 Confidential\n", "script errors: 0"},
       // No watermark row named Logo (the driver-changes listing shows the
       // name typed into the editor, in quotes).
       {" Logo\n"}},
      // The copies of the basic page: typing after tabbing in replaces the
      // shown 1; the arrow keys step the value through the spin.
      {"copies typed", false, "page 1\ntype 20463 3\n", 0, {"dmCopies 3,", "result: 1"}, {"dmCopies 31,"}},
      {"copies stepped up", false, "page 1\nkey 20463 up\nkey 20463 up\n", 0, {"dmCopies 3,"}, {}},
      {"copies stepped up and down", false, "page 1\nkey 20463 up\nkey 20463 up\nkey 20463 down\n", 0,
       {"dmCopies 2,"}, {}},
      // A step that fails names its line: what it typed only by its length.
      {"typing where no control is", false, "type 9999 Zq7x\n", 2,
       {"script errors: 1\n  step 'type 9999 <typed, 4 chars>': no such control in the window\n"}, {"Zq7x"}},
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

// A fresh printer's device sheet first shows the first-use presets message:
// a run without a script gives it its default button, says so, and saves
// every page.
TEST_F(HostDriverSheet, AFreshDeviceSheetWithoutAScriptTakesTheDefaultButton) {
  const std::string dir = root_.path() + "/pages";
  int rc = -1;
  const std::string text = Run(true, "", dir, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("message boxes: 1 (no script: a box before the sheet got its default button)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("answered OK"), std::string::npos) << text;
  EXPECT_NE(text.find("script errors: 0"), std::string::npos) << text;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::filesystem::exists(dir + "/page-" + std::to_string(i) + ".png")) << i;
  EXPECT_FALSE(std::filesystem::exists(dir + "/page-3.png"));
}

// On the full sample printer, once the presets job has set up the default
// package, the main page's list holds its presets and a preset chosen there
// stays chosen; the stored selection is never negative.
TEST_F(HostDriverSheet, APresetChosenInTheMainListStaysChosen) {
  ModelSwap swap((HostTestDataDir() / "models" / "full_sample.zmd").string());
  ASSERT_TRUE(swap.ok());
  const std::string listed = HostJobOutput([](FILE* out) {
    return HostWithSampleInstanceForChange([out](SettingsInstance* inst) {
      if (!HostEnsureDefaultPackage(inst, (HostTestDataDir() / "packages").string())) return 1;
      return HostRunPresetAction(inst, "", "", out);
    });
  });
  ASSERT_NE(listed.find("1 PresetList1 \"Two copies\""), std::string::npos) << listed;
  int rc = -1;
  struct Case {
    const char* what;
    const char* script;
    std::vector<std::string> lines;
  } const cases[] = {
      {"the second preset", "page 0\nkey 2001 down\n",
       {"after `key 2001 down`:", "item 37 zdmPresetNo := 1\n", "item 925 wdmPresetName := \"Two copies\""}},
      {"down and back up", "page 0\nkey 2001 down\nkey 2001 up\n",
       {"after `key 2001 up`:", "item 37 zdmPresetNo := 0\n", "item 925 wdmPresetName := \"Standard\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Run(false, c.script, "", &rc);
    EXPECT_EQ(rc, 0) << text;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = text.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << text;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(text.find("zdmPresetNo := -"), std::string::npos) << text;
    EXPECT_EQ(text.find("zdmPresetNo := 118"), std::string::npos) << text;
  }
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
  ModelSwap swap((HostTestDataDir() / "models" / "sheet_states.zmd").string());
  ASSERT_TRUE(swap.ok());
  int rc = -1;
  const std::string text = Run(false, "", root_.path() + "/pages", &rc);
  EXPECT_EQ(rc, 0) << text;
  ExpectPageListing(text, {"  page 1002: 54 controls\n    hidden: 2027\n    disabled: none\n",
                           "  page 1003: 45 controls\n    hidden: none\n    disabled: 2086 2406\n"
                           "    information icons beside: 2086\n"});
}

// The job and authentication dialogs under the model that reaches them
// (testdata/models/job_auth.zmd), with the job-control stand-in installed:
// the report tells the boxes, the change flags, the items written and the
// stand-in's calls, and never a password or key.
class HostJobSheet : public HostDriverSheet {
 protected:
  void SetUp() override {
    HostDriverSheet::SetUp();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
    swap_ = std::make_unique<ModelSwap>((HostTestDataDir() / "models" / "job_auth.zmd").string());
    ASSERT_TRUE(swap_->ok());
  }
  void TearDown() override {
    swap_.reset();
    HostDriverSheet::TearDown();
  }
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> lines;  // each must be in the report, in this order
    std::vector<std::string> absent;
  };
  void RunCases(bool device, const std::vector<Case>& cases) {
    int rc = -1;
    // The fresh printer's first device sheet tells that its default presets
    // are set up; that notice answered once, the cases see the sheet alone.
    if (device) {
      ASSERT_EQ((Run(true, "answer ok\n", "", &rc), rc), 0);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string text = Run(device, c.script, "", &rc);
      EXPECT_EQ(rc, 0) << text;
      size_t at = 0;
      for (const std::string& line : c.lines) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        if (found != std::string::npos) at = found + line.size();
      }
      for (const std::string& line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
    }
  }
  std::unique_ptr<ModelSwap> swap_;
};

constexpr const char* kBadNameBox =
    "The file name cannot contain any of these characters: \\ / : ; , * ? \" < > |\n"
    "    caption \"Zelt Sample Printer\", icon warning, answered OK\n";

// The basic page's print-type button opens the print-method dialog with job
// merge chosen: a name with ':' is refused with a warning and the dialog
// stays up, a good one is taken and the sheet's OK keeps it.
TEST_F(HostJobSheet, AJobMergeNameInThePrintMethodDialog) {
  const std::string open = "page 1\nselect 2041 1\nclick 20434\n";
  RunCases(false, {
      {"refused for ':'", open + "type 2243 a:b\nclick 1\nanswer ok\nclick 2\n",
       {"after `select 2041 1`:", "item 209 zdmPrnMethod := 5", "after `type 2243 <typed, 3 chars>`:",
        "item 205 zdmMergeFileName := \"a:b\"", "after `click 2`:", "item 205 zdmMergeFileName := \"\"",
        "message boxes: 1\n  " + std::string(kBadNameBox)},
       {"script errors: 1"}},
      {"a good name", open + "type 2243 week12\nclick 1\n",
       {"result: 1", "item 205 zdmMergeFileName := \"week12\"", "message boxes: 0\n"},
       {"cannot contain"}},
  });
}

// The advanced page's network key, confirmed in the key dialog when the
// sheet's OK applies it: the same key clears the page's change flag as the
// sheet closes; another key shows the mismatch warning, empties the key and
// keeps the flag (the sheet's Cancel clears it).
TEST_F(HostJobSheet, ANetworkKeyConfirmedOrMismatched) {
  const std::string typed = "page 2\ntype 2988 Zq7x\npress ok\n";
  RunCases(true, {
      {"confirmed", typed + "type 2999 Zq7x\nclick 1\n",
       {"result: 1", "after `type 2988 <typed, 4 chars>`:\n    change flags set 0x400000\n"
        "    item 1114 wdmAuthenticationNetworkKey := <secret, 4 chars>\n",
        "when the sheet closed:\n    change flags cleared 0x400000\n", "message boxes: 0\n"},
       {"Zq7x", "do not match"}},
      {"mismatched", typed + "type 2999 Zq7y\nclick 1\nanswer ok\npress cancel\n",
       {"after `click 1`:\n    item 1116 wdmChkAuthenticationNetworkKey := <secret, 0 chars>\n",
        "after `answer ok`:\n    item 1114 wdmAuthenticationNetworkKey := <secret, 0 chars>\n",
        "message boxes: 1\n  The network keys you entered do not match.\n"
        "    caption \"Zelt Sample Printer\", icon warning, answered OK\n"},
       {"Zq7x", "Zq7y", "after `answer ok`:\n    change flags cleared"}},
  });
}

// What a device sheet stores of the network key, seen by the next sheet: a
// character typed there after the stored key gives its length plus one. The
// cases run in turn in one host root; a key typed joins the stored one. The
// first page's apply saves before the advanced page's apply asks for the key
// again: a refused key must not be in that save (the key confirmed before
// stays), a confirmed one is stored.
TEST_F(HostJobSheet, OnlyAConfirmedNetworkKeyIsStored) {
  struct KeyCase {
    const char* what;
    std::string script;
    size_t storedChars;
  };
  const std::vector<KeyCase> cases = {
      {"match", "page 2\ntype 2988 Zq7x\npress ok\ntype 2999 Zq7x\nclick 1\n", 4},
      {"mismatch then cancel", "page 2\ntype 2988 Zq7x\npress ok\ntype 2999 Zq7xZq7y\nclick 1\nanswer ok\npress cancel\n",
       4},
      {"mismatch then a good key",
       "page 2\ntype 2988 Wk3p\npress ok\ntype 2999 Wk3q\nclick 1\nanswer ok\n"
       "type 2988 Hn5tR7\npress ok\ntype 2999 Hn5tR7\nclick 1\n",
       6},
  };
  int rc = -1;
  ASSERT_EQ((Run(true, "answer ok\n", "", &rc), rc), 0);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Run(true, c.script, "", &rc);
    EXPECT_EQ(rc, 0) << text;
    // Clicked into and typed at the end, after the stored key.
    const std::string next = Run(true, "page 2\nclick 2988\nkey 2988 end\ntype 2988 a\npress cancel\n", "", &rc);
    EXPECT_EQ(rc, 0) << next;
    // The click gave the edit the focus (the change flag is set there).
    const std::string line = "after `type 2988 <typed, 1 chars>`:\n"
                             "    item 1114 wdmAuthenticationNetworkKey := <secret, " +
                             std::to_string(c.storedChars + 1) + " chars>\n";
    EXPECT_NE(next.find(line), std::string::npos) << line << "\n" << text << "\n" << next;
  }
}

// The disk-limit dialog (the advanced page's print-post button here) stores
// its value as the printer's "DiskLimit" REG_DWORD when it closes with OK.
TEST_F(HostJobSheet, TheDiskLimitDialogWritesItsValue) {
  const std::string open = "page 2\nclick 20944\n";
  RunCases(true, {
      {"typed", open + "type 3110 12\nclick 1\n",
       {"item 681 zdmDiskSpace := 12", "printer data: DiskLimit REG_DWORD 12;"}, {}},
      {"cancelled", open + "type 3110 34\nclick 2\n", {"printer data: DiskLimit REG_DWORD 12;"}, {"REG_DWORD 34"}},
      {"the default", open + "click 1\n", {"printer data: DiskLimit REG_DWORD 0;"}, {}},
  });
}

// The hidden functions (the advanced page's default button here) store the
// first one as "YMFSave" and, with the disk limit on, open its dialog; a
// cancelled disk limit keeps the hidden functions up.
TEST_F(HostJobSheet, TheHiddenFunctionsStoreTheirValueAndOpenTheDiskLimit) {
  const std::string open = "page 2\nclick 20945\nclick 1\n";
  RunCases(true, {
      {"both stored", open + "type 3110 7\nclick 1\n",
       {"item 681 zdmDiskSpace := 7", "printer data: DiskLimit REG_DWORD 7; YMFSave REG_DWORD 1; YDFSave absent;"},
       {}},
      {"the disk limit cancelled", open + "type 3110 9\nclick 2\nclick 2\n",
       {"printer data: DiskLimit REG_DWORD 7;"}, {"REG_DWORD 9", "script errors: 1"}},
  });
}

// The log-in dialog (the advanced page's font-change button here) hands the
// user name and the confirmed password to the job-control plug-in; without a
// user name the name's job item is deleted.
TEST_F(HostJobSheet, TheLogInHandsNameAndPasswordToTheJobControlPlugIn) {
  const std::string open = "page 2\nclick 20943\n";
  RunCases(true, {
      {"both", open + "type 3003 alice\ntype 3006 Pw9z\nclick 1\ntype 2996 Pw9z\nclick 1\n",
       {"item 1112 wdmAuthenticationUserName := \"alice\"", "item 1113 wdmAuthenticationPassword := <secret, 4 chars>",
        "  SetItem 9 1 258: \"alice\"\n  SetItem 10 1 386: <secret, 4 chars>\n"},
       {"Pw9z"}},
      {"no user name", open + "type 3006 Pw9z\nclick 1\ntype 2996 Pw9z\nclick 1\n",
       {"  DeleteItem 9\n  SetItem 10 1 386: <secret, 4 chars>\n"}, {"Pw9z", "SetItem 9 "}},
  });
}

// The install job: a fresh printer initialised and asked for its default
// devmode, first with no room.
// The document sheet's choices reach the printed job: duplex ticked on the
// edit page and two copies typed on the basic page give an output devmode
// that says so, and the job printed with that devmode through the graphics
// DLL says duplex in its header. The sample printer's command table offers
// no sort values, so the printer cannot collate and the output devmode
// carries no collation.
TEST_F(HostDriverSheet, DuplexAndCopiesChosenOnTheSheetReachThePrintedJob) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  struct Case {
    const char* what;
    std::string script;
    short duplex;
    short copies;
    std::string pjl;
  } const cases[] = {
      {"duplex and two copies", "page 2\nclick 2086\npage 1\ntype 20463 2\n", 2, 2, "@PJL SET DUPLEX=ON<0D0A>"},
      {"untouched", "", 1, 1, "@PJL SET DUPLEX=OFF<0D0A>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> devmode;
    int rc = -1;
    const std::string sheet =
        HostJobOutput([&](FILE* out) { return HostShowDriverSheet(false, c.script, "", out, &devmode); }, &rc);
    ASSERT_EQ(rc, 0) << sheet;
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW)) << sheet;
    DEVMODEW dm{};
    std::memcpy(&dm, devmode.data(), sizeof dm);
    EXPECT_EQ(dm.dmDuplex, c.duplex) << sheet;
    EXPECT_EQ(dm.dmCopies, c.copies) << sheet;
    EXPECT_EQ(dm.dmFields & DM_COLLATE, 0u);
    EXPECT_EQ(dm.dmCollate, 0);
    HostPrintOptions options;
    options.pages = 1;
    options.devmode = devmode;
    const std::string job = HostJobOutput([&](FILE* out) { return HostPrintDocument(options, out); }, &rc);
    EXPECT_EQ(rc, 0) << job;
    EXPECT_NE(job.find(c.pjl), std::string::npos) << job;
  }
}

// A click on a tray or bin of the Basic page's printer picture chooses it:
// the output devmode holds it and the job printed with that devmode names it.
TEST_F(HostDriverSheet, AClickOnEachTrayOfThePrinterPictureReachesThePrintedJob) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  // The full sample's Basic page has the paper-source and output-tray lists.
  ModelSwap swap((HostTestDataDir() / "models" / "full_sample.zmd").string());
  ASSERT_TRUE(swap.ok());
  struct Case {
    const char* what;
    const char* spot;  // X Y inside the printer picture
    short source;
    const char* pjl;
  } const cases[] = {
      {"tray 1", "54 51", 1, "@PJL SET MEDIASOURCE=TRAY1<0D0A>"},
      {"tray 2", "54 65", 3, "@PJL SET MEDIASOURCE=TRAY2<0D0A>"},
      {"the bypass tray", "102 46", 4, "@PJL SET MEDIASOURCE=MPTRAY<0D0A>"},
      {"the upper output bin", "5 31", 7, "@PJL SET OUTBIN=UPPER<0D0A>"},
      {"beside every tray", "54 5", 7, "@PJL SET MEDIASOURCE=AUTO<0D0A>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> devmode;
    int rc = -1;
    const std::string script = std::string("page 1\nclick 20450 ") + c.spot + "\n";
    const std::string sheet =
        HostJobOutput([&](FILE* out) { return HostShowDriverSheet(false, script, "", out, &devmode); }, &rc);
    ASSERT_EQ(rc, 0) << sheet;
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW)) << sheet;
    DEVMODEW dm{};
    std::memcpy(&dm, devmode.data(), sizeof dm);
    EXPECT_EQ(dm.dmDefaultSource, c.source) << sheet;
    HostPrintOptions options;
    options.pages = 1;
    options.devmode = devmode;
    const std::string job = HostJobOutput([&](FILE* out) { return HostPrintDocument(options, out); }, &rc);
    EXPECT_EQ(rc, 0) << job;
    EXPECT_NE(job.find(c.pjl), std::string::npos) << job;
  }
}

TEST_F(HostDriverSheet, InstallJob) {
  int rc = -1;
  const std::string text = HostJobOutput([](FILE* out) { return HostShowInstall(out); }, &rc);
  EXPECT_EQ(rc, 0);
  for (const char* line : {"PRINTER_EVENT_INITIALIZE: TRUE", "CDM_DRIVER_DEFAULT, size 0: FALSE (error 122 ERROR_INSUFFICIENT_BUFFER), size 1236",
                           "CDM_DRIVER_DEFAULT, size 1236: TRUE", "install marks:"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace

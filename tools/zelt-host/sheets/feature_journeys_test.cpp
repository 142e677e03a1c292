// The feature pages of the full sample printer as a user goes through them:
// the chapter dialog, the administrator locks and the device configuration,
// each a script on the sheet, checked by what it left in the settings, the
// printer data and the next sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/common/sample_root.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/sheets/driver_sheet_fixture_test.h"
#include "tools/zelt-host/sheets/show_summary.h"
#include "ui/services/font_substitution.h"

namespace {

// The full sample printer as the host program sets up a new root: its model,
// default package, chapter limits, fonts and the device the stand-in
// bidirectional library answers for, and the job-control plug-in.
class HostFeaturePages : public HostDriverSheetTest {
 protected:
  void SetUp() override {
    HostDriverSheetTest::SetUp();
    std::filesystem::copy_file(HostTestDataDir() / "models" / "full_sample.zmd",
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string fonts = root_.path() + "/fonts";
    std::filesystem::create_directories(fonts);
    std::ofstream(fonts + "/DejaVuSans.ttf");
    ASSERT_EQ(HostPrepareSampleExtras((HostTestDataDir() / "full_sample_package").string(), fonts), 1);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
    // The first device sheet of a fresh printer tells that its default
    // presets are set up; without a script the notice gets its button.
    int rc = -1;
    Run(true, "", "", &rc);
    ASSERT_EQ(rc, 0);
  }

 public:
  // A sheet's report for the table helpers outside the tests.
  std::string SheetFor(bool device, const std::string& script) { return Sheet(device, script); }

 protected:
  std::string Sheet(bool device, const std::string& script) {
    int rc = -1;
    const std::string text = Run(device, script, "", &rc);
    EXPECT_EQ(rc, 0) << text;
    return text;
  }
  // A printer-data value's bytes, or "absent".
  std::string PrinterData(const char16_t* name) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(kHostSamplePrinterName)), &printer, nullptr)) {
      return "no printer";
    }
    BYTE data[64] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(name)), &type, data,
                                     sizeof data, &needed);
    ClosePrinter(printer);
    if (rc != ERROR_SUCCESS) return "absent";
    std::string bytes;
    char hex[4];
    for (DWORD i = 0; i < needed && i < sizeof data; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", data[i]);
      bytes += hex;
    }
    return bytes;
  }
  // The message box of a resource string as the sheet's report lists it.
  std::string Box(uint16_t id, const char* icon, const char* answer) {
    std::string text;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WCHAR buffer[1025] = {};
      ResLoadString(inst, id, buffer, 1025, 1);
      text = HostToUtf8(buffer);
      return 0;
    });
    return "  " + text + "\n    caption \"Zelt Sample Printer\", icon " + icon + ", answered " + answer + "\n";
  }
};

// The lines of text, each after the one before.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found + line.size();
  }
}

constexpr uint16_t kStringDeleteChapter = 10064;
constexpr uint16_t kStringDeleteAllChapters = 12001;
constexpr uint16_t kStringConfirmLocks = 12034;

// The chapter dialog's delete buttons ask first, over the dialog: OK
// removes the chosen chapter or all of them, Cancel keeps them.
TEST_F(HostFeaturePages, ChapterDeleteAndDeleteAllAskAndChangeTheChapterCount) {
  const std::string added = "page 1\nclick 20454\nclick 21422\ntype 2776 1,5,9\nclick 2792\n";
  struct Case {
    const char* what;
    std::string steps;
    std::vector<std::string> lines;
    std::string absent;
  } const cases[] = {
      // Cancel keeps the chapter; OK on the second row, then on the first.
      {"deleted one by one", "select 2800 1\nclick 2802\nanswer cancel\nclick 2802\nanswer ok\nselect 2800 0\nclick 2802\nanswer ok\n",
       {"after `click 2792`:\n    item 996 wdmChapterNum := 3\n", "after `answer ok`:\n    item 996 wdmChapterNum := 2\n",
        "after `answer ok`:\n    item 996 wdmChapterNum := 1\n",
        "message boxes: 3\n" + Box(kStringDeleteChapter, "warning", "Cancel") + Box(kStringDeleteChapter, "warning", "OK")},
       "wdmChapterNum := 0"},
      {"every chapter deleted", "click 2803\nanswer ok\n",
       {"after `answer ok`:\n    item 996 wdmChapterNum := 0\n",
        "message boxes: 1\n" + Box(kStringDeleteAllChapters, "warning", "OK")},
       "wdmChapterNum := 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Sheet(false, added + c.steps + "click 1\nkey 0 enter\n");
    ExpectInOrder(text, c.lines);
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
}

// The chapter list shows the chapters just added, before any row is
// clicked: its rows in the dialog's picture change with the add.
TEST_F(HostFeaturePages, TheChapterListShowsTheChaptersJustAdded) {
  const std::string typed = root_.path() + "/typed.png";
  const std::string added = root_.path() + "/added.png";
  Sheet(false, "page 1\nclick 20454\nclick 21422\ntype 2776 1,5\npng " + typed + "\nclick 2792\npng " + added +
                   "\nclick 2\nkey 0 enter\n");
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint32_t> before, after;
  ASSERT_TRUE(HostReadPng(typed, &w1, &h1, &before));
  ASSERT_TRUE(HostReadPng(added, &w2, &h2, &after));
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  // The list's rows: the lower half of the dialog, under the column
  // headings, right of its label.
  int changed = 0;
  for (int y = 300; y < 385 && y < h1; ++y) {
    for (int x = 95; x < 420 && x < w1; ++x) changed += before[y * w1 + x] != after[y * w1 + x] ? 1 : 0;
  }
  EXPECT_GT(changed, 50) << "the list was not drawn again after the add";
}

// Locks ticked on the lock page and confirmed: the boxes stay ticked, the
// next sheet's lock page shows them ticked, and unticked with OK their bit
// is 0 in the printer's lock byte.
TEST_F(HostFeaturePages, ALockTickedStaysTickedAndUntickedIsRemoved) {
  const std::string open = "page 2\nclick 20942\n";
  const std::string ok = "click 1\nanswer ok\n";
  // The sample printer's administrator locked the N-up kind (bit 3).
  EXPECT_EQ(PrinterData(u"zdmLock000InfoBit"), "08");
  std::string text = Sheet(true, open + "click 20561\nclick 20572\n" + ok);
  ExpectInOrder(text, {"after `click 20561`:\n    item 10419 zdmLock000InfoBitTray := 1\n",
                       "after `click 20572`:\n    item 10423 zdmLock000InfoBitDuplex := 1\n",
                       "message boxes: 1\n" + Box(kStringConfirmLocks, "warning", "OK")});
  EXPECT_EQ(PrinterData(u"zdmLock000InfoBit"), "2a");
  // Clicked again on the next sheet, a ticked box is unticked.
  text = Sheet(true, open + "click 20561\n" + ok);
  ExpectInOrder(text, {"after `click 20561`:\n    item 10419 zdmLock000InfoBitTray := 0\n"});
  EXPECT_EQ(PrinterData(u"zdmLock000InfoBit"), "28");
  // Cancelled at the question, nothing changes.
  text = Sheet(true, open + "click 20572\nclick 1\nanswer cancel\nclick 2\n");
  EXPECT_EQ(PrinterData(u"zdmLock000InfoBit"), "28");
}

// The tray lock changed on the device configuration page is stored at OK,
// though the device reported the tray locked when the sheet opened.
TEST_F(HostFeaturePages, ATrayLockChangeIsKeptAtOk) {
  EXPECT_EQ(PrinterData(u"Tray2Lock"), "01000000");
  const std::string text = Sheet(true, "page 0\nselect 2166 1\nclick 2551\n");
  ExpectInOrder(text, {"after `click 2551`:", "item 10240 zdmTrayLock1 := 0\n"});
  EXPECT_EQ(PrinterData(u"Tray2Lock"), "00000000");
}

// A tray's paper chosen on the device configuration page is stored at OK.
// Each device sheet asks the device first, and a device that reports what
// its trays hold has the last word: the next sheet shows what the device
// holds, the paper loaded at the device's panel among it. A device that
// reports no papers, or none that answers, leaves the paper chosen.
TEST_F(HostFeaturePages, ATraysPaperChosenIsKeptUnlessTheDeviceReportsAnother) {
  const std::filesystem::path device = root_.Host(u"C:\\zeltlink.ini");
  const auto setDevice = [&](const std::string& from, const std::string& to) {
    std::ifstream in(device, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
    std::ofstream(device, std::ios::binary | std::ios::trunc) << text;
  };
  struct Case {
    const char* what;
    const char* from;  // the device's answer file: this line ...
    const char* to;    // ... becomes this one before the sheets
    int row;           // the second tray's paper chosen: a row of 2168
    const char* chosen;
    const char* next;  // Tray2Paper after the next sheet
  } const cases[] = {
      // A3 chosen, the device still holds A4.
      {"the device reports A4", "Papers=9,8,5,0", "Papers=9,8,5,0", 1, "08", "0900"},
      // The device's second tray loaded with A3 at its panel.
      {"A3 loaded at the device", "Papers=9,8,5,0", "Papers=9,5,5,0", 2, "09", "0800"},
      // A5 chosen; the device reports its trays but not their paper.
      {"the device reports no paper", "Papers=9,5,5,0", "NoPapers=1", 3, "0b", "0b00"},
      // B4 chosen; the device does not answer at all.
      {"no device answers", "NoPapers=1", "NoPapers=1\nOpenOk=0", 5, "0c", "0c00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setDevice(c.from, c.to);
    const std::string text = Sheet(true, "page 0\nselect 2166 1\nselect 2168 " + std::to_string(c.row) + "\n");
    ExpectInOrder(text, {"script errors: 0\n"});
    EXPECT_EQ(PrinterData(u"Tray2Paper").substr(0, 2), c.chosen) << text;
    Sheet(true, "page 0\n");
    EXPECT_EQ(PrinterData(u"Tray2Paper"), c.next);
  }
}

// The dark pixels of a rectangle of a picture.
int DarkPixels(const std::string& png, int x0, int y0, int x1, int y1) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!HostReadPng(png, &w, &h, &pixels)) return -1;
  int dark = 0;
  for (int y = y0; y < y1 && y < h; ++y) {
    for (int x = x0; x < x1 && x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      dark += (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10 < 96 ? 1 : 0;
    }
  }
  return dark;
}

// The tray list's paper-type column names a tray's media only by the
// trays' value table, which names plain paper alone (by a blank): a media
// the device reports that the table does not name (labels, media value
// 262) stays blank too, and never shows the string whose id is its number.
TEST_F(HostFeaturePages, TheTrayListNamesNoMediaTheTraysTableDoesNotName) {
  const std::filesystem::path device = root_.Host(u"C:\\zeltlink.ini");
  struct Case {
    const char* what;
    const char* media;  // the device's media codes, one a tray
    const char* stored;  // the second tray's media value as the query stores it
  } const cases[] = {
      {"plain paper", "Media=1,1,1,0", "0100"},
      {"labels", "Media=1,13,1,0", "0601"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ifstream in(device, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find("Media=");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, text.find('\n', at) - at, c.media);
    std::ofstream(device, std::ios::binary | std::ios::trunc) << text;
    const std::string dir = root_.path() + "/trays";
    int rc = -1;
    const std::string report = Run(true, "", dir, &rc);
    ASSERT_EQ(rc, 0) << report;
    EXPECT_EQ(PrinterData(u"Tray2Media"), c.stored);
    // The second row (Tray 2, not chosen): its paper size shows, its paper
    // type is blank.
    EXPECT_GT(DarkPixels(dir + "/page-0.png", 430, 120, 515, 134), 10);
    EXPECT_EQ(DarkPixels(dir + "/page-0.png", 610, 120, 697, 134), 0);
  }
}

// ---- Every push button of the sheets' pages and of the dialogs they open ----

// A push button that opens a dialog: the steps that bring up its page, the
// button, a control of the dialog it opens (the script fails on that step
// when the dialog is not up) and the step that closes the dialog again.
struct Door {
  const char* page;  // steps to the button's page
  uint16_t button;
  uint16_t dialog;   // the dialog it opens
  uint16_t probe;    // a control of that dialog
  const char* close;
};

// The document sheet's pages: 0 preset 1001, 1 basic 1002, 2 layout 1003,
// 3 master print 4030, 4 others 1005, 5 quality 1006, 6 initial settings
// 1010, 7 utility 4023; the device sheet's: 0 trays 1011, 1 user code 1008,
// 2 advanced 4019.
const Door kDocumentDoors[] = {
    {"page 0", 2002, 1007, 2139, "key 0 esc"},     // preset manager
    {"page 0", 2003, 1003, 2086, "press cancel"},  // the preset editor's nested sheet
    {"page 0", 20398, 1025, 2361, "click 1"},      // driver version
    {"page 0", 20413, 1019, 20825, "click 2"},     // print method
    {"page 1", 2037, 1007, 2139, "key 0 esc"},     // preset manager
    {"page 1", 2038, 1032, 2452, "click 2"},       // preset save
    {"page 1", 20434, 1019, 20825, "click 2"},     // print method
    {"page 1", 20454, 1042, 2726, "key 0 esc"},    // covers and chapters
    {"page 1", 20457, 1025, 2361, "click 1"},      // driver version
    {"page 2", 2079, 1007, 2139, "key 0 esc"},     // preset manager
    {"page 2", 2080, 1032, 2452, "click 2"},       // preset save
    {"page 2", 2091, 1022, 2310, "click 2"},       // new text watermark
    {"page 2", 2092, 1023, 2339, "click 2"},       // new image watermark
    {"page 2", 2407, 1037, 21549, "click 2"},      // new overlay
    {"page 2", 20497, 1024, 21010, "click 2"},     // margins, header and footer
    {"page 2", 20523, 4017, 2931, "click 2"},      // copy guard
    {"page 3", 3114, 1007, 2139, "key 0 esc"},     // preset manager
    {"page 3", 3115, 1032, 2452, "click 2"},       // preset save
};
const Door kLaterDocumentDoors[] = {
    {"page 4", 2114, 1007, 2139, "key 0 esc"},     // preset manager
    {"page 4", 2115, 1032, 2452, "click 2"},       // preset save
    {"page 4", 20615, 4001, 1152, "click 2"},      // setting files
    {"page 5", 2136, 1033, 2457, "click 2"},       // quality set save
    {"page 5", 20646, 1020, 2248, "click 1"},      // settings status
    {"page 5\nclick 2133\npage 2", 20931, 4004, 2284, "click 2\npress cancel"},  // user font substitution
    {"page 6", 2112, 4027, 3086, "click 1"},       // printer version, asked of the device
    {"page 6", 2160, 1011, 20699, "click 2"},      // device options, once the device answered
    {"page 6", 2570, 1027, 21255, "click 2"},      // user code, after the job-control plug-in's own
    {"page 6", 20653, 4022, 3003, "click 2"},      // user name and password
    {"page 6", 20655, 1040, 2669, "click 2"},      // printer commands
    {"page 6", 20657, 1015, 2193, "click 2"},      // tray names
    {"page 6", 20663, 1017, 2364, "click 2"},      // custom sizes
    {"page 7", 20951, 4025, 21650, "click 2"},     // image overlay
};
const Door kDeviceDoors[] = {
    {"page 0", 2706, 4027, 3086, "click 1"},       // printer version, asked of the device
    {"page 2", 20942, 4031, 20561, "click 2"},     // administrator locks
    {"page 2", 20943, 1009, 2385, "click 2"},      // font substitution
    {"page 2", 20944, 1015, 2193, "click 2"},      // tray names
};
// Buttons of the dialogs above that open another one.
const Door kDialogDoors[] = {
    {"page 1\nclick 20454", 21422, 1044, 2776, "click 2\nkey 0 esc"},   // chapters, from the covers
    {"page 2\nclick 20942", 20577, 4032, 3164, "click 1\nclick 2"},    // lock status, from the locks
    {"page 1\nclick 20454", 2714, 1007, 2139, "key 0 esc\nkey 0 esc"},  // preset manager, from the covers
    {"page 1\nclick 20454", 2715, 1032, 2452, "click 2\nkey 0 esc"},    // preset save, from the covers
};

std::string DoorScript(const Door* doors, size_t count) {
  std::string script;
  for (size_t i = 0; i < count; ++i) {
    const Door& d = doors[i];
    script += std::string(d.page) + "\nclick " + std::to_string(d.button) + "\nhover " + std::to_string(d.probe) +
              " 1 1\n" + d.close + "\n";
  }
  return script;
}

// Each door opens its dialog: a probe step that finds no control names the
// door that stayed shut.
void ExpectDoorsOpen(const std::string& text) { EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text; }

TEST_F(HostFeaturePages, EveryDoorOfTheFirstDocumentPagesOpensItsDialog) {
  ExpectDoorsOpen(Sheet(false, DoorScript(kDocumentDoors, std::size(kDocumentDoors))));
}

TEST_F(HostFeaturePages, EveryDoorOfTheLaterDocumentPagesOpensItsDialog) {
  ExpectDoorsOpen(Sheet(false, DoorScript(kLaterDocumentDoors, std::size(kLaterDocumentDoors))));
}

TEST_F(HostFeaturePages, EveryDoorOfTheDeviceSheetAndItsDialogsOpensItsDialog) {
  ExpectDoorsOpen(Sheet(true, DoorScript(kDeviceDoors, std::size(kDeviceDoors))));
  ExpectDoorsOpen(Sheet(false, DoorScript(kDialogDoors, 1)));
  ExpectDoorsOpen(Sheet(true, DoorScript(kDialogDoors + 1, 1)));
  ExpectDoorsOpen(Sheet(false, DoorScript(kDialogDoors + 2, 2)));
}

// The push buttons that open nothing on the sample printer, each with the
// reason. A click leaves the page up (the probe, a control of the same
// page, still answers) and asks nothing.
struct Idle {
  bool device;
  const char* page;
  uint16_t button;
  uint16_t probe;
  const char* reason;
};
constexpr const char* kNoTarget =
    "the driver gives it no dialog or setting of its own, and a push button without a feature in the model runs nothing";
constexpr const char* kNoFeature =
    "its command code runs only through the rules of its feature, which the sample model does not give it";
// The layout page's edit (2090) and delete (2406) buttons work on the
// watermark chosen in its list, which the watermark tests go through.
const Idle kIdle[] = {
    {false, "page 0", 2014, 2001, kNoTarget},          // preset initial settings
    {false, "page 0", 3010, 2001, kNoTarget},          // preset utility
    {false, "page 0", 2034, 2001, kNoFeature},         // default: command 1
    {false, "page 1", 20452, 20463, kNoTarget},        // extensions
    {false, "page 1", 20456, 20463, kNoTarget},        // mark paper
    {false, "page 1", 2076, 20463, kNoFeature},        // default: command 1
    {false, "page 2", 2093, 2086, kNoFeature},         // default: command 1
    {false, "page 3", 3136, 3114, kNoFeature},         // default: command 1
    {false, "page 4", 20604, 2114, kNoTarget},         // default
    {false, "page 5", 2138, 2136, kNoFeature},         // default: command 1
    {false, "page 6", 2153, 20663, kNoTarget},         // rotation
    {false, "page 6", 2157, 20663, kNoTarget},         // action
    {false, "page 6", 20656, 20663, kNoTarget},        // sort
    {false, "page 6", 20658, 20663, kNoTarget},        // bypass tray orientation
    {false, "page 6", 20659, 20663, kNoTarget},        // paper position
    {false, "page 6", 20667, 20663, kNoTarget},        // extensions
    {false, "page 6", 20670, 20663, kNoTarget},        // intermediate files
    {false, "page 6", 20672, 20663, kNoTarget},        // default
    {false, "page 7", 20947, 20951, kNoTarget},        // refresh information
    {false, "page 7", 20956, 20951, kNoTarget},        // default
    {true, "page 0", 20698, 2166, kNoTarget},          // extensions
    {true, "page 0", 2176, 2166, "redraws the option list and the trays (the device configuration page's default button), it opens nothing"},
    {true, "page 1", 20736, 20736, kNoTarget},         // user code change
    {true, "page 2", 20945, 20943, kNoTarget},         // default
};

TEST_F(HostFeaturePages, EveryOtherPushButtonOfTheSheetsOpensNothing) {
  for (bool device : {false, true}) {
    std::string script;
    for (const Idle& b : kIdle) {
      if (b.device != device) continue;
      script += std::string(b.page) + "\nclick " + std::to_string(b.button) + "\nhover " + std::to_string(b.probe) +
                " 1 1\n";
    }
    const std::string text = Sheet(device, script);
    EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("message boxes: 0\n"), std::string::npos) << text;
  }
  for (const Idle& b : kIdle) EXPECT_NE(b.reason[0], 0) << b.button;
}

// The push buttons of the dialogs the doors open, other than their OK,
// Cancel, Close and Help (which every door's closing step presses): what
// each changes, or why it changes nothing on the sample printer. The
// chapter dialog's add and delete buttons have their own journeys above.
struct DialogButton {
  bool device;
  const char* open;    // steps that bring up the dialog
  uint16_t button;
  uint16_t probe;      // a control of the same dialog, still up after the click
  const char* close;
  const char* change;  // a line of the report after the click, or null
  const char* reason;  // why nothing changes, for a button without a change
};
constexpr const char* kFontDefault = "puts the dialog's font list back on the default face, which it already shows";
constexpr const char* kPresetRowZero =
    "works on the chosen preset, and the manager opens on the first (the driver's own), which it never moves, "
    "deletes or exports";
constexpr const char* kByRule = "opens its file dialog through the rules of its feature, which the sample model does not give it";
const DialogButton kDialogButtons[] = {
    {false, "page 1\nclick 20434", 20833, 20825, "click 2", nullptr, kNoFeature},              // print method: default
    {false, "page 1\nclick 20454", 21416, 2726, "key 0 esc", nullptr, kNoTarget},             // covers: front cover
    {false, "page 1\nclick 20454", 21418, 2726, "key 0 esc", nullptr, kNoTarget},             // back cover
    {false, "page 1\nclick 20454", 21420, 2726, "key 0 esc", nullptr, kNoTarget},             // reverse cover
    {false, "page 1\nclick 20454", 21424, 2726, "key 0 esc", nullptr, kNoTarget},             // mark paper
    {false, "page 1\nclick 20454", 21434, 2726, "key 0 esc", nullptr, kNoFeature},            // covers: default
    {false, "page 2\nclick 2091", 2330, 2310, "click 2", nullptr, kFontDefault},               // text watermark
    {false, "page 2\nclick 2092", 2347, 2339, "click 2", nullptr, kFontDefault},               // image watermark
    {false, "page 2\nclick 2092", 21009, 2339, "click 2", nullptr, kByRule},                   // its picture file
    {false, "page 2\nclick 2407", 21555, 21549, "click 2", nullptr, kByRule},                  // overlay file
    {false, "page 2\nclick 2407", 2581, 21549, "click 2", nullptr, kNoFeature},                // overlay: default
    {false, "page 2\nclick 20497", 2505, 21010, "click 2", nullptr, kNoTarget},                // margins: unit
    // The margins dialog's default stays in the dialog (the page moves it
    // up beside OK, not under it); it puts the header font back on the
    // default face, which this machine lacks, so the list keeps its face.
    {false, "page 2\nclick 20497", 2357, 21010, "click 2", nullptr, kFontDefault},
    {false, "page 2\nclick 20523", 2973, 2931, "click 2", nullptr, kFontDefault},              // copy guard
    {false, "page 4\nclick 20615", 1037, 1152, "click 2", nullptr, kNoTarget},                 // setting files
    {false, "page 5\nclick 2133\npage 2\nclick 20931", 20915, 2284, "click 2\npress cancel", nullptr, kNoFeature},
    {false, "page 6\nclick 20653", 21645, 3003, "click 2", nullptr, kNoFeature},               // log-in: default
    {false, "page 6\nclick 20655", 21131, 2669, "click 2", nullptr, kNoFeature},               // commands: default
    {false, "page 6\nclick 20657", 21394, 2193, "click 2", "item 1021 wdmPrintPostTrayNo := 0\n", nullptr},
    {false, "page 6\nclick 20663", 2227, 2364, "click 2", "item 915 wdmFreeSizeName := \"Custom size 1\"\n", nullptr},
    {false, "page 6\nclick 20663", 20796, 2364, "click 2", nullptr, kNoTarget},                // custom sizes: unit
    {false, "page 7\nclick 20951", 21662, 21650, "click 2", nullptr, kNoFeature},              // image overlay: default
    {false, "page 0\nclick 2002", 2141, 2139, "key 0 esc", "item 10271 zdmSystemVersion := \"SYS 1.20\"\n", nullptr},
    {false, "page 0\nclick 2002", 2140, 2139, "key 0 esc", nullptr, kPresetRowZero},           // preset delete
    {false, "page 0\nclick 2002", 2143, 2139, "key 0 esc", nullptr, kPresetRowZero},           // move up
    {false, "page 0\nclick 2002", 2144, 2139, "key 0 esc", nullptr, kPresetRowZero},           // move down
    {false, "page 0\nclick 2002", 2705, 2139, "key 0 esc", nullptr, kByRule},                  // export
    {false, "page 0\nclick 2002", 2142, 2139, "key 0 esc", nullptr, kByRule},                  // import
    {true, "page 2\nclick 20942", 3158, 20561, "click 2", nullptr,
     "shows the N-up lock's text again (the lock page's default button), which it already shows"},
    // The font page's default loads the printer's default table (none on
    // this root, so the two pairs the root's table holds go).
    {true, "page 2\nclick 20943", 2386, 2385, "click 2", "item 10004 zdmFontTableNum := 0\n", nullptr},
};

// The report's block of changes after a step, up to the next step's.
std::string ChangesAfter(const std::string& text, const std::string& step) {
  const std::string head = "after `" + step + "`:\n";
  const size_t at = text.find(head);
  if (at == std::string::npos) return "";
  const size_t end = text.find("  after `", at + head.size());
  return text.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

// Runs the buttons [first, last) of the table, one sheet of each kind.
void ExpectDialogButtons(HostFeaturePages* test, size_t first, size_t last) {
  for (bool device : {false, true}) {
    std::string script;
    for (size_t i = first; i < last; ++i) {
      const DialogButton& b = kDialogButtons[i];
      if (b.device != device) continue;
      script += std::string(b.open) + "\nclick " + std::to_string(b.button) + "\nhover " + std::to_string(b.probe) +
                " 1 1\n" + b.close + "\n";
    }
    if (script.empty()) continue;
    const std::string text = test->SheetFor(device, script);
    EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("message boxes: 0\n"), std::string::npos) << text;
    for (size_t i = first; i < last; ++i) {
      const DialogButton& b = kDialogButtons[i];
      if (b.device != device) continue;
      SCOPED_TRACE(b.button);
      const std::string changes = ChangesAfter(text, "click " + std::to_string(b.button));
      if (b.change != nullptr) {
        EXPECT_NE(changes.find(b.change), std::string::npos) << text;
      } else {
        EXPECT_NE(b.reason, nullptr);
        EXPECT_EQ(changes.find("    item "), std::string::npos) << changes;
      }
    }
  }
}

constexpr size_t kDialogButtonsHalf = std::size(kDialogButtons) / 2;

TEST_F(HostFeaturePages, EveryPushButtonOfTheFirstOpenedDialogsChangesItsSettingOrSaysWhyNot) {
  ExpectDialogButtons(this, 0, kDialogButtonsHalf);
}

TEST_F(HostFeaturePages, EveryPushButtonOfTheLaterOpenedDialogsChangesItsSettingOrSaysWhyNot) {
  ExpectDialogButtons(this, kDialogButtonsHalf, std::size(kDialogButtons));
}

// ---- Journeys through the job, authentication and font pages ----------------

// Whether any file of the host root holds the text, as ANSI or UTF-16 bytes.
bool RootHolds(const std::string& root, const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos) return true;
  }
  return false;
}

constexpr uint16_t kStringPasswordsDiffer = 12013;
constexpr uint16_t kStringJobPasswordsDiffer = 10034;
constexpr uint16_t kStringBadMergeName = 10051;

// The log-in dialog of the initial settings page, with authentication
// switched on by the administrator: a password re-entered wrongly is
// refused and emptied; re-entered rightly, name and password go to the
// job-control plug-in, and the password is in no file of the machine.
TEST_F(HostFeaturePages, AUserNameAndPasswordAreConfirmedAndNeverStoredInTheClear) {
  std::string text = Sheet(true, "page 2\nclick 2985\n");
  ExpectInOrder(text, {"item 10354 zdmPrnFuncAuthenticationMode := 1\n"});
  text = Sheet(false,
               "page 6\nclick 20653\ntype 3003 alice\ntype 3006 Pw1x\nclick 1\ntype 2996 Pw2y\nclick 1\nanswer ok\n"
               "type 3006 Pw1x\nclick 1\ntype 2996 Pw1x\nclick 1\n");
  ExpectInOrder(text, {"item 1112 wdmAuthenticationUserName := \"alice\"\n",
                       "after `answer ok`:\n    item 1113 wdmAuthenticationPassword := <secret, 0 chars>\n",
                       "message boxes: 1\n" + Box(kStringPasswordsDiffer, "warning", "OK"),
                       "SetItem 9 1 258: \"alice\"\n", "SetItem 10 1 386: <secret, 4 chars>\n"});
  EXPECT_EQ(text.find("Pw1x"), std::string::npos) << text;
  EXPECT_FALSE(RootHolds(root_.path(), "Pw1x"));
  EXPECT_FALSE(RootHolds(root_.path(), "Pw2y"));
}

// The print-method dialog of the basic page: a stored-file password
// re-entered wrongly is refused and emptied, rightly it is kept (in no
// file); a job-merge name with a colon is refused, a plain one kept.
TEST_F(HostFeaturePages, JobPasswordsAndAMergeNameThroughThePrintMethodDialog) {
  std::string text = Sheet(false,
                           "page 1\nselect 2041 2\nclick 20434\ntype 2423 bob\ntype 2533 Jq4w\nclick 1\n"
                           "type 2527 Jq4v\nclick 1\nanswer ok\ntype 2533 Jq4w\nclick 1\ntype 2527 Jq4w\nclick 1\n");
  ExpectInOrder(text, {"item 209 zdmPrnMethod := 3\n", "item 204 zdmOwnerName := \"bob\"\n",
                       "after `answer ok`:\n    item 208 zdmStoredPassword := <secret, 0 chars>\n",
                       "item 208 zdmStoredPassword := <secret, 4 chars>\n",
                       "change flags cleared 0x8000000\n",
                       "message boxes: 1\n" + Box(kStringJobPasswordsDiffer, "warning", "OK")});
  EXPECT_EQ(text.find("Jq4w"), std::string::npos) << text;
  EXPECT_FALSE(RootHolds(root_.path(), "Jq4w"));
  text = Sheet(false, "page 1\nselect 2041 1\nclick 20434\ntype 2243 a:b\nclick 1\nanswer ok\n"
                      "key 2243 end\nkey 2243 back\nkey 2243 back\nkey 2243 back\ntype 2243 week12\nclick 1\n");
  ExpectInOrder(text, {"item 209 zdmPrnMethod := 5\n", "item 205 zdmMergeFileName := \"week12\"\n",
                       "message boxes: 1\n" + Box(kStringBadMergeName, "warning", "OK")});
}

// The user-code button of the initial settings page: its dialog asks for
// confirmation at OK; No keeps the dialog up, Yes takes the code.
TEST_F(HostFeaturePages, AUserCodeThroughItsDialogIsConfirmedFirst) {
  const std::string text =
      Sheet(false, "page 6\nclick 2570\ntype 21255 Qz8k\nclick 1\nhover 21260 1 1\nclick 7\nhover 21255 1 1\n"
                   "click 1\nclick 6\nhover 2570 1 1\n");
  ExpectInOrder(text, {"script errors: 0\n", "item 10003 zdmLogCode := \"Qz8k\"\n"});
}

// A substitute chosen for a TrueType face on the font page is in the
// printer's table, seen by the next sheet; changed there it follows, and
// the default device font takes the face out of the table again.
TEST_F(HostFeaturePages, AFontSubstitutionPairIsAddedChangedAndRemoved) {
  const auto substitute = [](const char16_t* face) {
    std::string name;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      const WCHAR* found = FontSubstituteFor(inst, reinterpret_cast<const WCHAR*>(face));
      name = found != nullptr ? HostToUtf8(found) : "";
      return 0;
    });
    return name;
  };
  const auto deviceFont = [](uint32_t index) {
    std::string name;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      const WCHAR* found = FontDeviceFontName(inst, index);
      name = found != nullptr ? HostToUtf8(found) : "";
      return 0;
    });
    return name;
  };
  const std::string open = "page 2\nclick 20943\nselect 2385 0\n";
  std::string text = Sheet(true, open + "select 2384 2\nclick 1\n");
  ExpectInOrder(text, {"after `select 2384 2`:\n    item 10004 zdmFontTableNum := 1\n"});
  EXPECT_EQ(PrinterData(u"FontTableNum"), "0100");
  EXPECT_EQ(substitute(u"DejaVu Sans"), deviceFont(2));
  text = Sheet(true, open + "select 2384 1\nclick 1\n");
  EXPECT_EQ(substitute(u"DejaVu Sans"), deviceFont(1));
  text = Sheet(true, open + "select 2384 0\nclick 1\n");
  ExpectInOrder(text, {"item 10004 zdmFontTableNum := 0\n"});
  EXPECT_EQ(PrinterData(u"FontTableNum"), "0000");
}

// The quality page's status button and the initial settings page's
// version button open their pages; the summary they show labels each of
// its lines.
TEST_F(HostFeaturePages, TheSummaryPagesOpenAndLabelEveryLine) {
  const std::string text = Sheet(false, "page 5\nclick 20646\nhover 2248 1 1\nclick 1\npage 6\nclick 2112\n"
                                        "hover 3086 1 1\nclick 1\n");
  ExpectInOrder(text, {"script errors: 0\n", "after `click 2112`:\n    item 10271 zdmSystemVersion := "});
  // The version page lists the versions the device reported; the sample
  // device reports none for some, and those lines stay empty there.
  for (uint16_t control : {2248, 3086}) {
    SCOPED_TRACE(control);
    const std::string summary = HostJobOutput([control](FILE* out) {
      return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowSummary(inst, control, out); });
    });
    std::istringstream lines(summary);
    std::string line;
    std::getline(lines, line);  // the heading of the listing
    int labelled = 0;
    while (std::getline(lines, line) && line.rfind("left out by table", 0) != 0) {
      if (line.empty() && control == 3086) continue;
      EXPECT_FALSE(line.empty() || line[0] == ':' || line[0] == ' ') << "a line without its label: " << line;
      labelled += line.find(": ") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(labelled, control == 3086 ? 1 : 4) << summary;
  }
}

// The bands of pixel rows that hold dark (text) pixels between columns x0
// and x1 of a picture: one per line of text.
int TextLines(const std::string& png, int x0, int x1) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!HostReadPng(png, &w, &h, &pixels)) return -1;
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < h; ++y) {
    bool dark = false;
    for (int x = x0; x < x1 && x < w && !dark; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      const int luma = (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
      dark = luma < 96;
    }
    if (dark && !inBand) ++bands;
    inBand = dark;
  }
  return bands;
}

// The settings summaries show every line they list, not only the first:
// each box is several lines high, and the lock status box breaks its own
// text into one setting a line.
TEST_F(HostFeaturePages, EverySummaryBoxShowsItsLinesOneUnderTheOther) {
  struct Case {
    const char* what;
    bool device;
    std::string open;  // the steps that bring the box up
    const char* close;
    int x0, x1;        // the columns the box covers in the picture
    int lines;         // at least this many lines of text there
  } const cases[] = {
      {"settings status", false, "page 5\nclick 20646", "click 1", 20, 250, 10},
      {"printer version", false, "page 6\nclick 2112", "click 1", 20, 250, 8},
      {"lock status", true, "page 2\nclick 20942\nclick 20577", "click 1\nclick 2", 20, 250, 8},
      {"preset manager", false, "page 0\nclick 2002", "key 0 esc", 278, 510, 10},
  };
  // One sheet of each kind opens its boxes in turn, a picture of each.
  for (bool device : {false, true}) {
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (cases[i].device != device) continue;
      script += cases[i].open + "\npng " + root_.path() + "/summary-" + std::to_string(i) + ".png\n" + cases[i].close +
                "\n";
    }
    ExpectInOrder(Sheet(device, script), {"script errors: 0\n"});
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string png = root_.path() + "/summary-" + std::to_string(i) + ".png";
    EXPECT_GE(TextLines(png, cases[i].x0, cases[i].x1), cases[i].lines);
  }
}

}  // namespace

namespace {

// A script as docs/sample-printer.md writes it: printf '...' with \n
// between the steps.
std::string AsPrintf(const std::string& script) {
  std::string out = "printf '";
  for (char c : script) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out + "'";
}

// The journeys docs/sample-printer.md gives for these pages, each as the
// document writes it, run one after the other on the same root: where
// each choice lands in the sheet's report and in the printer's data.
TEST_F(HostFeaturePages, EachJourneyScriptOfTheSampleDocumentLandsWhereItShould) {
  struct Journey {
    const char* what;
    bool device;
    std::string script;
    std::vector<std::string> lines;  // in this order in the script's report
    const char16_t* data = nullptr;   // and a value of the printer's data
    const char* bytes = nullptr;
  } const journeys[] = {
      {"chapters added, one deleted, then all", false,
       "page 1\nclick 20454\nclick 21422\ntype 2776 1,5,9\nclick 2792\nselect 2800 1\nclick 2802\nanswer ok\n"
       "click 2803\nanswer ok\nclick 1\nkey 0 enter\n",
       {"item 996 wdmChapterNum := 3\n", "item 996 wdmChapterNum := 2\n", "item 996 wdmChapterNum := 0\n",
        "message boxes: 2\n" + Box(kStringDeleteChapter, "warning", "OK") +
            Box(kStringDeleteAllChapters, "warning", "OK")}},
      {"the paper source and both sides locked", true,
       "page 2\nclick 20942\nclick 20561\nclick 20572\nclick 1\nanswer ok\n",
       {"item 10419 zdmLock000InfoBitTray := 1\n", "item 10423 zdmLock000InfoBitDuplex := 1\n"},
       u"zdmLock000InfoBit", "2a"},
      {"the paper-source lock removed", true, "page 2\nclick 20942\nclick 20561\nclick 1\nanswer ok\n",
       {"item 10419 zdmLock000InfoBitTray := 0\n"}, u"zdmLock000InfoBit", "28"},
      {"the second tray unlocked", true, "page 0\nselect 2166 1\nclick 2551\n",
       {"item 10240 zdmTrayLock1 := 0\n"}, u"Tray2Lock", "00000000"},
      {"the second tray's paper chosen", true, "page 0\nselect 2166 1\nselect 2168 1\n",
       {"item 10176 zdmTray2Paper := 8\n"}, u"Tray2Paper", "0800"},
      {"the lock status page", true, "page 2\nclick 20942\nclick 20577\nhover 3164 1 1\nclick 1\nclick 2\n",
       {"script errors: 0\n", "message boxes: 0\n"}},
      {"a font substitution table chosen", true, "page 2\nclick 20943\nselect 2385 0\nselect 2384 2\nclick 1\n",
       {"item 10004 zdmFontTableNum := 1\n"}, u"FontTableNum", "0100"},
      {"the status and version pages", false,
       "page 5\nclick 20646\nhover 2248 1 1\nclick 1\npage 6\nclick 2112\nhover 3086 1 1\nclick 1\n",
       {"script errors: 0\n"}},
      {"authentication switched on", true, "page 2\nclick 2985\n",
       {"item 10354 zdmPrnFuncAuthenticationMode := 1\n"}},
      {"a user name and password entered and confirmed", false,
       "page 6\nclick 20653\ntype 3003 alice\ntype 3006 Pw1x\nclick 1\ntype 2996 Pw1x\nclick 1\n",
       {"item 1112 wdmAuthenticationUserName := \"alice\"\n", "SetItem 9 1 258: \"alice\"\n",
        "SetItem 10 1 386: <secret, 4 chars>\n"}},
      {"a stored-file job with its password", false,
       "page 1\nselect 2041 2\nclick 20434\ntype 2423 bob\ntype 2533 Jq4w\nclick 1\ntype 2527 Jq4w\nclick 1\n",
       {"item 209 zdmPrnMethod := 3\n", "item 204 zdmOwnerName := \"bob\"\n",
        "item 208 zdmStoredPassword := <secret, 4 chars>\n", "message boxes: 0\n"}},
      {"a job-merge name", false, "page 1\nselect 2041 1\nclick 20434\ntype 2243 week12\nclick 1\n",
       {"item 209 zdmPrnMethod := 5\n", "item 205 zdmMergeFileName := \"week12\"\n", "message boxes: 0\n"}},
      {"a user code confirmed", false, "page 6\nclick 2570\ntype 21255 Qz8k\nclick 1\nclick 6\n",
       {"script errors: 0\n", "item 10003 zdmLogCode := \"Qz8k\"\n"}},
  };
  std::ifstream in(HostTestDataDir().parent_path() / "docs" / "sample-printer.md", std::ios::binary);
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(doc.empty());
  for (const Journey& j : journeys) {
    SCOPED_TRACE(j.what);
    EXPECT_NE(doc.find(AsPrintf(j.script)), std::string::npos) << "docs/sample-printer.md lacks " << AsPrintf(j.script);
    const std::string text = Sheet(j.device, j.script);
    ExpectInOrder(text, j.lines);
    if (j.data != nullptr) {
      EXPECT_EQ(PrinterData(j.data), j.bytes);
    }
  }
  EXPECT_FALSE(RootHolds(root_.path(), "Pw1x"));
  EXPECT_FALSE(RootHolds(root_.path(), "Jq4w"));
}

}  // namespace

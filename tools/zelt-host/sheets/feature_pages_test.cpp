// The feature pages of the full sample printer as a user goes through them:
// the chapter dialog, the administrator locks and the device configuration,
// each a script on the sheet, checked by what it left in the settings, the
// printer data and the next sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
  // The list's rows: the top left of the dialog, under its title.
  int changed = 0;
  for (int y = 55; y < 118 && y < h1; ++y) {
    for (int x = 16; x < 240 && x < w1; ++x) changed += before[y * w1 + x] != after[y * w1 + x] ? 1 : 0;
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

}  // namespace

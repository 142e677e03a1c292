// The preset pages as a user works them: the preset manager's name check,
// the save dialog and the presets saved, chosen, renamed, moved and
// deleted, each checked where the choice lands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

class HostPresetPages : public HostFeaturePagesTest {
 protected:
  // Entry 0 as a fresh root has it: its key, name and file.
  void ExpectDefaultsUntouched(const std::string& file0) {
    EXPECT_EQ(Ini(u"PresetList0"), "C:\\_zelt\\ZELTPRE1.ysr");
    EXPECT_EQ(Ini(u"PresetList0Name"), "Standard");
    EXPECT_EQ(FileBytes("C:\\_zelt\\ZELTPRE1.ysr"), file0);
  }
};

// Emptying the selected preset's name in the manager and leaving the field
// warns once, puts the focus back and saves nothing; the sheet stays up
// and ends with OK.
TEST_F(HostPresetPages, AnEmptiedNameWarnsOnceWhereverTheFocusGoes) {
  struct Case {
    const char* what;
    const char* leave;
    int boxes;
    bool documented;
  } const cases[] = {
      {"Tab in the name edit", "key 2145 tab\nanswer ok\n", 1, true},
      {"a click into the comment", "click 2146\nanswer ok\n", 1, false},
      // A click into the comment, warned and sent back to the name, then
      // Tab there: the name is left twice, and each time it is warned of.
      {"a click into the comment, then Tab", "key 2146 tab\nanswer ok\nanswer ok\n", 2, false},
  };
  const std::string file0 = FileBytes("C:\\_zelt\\ZELTPRE1.ysr");
  const std::string file1 = FileBytes("C:\\_zelt\\ZELTPRE2.ysr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = -1;
    const std::string script =
        std::string("page 0\nclick 2002\nselect 2139 1\ntype 2145 x\nkey 2145 back\n") + c.leave + "key 0 esc\n";
    if (c.documented) EXPECT_TRUE(HostSampleDocHasScript(script)) << script;
    const std::string text = Sheet(script, &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("result: 1\n"), std::string::npos) << text;
    EXPECT_EQ(MessageBoxCount(text), c.boxes) << text;
    // The warning is the empty-name one (string 10031), once per leaving.
    EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
    EXPECT_EQ(Ini(u"PresetList1Name"), "Two-sided");
    EXPECT_EQ(FileBytes("C:\\_zelt\\ZELTPRE2.ysr"), file1);
    ExpectDefaultsUntouched(file0);
  }
}

// The save dialog proposes "Copy of" and the current name; its OK on the
// proposal adds a new entry with a file of its own, and entry 0 keeps its
// key and file. A name it cannot take is refused with its message, once,
// and nothing is stored.
TEST_F(HostPresetPages, TheSaveDialogAddsAnEntryOrRefusesTheName) {
  const std::string file0 = FileBytes("C:\\_zelt\\ZELTPRE1.ysr");
  int rc = -1;
  EXPECT_TRUE(HostSampleDocHasScript("page 1\nclick 2038\nclick 1\n"));
  std::string text = Sheet("page 1\nclick 2038\nclick 1\n", &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("item 925 wdmPresetName := \"Copy of Standard\""), std::string::npos) << text;
  EXPECT_EQ(MessageBoxCount(text), 0) << text;
  EXPECT_EQ(Ini(u"Count"), "3");
  EXPECT_EQ(Ini(u"PresetList2Name"), "Copy of Standard");
  EXPECT_EQ(Ini(u"PresetList2"), "C:\\_zelt\\user0000.yst");
  EXPECT_EQ(FileKey("C:\\_zelt\\user0000.yst", u"YstMachine"), "18");
  ExpectDefaultsUntouched(file0);
  // A later sheet opens without a box about another printer model's file.
  text = Sheet("", &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_EQ(MessageBoxCount(text), 0) << text;

  struct Case {
    const char* what;
    const char* name;  // typed over the proposal
    const char* box;
  } const refused[] = {
      {"an empty name", "x\nkey 2452 back", "Enter a name for the preset."},           // string 10031
      {"the defaults' name", "Standard", "The file name cannot be used."},              // string 10024
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string ini = SettingsIniBytes();
    text = Sheet(std::string("page 1\nclick 2038\nkey 2452 tab\ntype 2452 ") + c.name + "\nclick 1\nanswer ok\nclick 2\n", &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_EQ(MessageBoxCount(text), 1) << text;
    EXPECT_NE(text.find(std::string("message boxes: 1\n  ") + c.box + "\n"), std::string::npos) << text;
    EXPECT_EQ(SettingsIniBytes(), ini);
    ExpectDefaultsUntouched(file0);
  }
}

// The preset list's journeys, one sheet after the other on one root:
// saved, renamed, moved, overwritten and deleted; after each, the settings
// INI holds the list as the user left it and entry 0 is untouched.
TEST_F(HostPresetPages, APresetIsSavedRenamedMovedOverwrittenAndDeleted) {
  const std::string file0 = FileBytes("C:\\_zelt\\ZELTPRE1.ysr");
  struct Step {
    const char* what;
    const char* script;
    std::vector<std::pair<const char16_t*, std::string>> keys;
  } const steps[] = {
      {"saved with two-sided printing", "page 2\nclick 2086\npage 1\nclick 2038\nkey 2452 tab\ntype 2452 Mine\nclick 1\n",
       {{u"Count", "3"}, {u"PresetList2Name", "Mine"}, {u"PresetList2", "C:\\_zelt\\user0000.yst"}}},
      {"renamed in the manager", "page 0\nclick 2002\nselect 2139 2\ntype 2145 Ours\nkey 2145 tab\nkey 0 esc\n",
       {{u"Count", "3"}, {u"PresetList2Name", "Ours"}, {u"PresetList2", "C:\\_zelt\\user0000.yst"}}},
      {"moved up", "page 0\nclick 2002\nselect 2139 2\nclick 2143\nkey 0 esc\n",
       {{u"PresetList1Name", "Ours"}, {u"PresetList1", "C:\\_zelt\\user0000.yst"}, {u"PresetList2Name", "Two-sided"}}},
      // Saving under an existing name asks before it overwrites.
      {"overwritten", "page 1\nclick 2038\nkey 2452 tab\ntype 2452 Ours\nclick 1\nanswer yes\n",
       {{u"Count", "3"}, {u"PresetList1Name", "Ours"}, {u"PresetList1", "C:\\_zelt\\user0000.yst"}}},
      {"deleted", "page 0\nclick 2002\nselect 2139 1\nclick 2140\nanswer ok\nkey 0 esc\n",
       {{u"Count", "2"}, {u"PresetList1Name", "Two-sided"}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    int rc = -1;
    const std::string text = Sheet(step.script, &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
    for (const auto& [key, value] : step.keys) EXPECT_EQ(Ini(key), value) << HostToUtf8(key) << "\n" << text;
    // The saved entry's own file holds what the sheet had: two-sided.
    if (&step == &steps[0]) EXPECT_EQ(FileKey("C:\\_zelt\\user0000.yst", u"zdmFuncSelectDuplex"), "1");
    ExpectDefaultsUntouched(file0);
  }
}

// A preset saved with A3, landscape and two-sided printing keeps all three
// in its file (a preset file is saved whole). Chosen again, it brings back
// what a preset load takes: the preset items (two-sided printing); the
// paper size and orientation are no preset items of the item table, so the
// sheet keeps its own (A4, portrait).
TEST_F(HostPresetPages, APresetChosenAgainBringsBackItsPresetItems) {
  const std::string save =
      "page 0\nselect 2017 \"A3\"\nclick 2027\npage 2\nclick 2086\npage 1\nclick 2038\nkey 2452 tab\n"
      "type 2452 Trip\nclick 1\n";
  const std::string choose = "page 0\nselect 2001 2\n";
  EXPECT_TRUE(HostSampleDocHasScript(save));
  EXPECT_TRUE(HostSampleDocHasScript(choose));
  int rc = -1;
  std::string text = Sheet(save, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_EQ(Ini(u"PresetList2Name"), "Trip");
  const std::string file = Ini(u"PresetList2");
  std::vector<uint8_t> devmode;
  text = Sheet(choose, &rc, &devmode);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("item 37 zdmPresetNo := 2\n"), std::string::npos) << text;
  struct Case {
    const char16_t* key;
    const char* inFile;
    uint32_t item;   // the public field of the output devmode
    int64_t chosen;  // its value once the preset is chosen
  } const cases[] = {
      {u"zdmFuncSelectDuplex", "1", Item::dmDuplex, 2},  // a preset item: back, and the public field follows
      {u"dmPaperSize", "8", Item::dmPaperSize, 9},
      {u"dmOrientation", "2", Item::dmOrientation, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.key));
    EXPECT_EQ(FileKey(file, c.key), c.inFile);
    EXPECT_EQ(DevmodeValue(devmode, c.item), c.chosen);
  }
}

}  // namespace

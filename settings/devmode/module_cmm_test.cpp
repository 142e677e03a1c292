/*
 * Checks the colour-matching list through its command and event entry points against a real
 * settings INI. A test puts texts into the two edits, sends a command, and reads the resulting
 * sections and count back from the INI. Each add takes the texts present at that moment, so the
 * edits must be filled before the command is sent. The remaining tests pass event structures
 * directly and look at the fields the module fills in.
 */
#include "settings/devmode/cmm_module.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_strings.h"
#include "settings/devmode/module_fixture_test.h"
#include "testsupport/sample_printer.h"

namespace {

class CmmModuleTest : public ModulePrinterTest {
 protected:
  // The base has to run first, because Bind looks the controls up in the dialog table that it
  // attaches to the instance.
  void SetUp() override {
    ModulePrinterTest::SetUp();
    // The user interface binds the controls to their items; here the name
    // and file edits hold two text items and the list a selection item.
    Bind(4011, 2823, 915);
    Bind(4011, 2825, 953);
    Bind(4010, 2256, 133);
  }
};

TEST_F(CmmModuleTest, AddStoresTheControlsAsTheFirstEntry) {
  ASSERT_NE(ControlItem(4011, 2823), nullptr);
  ASSERT_NE(ControlItem(4011, 2825), nullptr);
  SetControls(u"Photo", u"photo.icc");
  EXPECT_EQ(UcfCmmCommand(&inst_, kUcfCommandCmmAddEntry, nullptr), 1);
  EXPECT_EQ(Read(u"ColorMatching0us", u"zdmColorMatchingMode"), u"Photo");
  EXPECT_EQ(Read(u"ColorMatching0us", u"wdmColorProfilePath"), u"photo.icc");
  EXPECT_EQ(Read(u"us", u"CmmCount"), u"1");
  EXPECT_EQ(UcfCmmCount(&inst_), 1);
}

TEST_F(CmmModuleTest, AddAtTheLimitChangesNothing) {
  // Set before the first add: 0 < 1 lets that one through, while the second finds 1 < 1 false and
  // stores nothing, yet the command still returns 1.
  IniWriteString(u"us", u"CmmMax", u"1", ini_.c_str());
  SetControls(u"A", u"a.icc");
  EXPECT_EQ(UcfCmmCommand(&inst_, kUcfCommandCmmAddEntry, nullptr), 1);
  SetControls(u"B", u"b.icc");
  EXPECT_EQ(UcfCmmCommand(&inst_, kUcfCommandCmmAddEntry, nullptr), 1);
  EXPECT_EQ(UcfCmmCount(&inst_), 1);
  EXPECT_EQ(Read(u"ColorMatching1us", u"zdmColorMatchingMode"), u"");
  EXPECT_EQ(UcfCmmJudgeHook(&inst_, Item::wdmJudgeHookUcf21), 1u);
}

TEST_F(CmmModuleTest, DeleteMovesLaterEntriesDown) {
  const char16_t* names[] = {u"E0", u"E1", u"E2"};
  for (const char16_t* n : names) {
    SetControls(n, std::u16string(n) + u".icc");
    UcfCmmCommand(&inst_, kUcfCommandCmmAddEntry, nullptr);
  }
  ASSERT_EQ(UcfCmmCount(&inst_), 3);
  // 201 - 200 selects entry 1, so E2 is copied from place 2 to place 1 and the count drops from 3
  // to 2.
  Select(201);
  EXPECT_EQ(UcfCmmCommand(&inst_, kUcfCommandCmmDeleteEntry, nullptr), 1);
  EXPECT_EQ(Read(u"us", u"CmmCount"), u"2");
  EXPECT_EQ(Read(u"ColorMatching0us", u"zdmColorMatchingMode"), u"E0");
  EXPECT_EQ(Read(u"ColorMatching1us", u"zdmColorMatchingMode"), u"E2");
  EXPECT_EQ(Read(u"ColorMatching1us", u"wdmColorProfilePath"), u"E2.icc");
  EXPECT_EQ(Read(u"ColorMatching2us", u"zdmColorMatchingMode"), u"E2");  // left in the file
  // An index outside the list deletes nothing.
  Select(205);
  // 205 - 200 = 5 is not below the count of 2, so the selected entry is -1 and the delete returns
  // early.
  UcfCmmCommand(&inst_, kUcfCommandCmmDeleteEntry, nullptr);
  EXPECT_EQ(UcfCmmCount(&inst_), 2);
}

TEST_F(CmmModuleTest, EntryNamesForCaptions) {
  SetControls(u"Vivid", u"v.icc");
  UcfCmmCommand(&inst_, kUcfCommandCmmAddEntry, nullptr);
  // Emptied so that the caption can only come from the stored entry, not from text left over in
  // the edits.
  SetControls(u"", u"");
  WCHAR text[8] = u"keep";
  // Id 565 is entry 0, and a capacity of 4 leaves room for three characters and the terminator.
  ResCaptionEvent e{565, text, 4};
  EXPECT_EQ(UcfCmmEvent(&inst_, kUcfEventCaption, &e, nullptr), 1);
  EXPECT_EQ(std::u16string(text), u"Viv");  // cut to the capacity
  // One past the last caption id, so the module reports the event as not handled.
  e.stringId = 581;
  EXPECT_EQ(UcfCmmEvent(&inst_, kUcfEventCaption, &e, nullptr), 0);
}

TEST_F(CmmModuleTest, CopyLimitsKeepsAnExistingCount) {
  const std::u16string source = ini_ + u".src";
  IniWriteString(u"us", u"CmmMax", u"8", source.c_str());
  IniWriteString(u"us", u"CmmDefault", u"3", source.c_str());
  IniWriteString(u"us", u"CmmCount", u"5", ini_.c_str());
  // The last field is keepCount: 1 protects the count of 5 already in the target.
  UcfCmmCopyLimitsData d{source.c_str(), ini_.c_str(), 1};
  EXPECT_EQ(UcfCmmEvent(&inst_, kUcfEventListSectionsCopied, &d, nullptr), 1);
  EXPECT_EQ(Read(u"us", u"CmmMax"), u"8");
  EXPECT_EQ(Read(u"us", u"CmmDefault"), u"3");
  EXPECT_EQ(Read(u"us", u"CmmCount"), u"5");
  d.keepCount = 0;
  EXPECT_EQ(UcfCmmEvent(&inst_, kUcfEventListSectionsCopied, &d, nullptr), 1);
  // The new count is the copied CmmDefault; the source has no CmmCount, and the module does not
  // look for one.
  EXPECT_EQ(Read(u"us", u"CmmCount"), u"3");
}

TEST_F(CmmModuleTest, DensityPictures) {
  ControlDescriptor sample{};
  sample.controlId = 3039;
  ItemSetCodeById(&inst_, Item::zdmTonerSaveDensityImage, 1);
  // 99 is a picture number the module never assigns, so it shows whether the field was written.
  UcfDensityPictureData d{reinterpret_cast<uintptr_t>(&sample), 6990, 99};
  EXPECT_EQ(UcfCmmEvent(&inst_, kUcfEventOptionPicture, &d, nullptr), 1);
  EXPECT_EQ(d.picture, 13u);
  // Option 1234 matches no item, so the preset 99 has to survive.
  d = {reinterpret_cast<uintptr_t>(&sample), 1234, 99};
  UcfCmmEvent(&inst_, kUcfEventOptionPicture, &d, nullptr);
  EXPECT_EQ(d.picture, 99u);
  ControlDescriptor bar{};
  bar.controlId = 3035;
  UcfDensityScrollData s{reinterpret_cast<uintptr_t>(&bar), 0};
  EXPECT_EQ(UcfCmmEvent(&inst_, kUcfEventScrollReversed, &s, nullptr), 1);
  EXPECT_EQ(s.flag, 1u);
  // A command the module does not know returns 0.
  EXPECT_EQ(UcfCmmCommand(&inst_, 125, nullptr), 0);
}

}  // namespace

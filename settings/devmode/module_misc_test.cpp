/*
 * Drives the lock, job, font and watermark handlers directly on a settings instance and checks
 * what they leave behind in items, preset files and event data. The tests share one pattern: set
 * items, call a command or event handler, compare. By these expectations a handler returns 1 for
 * what it takes up and 0 for what it leaves alone. The lock tests depend on preset files that the
 * first fixture writes, while the last test needs a loaded model image and so has a fixture of its
 * own.
 */
#include "settings/devmode/misc_modules.h"

#include <string>

#include <gtest/gtest.h>

#include "settings/devmode/module_fixture_test.h"
#include "settings/devmode/public_merge.h"
#include "settings/model/constant_table.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"
#include "settings/storage/printer_names.h"

namespace {

// The printer's section name is used twice: in the ini that lists the preset files and inside the
// preset files themselves.
class LockModuleTest : public ModulePrinterTest {
 protected:
  void SetUp() override {
    ModulePrinterTest::SetUp();
    section_ = IniGetPrinterSection(&inst_);
    ASSERT_FALSE(section_.empty());
    WCHAR folder[MAX_PATH] = {};
    ASSERT_GT(PathGetSettingsFolder(&inst_, folder, MAX_PATH), 0);
    preset_ = std::u16string(folder) + u"\\tray.yst";
    bare_ = std::u16string(folder) + u"\\bare.yst";
    // Count has to match the number of PresetList entries, which are numbered from 0.
    IniWriteString(section_.c_str(), u"Count", u"3", ini_.c_str());
    IniWriteString(section_.c_str(), u"PresetList0", preset_.c_str(), ini_.c_str());
    IniWriteString(section_.c_str(), u"PresetList1", bare_.c_str(), ini_.c_str());
    IniWriteString(section_.c_str(), u"PresetList2", u"C:\\_zelt\\..\\Windows\\win.ini", ini_.c_str());
    // The key name is looked up by item, so the test does not depend on how the tray item is
    // spelled in the files.
    trayKey_ = ItemKeyName(&inst_, Item::dmDefaultSource);
    ASSERT_FALSE(trayKey_.empty());
    // 7 is the preset's own tray value, the one that a lock has to save and later give back.
    IniWriteString(section_.c_str(), trayKey_.c_str(), u"7", preset_.c_str());
    // This file has the section but no tray key, which is the case that the lock must leave
    // untouched.
    IniWriteString(section_.c_str(), u"Other", u"1", bare_.c_str());
  }
  // A missing key reads as an empty string because that is the default passed in, so comparing
  // with an empty string tests that the key is gone.
  std::u16string Key(const std::u16string& file, const std::u16string& key) {
    WCHAR text[261] = {};
    IniReadString(section_.c_str(), key.c_str(), u"", text, 261, file.c_str());
    return text;
  }
  std::u16string section_;
  std::u16string preset_;
  std::u16string bare_;
  std::u16string trayKey_;
};

TEST_F(LockModuleTest, TrayLockKeepsThePresetsOwnValue) {
  // The current tray is 1 and the file holds 7, so the two values cannot be confused after the
  // lock.
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 1);
  EXPECT_EQ(UcfLockEvent(&inst_, kUcfEventLocksToPresets, nullptr, nullptr), 1);
  EXPECT_EQ(Key(preset_, trayKey_), u"1");
  EXPECT_EQ(Key(preset_, trayKey_ + u"Lock"), u"7");
  // Locking again keeps the first saved value.
  ItemSetValue(&inst_, Item::dmDefaultSource, 3);
  // The file now holds 1 from the first lock. Saving again would replace the 7 under the Lock key
  // with that 1 and lose the preset's own value.
  UcfLockEvent(&inst_, kUcfEventLocksToPresets, nullptr, nullptr);
  EXPECT_EQ(Key(preset_, trayKey_), u"3");
  EXPECT_EQ(Key(preset_, trayKey_ + u"Lock"), u"7");
  // Lifting the lock writes the file's value back and drops the mark.
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 0);
  UcfLockEvent(&inst_, kUcfEventLocksToPresets, nullptr, nullptr);
  EXPECT_EQ(Key(preset_, trayKey_), u"7");
  EXPECT_EQ(Key(preset_, trayKey_ + u"Lock"), u"");
  // A file without the key stays as it was.
  EXPECT_EQ(Key(bare_, trayKey_), u"");
  EXPECT_EQ(Key(bare_, trayKey_ + u"Lock"), u"");
}

TEST_F(LockModuleTest, LiftingRestoresEvenWhenTheCurrentValueMatches) {
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 1);
  UcfLockEvent(&inst_, kUcfEventLocksToPresets, nullptr, nullptr);
  // At this point the file holds 1 and its Lock key 7. Skipping the restore because the item
  // already equals 7 would leave the 1 in the file.
  ItemSetValue(&inst_, Item::dmDefaultSource, 7);  // current value equals the file's own value
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 0);
  UcfLockEvent(&inst_, kUcfEventLocksToPresets, nullptr, nullptr);
  EXPECT_EQ(Key(preset_, trayKey_), u"7");
  EXPECT_EQ(Key(preset_, trayKey_ + u"Lock"), u"");
}

TEST_F(LockModuleTest, AdminDefaultsAndSnapshot) {
  ItemSetValue(&inst_, Item::zdmLock000InfoBitDefault, 1);
  SettingItem* item = nullptr;
  ItemGetValue(&inst_, Item::zdmDstResolutionW, &item);
  ASSERT_NE(item, nullptr);
  std::vector<uint8_t> lockDefault(kSettingsBufferSize);
  // The state only borrows the buffer, so the pointer is cleared again at the end of the test,
  // before the vector is destroyed.
  state_->lockDefault = lockDefault.data();
  // 600 goes into the lock default buffer and not into the instance, so finding it in the item
  // later shows that the command copied it over.
  ItemWriteIn(lockDefault.data(), item, 600);
  EXPECT_EQ(UcfLockCommand(&inst_, 10003, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionW), 600u);
  EXPECT_EQ(UcfLockCommand(&inst_, 11922, nullptr), 0);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitDefault, 0);
  // The same command answers 0 once the default lock bit is off.
  EXPECT_EQ(UcfLockCommand(&inst_, 10003, nullptr), 0);
  ItemSetValue(&inst_, Item::dmDefaultSource, 4);
  ItemSetValue(&inst_, Item::dmColor, 2);
  // Tray 4 and colour 2 differ on purpose: a snapshot that mixed up the two lock info items would
  // fail.
  EXPECT_EQ(UcfLockCommand(&inst_, kUcfCommandLockSnapshot, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock001Info), 4u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock008Info), 2u);
  state_->lockDefault = nullptr;
}

TEST_F(LockModuleTest, JobCommandsAndEvents) {
  ItemSetValue(&inst_, Item::dmCopies, 5);
  EXPECT_EQ(UcfMiscCommand(&inst_, kUcfCommandSeparationCycle, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSeparationSheetCycle), 5u);
  EXPECT_EQ(UcfMiscCommand(&inst_, 902, nullptr), 0);
  // No copies, or a negative count, leave the cycle.
  for (int16_t copies : {0, -3}) {
    // Widening through int64_t keeps the sign, so -3 reaches the item as a negative number and not
    // as 65533.
    ItemSetValue(&inst_, Item::dmCopies, static_cast<uint64_t>(static_cast<int64_t>(copies)));
    UcfCopiesToSeparationCycle(&inst_);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSeparationSheetCycle), 5u) << copies;
  }
  ItemSetValue(&inst_, Item::dmCopies, 9);
  UcfCopiesToSeparationCycle(&inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSeparationSheetCycle), 9u);
  // The 7s are neither of the expected answers, so a handler that returns 1 without writing a
  // result is noticed.
  uint64_t result[2] = {7, 7};
  EXPECT_EQ(UcfMiscEvent(&inst_, kUcfEventAutoPaperSize, result, nullptr), 1);
  EXPECT_EQ(result[0], 1u);
  EXPECT_EQ(UcfMiscEvent(&inst_, kUcfEventKeepHiddenResolutions, result, nullptr), 1);
  EXPECT_EQ(result[0], 0u);
  EXPECT_EQ(UcfMiscEvent(&inst_, 31, result, nullptr), 0);

  DialogDescriptor* page = DialogFindById(&inst_, 1003);
  ASSERT_NE(page, nullptr);
  ControlDescriptor mark{};
  mark.controlId = 2406;
  ControlDescriptor guard{};
  guard.controlId = 2928;
  // The two items get opposite values, so each control's state must follow its own item.
  ItemSetValue(&inst_, Item::zdmFunc2SelectUICtrlCopyGuard, 0);
  ItemSetValue(&inst_, Item::zdmFunc2SelectUICtrlWaterMark, 1);
  UcfPageControlData d{reinterpret_cast<uintptr_t>(page), reinterpret_cast<uintptr_t>(&mark)};
  EXPECT_EQ(UcfMiscEvent(&inst_, kUcfEventPageRefresh, &d, nullptr), 1);
  // The low two bits of the state carry the result: 1 for the watermark control, whose item is 1,
  // and 0 for the copy guard control.
  EXPECT_EQ(mark.state & 3u, 1u);
  d.control = reinterpret_cast<uintptr_t>(&guard);
  UcfMiscEvent(&inst_, kUcfEventPageRefresh, &d, nullptr);
  EXPECT_EQ(guard.state & 3u, 0u);
}

TEST_F(LockModuleTest, DeviceFontControl) {
  ControlDescriptor font{};
  font.controlId = 2384;
  DialogDescriptor* page = DialogFindById(&inst_, 1009);
  ItemSetValue(&inst_, Item::zdmCallSrc, 1);
  UcfEnableQueryData d{reinterpret_cast<uintptr_t>(&font), reinterpret_cast<uintptr_t>(page), 0};
  // The handler takes up the query in both cases; only the answered field tells them apart, 0 with
  // zdmCallSrc at 1 and 1 with it at 0.
  EXPECT_EQ(UcfFontTableEvent(&inst_, kUcfEventEnableQuery, &d, nullptr), 1);
  EXPECT_EQ(d.answered, 0u);
  ItemSetValue(&inst_, Item::zdmCallSrc, 0);
  EXPECT_EQ(UcfFontTableEvent(&inst_, kUcfEventEnableQuery, &d, nullptr), 1);
  EXPECT_EQ(d.answered, 1u);
  // The answer for the control itself sits in bits 2 and 3 of its state.
  EXPECT_EQ((font.state >> 2) & 3u, 1u);
  ControlDescriptor other{};
  // The neighbouring id shows that the handler reacts to control 2384 and not to every control on
  // the page.
  other.controlId = 2385;
  d.control = reinterpret_cast<uintptr_t>(&other);
  EXPECT_EQ(UcfFontTableEvent(&inst_, kUcfEventEnableQuery, &d, nullptr), 0);
}

TEST_F(LockModuleTest, WatermarkSaveWithoutStampsIsHandled) {
  ItemSetCodeById(&inst_, Item::zdmFuncSelectWaterMark, 1);
  EXPECT_EQ(UcfWatermarkCommand(&inst_, kUcfCommandWatermarkSave, nullptr), 1);
  EXPECT_EQ(UcfWatermarkCommand(&inst_, kUcfCommandDocumentApply, nullptr), 0);
}

// Event 32 answers the model's default of the item's feature as the value
// the item stores.
class JobModelDefaultTest : public ImageInstanceTest {};

TEST_F(JobModelDefaultTest, ResolutionEventAnswersTheModelDefault) {
  ASSERT_TRUE(LoadSample());
  // Turns a named constant into the value that the item stores, so the expectations need no
  // hard-coded numbers.
  auto raw = [this](uint32_t id, const char* name) {
    return ItemMapFromCode(&inst_, ItemFind(&inst_, id), ConstantFindByName(name)->code);
  };
  struct Case {
    uint32_t id;
    uint64_t expected;
  };
  const Case cases[] = {
      {8, raw(8, "IDS_PAPERSIZE_A4")},         // a page list: the option's stored value
      {13, raw(13, "IDS_SOURCE_AUTO")},        // a slot list
      {38, raw(38, "IDS_RESOLUTION_600")},     // the resolution of the merge
      {12, ModelFeatureDefault(Item::dmCopies, &inst_)},  // a numeric feature: its default as it is
      {89, 0},                                 // no feature in the model
  };
  // These two checks guard the table itself: A4 must map to 9, and the resolution's stored value
  // must differ from its code, or an event that answered with the raw code would pass unnoticed.
  EXPECT_EQ(raw(8, "IDS_PAPERSIZE_A4"), 9u);
  EXPECT_NE(raw(38, "IDS_RESOLUTION_600"), ConstantFindByName("IDS_RESOLUTION_600")->code);
  for (const Case& c : cases) {
    // The request of 12345 matches no expected value, so an event that left it unchanged fails,
    // also for item 89, where 0 is expected.
    DevmodeResolutionEvent event{0, reinterpret_cast<uintptr_t>(ItemFind(&inst_, c.id)), 12345};
    EXPECT_EQ(UcfMiscEvent(&inst_, kUcfEventResolution, &event, nullptr), 1) << c.id;
    EXPECT_EQ(event.value, c.expected) << c.id;
  }
}

}  // namespace

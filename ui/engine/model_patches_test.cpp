/*
 * Runs PatchModelTables on the fixture's instance and reads the outcome back from the instance's
 * own tables. The patches edit rows in place, so a control pointer fetched before the call shows
 * the new values after it. Several tests first plant a value or assert a difference, so that a
 * pass can come from the patch alone. Others go on through the item store, to show that the
 * patched rows also steer later reads and writes.
 */
#include "ui/engine/model_patches.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

using ModelPatchesTest = EngineTest;

TEST_F(ModelPatchesTest, ChangeMasksStartFromZeroAndRaiseTheRefreshClasses) {
  // The planted 0x40 must vanish: item 12, which ends with no mask at all, shows that old bits are
  // wiped, while items 8 and 96 must end with exactly their new mask.
  for (uint32_t id : {8u, 12u, 96u}) ItemFind(&inst_, id)->changeMask = 0x40;  // left from before
  PatchModelTables(&inst_);
  struct Case {
    uint32_t item;
    uint32_t mask;
  } const cases[] = {{8, 0x1030000}, {7, 0x1030000}, {10143, 0x1030000}, {10206, 0x1030000}, {10207, 0},
                     {10062, 0x1130000}, {10070, 0x1130000}, {96, 0x80000000u}, {692, 0x80000000u}, {12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_NE(ItemFind(&inst_, c.item), nullptr);
    EXPECT_EQ(ItemFind(&inst_, c.item)->changeMask, c.mask);
  }
  // Clears what earlier writes raised, so the flags read below stem from the paper size write. Its
  // mask 0x1030000 must be raised in full, and 0x100000, the extra bit in the 0x1130000 of item
  // 10062, must stay down.
  InstClearChangeFlags(&inst_, 0xFFFFFFFFu);
  ItemSetValue(&inst_, Item::dmPaperSize, 9);
  const uint32_t flags = InstGetChangeFlags(&inst_);
  EXPECT_EQ(flags & 0x1030000u, 0x1030000u);
  EXPECT_EQ(flags & 0x100000u, 0u);
}

TEST_F(ModelPatchesTest, ControlFlagsByIdKindAndPage) {
  ControlDescriptor* printType = Control(1002, 2041);
  ASSERT_NE(printType, nullptr);
  printType->flags = 0x80000000u;  // replaced, not added to
  // The basic page's save-preset button.
  ControlDescriptor* saveButton = Control(1002, 2038);
  ASSERT_NE(saveButton, nullptr);
  PatchModelTables(&inst_);
  EXPECT_EQ(printType->flags, 0x100000u);

  int saveButtons = 0;
  for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
    const DialogDescriptor& page = inst_.dialogs[d];
    for (int c = 0; c < page.controlCount; ++c) {
      const ControlDescriptor& control = page.controls[c];
      SCOPED_TRACE(testing::Message() << page.dialogId << "/" << control.controlId);
      const uint16_t id = control.controlId;
      // This bool hides the pointer of the same name, which is used again after the loops. An id
      // not listed here must not carry the flag.
      const bool saveButton = id == 2038 || id == 2080 || id == 2097 || id == 2115 || id == 2715 || id == 2923 ||
                              id == 3115;
      if (saveButton) ++saveButtons;
      EXPECT_EQ((control.flags & kControlSavePreset) != 0, saveButton);
      if (control.controlId == 2087 && control.kind == 47) EXPECT_NE(control.flags & kControlPictureEntries, 0u);
      if (control.controlId == 2036) EXPECT_NE(control.flags & kControlNoStateReinit, 0u);
    }
  }
  // The loops test just the rows that exist, so a listed button absent from the tables would go
  // unnoticed without this count.
  EXPECT_EQ(saveButtons, 7);
  EXPECT_EQ(saveButton->flags, kControlSavePreset);
  ControlDescriptor* duplexType = Control(1003, 2087);
  ASSERT_NE(duplexType, nullptr);
  EXPECT_NE(duplexType->flags & kControlPictureEntries, 0u);
}

// The rows the patches name by id carry those ids, so each flag lands on
// its control.
TEST_F(ModelPatchesTest, FlagsLandOnTheNamedRows) {
  PatchModelTables(&inst_);
  struct Case {
    uint16_t page, control;
    uint32_t flags;
  } const cases[] = {
      {1023, 2341, kControlPathLimit},        {1037, 2586, kControlPathLimit},
      {1003, 2085, kControlPictureEntries},   {1004, 2100, 0x10000 | kControlPictureEntries},
      {1004, 2102, 0x20000 | kControlPictureEntries}, {1001, 2032, 0x100000},
      {1039, 2667, kControlKeepBlanks},       {1038, 2272, kControlNoArrowStep},
      {1022, 2328, kControlNoArrowStep},      {4024, 3037, kControlNoArrowStep},
      {1023, 2344, kControlNoArrowStep},      {1024, 2649, kControlNoArrowStep},
      {1004, 2895, 0x1000000 | kControlPictureEntries}, {4017, 2941, kControlPictureEntries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.control);
    const ControlDescriptor* control = Control(c.page, c.control);
    ASSERT_NE(control, nullptr);
    // The top bit is masked out, so a row may carry 0x80000000 as well; the other 31 bits must
    // match exactly. Control 2100 on page 1004, for example, must read 0x8010000.
    EXPECT_EQ(control->flags & 0x7FFFFFFFu, c.flags);
  }
}

TEST_F(ModelPatchesTest, ThePreviewAndColourSampleListsHoldItemIds) {
  PatchModelTables(&inst_);
  const std::vector<uint16_t> watermark = {929, 945, 951, 938, 947, 937, 944, 946, 930, 952, 939, 940, 935, 941};
  struct Case {
    uint16_t page, control;
  } const cases[] = {{1002, 2039}, {1022, 2039}, {1024, 2039}, {4016, 2039}, {1001, 2001}, {1007, 2139}};
  const ControlExtraData* shared = Control(1002, 2039)->extra;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.control);
    const ControlDescriptor* control = Control(c.page, c.control);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->extra, shared);
    const auto* block = static_cast<const ExtraPreviewItems*>(control->extra);
    // The tag tells which structure the extra pointer leads to, so it is asserted before the ids
    // are read through the cast.
    ASSERT_EQ(block->tag, kExtraPreviewItems);
    EXPECT_EQ(std::vector<uint16_t>(std::begin(block->ids), std::end(block->ids)), watermark);
  }
  // The static block is left as it was: keyword ids.
  EXPECT_EQ(static_cast<const ExtraPreviewItems*>(DialogFindControlById(nullptr, DialogFindById(nullptr, 1002), 2039)->extra)->ids[0], 968);

  const auto* sample = static_cast<const ExtraPictureAdjust*>(Control(1038, 2249)->extra);
  ASSERT_EQ(sample->tag, kExtraPictureAdjust);
  const uint16_t brightness = static_cast<uint16_t>(ItemFindByKeyword(&inst_, Control(1038, 2264)->keywordId) != nullptr
                                                        ? ItemFindByKeyword(&inst_, Control(1038, 2264)->keywordId)->id
                                                        : 0);
  EXPECT_EQ(sample->ids[0], brightness);
  EXPECT_EQ(std::vector<uint16_t>(sample->ids + 2, sample->ids + 6), (std::vector<uint16_t>{140, 141, 142, 143}));

  // A second instance finds the same copies.
  DialogDescriptor* again = DialogTableCopy(&inst_.dialogCount);
  // The old table is freed before the shared block's address is compared again, so the patched
  // lists must outlive the table that pointed at them.
  DialogTableFree(inst_.dialogs);
  inst_.dialogs = again;
  PatchModelTables(&inst_);
  EXPECT_EQ(Control(1007, 2139)->extra, shared);
}

TEST_F(ModelPatchesTest, PresetNumbersMapToPresetOptions) {
  PatchModelTables(&inst_);
  struct Case {
    uint64_t stored;
    uint64_t code;
  } const cases[] = {{0xFFFFFFFFu, 118}, {0, 119}, {5, 124}, {15, 134}};
  // Each number goes in through the item store and comes back as an option code: 5 gives 119 + 5 =
  // 124, and 0xFFFFFFFF, the 32-bit form of -1, gives 118.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ItemSetValue(&inst_, Item::zdmPresetNo, c.stored);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmPresetNo), c.code);
  }
  int entries = 0;
  // The map ends at an entry with option code 0, which is not counted: one entry for no preset and
  // sixteen for slots 0 to 15 make 17.
  for (const ValueMapEntry* e = PresetValueMap(); e->optionCode != 0; ++e) ++entries;
  EXPECT_EQ(entries, 17);
}

TEST_F(ModelPatchesTest, TwinItemsShareTheirBytes) {
  PatchModelTables(&inst_);
  struct Case {
    uint32_t first, second;
  } const cases[] = {{92, 954}, {94, 955}, {343, 1164}, {919, 1168}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    const SettingItem* a = ItemFind(&inst_, c.first);
    const SettingItem* b = ItemFind(&inst_, c.second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->offset, b->offset);
    EXPECT_EQ(a->attributes, b->attributes);
  }
  ItemSetValue(&inst_, Item::wdmNUPType, 3);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmNUPType), 3u);
  ItemSetValue(&inst_, Item::zdmNUPType, 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmNUPType), 1u);
}

// Reads by id of a twin after the patches give the bytes of its first, for
// each twin pair (a read decoded before the patches would give the twin's
// own bytes).
TEST_F(ModelPatchesTest, ReadsOfATwinGiveItsFirstsBytes) {
  struct Case {
    uint32_t first, second;
  } const cases[] = {{92, 954},   {94, 955},   {120, 956},  {121, 957},  {511, 1097}, {522, 1110},
                     {343, 1163}, {343, 1164}, {347, 1165}, {347, 1166}, {919, 1167}, {919, 1168}};
  // The twelve twins receive 0x21 to 0x2C, and the counter runs on from 0x2D for the writes after
  // the patch. No value is used twice, so a twin that still read its own old bytes would fail.
  // Item 343, listed with two twins, gets 0x33 and then 0x34.
  uint32_t value = 0x21;
  for (const Case& c : cases) ItemSetValue(&inst_, c.second, value++);  // bytes of their own before
  ASSERT_EQ(ItemGetValue(&inst_, 954), 0x21u);
  PatchModelTables(&inst_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    ItemSetValue(&inst_, c.first, value);
    EXPECT_EQ(ItemGetValue(&inst_, c.second), value);
    SettingItem* found = nullptr;
    // Sharing bytes does not merge the rows: the lookup must still return the twin's own row.
    ItemGetValue(&inst_, c.second, &found);
    EXPECT_EQ(found, ItemFind(&inst_, c.second));
    ++value;
  }
}

TEST_F(ModelPatchesTest, TwinControlsTakeTheKeywordOfTheirSource) {
  const ControlDescriptor* source = Control(1002, 2036);
  ControlDescriptor* twin = Control(1003, 2078);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(twin, nullptr);
  // Without this difference beforehand the final comparison would pass even if nothing were
  // patched.
  ASSERT_NE(twin->keywordId, source->keywordId);
  PatchModelTables(&inst_);
  EXPECT_EQ(twin->keywordId, source->keywordId);
}

TEST_F(ModelPatchesTest, WithoutDialogsOnlyTheItemsArePatched) {
  DialogDescriptor* dialogs = inst_.dialogs;
  // The dialog count stays as it was, so the null pointer by itself must keep the patches off the
  // dialog rows.
  inst_.dialogs = nullptr;
  PatchModelTables(&inst_);
  inst_.dialogs = dialogs;
  EXPECT_EQ(ItemFind(&inst_, Item::dmPaperSize)->changeMask, 0x1030000u);
  // A null instance must be ignored; reaching the end of the test is the check.
  PatchModelTables(nullptr);
}

}  // namespace

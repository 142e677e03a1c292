#include "ui/engine/model_patches.h"

#include <cstring>

#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

using ModelPatchesTest = EngineTest;

TEST_F(ModelPatchesTest, ChangeMasksStartFromZeroAndRaiseTheRefreshClasses) {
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
  // The basic page's save-preset button under its template id.
  ControlDescriptor* saveButton = Control(1002, 20430);
  ASSERT_NE(saveButton, nullptr);
  saveButton->controlId = 2038;
  PatchModelTables(&inst_);
  EXPECT_EQ(printType->flags, 0x100000u);

  int saveButtons = 0;
  for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
    const DialogDescriptor& page = inst_.dialogs[d];
    for (int c = 0; c < page.controlCount; ++c) {
      const ControlDescriptor& control = page.controls[c];
      SCOPED_TRACE(testing::Message() << page.dialogId << "/" << control.controlId);
      const uint16_t id = control.controlId;
      const bool saveButton = id == 2038 || id == 2080 || id == 2097 || id == 2115 || id == 2715 || id == 2923 ||
                              id == 3115;
      if (saveButton) ++saveButtons;
      EXPECT_EQ((control.flags & kControlSavePreset) != 0, saveButton);
      if (control.controlId == 2087 && control.kind == 47) EXPECT_NE(control.flags & kControlPictureEntries, 0u);
      if (control.controlId == 2036) EXPECT_NE(control.flags & kControlNoStateReinit, 0u);
    }
  }
  EXPECT_GT(saveButtons, 0);
  EXPECT_EQ(saveButton->flags, kControlSavePreset);
  ControlDescriptor* duplexType = Control(1003, 2087);
  ASSERT_NE(duplexType, nullptr);
  EXPECT_NE(duplexType->flags & kControlPictureEntries, 0u);
}

TEST_F(ModelPatchesTest, PresetNumbersMapToPresetOptions) {
  PatchModelTables(&inst_);
  struct Case {
    uint64_t stored;
    uint64_t code;
  } const cases[] = {{0xFFFFFFFFu, 118}, {0, 119}, {5, 124}, {15, 134}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ItemSetValue(&inst_, Item::zdmPresetNo, c.stored);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmPresetNo), c.code);
  }
  int entries = 0;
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

TEST_F(ModelPatchesTest, TwinControlsTakeTheKeywordOfTheirSource) {
  const ControlDescriptor* source = Control(1002, 2036);
  ControlDescriptor* twin = Control(1003, 2078);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(twin, nullptr);
  ASSERT_NE(twin->keywordId, source->keywordId);
  PatchModelTables(&inst_);
  EXPECT_EQ(twin->keywordId, source->keywordId);
}

TEST_F(ModelPatchesTest, WithoutDialogsOnlyTheItemsArePatched) {
  DialogDescriptor* dialogs = inst_.dialogs;
  inst_.dialogs = nullptr;
  PatchModelTables(&inst_);
  inst_.dialogs = dialogs;
  EXPECT_EQ(ItemFind(&inst_, Item::dmPaperSize)->changeMask, 0x1030000u);
  PatchModelTables(nullptr);
}

}  // namespace

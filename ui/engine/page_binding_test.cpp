/*
 * Binds the fixture's dialog tables with and without a model and checks what the controls and the
 * instance's state hold afterwards. The test class supplies undo buffers before a test and later
 * releases them with the list and brushes that binding creates. Comparing the first undo copy with
 * the settings buffer tells whether a call really bound: a completed binding leaves them equal,
 * while an early return leaves a change made in between visible.
 */
#include "ui/engine/page_binding.h"

#include <cstring>
#include <functional>

#include "platform/display.h"

#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

class PageBindingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  }
  void TearDown() override {
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    MemFree(state_->printerList);
    state_->printerList = nullptr;
    // The references let the loop reset the fields themselves. Binding creates a brush just where
    // the field is null, so a deleted handle must not stay behind.
    for (HBRUSH__*& brush : {std::ref(state_->faceBrush), std::ref(state_->whiteBrush)}) {
      if (brush != nullptr) DeleteObject(brush);
      brush = nullptr;
    }
    EngineTest::TearDown();
  }
  bool UndoHoldsCurrent() const { return std::memcmp(state_->undo[0], inst_.buffer, kSettingsBufferSize) == 0; }
};

TEST_F(PageBindingTest, BindsItemsAndFeaturesAndLeavesAFreshUndoCopy) {
  ASSERT_TRUE(LoadModel("ui_pages.zmd"));
  ItemSetValue(&inst_, Item::wdmChapterMax, 4);
  ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, 1);  // no stamp listed: switched off
  // Raised beforehand so that the zero flags checked below prove that binding cleared them.
  InstSetChangeFlags(&inst_, 0x1030000);
  PageBindControls(&inst_, nullptr);

  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmUIStart), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectWaterMark), 0u);
  ASSERT_NE(state_->printerList, nullptr);
  // A chapter maximum of 4 gives five entries of 38 bytes, 190 in all.
  EXPECT_EQ(state_->printerListBytes, 5u * 38u);
  EXPECT_EQ(InstGetChangeFlags(&inst_) & 0xFFFFu, 0u);
  EXPECT_EQ(InstGetChangeFlags(&inst_) & 0x1FF0000u, 0u);
  EXPECT_EQ(state_->dirty, 0u);
  for (uint32_t i = 0; i < inst_.itemCount; ++i) {
    ASSERT_EQ(inst_.items[i].stateBits & kItemStateWriteMask, 0u) << inst_.items[i].id;
  }
  EXPECT_TRUE(UndoHoldsCurrent());
  EXPECT_NE(state_->handCursor, nullptr);  // cursors 8000 and 8001 of the resource DLL
  EXPECT_NE(state_->pressCursor, nullptr);
  EXPECT_NE(state_->handCursor, state_->pressCursor);
  EXPECT_NE(state_->faceBrush, nullptr);
  EXPECT_NE(state_->whiteBrush, nullptr);

  struct Case {
    uint16_t page;
    uint16_t control;
    bool item;
    bool node;
  } const cases[] = {
      {1001, 2009, true, true},   // media choice: item and feature
      {1003, 2086, true, true},   // duplex check box
      {1002, 2026, true, true},   // radio group
      {1002, 2039, false, false}, // preview picture: neither
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.control);
    const ControlDescriptor* control = Control(c.page, c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->item != nullptr, c.item);
    EXPECT_EQ(control->node != nullptr, c.node);
    // The bound id is set even for the preview picture, which has neither item nor feature; a row
    // made up of such controls is recognised as bound by these ids.
    EXPECT_EQ(control->boundId, c.control);
  }
}

TEST_F(PageBindingTest, ASpinTakesTheFeatureOfItsLinkedEdit) {
  ASSERT_TRUE(LoadModel("ui_pages.zmd"));
  PageBindControls(&inst_, nullptr);
  const DialogDescriptor* page = DialogFindById(&inst_, 1002);
  int spins = 0;
  for (int c = 0; c < page->controlCount; ++c) {
    const ControlDescriptor& spin = page->controls[c];
    if (spin.kind != 23 || spin.linkedControlId == 0) continue;
    ++spins;
    const ControlDescriptor* edit = DialogFindControlById(&inst_, DialogFindById(&inst_, 1002), spin.linkedControlId);
    ASSERT_NE(edit, nullptr);
    // Two null pointers would pass here as well, which is why the scale spin is checked below for
    // an actual feature.
    EXPECT_EQ(spin.node, edit->node);
  }
  // Keeps the loop from passing with no linked spin found.
  EXPECT_EQ(spins, 2);
  // The scale edit has a feature in the fixture, its spin's own keyword none.
  const ControlDescriptor* scaleSpin = DialogFindControlByKeyword(&inst_, DialogFindById(&inst_, 1002),
                                                                  KeywordFindByName("KVD_IDC_BASIC_SPIN_SCALE")->keywordId);
  ASSERT_NE(scaleSpin, nullptr);
  EXPECT_NE(scaleSpin->node, nullptr);
  EXPECT_EQ(InstFeatureByKeyword(&inst_, scaleSpin->keywordId), nullptr);
}

// The fixture's user-code page: its edit is bound to the String feature,
// and the page's own feature is hidden by the rules for thick media.
TEST_F(PageBindingTest, ThePageFeatureAndThePasswordEditOfTheUserCodePage) {
  ASSERT_TRUE(LoadModel("ui_pages.zmd"));
  PageBindControls(&inst_, nullptr);
  const DialogDescriptor* page = DialogFindById(&inst_, 1008);
  ASSERT_NE(page, nullptr);
  const ControlDescriptor* edit =
      DialogFindControlByKeywordName(&inst_, DialogFindById(&inst_, 1008), "KVD_IDC_USERCODE_EDIT_USERCODE");
  ASSERT_NE(edit, nullptr);
  EXPECT_NE(edit->node, nullptr);
  EXPECT_NE(edit->item, nullptr);
  struct Case {
    uint64_t media;  // stored value of the media type
    int hidden;
  } const cases[] = {{1, 0}, {257, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    ItemSetValue(&inst_, Item::zdmMediaType, c.media);
    // Nothing is bound again between the cases: the rules are evaluated against the media type
    // stored at the time of the query, so 1 shows the page's feature and 257 hides it.
    EXPECT_EQ(InstIsKeywordFeatureHidden(&inst_, static_cast<uint16_t>(page->keywordId)), c.hidden);
  }
}

TEST_F(PageBindingTest, WithoutAModelImageItemsAreBoundAndBindingRunsAgain) {
  PageBindControls(&inst_, nullptr);
  const ControlDescriptor* media = Control(1001, 2009);
  ASSERT_NE(media, nullptr);
  EXPECT_NE(media->item, nullptr);
  EXPECT_EQ(media->node, nullptr);

  // Not bound yet: the next call binds again and takes a new undo copy.
  ItemSetValue(&inst_, Item::dmCopies, 7);
  // Shows that the write made the buffer differ from the undo copy, so equality after the next
  // call proves a new copy.
  ASSERT_FALSE(UndoHoldsCurrent());
  PageBindControls(&inst_, nullptr);
  EXPECT_TRUE(UndoHoldsCurrent());

  // Once bound with a model, a later call leaves the table and undo alone.
  ASSERT_TRUE(LoadModel("ui_pages.zmd"));
  // The controls already have their bound ids but no features. With the model loaded, keywords of
  // the first row now find features, so the row counts as unbound and this call binds again.
  PageBindControls(&inst_, nullptr);
  ASSERT_NE(Control(1001, 2009)->node, nullptr);
  ItemSetValue(&inst_, Item::dmCopies, 9);
  PageBindControls(&inst_, nullptr);
  // The row now holds features, so the call above returned before taking an undo copy: that copy
  // still has the earlier number of copies, while the buffer keeps 9.
  EXPECT_FALSE(UndoHoldsCurrent());
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmCopies), 9u);
}

}  // namespace

// A hand-made instance with a current, snapshot and lock-default buffer of
// its own, for tests of the item store.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

// The instance is wired up by hand, without InstCreate, so the fixture's members own everything it
// points to and no test may pass it to InstDestroy.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Attaches a private copy of the item table, so that tests can change items without touching
    // shared ones.
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    state_->snapshot = snapshot_.data();
    state_->lockDefault = lockDefault_.data();
  }
  SettingItem* Item(uint32_t id) { return ItemFind(&inst_, id); }
  uint8_t* At(uint32_t bufferOffset) { return buffer_.data() + bufferOffset; }

  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  // The three buffers start zeroed and must not be resized, since the instance keeps raw pointers
  // into them.
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<uint8_t> snapshot_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<uint8_t> lockDefault_ = std::vector<uint8_t>(kSettingsBufferSize);
  // A copy, so a test can alter the model record for itself alone.
  ModelRecord model_ = *ModelGetRecord();
  SettingsInstance inst_;
};

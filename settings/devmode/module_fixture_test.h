// A hand-made settings instance on the sample printer with its own item,
// dialog and settings buffers, for tests of the feature modules that read
// and write the printer's settings INI.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "settings/instance/instance_create.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "testsupport/sample_printer.h"

// The instance holds raw pointers into the other members (state, model, both buffers), so these
// must stay in place as long as inst_ is in use.
class ModulePrinterTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    // The test works on its own copy of the item table, attached before any item is read or set.
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    state_->snapshot = snapshot_.data();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    inst_.printer = printer_;
    // Both fields share one handle, which is why TearDown closes it only once.
    inst_.printer2 = printer_;
    // A private copy, since Bind writes item pointers into its controls. TearDown frees it.
    dialogs_ = DialogTableCopy(&dialogCount_);
    ASSERT_NE(dialogs_, nullptr);
    inst_.dialogs = dialogs_;
    inst_.dialogCount = dialogCount_;
    ItemSetValue(&inst_, Item::zdmLanguageID, 1);  // English: language code "us"
    ASSERT_EQ(std::u16string(InstGetLanguageCode(&inst_)), u"us");
    ini_ = PathGetSettingsIni(&inst_);
    ASSERT_FALSE(ini_.empty());
  }
  void TearDown() override {
    DialogTableFree(dialogs_);
    // Still null if SetUp stopped before the printer was opened.
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  // A failed assertion here only leaves Bind, not the calling test, so tests that depend on a
  // binding should check ControlItem themselves.
  void Bind(uint16_t dialog, uint16_t control, uint32_t item) {
    ControlDescriptor* c = DialogFindControlById(&inst_, DialogFindById(&inst_, dialog), control);
    ASSERT_NE(c, nullptr);
    c->item = ItemFind(&inst_, item);
  }
  SettingItem* ControlItem(uint16_t dialog, uint16_t control) {
    ControlDescriptor* c = DialogFindControlById(&inst_, DialogFindById(&inst_, dialog), control);
    return c != nullptr ? c->item : nullptr;
  }
  // Both edits must already be bound, as the items are passed on without a null check.
  void SetControls(const std::u16string& name, const std::u16string& file) {
    ItemSetString(&inst_, ControlItem(4011, 2823), name.c_str());
    ItemSetString(&inst_, ControlItem(4011, 2825), file.c_str());
  }
  std::u16string Read(const std::u16string& section, const std::u16string& key) {
    // A missing key and an empty one both read as an empty text.
    WCHAR text[261] = {};
    IniReadString(section.c_str(), key.c_str(), u"", text, 261, ini_.c_str());
    return text;
  }
  // Writes through the list control's bound item, the same one UcfSelectedCmmEntry reads, so the
  // control must be bound first.
  void Select(int32_t value) {
    ControlDescriptor* c = DialogFindControlById(&inst_, DialogFindById(&inst_, 4010), 2256);
    ASSERT_NE(c, nullptr);
    ItemWriteCurrent(&inst_, c->item, static_cast<uint64_t>(value));
  }

  HANDLE printer_ = nullptr;
  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  // Must not be resized after SetUp, because the instance keeps the data pointer.
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<uint8_t> snapshot_ = std::vector<uint8_t>(kSettingsBufferSize);
  // Copied by value, so a test can change the model without touching the shared record.
  ModelRecord model_ = *ModelGetRecord();
  SettingsInstance inst_;
  DialogDescriptor* dialogs_ = nullptr;
  uint32_t dialogCount_ = 0;
  std::u16string ini_;
};

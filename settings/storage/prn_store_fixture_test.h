// A hand-made instance on the sample printer, with current, snapshot and
// lock-default buffers and the DLL's feature-module table, for tests of the
// printer-data settings store.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "testsupport/sample_printer.h"

// Ties one instance to buffers, state and module rows that are all members of the fixture, so
// everything the instance points at lives as long as the test. The buffers start zeroed and equal,
// and a derived test changes the current one, the snapshot or the state directly before it calls
// the store.
class PrnStoreTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    std::u16string name(kHostSamplePrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.state = state_.get();
    inst_.printer = printer_;
    // Both fields hold the same handle, which is why TearDown closes it just once.
    inst_.printer2 = printer_;
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    state_->snapshot = snapshot_.data();
    state_->lockDefault = lockDefault_.data();
    state_->useMutex = 1;
    int count = 0;
    const UcfModule* rows = UcfGetModuleTable(&count);
    // The rows are copied because the module table is read-only here, and tests put their own
    // state blocks and handlers into them.
    rows_.assign(rows, rows + count);
    for (UcfModule& row : rows_) {
      if (row.stateSize > 0) {
        // Each block is a vector of its own. When the outer vector grows, the inner ones are moved
        // and keep their storage, so the state pointers set in earlier rows stay valid.
        states_.emplace_back(row.stateSize);
        row.state = states_.back().data();
      }
    }
    // Points into rows_, so from here on rows may be edited in place but not added or removed.
    table_ = {rows_.data(), static_cast<uint32_t>(rows_.size())};
    state_->modules = &table_;
  }
  void TearDown() override {
    // Must run while the state and the buffers still exist, since the font items are reached
    // through the instance.
    PrnFreeFontItems(&inst_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  SettingItem* Item(uint32_t id) { return ItemFind(&inst_, id); }
  // Printer data of the sample printer; false when the value is missing.
  bool Data(const char16_t* value, std::vector<BYTE>& out, DWORD* type = nullptr) {
    DWORD t = 0;
    out.clear();
    const bool ok = HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", value, &t, out);
    if (type != nullptr) *type = t;
    return ok;
  }
  bool HasData(const char16_t* value) {
    std::vector<BYTE> out;
    return Data(value, out);
  }
  void SetData(const char16_t* value, std::vector<BYTE> bytes, DWORD type = REG_BINARY) {
    ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", value, type, bytes));
  }
  std::u16string SettingsIni() {
    const WCHAR* p = PathGetSettingsIni(&inst_);
    return p != nullptr ? std::u16string(p) : std::u16string();
  }
  std::u16string IniValue(const std::u16string& file, const WCHAR* section, const WCHAR* key) {
    WCHAR out[600] = {};
    // The default text tells a missing key from one that is present but empty; an empty default
    // would make both look alike.
    GetPrivateProfileStringW(section, key, u"<absent>", out, 600, file.c_str());
    return out;
  }

  HANDLE printer_ = nullptr;
  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<uint8_t> snapshot_ = std::vector<uint8_t>(kSettingsBufferSize);
  std::vector<uint8_t> lockDefault_ = std::vector<uint8_t>(kSettingsBufferSize);
  // A copy, so that a test can alter the model without changing the record that ModelGetRecord
  // hands to others.
  ModelRecord model_ = *ModelGetRecord();
  std::vector<UcfModule> rows_;
  std::vector<std::vector<uint8_t>> states_;
  UcfModuleTable table_{};
  SettingsInstance inst_;
};

// The services test instance with its own copy of the dialog table, for the
// tests of the page engine.
#pragma once

#include "settings/model/dialog_table.h"
#include "ui/services/services_fixture_test.h"

class EngineTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    inst_.dialogs = DialogTableCopy(&inst_.dialogCount);
    ASSERT_NE(inst_.dialogs, nullptr);
  }
  void TearDown() override {
    DialogTableFree(inst_.dialogs);
    inst_.dialogs = nullptr;
    inst_.dialogCount = 0;
    ServicesTest::TearDown();
  }
  ControlDescriptor* Control(uint16_t page, uint16_t id) {
    return DialogFindControlById(&inst_, DialogFindById(&inst_, page), id);
  }
};

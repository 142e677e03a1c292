// An instance of the sample printer made as the printer-interface DLL makes
// it (InstCreateEx, interface flavour, sample model), with helpers that read
// and edit driver devmodes outside the instance.
#pragma once

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "settings/model/devmode_layout.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "ui/services/instance_access.h"
#include "ui/services/services_fixture_test.h"

class MergeUiTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel(ModelName()));
    inst = InstCreateWithKind(printer_, printer_, nullptr, kInstKindInterface, nullptr, nullptr);
    ASSERT_NE(inst, nullptr);
  }
  void TearDown() override {
    if (inst != nullptr) InstDestroyAs(inst, 5);
    inst = nullptr;
    ServicesTest::TearDown();
  }

  virtual const char* ModelName() const { return "sample.zmd"; }
  // The instance's driver devmode.
  std::vector<uint8_t> Own() const { return {inst->buffer, inst->buffer + kDriverDevmodeSize}; }
  std::vector<uint8_t> Buffer() const { return {inst->buffer, inst->buffer + kSettingsBufferSize}; }
  // An item's value as a driver devmode holds it (read through the
  // instance with the devmode in its buffer for the moment).
  uint64_t ValueIn(const std::vector<uint8_t>& devmode, uint32_t id) {
    std::vector<uint8_t> saved = Own();
    std::memcpy(inst->buffer, devmode.data(), kDriverDevmodeSize);
    const uint64_t v = ItemGetValue(inst, id);
    std::memcpy(inst->buffer, saved.data(), kDriverDevmodeSize);
    return v;
  }
  void SetIn(std::vector<uint8_t>& devmode, uint32_t id, uint64_t value) {
    std::vector<uint8_t> saved = Own();
    std::memcpy(inst->buffer, devmode.data(), kDriverDevmodeSize);
    ItemSetValue(inst, id, value);
    std::memcpy(devmode.data(), inst->buffer, kDriverDevmodeSize);
    std::memcpy(inst->buffer, saved.data(), kDriverDevmodeSize);
  }
  // Member bytes of the common block: {byte, value} pairs, the rest 0.
  static void SetMembers(std::vector<uint8_t>& devmode, std::initializer_list<std::pair<int, uint8_t>> bytes) {
    uint8_t* members = devmode.data() + kDevmodePublicSize + kPrivCommonMember;
    std::memset(members, 0, 32);
    for (const auto& [i, v] : bytes) members[i] = v;
  }

  SettingsInstance* inst = nullptr;
};

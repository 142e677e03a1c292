// A driver-API session on the capability fixture model (caps_quality.zmd)
// at level 16, with the capability entry and a few readers of its answers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "api/tests/api_fixture_test.h"
#include "settings/model/item_store.h"

class CapsSessionTest : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "caps_quality.zmd"));
    SetApiVersion(u"16");
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Init(16));
    session_ = ApiSessionFromHandle(handle_);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    ZELTDrvDisable(handle_);
    ApiPrinterTest::TearDown();
  }
  static bool Init(int32_t level) {
    const int32_t record[2] = {8, level};
    return ZELTDrvInit(1, record) == 1;
  }
  uint64_t Get(uint16_t id) const { return ItemGetValue(session_, id); }
  void Set(uint16_t id, uint64_t value) { ItemSetValue(session_, id, value); }
  int32_t Caps(int32_t id, void* data = nullptr) { return ZELTDrvGetCaps(handle_, id, data); }

  // Count call, then the fill call into a block of exactly count elements
  // followed by guard bytes; the fill's answer must be the count and the
  // guard untouched.
  template <typename T>
  std::vector<T> List(int32_t id, size_t perElement = 1) {
    const int32_t n = Caps(id);
    EXPECT_GE(n, 0) << "capability " << id;
    if (n <= 0) return {};
    constexpr uint8_t kGuard = 0xA5;
    std::vector<uint8_t> block(static_cast<size_t>(n) * perElement * sizeof(T) + 16, kGuard);
    EXPECT_EQ(Caps(id, block.data()), n) << "capability " << id;
    for (size_t i = block.size() - 16; i < block.size(); ++i)
      EXPECT_EQ(block[i], kGuard) << "capability " << id << " wrote past its block at " << i;
    std::vector<T> out(static_cast<size_t>(n) * perElement);
    std::memcpy(out.data(), block.data(), out.size() * sizeof(T));
    return out;
  }
  std::vector<uint32_t> Values(int32_t id) { return List<uint32_t>(id); }
  // Names in slots of width bytes; each slot must hold its terminator.
  std::vector<std::string> Names(int32_t id, size_t width) {
    const std::vector<char> bytes = List<char>(id, width);
    std::vector<std::string> names;
    for (size_t at = 0; at + width <= bytes.size(); at += width) {
      const void* end = std::memchr(bytes.data() + at, 0, width);
      EXPECT_NE(end, nullptr) << "capability " << id << " slot " << at / width << " has no terminator";
      names.emplace_back(bytes.data() + at, end != nullptr ? static_cast<const char*>(end) - (bytes.data() + at) : 0);
    }
    return names;
  }

  uint32_t handle_ = 0;
  SettingsInstance* session_ = nullptr;
};

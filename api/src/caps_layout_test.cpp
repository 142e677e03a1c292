// Layout and finishing capabilities on the layout fixture models.
#include "api/src/caps_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/src/caps_fixture_test.h"
#include "api/src/caps_lists.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/model_cache.h"

namespace {

class CapsLayout : public CapsSessionTest {
 protected:
  // The session on another fixture model.
  void UseModel(const char* model) {
    ZELTDrvDisable(handle_);
    ModelCacheFreeAll();
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), model));
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Init(16));
    session_ = ApiSessionFromHandle(handle_);
  }
};

TEST_F(CapsLayout, RangesInTenthsOfAMillimetreKeepTheirSign) {
  struct Case {
    const char* model;
    int32_t id;
    int32_t answer;
  };
  // 1200 dots are 254 tenths of a millimetre; the base fixture has none of
  // these ranges, and no model can describe the creep margins.
  const Case cases[] = {
      {"caps_layout.zmd", 26, 254},         {"caps_layout.zmd", 27, 0},          {"caps_layout.zmd", 28, 508},
      {"caps_layout.zmd", 29, 127},         {"caps_layout.zmd", 34, 1},          {"caps_layout.zmd", 35, 508},
      {"caps_layout.zmd", 36, -254},        {"caps_layout.zmd", 37, 127},        {"caps_layout.zmd", 38, -127},
      {"caps_layout.zmd", 113, -1},         {"caps_layout.zmd", 116, -1},        {"caps_layout_noshift.zmd", 34, 0},
      {"caps_layout_noshift.zmd", 35, 508}, {"caps_layout_noshift.zmd", 37, -1}, {"caps_quality.zmd", 26, -1},
      {"caps_quality.zmd", 34, 0},          {"caps_quality.zmd", 35, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " id " << c.id);
    UseModel(c.model);
    EXPECT_EQ(Caps(c.id), c.answer);
  }
}

TEST_F(CapsLayout, ScaleLimitsAsPointAndAnswer) {
  UseModel("caps_layout.zmd");
  struct Case {
    int32_t id;
    int16_t h, v;
  };
  for (const Case& c : {Case{20, 400, 200}, Case{21, 25, 50}}) {
    SCOPED_TRACE(c.id);
    int16_t point[3] = {0, 0, 0x5A5A};
    EXPECT_EQ(Caps(c.id, point), (c.v << 16) | c.h);
    EXPECT_EQ(point[0], c.h);
    EXPECT_EQ(point[1], c.v);
    EXPECT_EQ(point[2], 0x5A5A);
    // A block too small for the point is refused untouched.
    int16_t small[2] = {7, 7};
    EXPECT_EQ(ApiCallCapsGetter(session_, c.id, small, 3), -1);
    EXPECT_EQ(small[0], 7);
  }
  UseModel("caps_quality.zmd");
  EXPECT_EQ(Caps(20), -1);
  EXPECT_EQ(Caps(21), -1);
}

TEST_F(CapsLayout, FoldTypesFollowTheFoldingUnit) {
  // The fold function cannot be described by a model: the gate answers 0;
  // the getter itself lists 0 or 0-3 by the folding unit.
  EXPECT_EQ(Caps(75), 0);
  struct Case {
    uint64_t unit;
    std::vector<uint32_t> types;
  };
  for (const Case& c : {Case{0, {0}}, Case{1, {0, 1, 2, 3}}}) {
    Set(Item::zdmOutputOption3TypeFoldingUnit, c.unit);
    const int32_t n = CapsGetFoldTypes(session_, 75, nullptr, kCapsNoBound);
    ASSERT_EQ(n, static_cast<int32_t>(c.types.size()));
    std::vector<uint32_t> out(c.types.size() + 1, 0xA5A5A5A5u);
    EXPECT_EQ(CapsGetFoldTypes(session_, 75, out.data(), c.types.size() * sizeof(uint32_t)), n);
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), c.types);
    EXPECT_EQ(out.back(), 0xA5A5A5A5u);
    EXPECT_EQ(CapsGetFoldTypes(session_, 75, out.data(), c.types.size() * sizeof(uint32_t) - 1), -1);
  }
}

TEST_F(CapsLayout, WhatThisCommandTableAndKeywordTableCannotOffer) {
  // No sort, staple or punch command rows; no keyword for the separation
  // sheet, chapter, creep, edge-and-corner or folding features.
  for (const char* model : {"caps_quality.zmd", "caps_layout.zmd", "sample.zmd"}) {
    SCOPED_TRACE(model);
    UseModel(model);
    for (int32_t id : {22, 39, 40, 41, 66, 67, 76, 99, 100, 108, 109, 110, 112, 126}) EXPECT_EQ(Caps(id), 0) << id;
  }
}

TEST_F(CapsLayout, DuplexUsableByLockOrUnit) {
  struct Case {
    uint64_t unit;
    bool lock;
    int32_t answer;
  };
  for (const Case& c : {Case{0, false, 0}, Case{1, false, 1}, Case{0, true, 1}}) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << c.lock);
    Set(Item::zdmSourceOptionTypeDuplex, c.unit);
    Set(Item::zdmLock000InfoBitDuplex, c.lock ? 1 : 0);
    EXPECT_EQ(Caps(25), c.answer);
  }
}

}  // namespace

namespace {

std::vector<uint8_t> SettingsBytes(SettingsInstance* session) {
  const uint8_t* buffer = InstGetSettingsBuffer(session);
  return std::vector<uint8_t>(buffer, buffer + kSettingsBufferSize);
}

TEST_F(CapsLayout, DuplexAndNupListsPutEverySettingBack) {
  struct Case {
    uint64_t unit;
    bool duplexLock;
    bool nupLock;
    int32_t id;
    std::vector<uint32_t> values;
  };
  // The API command's duplex types include their alias rows; the fixture
  // model has no duplex-type or N-up-type feature, so the model lists hold
  // only their leading 0. The N-up command's types are listed as they are.
  const std::vector<uint32_t> duplex = {3, 2, 1, 19, 18, 17, 22, 21, 20};
  std::vector<uint32_t> duplexOff = {0};
  duplexOff.insert(duplexOff.end(), duplex.begin(), duplex.end());
  const std::vector<uint32_t> nup = {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102, 17, 49, 81, 113, 0};
  const Case cases[] = {
      {0, false, false, 103, {}},  {0, false, false, 104, {}}, {1, false, false, 103, duplexOff},
      {1, true, false, 103, duplex}, {1, false, false, 104, {0}}, {1, true, false, 104, {}},
      {1, false, false, 106, {0}}, {1, false, true, 106, {}},   {1, false, false, 105, nup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " unit " << c.unit << " locks " << c.duplexLock << c.nupLock);
    Set(Item::zdmSourceOptionTypeDuplex, c.unit);
    Set(Item::zdmLock000InfoBitDuplex, c.duplexLock ? 1 : 0);
    Set(Item::zdmLock000InfoBitNupKind, c.nupLock ? 1 : 0);
    Set(Item::zdmFuncSelectDuplex, 0);
    const std::vector<uint8_t> before = SettingsBytes(session_);
    EXPECT_EQ(Values(c.id), c.values);
    EXPECT_EQ(Get(Item::zdmFuncSelectDuplex), 0u);
    EXPECT_EQ(SettingsBytes(session_), before);
  }
}

TEST_F(CapsLayout, DuplexAndNupListsWithoutTheirCopyChangeNothing) {
  Set(Item::zdmSourceOptionTypeDuplex, 1);
  for (int32_t id : {103, 105, 106}) {
    SCOPED_TRACE(id);
    const std::vector<uint8_t> before = SettingsBytes(session_);
    MemFailAllocation(1);
    const int32_t answer = ApiCallCapsGetter(session_, id, nullptr);
    MemFailAllocation(0);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(SettingsBytes(session_), before);
  }
}


TEST_F(CapsLayout, NupTypesOfEachKindAndTheBookletAppend) {
  // Kinds 1 and 9; the poster kind (9) hides the 4-up layout (33), so the
  // kinds' lists are {2, 33} and {2}. Hiding the poster kind leaves it out
  // of both lists.
  UseModel("caps_nup.zmd");
  const std::vector<uint32_t> command = {1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102, 17, 49, 81, 113, 0};
  std::vector<uint32_t> withBooklet = command;
  withBooklet.push_back(2);
  struct Case {
    bool hidePoster;
    bool nupLock;
    int32_t id;
    std::vector<uint32_t> values;
  };
  const Case cases[] = {
      {false, false, 106, {0, 2, 33, 2}}, {false, true, 106, {2, 33, 2}}, {true, false, 106, {0, 2, 33}},
      {true, true, 106, {2, 33}},         {false, false, 105, withBooklet}, {true, false, 105, command},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " hidden " << c.hidePoster << " lock " << c.nupLock);
    Set(Item::zdmHiddenFunc1, c.hidePoster ? 1 : 0);
    Set(Item::zdmLock000InfoBitNupKind, c.nupLock ? 1 : 0);
    const uint64_t kind = Get(Item::zdmNUPPOSTKind);
    const std::vector<uint8_t> before = SettingsBytes(session_);
    EXPECT_EQ(Values(c.id), c.values);
    EXPECT_EQ(Get(Item::zdmNUPPOSTKind), kind);
    EXPECT_EQ(SettingsBytes(session_), before);
  }
}

TEST_F(CapsLayout, EnableKeepsTheShiftOnlyWithAVerticalShift) {
  // The enable step asks id 34: with the vertical shift's value record the
  // shift direction and horizontal shift keep what they hold, without it
  // they take the model's defaults (direction 0, horizontal shift 120).
  struct Case {
    const char* model;
    int32_t id34;
    uint64_t direction;
    uint64_t shift;
  };
  const Case cases[] = {{"caps_layout.zmd", 1, 2, 300}, {"caps_layout_noshift.zmd", 0, 0, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    UseModel(c.model);
    EXPECT_EQ(Caps(34), c.id34);
    if (c.id34 == 0) EXPECT_EQ(Get(Item::zdmShiftMarginX), 120u);
    Set(Item::zdmShiftDir, 2);
    Set(Item::zdmShiftMarginX, 300);
    ApiResetShiftDefaults(session_);
    EXPECT_EQ(Get(Item::zdmShiftDir), c.direction);
    EXPECT_EQ(Get(Item::zdmShiftMarginX), c.shift);
  }
}

}  // namespace

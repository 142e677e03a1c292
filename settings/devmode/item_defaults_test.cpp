/*
 * Runs the default pass over a private devmode buffer and checks what each kind of row leaves
 * behind. A typical test stores an incoming value, runs the pass in one mode with no buffer
 * argument, so that it reads the instance's current buffer, and reads the item back. The first
 * fixture works without a model and exercises the compiled-in table. The two model fixtures attach
 * a model image first, so that the same pass, or the single-item validation, decides by the
 * model's features.
 */
#include "settings/devmode/item_defaults.h"

#include <gtest/gtest.h>

#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/store_fixture_test.h"

namespace {

class DefaultsTest : public StoreTest {
 protected:
  // The casts give a signed view of the stored item, so that cases such as -50 on item 140 compare
  // as written.
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(&inst_, id)); }
  void Set(uint32_t id, int32_t v) { ItemSetValue(&inst_, id, static_cast<uint32_t>(v)); }
};

// Row k must hold item 35 + k, so row 599 is item 634. The assertion on the id comes first because
// one shifted row would make each later check look at the wrong item.
TEST_F(DefaultsTest, TableCoversItems35To634) {
  const SettingDefaultEntry* table = DevmodeDefaultTable();
  int withHandler = 0;
  for (uint32_t k = 0; k < kDefaultTableRows; ++k) {
    ASSERT_EQ(table[k].itemId, 35 + k);
    if (table[k].handler != nullptr) {
      ++withHandler;
      // A handler row is only ever reached for an item without a keyword.
      EXPECT_EQ(Item(table[k].itemId)->keywordId, 0u) << table[k].itemId;
    }
  }
  // Pins the number of rows with a handler; adding or removing one has to change this number too.
  EXPECT_EQ(withHandler, 64);
}

// Each case gives the incoming value and the result per mode. Item 399 with 9 keeps 9 in mode 2
// and becomes 5 in mode 1, while 10 is out of range and becomes 5 in both.
TEST_F(DefaultsTest, HandlersByModeAndKind) {
  const struct { uint32_t id; int32_t incoming; int32_t keep; int32_t write; } cases[] = {
      {399, 9, 9, 5},     {399, 10, 5, 5},    {399, 0, 5, 5},      // gamma
      {140, -50, -50, 0}, {140, 51, 0, 0},                         // signed range
      {411, 99, 99, 1},   {411, 100, 1, 1},                        // cycle
      {127, 15, 15, 7},   {127, 0, 7, 7},                          // tray
      {611, 5, 1027, 1027}, {612, 0, 1, 1}, {527, 0, 100, 100},    // write default
      {233, 3, 16, 16},                                            // model's version number
      {35, 18, 18, 18},   {35, 17, 18, 18},                        // machine id (model class)
      {69, 1, 1, 0},      {69, 0, 0, 0},                           // chapter switch
      {57, 1, 0, 0},                                               // poster: always off
  };
  for (int mode : {kDefaultModeWrite, kDefaultModeKeep}) {
    for (const auto& c : cases) {
      // The value is stored again before each run, since the previous pass may have replaced it.
      Set(c.id, c.incoming);
      DevmodeApplyDefaultTable(nullptr, &inst_, mode);
      EXPECT_EQ(Get(c.id), mode == kDefaultModeKeep ? c.keep : c.write) << c.id << " " << c.incoming << " mode " << mode;
    }
  }
}

// A text in item 231 must survive even the writing mode, whereas the five items listed below must
// read 1 after it.
TEST_F(DefaultsTest, KeepAndBitDefaults) {
  const char tel[] = "0123";
  ItemWriteIn(buffer_.data(), Item(231), reinterpret_cast<uint64_t>(tel));
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeWrite);
  WCHAR text[65];
  ItemGetString(&inst_, Item(231), text);
  EXPECT_EQ(std::u16string(text), u"0123");
  for (uint32_t id : {144u, 145u, 146u, 147u, 214u}) EXPECT_EQ(Get(id), 1) << id;
}

TEST_F(DefaultsTest, DomainHandlerKeepsAllowedValues) {
  // zdmColorMode (134): values of its domain stay in mode 2.
  const ValueDomainEntry* d = ModelFindValueDomain(Item::zdmColorMode);
  ASSERT_NE(d, nullptr);
  ASSERT_GT(d->count, 0);
  // The value comes from the domain itself, so the test holds whatever the domain lists.
  const int32_t allowed = d->values[d->count - 1];
  Set(134, allowed);
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeKeep);
  EXPECT_EQ(Get(134), allowed);
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeWrite);
  EXPECT_EQ(Get(134), 0);
}

// Guards the upper end of the pass. The value of item 635 is read back before the run and compared
// with that, and it must not be 0, or an overwrite with zero would go unnoticed.
TEST_F(DefaultsTest, ItemsBeyond634AreNotVisited) {
  const uint8_t* flags = buffer_.data() + 220 + 998;
  buffer_[220 + 998] = 0x5A;
  Set(635, 77);
  const int32_t held = Get(635);
  ASSERT_NE(held, 0);
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeWrite);
  EXPECT_EQ(*flags, 0x5A);
  EXPECT_EQ(Get(635), held);
}

// The zoom item gets as far as the search for a model feature and answers 3; the other two end
// earlier with 2.
TEST_F(DefaultsTest, ValidateOrDefaultWithoutModel) {
  EXPECT_EQ(DevmodeValidateOrDefault(Item::zdmPaperFitType, 0, &inst_), 2);
  EXPECT_EQ(DevmodeValidateOrDefault(1600, 0, &inst_), 2);
  EXPECT_EQ(DevmodeValidateOrDefault(Item::zdmScaleH, 500, &inst_), 3);
}

// Zoom (item 89) against a model whose zoom is a Numeric feature of 25-400
// with the default 100.
class ModelZoomTest : public ImageInstanceTest {
 protected:
  void SetUp() override {
    ImageInstanceTest::SetUp();
    ASSERT_TRUE(LoadModel("numeric_features.zmd"));
  }
  int32_t Zoom() { return static_cast<int32_t>(ItemGetValue(&inst_, Item::zdmScaleH)); }
};

// Both bounds are inclusive: 25 and 400 stay. Outside them 500 becomes 400 under the clamp flag
// and the default 100 without it, and the other merge flag does not clamp. The answer is 1 whether
// the value was kept or repaired.
TEST_F(ModelZoomTest, OutOfRangeZoomIsClampedOnlyUnderTheClampFlag) {
  struct Case {
    int32_t value;
    uint32_t flags;
    int32_t expected;
  };
  const Case cases[] = {
      {500, kMergeClampZoom, 400}, {500, 0, 100}, {10, kMergeClampZoom, 25}, {10, 0, 100},
      {250, kMergeClampZoom, 250}, {250, 0, 250}, {400, 0, 400},        {25, kMergeClampZoom, 25},
      {500, kMergeKeepRuleHidden, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " flags " + std::to_string(c.flags));
    ItemSetValue(&inst_, Item::zdmScaleH, static_cast<uint32_t>(c.value));
    state_->mergeFlags = c.flags;
    EXPECT_EQ(DevmodeValidateOrDefault(Item::zdmScaleH, c.value, &inst_), 1);
    EXPECT_EQ(Zoom(), c.expected);
  }
}

TEST_F(ModelZoomTest, ThePassClampsOrDefaultsTheZoom) {
  ItemSetValue(&inst_, Item::zdmScaleH, 500);
  state_->mergeFlags = kMergeClampZoom;
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeKeep);
  EXPECT_EQ(Zoom(), 400);
  // The first run left 400, an accepted value, so 500 has to be stored again to reach the default
  // branch.
  ItemSetValue(&inst_, Item::zdmScaleH, 500);
  state_->mergeFlags = 0;
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeKeep);
  EXPECT_EQ(Zoom(), 100);
  // The numeric resolution of the same model: an accepted value stays.
  ItemSetValue(&inst_, Item::zdmDstResolutionW, 1200);
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeKeep);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionW), 1200u);
  // The merge flags are still 0 here, and the refused 2400 gives way to 600.
  ItemSetValue(&inst_, Item::zdmDstResolutionW, 2400);
  DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeKeep);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionW), 600u);
}

// zdmPresetNo (item 37, one signed byte) against a model that offers two
// preset keys: the pass keeps the byte 255 (read as -1) and replaces 200
// (read as -56), in both modes.
class ModelPresetTest : public ImageInstanceTest {
 protected:
  FixedImage model_{StoredImage(
      "*OpenUI *KVD_IDC_PRESET_ICONLIST: PickOne\n"
      "*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY1: \"1\"\n"
      "*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY2: \"2\"\n"
      "*DefaultKVD_IDC_PRESET_ICONLIST: IDS_PRESET_KEY2\n"
      "*CloseUI: *KVD_IDC_PRESET_ICONLIST\n")};
};

TEST_F(ModelPresetTest, PresetByte255StaysAnd200IsReplaced) {
  ASSERT_TRUE(model_.ok);
  inst_.image = model_.image();
  // The byte is set and read directly, so that 200 and 255 reach the pass as stored bits without a
  // conversion by the item store.
  uint8_t* byte = ItemAddrIn(buffer_.data(), ItemFind(&inst_, Item::zdmPresetNo));
  ASSERT_NE(byte, nullptr);
  const struct { uint8_t stored, expected; } cases[] = {{255, 255}, {200, 0}, {1, 1}, {127, 127}};
  for (int mode : {kDefaultModeWrite, kDefaultModeKeep}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.stored) + " mode " + std::to_string(mode));
      *byte = c.stored;
      DevmodeApplyDefaultTable(nullptr, &inst_, mode);
      EXPECT_EQ(*byte, c.expected);
    }
  }
  // The image belongs to model_, which is destroyed before the members of the base fixture; the
  // instance must not keep pointing to it.
  inst_.image = nullptr;
}

}  // namespace

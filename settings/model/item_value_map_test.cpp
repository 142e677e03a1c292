/*
 * Checks the translation between stored item values and option codes, in both directions, against
 * the real item table. The fixture attaches a fresh table copy to an instance and gives it a
 * zeroed settings buffer in which only the region bases and the orientation are filled in. Tests
 * change the orientation there, because items 92 and 94 choose between two lists by it. The
 * expected numbers are table data, so a changed value map needs matching changes here. Further
 * tests cover null arguments, an unusable region base and a handmade list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

class ItemValueMapTest : public ::testing::Test {
 protected:
  // The table must be attached before Item() can find anything. The instance gets a raw pointer
  // into buffer_, so the vector must not be resized afterwards.
  void SetUp() override {
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(instance_, copy_);
    buffer_.assign(kSettingsBufferSize, 0);
    // Region bases as every buffer of this build holds them.
    const uint16_t bases[3] = {0, 1236, 6500};
    std::memcpy(buffer_.data() + 361, bases, sizeof(bases));
    instance_.buffer = buffer_.data();
    SetOrientation(1);
  }
  // Writes straight to byte 76, which is where the lookup arrives with region base 0. It does not
  // consult the base, so it still writes there when a test has damaged that word.
  void SetOrientation(int16_t orientation) {
    std::memcpy(buffer_.data() + 76, &orientation, sizeof(orientation));
  }
  SettingItem* Item(uint32_t id) { return ItemFind(&instance_, id); }

  ItemTableCopy copy_;
  SettingsInstance instance_;
  std::vector<uint8_t> buffer_;
};

// An unmapped value comes back unchanged, so the returned code alone cannot tell "no option" from
// a match; hasCode settles it. Item 92 shows the orientation at work: stored 17 is 7355 in
// portrait and 7356 in landscape.
TEST_F(ItemValueMapTest, StoredValueToOptionCode) {
  struct Case {
    uint32_t id;
    int16_t orientation;
    uint64_t stored;
    uint64_t code;
    int hasCode;
  };
  const Case cases[] = {
      {7, 1, 2, 2027, 1},        // dmOrientation landscape
      {7, 1, 1, 2026, 1},
      {8, 1, 2, 2, 0},           // listed only as "no option": unchanged
      {8, 1, 9, 41, 1},
      {8, 1, 1024, 1024, 0},
      {8, 1, 1025, 1025, 0},     // not in the list at all
      {92, 1, 17, 7355, 1},      // portrait list
      {92, 2, 17, 7356, 1},      // landscape list
      {92, 1, 32771, 6265, 1},
      {92, 2, 32771, 6306, 1},
      {92, 2, 0, 0, 0},
      {94, 1, 1, 6329, 1},
      {94, 2, 1, 6343, 1},
      {94, 2, 22, 6330, 1},
      {954, 2, 17, 13098, 1},    // one list whatever the orientation
      {13, 1, 7, 1, 1},
      {9, 1, 123, 123, 0},       // no map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetOrientation(c.orientation);
    EXPECT_EQ(ItemMapToCode(&instance_, Item(c.id), c.stored), c.code) << c.stored;
    EXPECT_EQ(ItemHasCode(&instance_, Item(c.id), c.stored), c.hasCode) << c.stored;
  }
}

TEST_F(ItemValueMapTest, OptionCodeToStoredValue) {
  struct Case {
    uint32_t id;
    int16_t orientation;
    uint64_t code;
    uint64_t stored;
  };
  // In the second row 0x10000 + 2027 is cut to 2027 for the search and finds 2. A code that is not
  // found returns as passed in.
  const Case cases[] = {
      {7, 1, 2027, 2},
      {7, 1, 0x10000 + 2027, 2},  // codes compare as 16-bit
      {92, 1, 7355, 17},
      {92, 2, 7356, 17},
      {92, 1, 7356, 7356},        // the search ends at the first list's terminator
      {92, 2, 7355, 7355},
      {94, 2, 6341, 3},
      {8, 1, 0, 0},               // code 0 is never mapped
      {9, 1, 41, 41},             // no map
      {928, 1, 6137, 0},          // eight identical entries: the first answers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetOrientation(c.orientation);
    EXPECT_EQ(ItemMapFromCode(&instance_, Item(c.id), c.code), c.stored) << c.code;
  }
}

// With no buffer or no instance the orientation reads as 0, which is not landscape, so the first
// list applies. The map hangs on the item's definition, so it is still reachable. A null item has
// no list and values pass through.
TEST_F(ItemValueMapTest, WithoutBufferThePortraitListIsUsed) {
  instance_.buffer = nullptr;
  EXPECT_EQ(ItemMapToCode(&instance_, Item(92), 17), 7355u);
  EXPECT_EQ(ItemMapToCode(nullptr, Item(92), 17), 7355u);
  EXPECT_EQ(ItemMapToCode(&instance_, nullptr, 17), 17u);
  EXPECT_EQ(ItemHasCode(&instance_, nullptr, 17), 0);
  EXPECT_EQ(ItemMapFromCode(&instance_, nullptr, 7355), 7355u);
}

// Landscape is stored at byte 76, but a base of 65535 moves the read away from it. A position
// beyond the buffer size is refused and counts as orientation 0.
TEST_F(ItemValueMapTest, BrokenRegionBaseReadsAsPortrait) {
  const uint16_t base = 0xFFFF;
  std::memcpy(buffer_.data() + 361, &base, sizeof(base));
  SetOrientation(2);
  EXPECT_EQ(ItemMapToCode(&instance_, Item(92), 17), 7355u);
}

TEST_F(ItemValueMapTest, ActiveListFollowsOrientation) {
  const ValueMapEntry* portrait = ItemActiveValueMap(Item(92), 1);
  const ValueMapEntry* landscape = ItemActiveValueMap(Item(92), 2);
  ASSERT_NE(portrait, nullptr);
  ASSERT_NE(landscape, nullptr);
  EXPECT_EQ(portrait, Item(92)->definition->valueMap);
  // Both lists lie in one array, the landscape one right after the portrait terminator, so the
  // entry before it must have code 0.
  EXPECT_GT(landscape, portrait);
  EXPECT_EQ(landscape[-1].optionCode, 0);
  EXPECT_EQ(ItemActiveValueMap(Item(8), 2), Item(8)->definition->valueMap);
  EXPECT_EQ(ItemActiveValueMap(Item(9), 1), nullptr);
}

TEST_F(ItemValueMapTest, SearchStopsAtTheFirstZeroCode) {
  // Entries start with the stored value, then the option code. The pair 3 and 30 lies behind the
  // first terminator, so neither direction may find it, while 2 is listed but has no option.
  const ValueMapEntry list[] = {{1, 10, 0}, {2, kValueMapNoOption, 0}, {0, 0, 0}, {3, 30, 0},
                                {0, 0, 0}};
  EXPECT_EQ(ValueMapToCode(list, 1), 10u);
  EXPECT_EQ(ValueMapToCode(list, 3), 3u);
  EXPECT_EQ(ValueMapHasCode(list, 3), 0);
  EXPECT_EQ(ValueMapHasCode(list, 2), 0);
  EXPECT_EQ(ValueMapFromCode(list, 30), 30u);
  EXPECT_EQ(ValueMapFromCode(list, 10), 1u);
  EXPECT_EQ(ValueMapToCode(nullptr, 5), 5u);
}

TEST_F(ItemValueMapTest, CatalogueMapsKeptAsListed) {
  // Item 928: eight identical entries, then the terminator.
  const ValueMapEntry* userSet = Item(928)->definition->valueMap;
  // The repeated entries must stay: merging them would move the terminator away from index 8.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(userSet[i].storedValue, 0u);
    EXPECT_EQ(userSet[i].optionCode, 6137);
  }
  EXPECT_EQ(userSet[8].optionCode, 0);
  // dmPaperSize: 26 options, then the stored values without an option.
  const ValueMapEntry* paper = Item(8)->definition->valueMap;
  int options = 0, noOption = 0;
  for (const ValueMapEntry* e = paper; e->optionCode != 0; ++e) {
    (e->optionCode == kValueMapNoOption ? noOption : options)++;
  }
  EXPECT_EQ(options, 26);
  // The terms add up to 160, so with the 26 options the list has 186 entries before its
  // terminator. Entries without an option have a nonzero code and do not end the walk.
  EXPECT_EQ(noOption, 4 + 29 + 26 + 17 + 4 + 25 + 5 + 1 + 2 + 1 + 45 + 1);
}

}  // namespace

// Reads by id through the decode of an instance's rows, after the rows
// changed: in place (with notice), by a new rows pointer, by a restore.
#include <gtest/gtest.h>

#include <cstring>

#include "settings/model/item_names.h"
#include "settings/model/item_read.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/model/store_fixture_test.h"

namespace {

// Buffer bytes i hold 5 + 13 * i: every byte differs from its neighbours and
// every fourth has its top bit set.
uint8_t PatternByte(uint32_t i) { return static_cast<uint8_t>(5 + 13 * i); }

class ItemReadTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    for (uint32_t i = 0; i < kSettingsBufferSize; ++i) buffer_[i] = PatternByte(i);
  }
  // The little-endian number of `bytes` bytes at a buffer offset, widened
  // from its top bit when signed, as 32 bits.
  uint64_t Number(uint32_t at, uint32_t bytes, bool isSigned) const {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(buffer_[at + i]) << (8 * i);
    if (isSigned && bytes < 4 && (v >> (8 * bytes - 1)) != 0) v |= ~0u << (8 * bytes);
    return v;
  }
  uint64_t Address(uint32_t at) const { return reinterpret_cast<uintptr_t>(buffer_.data() + at); }
};

// A row given another type, region or offset after its table was attached
// reads as it says now, through the short way and the long way alike; put
// back, it reads as before.
TEST_F(ItemReadTest, ARowChangedInPlaceReadsAsItSaysNow) {
  SettingItem* item = ItemFind(&inst_, Item::dmOrientation);  // signed 16 bits, region 1 offset 76
  ASSERT_NE(item, nullptr);
  const SettingItem saved = *item;
  const uint64_t before = Number(76, 2, true);
  ASSERT_EQ(ItemGetValue(&inst_, Item::dmOrientation), before);
  struct Case {
    const char* what;
    uint32_t type, length, region;
    uint64_t offset;
    uint64_t want;
  } const cases[] = {
      {"moved in its region", 2, 2, 1, 100, Number(100, 2, true)},
      {"unsigned 16 bits", 5, 2, 1, 76, Number(76, 2, false)},
      {"signed byte", 1, 1, 1, 79, Number(79, 1, true)},
      {"unsigned byte", 4, 1, 1, 79, Number(79, 1, false)},
      {"32 bits", 6, 4, 1, 76, Number(76, 4, false)},
      {"counter", 3, 4, 2, 0, Number(1236, 4, false)},
      {"bit 21: bit 5 of the third byte", 37, 1, 2, 10, (PatternByte(1236 + 12) >> 5) & 1u},
      {"bit 0 of the region's last byte", 16, 1, 1, 1235, PatternByte(1235) & 1u},
      {"the buffer's last two bytes", 2, 2, 3, 3574, Number(10074, 2, true)},
      {"the buffer's first byte", 4, 1, 1, 0, Number(0, 1, false)},
      {"the buffer's first two bytes, signed", 2, 2, 1, 1, Number(1, 2, true)},
      {"region 0", 2, 2, 0, 76, 0},
      {"ending past its region", 2, 2, 1, 1235, 0},
      {"offset far past its region", 6, 4, 3, 0xFFFFFFFFull, 0},
      {"a text", 11, 64, 2, 20, Address(1256)},
      {"a text ending with the buffer", 10, 2, 3, 3574, Address(10074)},
      {"a text longer than its region", 10, 40, 3, 3540, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    item->attributes = ItemMakeAttributes(c.type, c.length, c.region);
    item->offset = c.offset;
    ItemReadsRowChanged(&inst_, item);
    SettingItem* found = nullptr;
    EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation, &found), c.want);
    EXPECT_EQ(found, item);
    EXPECT_EQ(ItemReadCurrent(&inst_, item), c.want);
  }
  *item = saved;
  ItemReadsRowChanged(&inst_, item);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), before);
}

// An item that takes another item's attributes and offset, as the user
// interface's twin items do, reads and writes the other's bytes.
TEST_F(ItemReadTest, ARowBorrowingAnotherItemsBytesReadsThem) {
  SettingItem* lender = ItemFind(&inst_, 919);
  SettingItem* borrower = ItemFind(&inst_, 1167);
  ASSERT_NE(lender, nullptr);
  ASSERT_NE(borrower, nullptr);
  ASSERT_NE(borrower->offset, lender->offset);
  ItemSetValue(&inst_, 919, 0x1234);
  ItemSetValue(&inst_, 1167, 0x4321);
  borrower->attributes = lender->attributes;
  borrower->offset = lender->offset;
  ItemReadsRowChanged(&inst_, borrower);
  EXPECT_EQ(ItemGetValue(&inst_, 1167), 0x1234u);
  ItemSetValue(&inst_, 1167, 0x0BCD);
  EXPECT_EQ(ItemGetValue(&inst_, 919), 0x0BCDu);
  EXPECT_EQ(ItemGetValue(&inst_, 1167), 0x0BCDu);
}

// Rows set anew through the pointer are read by what they say, never by
// the decode of the rows before; attached, they get a decode of their own.
TEST_F(ItemReadTest, OtherRowsAreNeverReadByTheOldDecode) {
  ItemTableCopy other;
  ASSERT_EQ(ItemTableMakeCopy(other), 1);
  SettingItem* moved = &other.items[ItemRowIndex(Item::dmOrientation)];
  moved->offset = 100;
  const uint64_t want = Number(100, 2, true);
  ASSERT_NE(ItemGetValue(&inst_, Item::dmOrientation), want);

  inst_.items = other.items.data();
  EXPECT_FALSE(inst_.items.decoded());
  SettingItem* found = nullptr;
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation, &found), want);
  EXPECT_EQ(found, moved);

  // A copy of the instance carries the rows with their decode.
  ItemTableAttach(inst_, other);
  EXPECT_TRUE(inst_.items.decoded());
  const SettingsInstance copy = inst_;
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), want);
  EXPECT_EQ(ItemGetValue(&copy, Item::dmOrientation), want);

  inst_.items = nullptr;
  for (uint32_t id : {Item::dmOrientation, Item::zdmLock000InfoBitDefault, Item::dmFormName}) {
    found = moved;
    EXPECT_EQ(ItemGetValue(&inst_, id, &found), 0u) << id;
    EXPECT_EQ(found, nullptr) << id;
  }
}

// A restore of saved rows puts back what the rows read before the change.
TEST_F(ItemReadTest, RestoredRowsReadAsTheSavedOnes) {
  const uint64_t before = ItemGetValue(&inst_, Item::dmOrientation);
  ItemTableSaved* saved = ItemTableSave(&inst_);
  ASSERT_NE(saved, nullptr);
  SettingItem* item = ItemFind(&inst_, Item::dmOrientation);
  item->offset = 100;
  ItemReadsRowChanged(&inst_, item);
  ASSERT_EQ(ItemGetValue(&inst_, Item::dmOrientation), Number(100, 2, true));
  ItemTableRestore(&inst_, saved);
  EXPECT_EQ(item->offset, 76u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), before);
}

// Reads without an item or without bytes: no instance, no buffer, ids that
// are no items, a row whose id is not the one of its place, a pointer item.
TEST_F(ItemReadTest, ReadsWithoutAnItemOrBytes) {
  SettingItem* found = reinterpret_cast<SettingItem*>(&inst_);
  EXPECT_EQ(ItemGetValue(nullptr, Item::dmOrientation, &found), 0u);
  EXPECT_EQ(found, nullptr);

  for (uint32_t id : {0u, kItemFirstRangeLast + 1, kItemSecondRangeFirst - 1, kItemSecondRangeLast + 1, 0xFFFFFFFFu}) {
    found = reinterpret_cast<SettingItem*>(&inst_);
    EXPECT_EQ(ItemGetValue(&inst_, id, &found), 0u) << id;
    EXPECT_EQ(found, nullptr) << id;
  }

  // A row that carries another id is no longer found at its place.
  SettingItem* item = ItemFind(&inst_, Item::dmDuplex);
  ASSERT_NE(item, nullptr);
  item->id = Item::dmOrientation;
  ItemReadsRowChanged(&inst_, item);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDuplex), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), Number(76, 2, true));
  item->id = Item::dmDuplex;
  ItemReadsRowChanged(&inst_, item);

  // The pointer in a pointer item's slot.
  const uint64_t pointer = 0x1122334455667788ull;
  std::memcpy(ItemPointerSlotAddress(buffer_.data(), 0), &pointer, sizeof(pointer));
  EXPECT_EQ(ItemGetValue(&inst_, kItemFontTable), pointer);

  inst_.buffer = nullptr;
  const uint32_t withRows[] = {Item::dmOrientation, Item::zdmLock000InfoBitDefault, Item::dmFormName, kItemFontTable};
  for (uint32_t id : withRows) {
    found = nullptr;
    EXPECT_EQ(ItemGetValue(&inst_, id, &found), 0u) << id;
    EXPECT_EQ(found, ItemFind(&inst_, id)) << id;
  }
  inst_.buffer = buffer_.data();
}

// A notice for a row that is not one of the decoded table's changes nothing.
TEST_F(ItemReadTest, ANoticeForARowOfAnotherTableChangesNothing) {
  SettingItem stranger = *ItemFind(&inst_, Item::dmOrientation);
  stranger.offset = 100;
  ItemReadsRowChanged(&inst_, &stranger);
  ItemReadsRowChanged(&inst_, reinterpret_cast<const SettingItem*>(
                                  reinterpret_cast<const uint8_t*>(ItemFind(&inst_, Item::dmOrientation)) + 8));
  ItemReadsRowChanged(&inst_, inst_.items + inst_.itemCount);
  ItemReadsRowChanged(&inst_, nullptr);
  ItemReadsRowChanged(nullptr, &stranger);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), Number(76, 2, true));
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDuplex), ItemReadCurrent(&inst_, ItemFind(&inst_, Item::dmDuplex)));
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST
// Builds with assertions stop at a read whose decode no longer matches its
// row: a row changed in place without notice.
TEST_F(ItemReadTest, ARowChangedWithoutNoticeStopsACheckedBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SettingItem* item = ItemFind(&inst_, Item::dmOrientation);
  item->offset = 100;
  EXPECT_DEATH(ItemGetValue(&inst_, Item::dmOrientation), "item 7: the decoded read");
  ItemReadsRowChanged(&inst_, item);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), Number(100, 2, true));
}
#endif

}  // namespace

/*
 * Runs the lock load, the lock-default read and write and the resolution rule against stored
 * printer data. The load tests set lock bits on the fixture's instance, store lock values and then
 * check the return value, the items and the effect of command 312. The first fixture replaces one
 * module handler with a counter; the second leaves the module table as it is, so the command shows
 * in the snapshot items. Marks planted beforehand tell an untouched item or byte from a written
 * one.
 */
#include "settings/storage/admin_locks.h"

#include <algorithm>
#include <cstring>

#include "settings/devmode/driver_devmode.h"
#include "settings/model/item_names.h"
#include "settings/model/model_query.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/module_codes.h"
#include "settings/storage/prn_store_fixture_test.h"

namespace {

// Global because the handler is a plain function pointer and cannot reach the fixture.
int g_commands312 = 0;
int CountLockCommand(SettingsInstance*, uint16_t code, void*) {
  if (code == kUcfCommandLockSnapshot) ++g_commands312;
  return 0;
}

class AdminLockTest : public PrnStoreTest {
 protected:
  void SetUp() override {
    PrnStoreTest::SetUp();
    g_commands312 = 0;
    rows_[8].CommandHandler = &CountLockCommand;  // records the administrator-lock command
  }
  // Lowest byte first, as the load's memcpy expects on a little-endian machine: Le32(3) is 03 00
  // 00 00.
  std::vector<BYTE> Le32(uint32_t v) {
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
  }
};

// Three loads with the tray and duplex locks on. At first only the tray value exists, then only
// the duplex value, then both: the answers are 0, 0 and 1, and a value that is present is applied
// each time.
TEST_F(AdminLockTest, MissingValueReportsButLaterLocksStillApply) {
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 1);  // Tray
  ItemSetValue(&inst_, Item::zdmLock000InfoBitDuplex, 1);  // Duplex
  // Not a value the test stores, so it shows that the missing duplex value leaves the item alone.
  ItemSetValue(&inst_, Item::zdmDuplexType, 5);
  SetData(u"LockTrayData", Le32(3));
  EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDuplexType), 5u);
  EXPECT_EQ(g_commands312, 0);

  // The tray value missing no longer leaves the duplex lock unapplied.
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"LockTrayData"));
  SetData(u"LockDuplexTypeData", Le32(2));
  EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDuplexType), 2u);

  SetData(u"LockTrayData", Le32(1));
  EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), 1);
  // One in total: neither of the two incomplete loads sent it.
  EXPECT_EQ(g_commands312, 1);
}

// The print-method value lands in two items, 209 and 689; the layout lock needs two values and
// also turns its select item on.
TEST_F(AdminLockTest, EachLockSetsItsItems) {
  ItemSetValue(&inst_, Item::zdmLock000InfoBitMedia, 1);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitPrintType, 1);
  ItemSetValue(&inst_, Item::zdmLock001InfoBitColor, 1);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitNupKind, 1);
  SetData(u"LockMediaData", Le32(4));
  SetData(u"LockPrnMethodData", Le32(2));
  SetData(u"LockColorData", Le32(1));
  SetData(u"LockNUPPOSTKindData", Le32(1));
  SetData(u"LockNUPTypeData", Le32(2));
  EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmMediaType), 4u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnMethod), 2u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLockPrnMethod), 2u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmColor), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectNup), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmNUPPOSTKind), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmNUPType), 2u);
}

// Without a usable feature the kind is -1 and the load ends before it writes the locked id, so
// item 152 is still 0.
TEST_F(AdminLockTest, ResolutionLockWithoutAModelFeature) {
  ItemSetValue(&inst_, Item::zdmLock000InfoBitResolution, 1);
  ItemSetValue(&inst_, Item::zdmLockDstResolutionBoth, 3);
  EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionBoth), 0u);
  EXPECT_EQ(g_commands312, 0);
}

// The resolution lock against a model: a Numeric resolution feature takes
// the locked id into item 152; a list feature leaves 152 alone; both take
// the row's two resolutions into items 38 and 39.
TEST_F(AdminLockTest, ResolutionLockFollowsTheModelsResolutionFeature) {
  struct Case {
    const char* model;
    uint32_t width;       // item 38 before the load
    uint32_t lockedId;    // item 10434
    int result;
    uint32_t both, w, h;  // items 152, 38, 39 after the load
    int commands;
    uint16_t featureType;  // of item 38's feature: 8 Numeric, 1 PickOne, 4 Boolean
  };
  // In the first row the feature is numeric and item 38 is 300, so the kind is 1: id 3 goes into
  // item 152 and its row gives 600 for items 38 and 39. With item 38 at 0 the kind is -1 and
  // nothing changes. A list with options has kind 0, which sets the two resolutions but not item
  // 152.
  const Case cases[] = {
      {"numeric_features.zmd", 300, 3, 1, 3, 600, 600, 1, 8},
      {"numeric_features.zmd", 300, 4, 1, 4, 1200, 1200, 1, 8},
      {"numeric_features.zmd", 0, 3, 0, 0, 0, 0, 0, 8},       // Numeric with item 38 zero: refused
      {"numeric_features.zmd", 300, 0, 0, 0, 300, 0, 0, 8},   // no row for id 0
      {"sample.zmd", 300, 3, 1, 0, 600, 600, 1, 1},           // list feature: 152 stays
      {"paper_metrics.zmd", 300, 3, 1, 0, 600, 600, 1, 1},
      {"resolution_no_options.zmd", 300, 3, 0, 0, 300, 0, 0, 1},  // a list without options: refused
      {"resolution_boolean.zmd", 300, 3, 0, 0, 300, 0, 0, 4},     // neither a list nor a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " id " + std::to_string(c.lockedId) + " w " + std::to_string(c.width));
    FixedImage image(StoredImage(ReadFixture(c.model)));
    ASSERT_TRUE(image.ok);
    // The instance only borrows the image, which is destroyed at the end of this pass; the pointer
    // is cleared below before that happens.
    inst_.image = image.image();
    // Cleared so that results of the case before cannot pass for this one's.
    ItemSetValue(&inst_, Item::zdmDstResolutionBoth, 0);
    ItemSetValue(&inst_, Item::zdmDstResolutionH, 0);
    g_commands312 = 0;
    ItemSetValue(&inst_, Item::zdmLock000InfoBitResolution, 1);
    ItemSetValue(&inst_, Item::zdmLockDstResolutionBoth, c.lockedId);
    ItemSetValue(&inst_, Item::zdmDstResolutionW, c.width);
    // Checks the fixture itself: with another feature type the case would take a different branch
    // than the one it stands for.
    EXPECT_EQ(ModelFeatureType(Item::zdmDstResolutionW, &inst_), c.featureType);
    EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), c.result);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionBoth), c.both);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionW), c.w);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionH), c.h);
    EXPECT_EQ(g_commands312, c.commands);
    inst_.image = nullptr;
  }
}

TEST(ResolutionKind, ByFeatureTypeOptionsAndItem) {
  struct Case {
    uint16_t type;
    int32_t options;
    int32_t resolution;
    int expected;
  };
  // The cases cover no feature, a list with and without options, a number at 0, free and with
  // options, and two types that are neither.
  const Case cases[] = {{0, -1, 600, -1}, {1, 0, 600, -1}, {1, 3, 600, 0}, {8, 0, 0, -1},
                        {8, 0, 600, 1},   {8, 2, 600, 0},  {4, 0, 600, -1}, {0x10, 0, 600, -1}};
  for (const Case& c : cases) EXPECT_EQ(PrnResolutionKindOf(c.type, c.options, c.resolution), c.expected);
  const ResolutionEntry* row = CapsFindResolution(3);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->xDpi, 600);
  EXPECT_EQ(row->yDpi, 600);
}

TEST_F(AdminLockTest, LockDefaultsAreStoredWithoutSecrets) {
  // Every byte is non-zero, so a zero in the stored value can only come from blanking.
  std::memset(lockDefault_.data(), 0x5A, kSettingsBufferSize);
  ASSERT_EQ(PrnWriteLockDefaults(printer_, &inst_), 1);
  std::vector<BYTE> blob;
  ASSERT_TRUE(Data(u"LockDefaultData", blob));
  ASSERT_EQ(blob.size(), kSettingsBufferSize);
  // The ids are spelled out here rather than shared with the code, so a secret item added there
  // needs adding here too.
  for (uint32_t id : {207u, 208u, 610u, 682u, 1113u, 1114u, 1115u, 1116u, 1552u}) {
    const uint8_t* at = ItemAddrIn(blob.data(), Item(id));
    ASSERT_NE(at, nullptr);
    for (uint32_t i = 0; i < ItemLength(Item(id)); ++i) ASSERT_EQ(at[i], 0) << id;
  }
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(blob[kItemPointerSlotOffset + i], 0);
  EXPECT_EQ(blob[100], 0x5A);
  // The pointer difference is the offset of item 207; the instance's own buffer still holds its
  // bytes there, because only a copy was blanked.
  EXPECT_EQ(lockDefault_[ItemAddrIn(lockDefault_.data(), Item(207)) - lockDefault_.data()], 0x5A);  // own copy kept
}

TEST_F(AdminLockTest, LockDefaultsAcceptOnlyAWholeBuffer) {
  std::vector<BYTE> blob(kSettingsBufferSize, 0x11);
  SetData(u"LockDefaultData", std::vector<BYTE>(100, 0x22));
  EXPECT_EQ(PrnReadLockDefaults(printer_, &inst_), 0);
  EXPECT_EQ(lockDefault_[0], 0);
  SetData(u"LockDefaultData", blob);
  ASSERT_EQ(PrnReadLockDefaults(printer_, &inst_), 1);
  // The expected buffer gets the same two repairs as the read value, region bases and pointer
  // slots; all other bytes must arrive unchanged.
  std::vector<uint8_t> expected(blob.begin(), blob.end());
  DevmodeSetRegionBases(expected.data());
  std::memset(expected.data() + kItemPointerSlotOffset, 0, 32);
  EXPECT_EQ(std::vector<uint8_t>(lockDefault_.begin(), lockDefault_.end()), expected);
  state_->lockDefault = nullptr;
  EXPECT_EQ(PrnReadLockDefaults(printer_, &inst_), 0);
  EXPECT_EQ(PrnWriteLockDefaults(printer_, &inst_), 0);
}

TEST_F(AdminLockTest, ClassLoadReadsLockDefaultsWhenTheDefaultLockIsSet) {
  std::vector<BYTE> blob(kSettingsBufferSize, 0x33);
  SetData(u"LockDefaultData", blob);
  // The single byte is a group value of lock bits; the bit set in it turns on the default lock,
  // which makes the class load read the lock defaults.
  SetData(u"zdmLock000InfoBit", {0x01});
  ASSERT_EQ(PrnLoadItems(printer_, &inst_, 2, 0, nullptr), 1);
  EXPECT_EQ(lockDefault_[200], 0x33);
}

}  // namespace

namespace {

// The lock load and the class load through the DLL's own module table: the
// administrator-lock row answers command 312 by snapshotting the lockable
// values into items 1202 to 1209.
class LockSnapshotTest : public PrnStoreTest {
 protected:
  // The order matches the snapshot array in the first test below, which is compared by index.
  static constexpr uint32_t kSnapshotItems[] = {1202, 1203, 1204, 1207, 1208, 1209};
  // A mark that differs from every value the tests expect in a snapshot; finding it again means
  // that none was taken.
  static constexpr uint64_t kUntouched = 0xEEEE;
  void MarkSnapshotItems() {
    for (uint32_t id : kSnapshotItems) ItemSetValue(&inst_, id, kUntouched);
  }
  void SetLe32(const char16_t* name, uint32_t v) {
    SetData(name, {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                   static_cast<BYTE>(v >> 24)});
  }
};

TEST_F(LockSnapshotTest, LockLoadSnapshotsTheLockedValuesOnlyWhenEveryValueExists) {
  struct Case {
    const char16_t* missing;  // the lock value deleted, or none
    int result;
  };
  const Case cases[] = {{nullptr, 1},
                        {u"LockTrayData", 0},
                        {u"LockMediaData", 0},
                        {u"LockPrnMethodData", 0},
                        {u"LockColorData", 0},
                        {u"LockNUPPOSTKindData", 0},
                        {u"LockNUPTypeData", 0},
                        {u"LockDuplexTypeData", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing != nullptr ? std::string(c.missing, c.missing + std::char_traits<char16_t>::length(c.missing))
                                      : std::string("none missing"));
    // The resolution lock is not among these bits, so the load does not depend on a model's
    // resolution feature.
    for (uint32_t bit : {10419u, 10420u, 10421u, 10423u, 10424u, 10426u}) ItemSetValue(&inst_, bit, 1);
    // All seven values are stored anew in each pass, because the pass before may have deleted one.
    SetLe32(u"LockTrayData", 7);
    SetLe32(u"LockMediaData", 4);
    SetLe32(u"LockPrnMethodData", 2);
    SetLe32(u"LockColorData", 1);
    SetLe32(u"LockNUPPOSTKindData", 3);
    SetLe32(u"LockNUPTypeData", 2);
    SetLe32(u"LockDuplexTypeData", 1);
    if (c.missing != nullptr) {
      ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", c.missing));
    }
    // Zero is none of the stored values, so a leftover of an earlier pass cannot look like an
    // applied one.
    for (uint32_t id : {13u, 54u, 91u, 92u, 94u, 209u, 689u, 15u}) ItemSetValue(&inst_, id, 0);
    ItemSetValue(&inst_, Item::zdmLockDstResolutionBoth, 5);
    MarkSnapshotItems();

    EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), c.result);
    // Every lock whose value exists is applied either way.
    const struct { const char16_t* name; uint32_t item; uint64_t value; } applied[] = {
        {u"LockTrayData", 13, 7},       {u"LockMediaData", 54, 4},      {u"LockPrnMethodData", 209, 2},
        {u"LockPrnMethodData", 689, 2}, {u"LockColorData", 15, 1},      {u"LockNUPPOSTKindData", 91, 3},
        {u"LockNUPTypeData", 92, 2},    {u"LockDuplexTypeData", 94, 1}};
    for (const auto& a : applied) {
      // Compares the text, not the pointers. A missing print-method value leaves both 209 and 689
      // at 0.
      const bool present = c.missing == nullptr || std::u16string_view(c.missing) != a.name;
      EXPECT_EQ(ItemGetValue(&inst_, a.item), present ? a.value : 0u) << a.item;
    }
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectNup), 1u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), 1u);
    // The snapshot of trays, media, layout, print method, locked resolution
    // and colour, or nothing at all.
    const uint64_t snapshot[] = {7, 4, 3, 2, 5, 1};
    // The arrays run in step: 7 belongs to item 1202, 4 to 1203, 3 to 1204, 2 to 1207, 5 to 1208
    // and 1 to 1209.
    for (size_t i = 0; i < std::size(kSnapshotItems); ++i) {
      EXPECT_EQ(ItemGetValue(&inst_, kSnapshotItems[i]), c.result == 1 ? snapshot[i] : kUntouched)
          << kSnapshotItems[i];
    }
  }
}

TEST_F(LockSnapshotTest, ResolutionLockSnapshotsTheLockedId) {
  FixedImage image(StoredImage(ReadFixture("numeric_features.zmd")));
  ASSERT_TRUE(image.ok);
  inst_.image = image.image();
  ItemSetValue(&inst_, Item::zdmLock000InfoBitResolution, 1);
  ItemSetValue(&inst_, Item::zdmLockDstResolutionBoth, 3);
  ItemSetValue(&inst_, Item::zdmDstResolutionW, 300);
  MarkSnapshotItems();
  EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDstResolutionBoth), 3u);
  // The snapshot holds the locked id 3, not the resolution 600 of its row.
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock007Info), 3u);
  // The resolution lock refused: no snapshot.
  ItemSetValue(&inst_, Item::zdmDstResolutionW, 0);
  // Marked again, since the load above overwrote the items. With item 38 now at 0 the kind is -1,
  // and the load returns before command 312.
  MarkSnapshotItems();
  EXPECT_EQ(PrnLoadAdminLocks(printer_, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock007Info), kUntouched);
  inst_.image = nullptr;
}

TEST_F(LockSnapshotTest, WorkingClassLoadSnapshotsOnceAtItem1201) {
  struct Case {
    int itemClass;
    bool snapshot;
  };
  const Case cases[] = {{kPrnClassWorking, true}, {kPrnClassAll, true}, {kPrnClassPrinter, false},
                        {kPrnClassDevmode, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemClass);
    // The three values differ from each other and from the mark, so each snapshot item shows which
    // one it copied.
    ItemSetValue(&inst_, Item::dmDefaultSource, 9);
    ItemSetValue(&inst_, Item::zdmMediaType, 6);
    ItemSetValue(&inst_, Item::dmColor, 2);
    MarkSnapshotItems();
    ASSERT_EQ(PrnLoadItems(printer_, &inst_, c.itemClass, 0, nullptr), 1);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock001Info), c.snapshot ? 9u : kUntouched);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock002Info), c.snapshot ? 6u : kUntouched);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock008Info), c.snapshot ? 2u : kUntouched);
  }
}

TEST_F(LockSnapshotTest, LockDefaultsTakeOnlyAValueOfExactlyOneBuffer) {
  // One byte short and one byte long bracket the single size accepted; an empty value and twice
  // the size are refused as well.
  const size_t sizes[] = {0, 1, 100, kSettingsBufferSize - 1, kSettingsBufferSize + 1, 2 * kSettingsBufferSize};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    // Refilled for each size with a byte unlike the stored 0x11, so even a partial copy would
    // show.
    std::memset(lockDefault_.data(), 0x44, kSettingsBufferSize);
    SetData(u"LockDefaultData", std::vector<BYTE>(size, 0x11));
    EXPECT_EQ(PrnReadLockDefaults(printer_, &inst_), 0);
    EXPECT_TRUE(std::all_of(lockDefault_.begin(), lockDefault_.end(), [](uint8_t b) { return b == 0x44; }));
  }
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"LockDefaultData"));
  EXPECT_EQ(PrnReadLockDefaults(printer_, &inst_), 0);
  SetData(u"LockDefaultData", std::vector<BYTE>(kSettingsBufferSize, 0x11));
  EXPECT_EQ(PrnReadLockDefaults(printer_, &inst_), 1);
  // The last byte shows that the copy reaches the end of the buffer.
  EXPECT_EQ(lockDefault_[kSettingsBufferSize - 1], 0x11);
}

}  // namespace

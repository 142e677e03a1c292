/*
 * Pins the stored layout of the private part with literal byte offsets, so that a moved constant
 * shows up even when writer and reader still agree with each other. The header and region tests
 * work on a bare buffer of devmode size, the others on the fixture's settings buffer through
 * inst_. Where a test must prove that bytes were left alone, it fills them with a pattern first
 * and looks for that pattern afterwards.
 */
#include "settings/devmode/driver_devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/store_fixture_test.h"

namespace {

int32_t Get32(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
uint16_t Get16(const uint8_t* at) {
  uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

// Devmode offsets are 220 plus the private offset: the model id at 349 is private byte 129. The
// tag "priv" and the version 322 come from the fixture's model.
TEST_F(StoreTest, PrivateHeaderWritesOnlyItsFields) {
  std::vector<uint8_t> dm(kDriverDevmodeSize, 0);
  DevmodeWritePrivateHeader(dm.data(), &inst_);
  EXPECT_EQ(std::memcmp(dm.data() + 220, "ZELT", 4), 0);
  EXPECT_EQ(std::memcmp(dm.data() + 349, "priv", 4), 0);
  EXPECT_EQ(Get32(dm.data() + 353), 1016);
  EXPECT_EQ(Get32(dm.data() + 357), 322);
  EXPECT_EQ(Get16(dm.data() + 361), 0);
  EXPECT_EQ(Get16(dm.data() + 363), 1236);
  EXPECT_EQ(Get16(dm.data() + 365), 6500);
  // The whole image is compared, so a stray write anywhere fails. Item 704 and the first base are
  // written as 0 and therefore need no line here.
  std::vector<uint8_t> expected(kDriverDevmodeSize, 0);
  std::memcpy(expected.data() + 220, "ZELT", 4);
  std::memcpy(expected.data() + 349, "priv", 4);
  const int32_t size = 1016, version = 322;
  const uint16_t b2 = 1236, b3 = 6500;
  std::memcpy(expected.data() + 353, &size, 4);
  std::memcpy(expected.data() + 357, &version, 4);
  std::memcpy(expected.data() + 363, &b2, 2);
  std::memcpy(expected.data() + 365, &b3, 2);
  EXPECT_EQ(dm, expected);
  // The same four bytes read as a number, lowest byte first: 'p' 'r' 'i' 'v' is 70 72 69 76, hence
  // 0x76697270.
  EXPECT_EQ(PrivGetPrivateTag(dm.data()), 0x76697270);
  EXPECT_EQ(PrivGetPrivateSize(dm.data()), 1016);
  EXPECT_EQ(PrivGetDataVersion(dm.data()), 322);
}

// A private part copied in from outside with other bases is repaired to
// this build's bases, and only those six bytes change.
TEST(DriverDevmode, RegionBasesAreRepaired) {
  // Each base reads as 0x7777, which is 30583 and matches none of 0, 1236 and 6500.
  std::vector<uint8_t> dm(kDriverDevmodeSize, 0x77);
  EXPECT_EQ(DevmodeHasRegionBases(dm.data()), 0);
  DevmodeSetRegionBases(dm.data());
  EXPECT_EQ(DevmodeHasRegionBases(dm.data()), 1);
  for (uint32_t i = 0; i < kDriverDevmodeSize; ++i) {
    if (i >= 361 && i < 367) continue;
    ASSERT_EQ(dm[i], 0x77) << i;
  }
}

TEST_F(StoreTest, CommonBlockNamesAreCutToTheirFields) {
  static const WCHAR longName[] = u"ABCDEFGHIJKLMNOPQRST.INI";
  model_.settingsIniName = longName;
  // Byte 68 is dmSize in DEVMODEW; it gets the public size before the private part is looked up.
  uint16_t dmSize = 220;
  std::memcpy(At(68), &dmSize, 2);
  // Covers private bytes 56 to 128: the mark, the version, the member and the caps bytes.
  std::memset(At(220 + 56), 0x11, 73);
  DevmodeInitCommonBlock(&inst_);
  EXPECT_EQ(std::memcmp(At(220 + 8), "ABCDEFGHIJKLMNO", 16), 0);  // 15 and the terminator
  EXPECT_EQ(std::memcmp(At(220 + 24), "01.00", 6), 0);
  EXPECT_EQ(buffer_[220 + 56], 0);
  EXPECT_EQ(buffer_[220 + 57], 0x11);  // the rest of the mark is left
  EXPECT_EQ(buffer_[220 + 64], 0);
  for (uint32_t i = 65; i < 129; ++i) ASSERT_EQ(buffer_[220 + i], 0) << i;
}

TEST_F(StoreTest, FlagSettersWriteTheirBytes) {
  struct Case {
    void (*set)(SettingsInstance*);
    uint32_t id;
    uint8_t value;
  } cases[] = {{DevmodeSetCallSrc, 706, 1},        {DevmodeSetOSKindNt5, 707, 2},
               {DevmodeSetOSKindWin98, 707, 3},    {DevmodeSetBatchInst, 708, 1},
               {DevmodeSetBiDirect, 710, 1},       {DevmodeSetPresentUIMode, 712, 1},
               {DevmodeSetBidiSupport, 713, 1},    {DevmodeSetServerClientMode, 714, 1},
               {DevmodeSetUserCodeFIX, 715, 1},    {DevmodeSetPYInstalled, 717, 1},
               {DevmodeSetKEInstalled, 705, 1}};
  for (const Case& c : cases) {
    // Zeroed for each case, so that a value left by the one before, such as the 2 in item 707,
    // cannot pass for a write.
    buffer_.assign(kSettingsBufferSize, 0);
    c.set(&inst_);
    EXPECT_EQ(ItemGetValue(&inst_, c.id), c.value) << c.id;
    // The raw byte is checked besides the item, which ties the item table to the fixed flag
    // offsets.
    EXPECT_EQ(buffer_[DevmodeFlagOffset(c.id)], c.value);
  }
  DevmodeSetPropertyTypeDocument(&inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPropertyType), 0u);
}

}  // namespace

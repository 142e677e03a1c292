/*
 * Writes setting items by id or by row and checks the outcome through the store's own reads, as
 * raw bytes in the settings buffer, and in the dirty and change words of the instance state. The
 * later tests compare a read by id with a read through the item's row. The two agree only while
 * the reads worked out in advance follow the rows, so a changed row has to be announced and a
 * grown table attached again.
 */
#include "settings/model/item_store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/item_names.h"
#include "settings/model/store_fixture_test.h"

namespace {

// The first item of a type code in a region, for typed-access cases.
SettingItem* FirstOfType(SettingsInstance* inst, uint32_t type) {
  for (uint32_t i = 0; i < inst->itemCount; ++i) {
    SettingItem& item = inst->items[i];
    // Rows of region 0 have no place in the buffer and pointer items live in fixed slots, so
    // neither can be filled through the row's address.
    if (ItemType(&item) == type && ItemRegion(&item) != 0 && ItemPointerSlotIndex(item.id) < 0) return &item;
  }
  return nullptr;
}

TEST_F(StoreTest, TypedReadsWidenBySign) {
  // Types 1 and 2 widen their sign, but only to 32 bits: 0xFF in type 1 reads as 0xFFFFFFFF, with
  // the upper half of the 64-bit answer 0. Types 4 and 5 read the same raw bytes as 255 and
  // 0x8000.
  struct Case {
    uint32_t type;
    uint32_t raw;
    uint64_t want;
  } cases[] = {
      {1, 0xFF, 0xFFFFFFFFu},     {4, 0xFF, 255},           {2, 0x8000, 0xFFFF8000u},
      {5, 0x8000, 0x8000},        {3, 0xFFFFFFFF, 0xFFFFFFFFu}, {6, 0x12345678, 0x12345678},
  };
  for (const Case& c : cases) {
    SettingItem* item = FirstOfType(&inst_, c.type);
    ASSERT_NE(item, nullptr) << c.type;
    uint8_t* at = ItemAddrCurrent(&inst_, item);
    ASSERT_NE(at, nullptr);
    std::memcpy(at, &c.raw, ItemLength(item) < 4 ? ItemLength(item) : 4);
    EXPECT_EQ(ItemReadCurrent(&inst_, item), c.want) << "type " << c.type << " item " << item->id;
  }
}

TEST_F(StoreTest, BitItemTouchesOnlyItsBit) {
  // 10419 is bit 1 of region-2 byte 340 (buffer byte 1576).
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 1);
  EXPECT_EQ(buffer_[1576], 0x02);
  *At(1576) = 0xFF;
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 0);
  // 0xFF without bit 1 (0x02) is 0xFD, so the other seven bits of the byte survived the write.
  EXPECT_EQ(buffer_[1576], 0xFD);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLock000InfoBitDefault), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLock000InfoBitTray), 0u);
  // Item 58 is bit 3 of the 32-bit word at private offset +216.
  std::vector<uint8_t> zero(kSettingsBufferSize);
  buffer_.assign(kSettingsBufferSize, 0);
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  const uint8_t want[4] = {0x08, 0, 0, 0};
  // The private part starts at buffer byte 220, so offset 216 is byte 436, and bit 3 is 0x08 in
  // the lowest byte of the little-endian word.
  EXPECT_EQ(std::memcmp(At(436), want, 4), 0);
  buffer_[436] = 0;
  EXPECT_EQ(std::memcmp(buffer_.data(), zero.data(), zero.size()), 0);
}

TEST_F(StoreTest, WriteProtocolMarksItemAndInstance) {
  SettingItem* item = Item(12);
  ItemWriteCurrent(&inst_, item, 3);
  EXPECT_EQ(item->stateBits & kItemStateWriteMask, 1u);
  EXPECT_EQ(state_->dirty, 1u);
  // The snapshot writer stores without the protocol.
  state_->dirty = 0;
  SettingItem* other = Item(13);
  // The snapshot is stored apart from the current value: item 13 holds 7 there while its current
  // value stays 0.
  ItemWriteSnapshot(&inst_, other, 7);
  EXPECT_EQ(ItemGetSnapshotValue(&inst_, Item::dmDefaultSource), 7u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 0u);
  EXPECT_EQ(state_->dirty, 0u);
  EXPECT_EQ(other->stateBits & kItemStateWriteMask, 0u);
}

TEST_F(StoreTest, ScaleMirrorWhileScaleTypeIsOne) {
  ItemSetValue(&inst_, Item::zdmScaleType, 1);
  ItemSetValue(&inst_, Item::zdmScaleH, 150);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmScaleV), 150u);
  // Leaving scale type 1 stops the copying but does not take back the 150 already copied into
  // zdmScaleV.
  ItemSetValue(&inst_, Item::zdmScaleType, 0);
  ItemSetValue(&inst_, Item::zdmScaleH, 75);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmScaleH), 75u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmScaleV), 150u);
}

TEST_F(StoreTest, ChangeMaskAndChangeFlagWord) {
  SettingItem* item = Item(12);
  item->changeMask = 0x1030000;
  state_->changeFlags = 0x5;
  ItemWriteCurrent(&inst_, item, 2);
  EXPECT_EQ(InstGetChangeFlags(&inst_), 0x1030005u);
  // A nonzero value replaces the low flags, 5 by 3, yet keeps the raised 0x1030000; setting 0
  // clears the whole word.
  InstSetChangeFlags(&inst_, 0x3);
  EXPECT_EQ(InstGetChangeFlags(&inst_), 0x1030003u);
  InstSetChangeFlags(&inst_, 0);
  EXPECT_EQ(InstGetChangeFlags(&inst_), 0u);
  // Mask bits outside 0x11F0000 raise nothing.
  item->changeMask = 0x20000001;
  ItemWriteCurrent(&inst_, item, 3);
  EXPECT_EQ(InstGetChangeFlags(&inst_), 0u);
  // Clearing from 0x10000000 up also clears the undo copies' words.
  state_->changeFlags = 0x30000001;
  state_->undoChangeFlags[0] = state_->undoChangeFlags[2] = 0x30000000;
  InstClearChangeFlags(&inst_, 0x10000000);
  EXPECT_EQ(state_->changeFlags, 0x20000001u);
  EXPECT_EQ(state_->undoChangeFlags[0], 0x20000000u);
  EXPECT_EQ(state_->undoChangeFlags[2], 0x20000000u);
  InstClearChangeFlags(&inst_, 0x1);
  EXPECT_EQ(state_->changeFlags, 0x20000000u);
}

TEST_F(StoreTest, PointerItemsUseTheirFixedSlots) {
  int array[4] = {};
  ItemSetValue(&inst_, Item::zdmDeviceFont, reinterpret_cast<uintptr_t>(array));
  uint64_t slot = 0;
  std::memcpy(&slot, At(1584 + 8), 8);
  // The slot holds the array's address itself, so the array stays the caller's and must outlive
  // its use through the item.
  EXPECT_EQ(slot, reinterpret_cast<uintptr_t>(array));
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDeviceFont), reinterpret_cast<uintptr_t>(array));
  EXPECT_EQ(state_->dirty, 0u);  // no write protocol
  // Slots lie eight bytes apart from 1584, so 24 is index 3, the highest that
  // ItemPointerSlotAddress accepts. dmCopies is answered with index 0.
  EXPECT_EQ(ItemPointerSlot(buffer_.data(), Item::zdmInstOptionFont), At(1584 + 24));
  EXPECT_EQ(ItemPointerSlot(buffer_.data(), Item::dmCopies), At(1584));
}

TEST_F(StoreTest, NoBufferReadsZeroAndIgnoresWrites) {
  inst_.buffer = nullptr;
  // The write is dropped silently, before the write protocol, so dirty stays 0.
  ItemSetValue(&inst_, Item::dmCopies, 5);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmCopies), 0u);
  EXPECT_EQ(state_->dirty, 0u);
  EXPECT_EQ(ItemAddrCurrent(&inst_, Item(12)), nullptr);
  EXPECT_EQ(ItemGetValue(&inst_, 0), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, 5000), 0u);
  InstSetTse(&inst_, 1);
  EXPECT_EQ(InstGetTse(&inst_), 0);
}

TEST_F(StoreTest, CodesGoThroughTheValueMap) {
  SettingItem* orientation = Item(7);
  // The map pairs a stored value with a code: 2027 is stored as 2, and the read by code turns the
  // 2 back into 2027.
  ItemWriteCode(&inst_, orientation, 2027);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), 2u);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::dmOrientation), 2027u);
}

// An option code is no value of a text, byte or pointer item: a code written
// into one (a model default, a setting from outside) leaves it as it was.
TEST_F(StoreTest, CodesAreNotWrittenIntoTextBytesOrPointerItems) {
  SettingItem* text = Item(Item::zdmSavePrintFileName);
  ASSERT_NE(ItemSetString(&inst_, text, u"kept"), nullptr);
  int array[4] = {};
  ItemSetValue(&inst_, Item::zdmDeviceFont, reinterpret_cast<uintptr_t>(array));
  state_->dirty = 0;
  for (uint64_t code : {uint64_t{0}, uint64_t{0x40}, uint64_t{38}}) {
    SCOPED_TRACE(code);
    // ItemWriteCurrent takes the value for a wide text item as the address of the text, so a small
    // code passed on to it would be used as a pointer.
    ItemWriteCode(&inst_, text, code);
    ItemSetCodeById(&inst_, Item::zdmDeviceFont, code);
    WCHAR out[64];
    ASSERT_NE(ItemGetString(&inst_, text, out), nullptr);
    EXPECT_EQ(std::u16string(out), u"kept");
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDeviceFont), reinterpret_cast<uintptr_t>(array));
    EXPECT_EQ(state_->dirty, 0u);
  }
}

// ---------------------------------------------------------------------------
// Text items

TEST_F(StoreTest, AnsiTextIsCutToLeaveATerminator) {
  SettingItem* item = Item(202);  // char[9]
  ASSERT_EQ(ItemLength(item), 9u);
  WCHAR out[64];
  ASSERT_NE(ItemSetString(&inst_, item, u"ABCDEFGHIJKL"), nullptr);
  ASSERT_NE(ItemGetString(&inst_, item, out), nullptr);
  EXPECT_EQ(std::u16string(out), u"ABCDEFGH");
  EXPECT_EQ(ItemAddrCurrent(&inst_, item)[8], 0);
  EXPECT_EQ(state_->dirty, 1u);
  ItemSetString(&inst_, item, u"xy");
  ItemGetString(&inst_, item, out);
  EXPECT_EQ(std::u16string(out), u"xy");
  EXPECT_EQ(ItemAddrCurrent(&inst_, item)[3], 0);  // the rest zero-filled
}

TEST_F(StoreTest, UnterminatedFieldFromOutsideIsReadBounded) {
  SettingItem* item = Item(202);
  uint8_t* at = ItemAddrCurrent(&inst_, item);
  std::memset(at, 'Q', 9);
  std::memset(at + 9, 'R', 9);  // the next field, also unterminated
  WCHAR out[9];
  ItemGetString(&inst_, item, out);
  // The ninth Q gives way to the terminator and no R is read, so the nine characters of out are
  // enough.
  EXPECT_EQ(std::u16string(out), u"QQQQQQQQ");
}

TEST_F(StoreTest, WideTextAndNonTextItems) {
  SettingItem* wide = nullptr;
  for (uint32_t i = 0; i < inst_.itemCount && wide == nullptr; ++i) {
    if (ItemType(&inst_.items[i]) == 11 && ItemRegion(&inst_.items[i]) != 0) wide = &inst_.items[i];
  }
  ASSERT_NE(wide, nullptr);
  // One character for each byte of the field, twice what a wide field can hold. A field of 64
  // bytes would keep 31 characters and the terminator.
  std::u16string longText(ItemLength(wide), u'z');
  WCHAR out[2048];
  ItemSetString(&inst_, wide, longText.c_str());
  ItemGetString(&inst_, wide, out);
  EXPECT_EQ(std::u16string(out).size(), ItemLength(wide) / 2 - 1);
  // A text written by address copies at most the source's own length.
  const char16_t shortText[] = u"ab";
  // The array has only three characters, so copying the whole field length would read past its
  // end.
  ItemWriteCurrent(&inst_, wide, reinterpret_cast<uintptr_t>(shortText));
  ItemGetString(&inst_, wide, out);
  EXPECT_EQ(std::u16string(out), u"ab");
  SettingItem* number = Item(12);
  WCHAR small[8];
  ItemGetString(&inst_, FirstOfType(&inst_, 6), out);
  // A number item answers with the start of a fixed text, cut to its own length: three characters
  // here, one for item 12.
  EXPECT_EQ(std::u16string(out), u"wro");
  ItemGetString(&inst_, number, small);
  EXPECT_EQ(std::u16string(small), u"w");
  EXPECT_EQ(ItemSetString(&inst_, number, u"x"), nullptr);
}

// ---------------------------------------------------------------------------
// Units and limits

TEST_F(StoreTest, FreeSizeLimitsRoundInward) {
  model_.freeWidthMin = 3306;
  model_.freeWidthMax = 14030;
  model_.freeLengthMin = 6992;
  model_.freeLengthMax = 20408;
  // The inch limits can be traced with 12 dots to a unit: 3306 / 12 = 275.5 goes up to 276, and
  // 14030 / 12 = 1169.2 goes down to 1169, so a size at either limit stays within the model's
  // dots.
  struct Case {
    uint32_t unit;
    uint32_t id;
    int32_t min, max;
  } cases[] = {{0, 916, 700, 2970}, {1, 916, 276, 1169}, {0, 917, 1480, 4320}, {1, 917, 583, 1700}};
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmDspUnit, c.unit);
    int32_t lo = 0, hi = 0;
    ASSERT_EQ(ItemFreeSizeLimits(&inst_, c.id, &lo, &hi), 1);
    EXPECT_EQ(lo, c.min) << c.unit << " " << c.id;
    EXPECT_EQ(hi, c.max) << c.unit << " " << c.id;
  }
  EXPECT_EQ(ItemFreeSizeLimits(&inst_, Item::wdmFreeSizeTray, nullptr, nullptr), 0);
}

TEST_F(StoreTest, DisplayUnitConversions) {
  ItemSetValue(&inst_, Item::zdmDspUnit, 0);
  EXPECT_EQ(ItemIsMetric(&inst_), 1);
  EXPECT_EQ(ItemUnitsToDots(&inst_, 0, 10), 46);
  EXPECT_EQ(ItemDotsToUnits(&inst_, 0, 47), 10);
  EXPECT_EQ(ItemDotsToUnits(&inst_, 0, -1), 0);
  ItemSetValue(&inst_, Item::zdmDspUnit, 1);
  // With an item id the conversion also stores the dots in that item; with id 0 it only converts.
  EXPECT_EQ(ItemUnitsToDots(&inst_, Item::zdmPaperFreeSizeWidth, 100), 1200);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPaperFreeSizeWidth), 1200u);
  // The item's stored 1200 dots are converted, not the 0 passed in: 1200 / 12 = 100.
  EXPECT_EQ(ItemDotsToUnits(&inst_, Item::zdmPaperFreeSizeWidth, 0), 100);
  EXPECT_EQ(ItemUnitsToDots(&inst_, 0, -5), 0);
}

// ---------------------------------------------------------------------------
// Derived answers

TEST_F(StoreTest, InchRegionAndEffectivePaper) {
  // In these cases zdmHiddenFunc16 turns the answer round. Driver type 1 with locale 1 gives 1,
  // but 0 once it is set; driver type 0 gives 1 while it is set.
  struct Case {
    uint32_t driverType, locale, hidden16;
    int inch;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {1, 0, 0, 0}, {1, 1, 1, 0}, {0, 1, 1, 1}};
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmDriverType, c.driverType);
    ItemSetValue(&inst_, Item::zdmLocaleID, c.locale);
    ItemSetValue(&inst_, Item::zdmHiddenFunc16, c.hidden16);
    EXPECT_EQ(ItemIsInchRegion(&inst_), c.inch) << c.driverType << c.locale << c.hidden16;
  }
  ItemSetValue(&inst_, Item::zdmDriverType, 0);
  ItemSetValue(&inst_, Item::zdmHiddenFunc16, 0);
  ItemSetValue(&inst_, Item::dmPaperSize, 11);
  ItemSetValue(&inst_, Item::zdmOutPaperSize, 1024);
  // 1024 gives way to dmPaperSize, 1026 ends at 9 here, and a value such as 5 is the answer
  // itself.
  EXPECT_EQ(ItemGetEffectivePaperSize(&inst_), 11);
  ItemSetValue(&inst_, Item::zdmOutPaperSize, 1026);
  EXPECT_EQ(ItemGetEffectivePaperSize(&inst_), 9);  // A4 with no module answering
  ItemSetValue(&inst_, Item::zdmOutPaperSize, 5);
  EXPECT_EQ(ItemGetEffectivePaperSize(&inst_), 5);
}

TEST_F(StoreTest, LocksCharsOneStepAndMacro) {
  EXPECT_EQ(LockIsAnyActive(&inst_), 0);
  ItemSetValue(&inst_, Item::zdmLock001InfoBit7, 1);
  EXPECT_EQ(LockIsAnyActive(&inst_), 1);
  ItemSetValue(&inst_, Item::zdmLock001InfoBitColor, 1);
  EXPECT_EQ(LockIsColor(&inst_), 1);
  EXPECT_EQ(LockIsDefault(&inst_), 0);

  EXPECT_EQ(ItemIsCharAllowed(8, 1), 1);
  EXPECT_EQ(ItemIsCharAllowed('"', 1), 0);
  // The second argument picks the set of rules: 1 refuses the colon, 2 accepts it, and 3 refuses
  // even the letter a.
  EXPECT_EQ(ItemIsCharAllowed(':', 1), 0);
  EXPECT_EQ(ItemIsCharAllowed(':', 2), 1);
  EXPECT_EQ(ItemIsCharAllowed(0x7F, 2), 0);
  EXPECT_EQ(ItemIsCharAllowed('a', 3), 0);

  int state = 0;
  ItemApplyOneStepOption(Item::zdmSourceOptionType1Step, 105, &state, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdm1StepOptionNum), 1u);
  ItemApplyOneStepOption(Item::zdmSourceOptionType1Step, 106, &state, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdm1StepOptionNum), 2u);
  EXPECT_EQ(state, 2);
  // 105 stored 1 and 106 stored 2. The code 30 is outside that choice and leaves the 2 in place.
  ItemApplyOneStepOption(Item::zdmSourceOptionType1Step, 30, &state, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdm1StepOptionNum), 2u);

  ItemSetBalanceMacro(600, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmBalanceMacro), 17u);
  ItemSetBalanceMacro(1200, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmBalanceMacro), 18u);
  ItemSetValue(&inst_, Item::zdmUseUserMacro, 1);
  // 600 would store 17, so the 18 left by the call with 1200 shows that the user macro setting
  // blocks the change.
  ItemSetBalanceMacro(600, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmBalanceMacro), 18u);

  EXPECT_EQ(ItemGetCustomFunc(&inst_, Item::wdmPrintPostTray9Name), 0u);
}

TEST_F(StoreTest, IdentStringFollowsDriverType) {
  ItemWriteIdentString(&inst_);
  WCHAR out[64];
  ItemGetString(&inst_, Item(10274), out);
  EXPECT_EQ(StrLenW(out, 64), 14u);
  std::u16string first(out);
  ItemSetValue(&inst_, Item::zdmDriverType, 1);
  ItemWriteIdentString(&inst_);
  ItemGetString(&inst_, Item(10274), out);
  EXPECT_NE(std::u16string(out), first);
}

// ---------------------------------------------------------------------------
// Fixed-offset accessors

// The fixed offsets agree with the item table's places of the same items.
TEST_F(StoreTest, PrivateAccessorsMatchTheItemTable) {
  // The accessors work on a bare buffer with offsets of their own. If an item moved in the table
  // alone, they would go on reading its old bytes.
  for (uint32_t id = kPrivFlagFirstItem; id <= kPrivFlagLastItem; ++id) {
    EXPECT_EQ(DevmodeFlagOffset(id), Item(id)->offset) << id;
  }
  struct Place {
    uint32_t id;
    uint32_t offset;
  } places[] = {{348, 852}, {153, 576}, {447, 896}, {562, 1020}, {689, 1178}, {35, 368}, {242, 811}};
  for (const Place& p : places) EXPECT_EQ(Item(p.id)->offset, p.offset) << p.id;
}

TEST_F(StoreTest, PrivateAccessorsKeepEveryBit) {
  uint8_t* dm = buffer_.data();
  PrivSetHidden2Func(dm, 0xFFFF0001u);
  EXPECT_EQ(PrivGetHidden2Func(dm), 0xFFFF0001u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmHidden2Func31), 1u);  // bit 31
  PrivSetJobErrBit(dm, 1);
  PrivSetJobCompleteBit(dm, 1);
  // Complete is bit 0 and error is bit 1, so both give 3 and clearing complete leaves 2.
  EXPECT_EQ(PrivGetSupportFunc2Select(dm), 3u);
  PrivSetJobCompleteBit(dm, 0);
  EXPECT_EQ(PrivGetSupportFunc2Select(dm), 2u);
  PrivSetFrontFunc(dm, 0x80000008u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFrontFunc), 0x80000008u);
  PrivSetQualityFunc(dm, 0x8001);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmQualityFuncReducedToneLevel), 1u);
  InstSetAdmin(&inst_, 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmAdmin), 1u);
  // These setters write straight into the buffer and do not go through the write protocol.
  EXPECT_EQ(state_->dirty, 0u);
}

}  // namespace

namespace {

// A read by id answers what the item's own row decodes, for every item of
// the table and every byte pattern, also while a row lends the item another
// type and for an instance without a buffer.
TEST_F(StoreTest, ReadsByIdDecodeLikeTheItemsRow) {
  const uint8_t patterns[] = {0x00, 0xFF, 0x80, 0x7F, 0x5A};
  for (const uint8_t pattern : patterns) {
    // Neighbouring bytes differ by 7, wrapping at 256, so a read at a wrong offset or width rarely
    // matches by chance. From 0xFF the second byte is 0x06.
    for (uint32_t i = 0; i < kSettingsBufferSize; ++i) inst_.buffer[i] = static_cast<uint8_t>(pattern + i * 7);
    for (uint32_t i = 0; i < inst_.itemCount; ++i) {
      const SettingItem& item = inst_.items[i];
      const auto id = static_cast<uint32_t>(item.id);
      // Text items answer with an address rather than a number, so for them this compares where
      // the two reads point.
      ASSERT_EQ(ItemGetValue(&inst_, id), ItemReadCurrent(&inst_, &item)) << "item " << id << " pattern " << int(pattern);
    }
  }
  // Ids that are no items read 0.
  for (uint32_t id : {0u, kItemFirstRangeLast + 1, kItemSecondRangeFirst - 1, kItemSecondRangeLast + 1, 0xFFFFFFFFu})
    EXPECT_EQ(ItemGetValue(&inst_, id), 0u) << id;

  // A row that lends its item another type or region decodes by the loan.
  SettingItem* item = ItemFind(&inst_, Item::dmOrientation);
  ASSERT_NE(item, nullptr);
  const SettingItem saved = *item;
  struct Loan {
    const char* what;
    uint64_t attributes;
    uint64_t offset;
  } const loans[] = {
      {"signed byte", ItemMakeAttributes(kItemTypeInt8, 1, ItemRegion(&saved)), saved.offset},
      {"32 bits", ItemMakeAttributes(kItemTypeUInt32, 4, ItemRegion(&saved)), saved.offset},
      {"no region", ItemMakeAttributes(ItemType(&saved), ItemLength(&saved), 0), saved.offset},
      // Twin items name another item's bytes with their own type unchanged.
      {"other offset", saved.attributes, saved.offset + 2},
      {"offset past its region", saved.attributes, kItemRegionSize[ItemRegion(&saved)] - 1},
  };
  // Without a region, or with bytes past the region's end, ItemReadOfRow makes a word read with
  // mask 0, which answers 0. The last loan starts on the region's last byte, where only a one-byte
  // item fits.
  for (const Loan& loan : loans) {
    item->attributes = loan.attributes;
    item->offset = loan.offset;
    // Reads by id use what was worked out from the row before the edit. Without this call they
    // would answer for the old row.
    ItemReadsRowChanged(&inst_, item);
    EXPECT_EQ(ItemGetValue(&inst_, Item::dmOrientation), ItemReadCurrent(&inst_, item)) << loan.what;
  }
  *item = saved;
  ItemReadsRowChanged(&inst_, item);

  uint8_t* buffer = inst_.buffer;
  // The worked-out reads remain while the buffer is gone, so the null buffer has to be noticed at
  // read time.
  inst_.buffer = nullptr;
  for (uint32_t id : {Item::dmOrientation, Item::zdmLock000InfoBitDefault, Item::dmFormName})
    EXPECT_EQ(ItemGetValue(&inst_, id), 0u) << id;
  inst_.buffer = buffer;
}

}  // namespace

namespace {

// A table longer than the static one: reads by an id of neither range (also
// one that an extra row carries) find no item and read 0, as ItemFind says;
// the static rows before the extra ones still read as their rows decode.
TEST_F(StoreTest, ReadsByIdOutsideTheStaticTableGoTheLongWay) {
  // Copied by value, since push_back may move the rows and leave a pointer into them dangling.
  const SettingItem numeric = *ItemFind(&inst_, Item::dmOrientation);
  const uint32_t outside[] = {kItemFirstRangeLast + 1, kItemSecondRangeFirst - 1, kItemSecondRangeLast + 1, 20000u,
                              0xFFFFFFFFu};
  for (const uint32_t id : outside) {
    SettingItem extra = numeric;
    extra.id = id;
    copy_.items.push_back(extra);
  }
  // Needed again after push_back: it renews the row pointer and the count and works out the reads.
  // Those cover the first kSettingItemCount rows, so the extra ones have none.
  ItemTableAttach(inst_, copy_);
  ASSERT_GT(inst_.itemCount, kSettingItemCount);
  for (uint32_t i = 0; i < kSettingsBufferSize; ++i) inst_.buffer[i] = static_cast<uint8_t>(0x11 + i * 5);

  for (const uint32_t id : outside) {
    // A non-null marker that is never used as an item; the null found afterwards must therefore
    // come from the call.
    SettingItem* found = reinterpret_cast<SettingItem*>(&inst_);
    EXPECT_EQ(ItemGetValue(&inst_, id), 0u) << id;
    EXPECT_EQ(ItemGetValue(&inst_, id, &found), 0u) << id;
    EXPECT_EQ(found, nullptr) << id;
    EXPECT_EQ(ItemFind(&inst_, id), nullptr) << id;
  }
  const uint32_t inside[] = {Item::dmOrientation, Item::zdmLock000InfoBitDefault, Item::dmFormName,
                             kItemSecondRangeLast};
  for (const uint32_t id : inside) {
    SettingItem* found = nullptr;
    const uint64_t value = ItemGetValue(&inst_, id, &found);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ(found, ItemFind(&inst_, id)) << id;
    EXPECT_EQ(value, ItemReadCurrent(&inst_, found)) << id;
  }
}

}  // namespace

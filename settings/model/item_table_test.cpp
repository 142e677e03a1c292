/*
 * Checks the static setting item table against literal expectations, then checks the per-instance
 * copy and the lookups built on it. The catalogue tests walk the static rows directly and pin ids,
 * types, offsets, names, marks and value maps, so an edited row shows up as a changed count, set
 * or offset. The pointer slot tests compare the fixed slot offsets with the rows of region 2. The
 * lookup tests share a fixture that makes a copy, attaches an instance to it and queries that
 * instance by id and keyword. The counts and lists here are written out separately from the table,
 * so a deliberate table change has to be made in both places.
 */
#include "settings/model/item_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/model/item_names.h"
#include "settings/model/keyword_table.h"
#include "settings/model/private_layout.h"
#include "settings/model/settings_instance.h"

namespace {

// Turns a null name into an empty view, so a missing name fails a comparison instead of being
// dereferenced. Null and empty text look the same afterwards, which is why tests about a missing
// name compare the pointer itself with nullptr.
std::u16string_view Text(const WCHAR* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Scans the rows by id instead of computing an index, so the catalogue tests don't depend on the
// dense layout or on ItemFind. An unknown id gives nullptr, and many callers dereference the
// result at once, so they must pass ids that exist.
const SettingItemRow* Row(uint32_t id) {
  for (const SettingItemRow& row : SettingItemTableRows()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

uint32_t RowType(const SettingItemRow& row) { return ItemAttrType(row.attributes); }
uint32_t RowLength(const SettingItemRow& row) { return ItemAttrLength(row.attributes); }
uint32_t RowRegion(const SettingItemRow& row) { return ItemAttrRegion(row.attributes); }

// --------------------------------------------------------------------------
// Catalogue invariants

TEST(ItemTableCatalogue, IdsAreDenseAndAscendingInTwoRanges) {
  const auto rows = SettingItemTableRows();
  // The size is asserted first because the loop below indexes the expected list by row number.
  // 1555 ids plus 434 ids (10001 to 10434) make 1989, and id 10001 lands at row 1555. ItemFind and
  // ItemRowIndex compute row indexes from exactly this order.
  ASSERT_EQ(rows.size(), 1989u);
  std::vector<uint64_t> expected;
  for (uint64_t id = 1; id <= 1555; ++id) expected.push_back(id);
  for (uint64_t id = 10001; id <= 10434; ++id) expected.push_back(id);
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].id, expected[i]) << "row " << i;
}

TEST(ItemTableCatalogue, StorageKindCounts) {
  std::map<uint64_t, int> kinds;
  for (const SettingItemRow& row : SettingItemTableRows()) ++kinds[row.storageKind];
  // The number of kinds has to be checked before the lookups below, because operator[] on the map
  // would insert a missing kind. The three counts add up to the whole table: 61 + 1911 + 17 =
  // 1989.
  EXPECT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[kItemStorageNone], 61);
  EXPECT_EQ(kinds[kItemStoragePrinter], 1911);
  EXPECT_EQ(kinds[kItemStorageIni], 17);
}

// The names are gathered in a set, which would hide a duplicate. Together with the count of 17 INI
// items in StorageKindCounts, equality with 17 distinct names also shows that no two INI items
// share a key name.
TEST(ItemTableCatalogue, IniItemsAreTheSeventeenNamedOnes) {
  const std::set<std::u16string> expected = {
      u"PrnMethod",      u"ACT_SECUREPRINT", u"ACT_PROOFPRINT",   u"ACT_LOCALSTORAGEPRINT",
      u"ACT_FILEMERGEPRINT", u"ACT_REMOTEPRINT", u"ACT_FORMOVERLAY", u"ACT_PAUSEPRINT",
      u"ACT_SAVEPRINT",  u"APIUseFlag",      u"FrontFunc",        u"PreviewPrint",
      u"OverlayDataPath", u"ImageFormJob",   u"ImageFormNumber",  u"ImageFormName",
      u"ImageFormOrient"};
  std::set<std::u16string> found;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    if (row.storageKind != kItemStorageIni) continue;
    ASSERT_NE(row.valueName, nullptr) << row.id;
    EXPECT_EQ(row.section, nullptr) << row.id;
    found.insert(std::u16string(Text(row.valueName)));
  }
  EXPECT_EQ(found, expected);
}

TEST(ItemTableCatalogue, TypeCodeCounts) {
  std::map<uint32_t, int> types;
  int bits = 0;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    if (ItemTypeIsBit(RowType(row))) {
      ++bits;
    } else {
      ++types[RowType(row)];
    }
  }
  // The map is compared as a whole, so a type code that is not listed, such as the Alt codes or
  // the byte block, must not occur in the table. The listed counts sum to 616, and with the 1373
  // bit items they give 1989.
  const std::map<uint32_t, int> expected = {{1, 35},  {2, 63},  {3, 1},  {4, 150}, {5, 153},
                                            {6, 136}, {10, 76}, {11, 2}};
  EXPECT_EQ(types, expected);
  EXPECT_EQ(bits, 1373);
  EXPECT_EQ(RowType(*Row(10289)), kItemTypeCounter32);  // zdmTotalCounter
  EXPECT_EQ(RowType(*Row(1)), kItemTypeWideText);
  EXPECT_EQ(RowType(*Row(20)), kItemTypeWideText);
}

// For a bit item the length is the width of the word that holds the bit, not the size of the
// value. Types without a case of their own reach the default branch and must be bit types, so a
// row of a new type fails here until it gets a case.
TEST(ItemTableCatalogue, LengthsMatchTypes) {
  for (const SettingItemRow& row : SettingItemTableRows()) {
    const uint32_t type = RowType(row);
    const uint32_t length = RowLength(row);
    SCOPED_TRACE(row.id);
    switch (type) {
      case kItemTypeInt8:
      case kItemTypeUInt8: EXPECT_EQ(length, 1u); break;
      case kItemTypeInt16:
      case kItemTypeUInt16: EXPECT_EQ(length, 2u); break;
      case kItemTypeCounter32:
      case kItemTypeUInt32: EXPECT_EQ(length, 4u); break;
      case kItemTypeAnsiText:
      case kItemTypeWideText: EXPECT_GE(length, 5u); break;
      default:
        ASSERT_TRUE(ItemTypeIsBit(type)) << type;
        EXPECT_TRUE(length == 1 || length == 2 || length == 4);
        // The bit number must fit the word: type 22 is bit 6 and fits one byte, while type 47 is
        // bit 31 and needs a length of 4, since 31 < 32.
        EXPECT_LT(type - kItemTypeBitFirst, length * 8);
    }
  }
}

TEST(ItemTableCatalogue, RegionsFollowIdRanges) {
  for (const SettingItemRow& row : SettingItemTableRows()) {
    const uint64_t id = row.id;
    uint32_t expected = 0;
    // The conditions are tested in ascending order, so each branch covers only the ids above the
    // previous limit. Region 3 appears twice, for 723 to 1452 and again for 1544 to 1555, so the
    // region does not rise steadily with the id.
    if (id <= 722) expected = 1;
    else if (id <= 1452) expected = 3;
    else if (id <= 1543) expected = 2;
    else if (id <= 1555) expected = 3;
    else expected = 2;
    EXPECT_EQ(RowRegion(row), expected) << id;
  }
}

TEST(ItemTableCatalogue, EveryItemLiesInsideItsRegion) {
  for (const SettingItemRow& row : SettingItemTableRows()) {
    const uint32_t region = RowRegion(row);
    // Region 0 means not stored and has size 0, so it is ruled out before the region is used for
    // the size lookup.
    ASSERT_GE(region, 1u);
    EXPECT_LE(row.offset + RowLength(row), kItemRegionSize[region]) << row.id;
  }
  // The three regions fill the settings buffer without a gap: 1236 + 5264 + 3576 = 10076, and
  // region 3 starts at 1236 + 5264 = 6500.
  EXPECT_EQ(kItemRegionSize[1] + kItemRegionSize[2] + kItemRegionSize[3], kSettingsBufferSize);
  EXPECT_EQ(kItemRegionBase[3], kItemRegionBase[2] + kItemRegionSize[2]);
}

// Bytes of a region are held by one item, or by the bit items of one shared
// word (same offset and width, distinct bits, ascending ids in ascending
// bits). The one catalogued exception: bit item 940 lies in the byte of 939.
TEST(ItemTableCatalogue, ItemsOverlapOnlyInSharedWords) {
  // The byte range of one row inside its region; end is exclusive, so a row ending at 20 does not
  // overlap one that begins at 20.
  struct Span {
    uint64_t id;
    uint32_t region, begin, end, type;
  };
  std::vector<Span> spans;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    spans.push_back({row.id, RowRegion(row), static_cast<uint32_t>(row.offset),
                     static_cast<uint32_t>(row.offset + RowLength(row)), RowType(row)});
  }
  // Sorting by region and start lets the inner loop below stop early. The id as last key puts
  // items with the same start in ascending id order, which the bit order check relies on.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.region != b.region ? a.region < b.region
                                : a.begin != b.begin ? a.begin < b.begin : a.id < b.id;
  });
  int exceptions = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    for (size_t j = i + 1; j < spans.size(); ++j) {
      const Span& a = spans[i];
      const Span& b = spans[j];
      // Because of the sort, once one span starts at or after the end of a, or lies in another
      // region, the later ones do too. Leaving the loop here skips no overlapping pair.
      if (b.region != a.region || b.begin >= a.end) break;
      const bool sharedWord = ItemTypeIsBit(a.type) && ItemTypeIsBit(b.type) &&
                              a.begin == b.begin && a.end == b.end;
      if (sharedWord) {
        // Strictly less covers two rules at once: equal types would mean the same bit held twice,
        // and a smaller type in b would mean that bits do not ascend with the ids.
        EXPECT_LT(a.type, b.type) << a.id << " and " << b.id << " share a bit";
        continue;
      }
      const bool posiTile = (a.id == 939 && b.id == 940) || (a.id == 940 && b.id == 939);
      EXPECT_TRUE(posiTile) << "items " << a.id << " and " << b.id << " overlap";
      if (posiTile) ++exceptions;
    }
  }
  // The exception is counted and not just tolerated, so the test also fails when the overlap of
  // 939 and 940 disappears from the table.
  EXPECT_EQ(exceptions, 1);
  const SettingItemRow& posi = *Row(939);
  const SettingItemRow& tile = *Row(940);
  EXPECT_EQ(RowType(posi), kItemTypeUInt8);
  EXPECT_EQ(RowType(tile), kItemTypeBitFirst + 6);
  EXPECT_EQ(posi.offset, 1333u);
  EXPECT_EQ(tile.offset, 1333u);
}

TEST(ItemTableCatalogue, ListedOffsetsOfRegionsTwoAndThree) {
  struct Case {
    uint32_t id, region, offset;
  };
  // Spot values at the ends of the id ranges and at shared words. Item 1543 starts at 5260 of the
  // 5264 bytes of region 2, and item 1555 at 3574 of the 3576 bytes of region 3. Items 10418 and
  // 10425 have the same offset because they are bits of one word.
  const Case cases[] = {{723, 3, 0},     {914, 3, 20},     {915, 3, 24},    {1404, 3, 3506},
                        {1452, 3, 3512}, {1555, 3, 3574},  {1453, 2, 860},  {1543, 2, 5260},
                        {10001, 2, 0},   {10005, 2, 16},   {10418, 2, 340}, {10425, 2, 340},
                        {10434, 2, 342}, {1527, 2, 4943}};
  for (const Case& c : cases) {
    const SettingItemRow* row = Row(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(RowRegion(*row), c.region) << c.id;
    EXPECT_EQ(row->offset, c.offset) << c.id;
  }
  EXPECT_EQ(Row(1420)->offset, 3508u);
  EXPECT_EQ(RowType(*Row(1451)), kItemTypeBitFirst + 31);
}

// Region 1 is the driver devmode: items 1-34 at their DEVMODEW offsets, items
// 35-722 where the private field table puts them, with matching encodings.
TEST(ItemTableCatalogue, RegionOneFollowsTheDevmodeLayout) {
  // Indexed by id - 1, so the order of the entries is the order of the ids. Taking the offsets
  // from DEVMODEW itself ties items 1 to 34 to the platform structure, and inserting or moving an
  // entry would shift the expectation for the ids after it.
  const size_t publicOffsets[34] = {
      offsetof(DEVMODEW, dmDeviceName),       offsetof(DEVMODEW, dmSpecVersion),
      offsetof(DEVMODEW, dmDriverVersion),    offsetof(DEVMODEW, dmSize),
      offsetof(DEVMODEW, dmDriverExtra),      offsetof(DEVMODEW, dmFields),
      offsetof(DEVMODEW, dmOrientation),      offsetof(DEVMODEW, dmPaperSize),
      offsetof(DEVMODEW, dmPaperLength),      offsetof(DEVMODEW, dmPaperWidth),
      offsetof(DEVMODEW, dmScale),            offsetof(DEVMODEW, dmCopies),
      offsetof(DEVMODEW, dmDefaultSource),    offsetof(DEVMODEW, dmPrintQuality),
      offsetof(DEVMODEW, dmColor),            offsetof(DEVMODEW, dmDuplex),
      offsetof(DEVMODEW, dmYResolution),      offsetof(DEVMODEW, dmTTOption),
      offsetof(DEVMODEW, dmCollate),          offsetof(DEVMODEW, dmFormName),
      offsetof(DEVMODEW, dmLogPixels),        offsetof(DEVMODEW, dmBitsPerPel),
      offsetof(DEVMODEW, dmPelsWidth),        offsetof(DEVMODEW, dmPelsHeight),
      offsetof(DEVMODEW, dmDisplayFlags),     offsetof(DEVMODEW, dmDisplayFrequency),
      offsetof(DEVMODEW, dmICMMethod),        offsetof(DEVMODEW, dmICMIntent),
      offsetof(DEVMODEW, dmMediaType),        offsetof(DEVMODEW, dmDitherType),
      offsetof(DEVMODEW, dmReserved1),        offsetof(DEVMODEW, dmReserved2),
      offsetof(DEVMODEW, dmPanningWidth),     offsetof(DEVMODEW, dmPanningHeight)};
  for (uint32_t id = 1; id <= 34; ++id) EXPECT_EQ(Row(id)->offset, publicOffsets[id - 1]) << id;

  // Counts how often the layout rows claim each id. The layout runs by private offset, not by id:
  // item 704 sits at 4 and item 697 at 8, both before item 35 at 148. Gaps and double claims in
  // the ids therefore can't be seen from neighbouring rows.
  std::map<uint32_t, int> covered;
  uint32_t previousEnd = 0;
  for (const PrivateFieldRow& field : DevmodePrivateLayout()) {
    SCOPED_TRACE(field.firstId);
    // A Bits row takes up a single word however many ids it covers, whereas the other kinds take
    // one field of fieldWidth bytes per id. Using fieldCount for Bits would push previousEnd too
    // far and make the next row seem to overlap.
    const uint32_t fields = field.kind == PrivateFieldKind::Bits ? 1 : field.fieldCount;
    EXPECT_GE(field.privateOffset, previousEnd);
    previousEnd = field.privateOffset + fields * field.fieldWidth;
    EXPECT_LE(previousEnd, kPrivateDevmodeSize);
    if (field.kind != PrivateFieldKind::Bits) {
      EXPECT_EQ(field.lastId - field.firstId + 1u, field.fieldCount);
    }
    for (uint32_t id = field.firstId; id <= field.lastId; ++id) {
      ++covered[id];
      const SettingItemRow& row = *Row(id);
      // Position of the id inside its layout row. For Bits it is the bit number; for the other
      // kinds it is the array index, so with a width of 2 the id at k = 3 lies 6 bytes past the
      // start of the row.
      const uint32_t k = id - field.firstId;
      const uint32_t type = RowType(row);
      const uint32_t length = RowLength(row);
      EXPECT_EQ(RowRegion(row), 1u);
      switch (field.kind) {
        case PrivateFieldKind::Bits:
          EXPECT_EQ(row.offset, kPrivateDevmodeOffset + field.privateOffset) << id;
          EXPECT_EQ(type, kItemTypeBitFirst + k) << id;
          EXPECT_EQ(length, field.fieldWidth) << id;
          // Continues the loop over the ids, not just out of the switch: the bits of a word all
          // have the same offset, so the stride check after the switch must not run for them.
          continue;
        case PrivateFieldKind::Byte: EXPECT_EQ(type, kItemTypeUInt8) << id; break;
        case PrivateFieldKind::SignedByte: EXPECT_EQ(type, kItemTypeInt8) << id; break;
        case PrivateFieldKind::Signed16: EXPECT_EQ(type, kItemTypeInt16) << id; break;
        case PrivateFieldKind::Unsigned16: EXPECT_EQ(type, kItemTypeUInt16) << id; break;
        case PrivateFieldKind::Unsigned32: EXPECT_EQ(type, kItemTypeUInt32) << id; break;
        case PrivateFieldKind::Text: EXPECT_EQ(type, kItemTypeAnsiText) << id; break;
      }
      EXPECT_EQ(length, field.fieldWidth) << id;
      EXPECT_EQ(row.offset, kPrivateDevmodeOffset + field.privateOffset + k * field.fieldWidth)
          << id;
    }
  }
  for (uint32_t id = 35; id <= 722; ++id) EXPECT_EQ(covered[id], 1) << id;
  // 688 entries, each with count 1 by the loop above, mean that the layout claims no id outside 35
  // to 722.
  EXPECT_EQ(covered.size(), 722u - 34u);
  // Fixed points of the private part.
  EXPECT_EQ(Row(35)->offset, 220u + 148u);
  // Items 55 and 86 share an offset because they are bits of one word; the 31 ids between the
  // first and the last span a full 32-bit word.
  EXPECT_EQ(Row(55)->offset, 220u + 216u);
  EXPECT_EQ(Row(86)->offset, 220u + 216u);
  EXPECT_EQ(Row(697)->offset, 220u + 8u);
  EXPECT_EQ(Row(704)->offset, 220u + 4u);
  EXPECT_EQ(Row(705)->offset, 220u + 998u);
  // Item 722 starts at the last byte of region 1: 220 + 1015 = 1235, and the region is 1236 bytes
  // long. The literal 220 keeps these checks independent of kPrivateDevmodeOffset.
  EXPECT_EQ(Row(722)->offset, 220u + 1015u);
}

TEST(ItemTableCatalogue, KeyNamesExceptForUnnamedRanges) {
  for (const SettingItemRow& row : SettingItemTableRows()) {
    const bool unnamed = (row.id >= 704 && row.id <= 914) || (row.id >= 1544 && row.id <= 1555);
    // Comparing the two conditions for equality tests both directions: items in the listed ranges
    // have no key name, and items outside them must have one.
    EXPECT_EQ(row.keyName == nullptr, unnamed) << row.id;
  }
  EXPECT_EQ(Text(Row(1)->keyName), u"dmDeviceName");
  EXPECT_EQ(Text(Row(34)->keyName), u"dmPanningHeight");
  EXPECT_EQ(Text(Row(1001)->keyName), u"wdmChapterPage");
  EXPECT_EQ(Text(Row(1275)->keyName), u"wdmJudgeHookUcf015");
  EXPECT_EQ(Text(Row(1419)->keyName), u"wdmJudgeHookUcf915");
  EXPECT_EQ(Text(Row(1451)->keyName), u"wdmJudgeHookCore031");
  EXPECT_EQ(Text(Row(10270)->keyName), u"zdmTrayLock31");
}

TEST(ItemTableCatalogue, ValueNamesAndSections) {
  const std::set<std::u16string> sections = {u"PRINTLOG",    u"OPTION",    u"OTHER",
                                              u"PAPERSIZE",   u"MEDIATYPE", u"ORIENTATION",
                                              u"BINNAME",     u"TRAYFIELD", u"TRAYLOCK",
                                              u"ADVANCED",    u"COVER_MARK"};
  int valueNames = 0;
  std::set<std::u16string> used;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    if (row.valueName) ++valueNames;
    if (row.section) {
      // A section needs a value name, but not the other way round: the 17 INI items have value
      // names without a section, which leaves 64 of the 81 value names to other items.
      EXPECT_NE(row.valueName, nullptr) << row.id;
      EXPECT_TRUE(sections.count(std::u16string(Text(row.section)))) << row.id;
      used.insert(std::u16string(Text(row.section)));
    }
  }
  EXPECT_EQ(valueNames, 81);
  // Equality of the sets also requires that each listed section is used by at least one row.
  EXPECT_EQ(used, sections);
  EXPECT_EQ(Text(Row(10275)->section), u"PRINTLOG");
  EXPECT_EQ(Text(Row(10275)->valueName), u"Logging");
  EXPECT_EQ(Text(Row(602)->section), u"ADVANCED");
  EXPECT_EQ(Text(Row(602)->valueName), u"PrnMethod");
  // Items 209 and 602 carry the same value name and differ in their section, so a value name alone
  // does not identify an item.
  EXPECT_EQ(Text(Row(209)->valueName), u"PrnMethod");
  EXPECT_EQ(Row(209)->section, nullptr);
}

TEST(ItemTableCatalogue, UnitCodes) {
  const std::map<uint64_t, uint64_t> expected = {{1, 3},   {96, 9},  {97, 10},  {98, 2},
                                                 {99, 2},  {210, 1}, {697, 5},  {992, 6},
                                                 {993, 7}, {1251, 12}};
  std::map<uint64_t, uint64_t> found;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    // Only nonzero codes are collected, so the comparison below also requires a unit code of 0 on
    // the items that are not listed.
    if (row.unitCode) found[row.id] = row.unitCode;
  }
  EXPECT_EQ(found, expected);
}

// The quality marks are listed in full; the preset and snapshot marks by
// count, with item 118 carrying both besides the counted ones.
TEST(ItemTableCatalogue, StateBits) {
  std::set<uint64_t> preset, quality, snapshot;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    // The marks are widened to 64 bits before the complement. A 32-bit complement would be
    // zero-extended and leave stray bits in the upper half of stateBits unnoticed. The check also
    // keeps the write bits and kItemStateDots out of the static rows.
    EXPECT_EQ(row.stateBits & ~uint64_t{kItemStatePreset | kItemStateQuality | kItemStateSnapshot},
              0u)
        << row.id;
    if (row.stateBits & kItemStatePreset) preset.insert(row.id);
    if (row.stateBits & kItemStateQuality) quality.insert(row.id);
    if (row.stateBits & kItemStateSnapshot) snapshot.insert(row.id);
  }
  const std::set<uint64_t> expectedQuality = {38,  39,  128, 129, 135, 137, 138, 139, 164, 165,
                                              167, 174, 175, 179, 180, 181, 182, 444, 928, 967,
                                              968, 969, 970, 971, 972, 973, 974, 975};
  EXPECT_EQ(quality, expectedQuality);
  // Adds up to 26 ids: these three, 929 to 933, and 935 to 952. Item 934 between the two runs is
  // left out.
  std::set<uint64_t> expectedSnapshot = {117, 118, 1098};
  for (uint64_t id = 929; id <= 933; ++id) expectedSnapshot.insert(id);
  for (uint64_t id = 935; id <= 952; ++id) expectedSnapshot.insert(id);
  EXPECT_EQ(snapshot, expectedSnapshot);
  // 62 counted items plus item 118. The loop below names 24 of the 63, so a swap among the others
  // would not be noticed as long as the total stays the same.
  EXPECT_EQ(preset.size(), 62u + 1u);
  for (uint64_t id : {13, 53, 54, 55, 56, 58, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99,
                      100, 101, 102, 103, 118}) {
    EXPECT_TRUE(preset.count(id)) << id;
  }
  EXPECT_EQ(Row(118)->stateBits, uint64_t{kItemStatePreset | kItemStateSnapshot});
}

// Checks one direction only: the keyword an item carries must lead back to that item. Several
// keywords may name the same item, as ItemFindByKeyword below shows for item 13, so the keyword
// table can have more rows for items than the 442 counted here.
TEST(ItemTableCatalogue, OwnKeywordsNameTheirItems) {
  int withKeyword = 0;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    if (row.keywordId == 0) continue;
    ++withKeyword;
    const KeywordEntry* keyword = KeywordFindById(static_cast<uint16_t>(row.keywordId));
    ASSERT_NE(keyword, nullptr) << row.id;
    EXPECT_EQ(keyword->itemId, row.id) << row.id;
  }
  EXPECT_EQ(withKeyword, 442);
  EXPECT_STREQ(KeywordFindById(static_cast<uint16_t>(Row(706)->keywordId))->name, "KVD_zdmCallSrc");
  EXPECT_STREQ(KeywordFindById(static_cast<uint16_t>(Row(1544)->keywordId))->name,
               "KVD_IDC_BASIC_BMP_PRINTER");
  EXPECT_STREQ(KeywordFindById(static_cast<uint16_t>(Row(819)->keywordId))->name,
               "KVD_PrintPaperOrient");
}

TEST(ItemTableCatalogue, ValueMapsAreTerminatedLists) {
  int maps = 0;
  for (const SettingItemRow& row : SettingItemTableRows()) {
    if (!row.valueMap) continue;
    ++maps;
    SCOPED_TRACE(row.id);
    // Items 92 and 94 carry a landscape list directly behind the terminator of the first one, so
    // their maps are walked twice with the same running pointer.
    const int lists = (row.id == kItemNupType || row.id == kItemDuplexType) ? 2 : 1;
    const ValueMapEntry* entry = row.valueMap;
    for (int list = 0; list < lists; ++list) {
      int entries = 0;
      for (; entry->optionCode != 0; ++entry) {
        EXPECT_EQ(entry->reserved, 0);
        // Bounds the walk: if a terminator were missing, the test would end at the 200th entry
        // instead of reading on through memory.
        ASSERT_LT(++entries, 200);
      }
      EXPECT_GT(entries, 0);
      // The pointer now stands on the terminator, which must be zero in its stored value as well
      // as its option code. The step after it reaches the second list, if there is one, and is
      // otherwise not followed by a read.
      EXPECT_EQ(entry->storedValue, 0u);
      ++entry;
    }
  }
  EXPECT_EQ(maps, 80);
}

// --------------------------------------------------------------------------
// Pointer items

TEST(ItemTablePointerItems, SlotsAndCountItems) {
  for (int i = 0; i < 4; ++i) {
    const SettingItemRow& item = *Row(kItemPointerSlots[i].itemId);
    const SettingItemRow& count = *Row(kItemPointerSlots[i].countItemId);
    EXPECT_EQ(RowType(item), kItemTypeUInt32);
    // The item's own row is only four bytes wide, too small for a 64-bit pointer, which is why the
    // pointer lives in a separate 8-byte slot.
    EXPECT_EQ(RowLength(item), 4u);
    EXPECT_EQ(RowType(count), kItemTypeInt16);
    EXPECT_EQ(count.id + 1, item.id);
    EXPECT_EQ(ItemPointerSlotIndex(kItemPointerSlots[i].itemId), i);
  }
  EXPECT_EQ(ItemPointerSlotIndex(Item::zdmFontTableNum), -1);
  EXPECT_EQ(ItemPointerSlotIndex(0), -1);
  EXPECT_EQ(ItemPointerSlotAddress(nullptr, 0), nullptr);
}

// The four slots sit at the same buffer offsets wherever the buffer lies (so
// a copied buffer finds its slots where the original had them), are 8-byte
// multiples from the buffer start, lie in region 2 and share no byte with
// any item of region 2.
TEST(ItemTablePointerItems, SlotStretchHoldsNoItem) {
  // The extra 8 bytes leave room for a whole buffer at each shift from 0 to 7. Since the storage
  // itself is aligned, the shifts 1 to 7 give misaligned buffers, and a slot address that was
  // rounded to an alignment in memory would change its offset there.
  alignas(8) static uint8_t storage[kSettingsBufferSize + 8];
  for (uint32_t shift = 0; shift < 8; ++shift) {
    uint8_t* buffer = storage + shift;
    SCOPED_TRACE(shift);
    for (int i = 0; i < 4; ++i) {
      uint8_t* slot = ItemPointerSlotAddress(buffer, i);
      ASSERT_NE(slot, nullptr);
      const uint32_t at = static_cast<uint32_t>(slot - buffer);
      EXPECT_EQ(at, 1584u + 8u * static_cast<uint32_t>(i));
      EXPECT_EQ(at % 8, 0u);
      // Slot offsets count from the start of the buffer, row offsets from the start of the region.
      // The first slot is 1584 - 1236 = 348 in region 2, and the four together cover 348 to 379.
      const uint32_t begin = at - kItemRegionBase[2];
      const uint32_t end = begin + kItemPointerSlotSize;
      EXPECT_LE(end, kItemRegionSize[2]);
      for (const SettingItemRow& row : SettingItemTableRows()) {
        if (RowRegion(row) != 2) continue;
        // Both ranges are half open, so an item that ends exactly at 348, or one that begins
        // exactly at 380, does not count as an overlap.
        const bool overlaps = row.offset < end && row.offset + RowLength(row) > begin;
        EXPECT_FALSE(overlaps) << "item " << row.id << " slot " << i;
      }
    }
  }
  EXPECT_EQ(ItemPointerSlotAddress(storage, 0) - storage, 1584);
  EXPECT_EQ(ItemPointerSlotAddress(storage, 4), nullptr);
  EXPECT_EQ(ItemPointerSlotAddress(storage, -1), nullptr);
}

// --------------------------------------------------------------------------
// Instance copy and lookups

class ItemLookupTest : public ::testing::Test {
 protected:
  // Attaching needs a filled copy, so the copy is asserted first; a fatal failure in SetUp keeps
  // the test body from running on an instance without rows.
  void SetUp() override {
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(instance_, copy_);
  }
  // Declared before instance_ so that it is destroyed after it: the instance's item pointer leads
  // into these vectors, which must not be resized or moved while it is attached.
  ItemTableCopy copy_;
  SettingsInstance instance_;
};

TEST_F(ItemLookupTest, CopyHoldsTheStaticRowsWithOwnDefinitions) {
  ASSERT_EQ(instance_.itemCount, kSettingItemCount);
  const auto rows = SettingItemTableRows();
  for (uint32_t i = 0; i < kSettingItemCount; ++i) {
    const SettingItem& item = instance_.items[i];
    EXPECT_EQ(item.id, rows[i].id);
    EXPECT_EQ(item.keywordId, rows[i].keywordId);
    EXPECT_EQ(item.attributes, rows[i].attributes);
    EXPECT_EQ(item.offset, rows[i].offset);
    EXPECT_EQ(item.storageKind, rows[i].storageKind);
    // Names and maps are compared as pointers, not as text: the copy shares the strings and value
    // maps of the static table, and only the items and definitions are its own.
    EXPECT_EQ(item.section, rows[i].section);
    EXPECT_EQ(item.valueName, rows[i].valueName);
    EXPECT_EQ(item.unitCode, rows[i].unitCode);
    EXPECT_EQ(item.stateBits, rows[i].stateBits);
    EXPECT_EQ(item.changeMask, 0u);
    // Asserted because the definition is dereferenced next. The address must be the entry at the
    // same index, so that changing one item's definition can't affect another item.
    ASSERT_EQ(item.definition, &copy_.definitions[i]);
    EXPECT_EQ(item.definition->valueMap, rows[i].valueMap);
    EXPECT_EQ(item.definition->keyName, rows[i].keyName);
  }
}

// One span is wrong at a time, first the items by a single element and then the definitions, so
// each size check is exercised on its own before the matching pair succeeds.
TEST_F(ItemLookupTest, CopyIntoRefusesWrongSizes) {
  std::vector<SettingItem> items(kSettingItemCount - 1);
  std::vector<ItemDefinition> definitions(kSettingItemCount);
  EXPECT_EQ(ItemTableCopyInto(items, definitions), 0);
  items.resize(kSettingItemCount);
  EXPECT_EQ(ItemTableCopyInto(items, std::span<ItemDefinition>(definitions).first(10)), 0);
  EXPECT_EQ(ItemTableCopyInto(items, definitions), 1);
}

TEST_F(ItemLookupTest, ItemFindByIdIndexesBothRanges) {
  struct Case {
    uint32_t id;
    int index;  // -1: none
  };
  // In the second range the index is id - 10001 + 1555, so 10434 gives 1988. The value 0x10001 has
  // 1 in its low 16 bits and would find item 1 if the id were cut to 16 bits.
  const Case cases[] = {{1, 0},         {7, 6},         {1555, 1554},   {10001, 1555},
                        {10434, 1988},  {0, -1},        {1556, -1},     {1600, -1},
                        {10000, -1},    {10435, -1},    {18446, -1},    {18879, -1},
                        {65535, -1},    {0x10001, -1}};
  for (const Case& c : cases) {
    SettingItem* item = ItemFind(&instance_, c.id);
    if (c.index < 0) {
      EXPECT_EQ(item, nullptr) << c.id;
    } else {
      EXPECT_EQ(item, &instance_.items[c.index]) << c.id;
    }
  }
  EXPECT_EQ(Text(ItemFind(&instance_, Item::dmDeviceName)->definition->keyName), u"dmDeviceName");
  EXPECT_EQ(ItemFind(nullptr, Item::dmDeviceName), nullptr);
  SettingsInstance empty;
  EXPECT_EQ(ItemFind(&empty, Item::dmDeviceName), nullptr);
}

// A table that is not the dense copy (a hand-made instance) is still searched.
TEST_F(ItemLookupTest, ItemFindSearchesATableThatIsNotDense) {
  // The rows have ids 1, 5 and 10001. Id 1 is found by direct index; id 5 computes index 4 and id
  // 10001 index 1555, both beyond the count of 3, so ItemSearch finds them. Id 2 computes index 1,
  // which is in range but holds id 5, and the search then finds nothing.
  std::vector<SettingItem> rows = {copy_.items[0], copy_.items[4], copy_.items[1555]};
  SettingsInstance sparse;
  sparse.items = rows.data();
  sparse.itemCount = 3;
  EXPECT_EQ(ItemFind(&sparse, Item::dmDriverExtra), &rows[1]);
  EXPECT_EQ(ItemFind(&sparse, Item::zdmServerLogCode), &rows[2]);
  EXPECT_EQ(ItemFind(&sparse, Item::dmDeviceName), &rows[0]);
  EXPECT_EQ(ItemFind(&sparse, Item::dmSpecVersion), nullptr);
  EXPECT_EQ(ItemFind(&sparse, Item::zdmLogCodeUse), nullptr);
}

TEST_F(ItemLookupTest, ItemFindByKeyword) {
  const KeywordEntry* sourceTray2 = KeywordFindByName("KVD_IDC_PRESET_CHOICE_SOURCETRAY2");
  ASSERT_NE(sourceTray2, nullptr);
  SettingItem* item13 = ItemFind(&instance_, Item::dmDefaultSource);
  // Makes sure that this keyword is not the item's own. Otherwise the next check would match on
  // the item directly and never reach the fallback through the keyword row.
  ASSERT_NE(item13->keywordId, sourceTray2->keywordId);
  EXPECT_EQ(ItemFindByKeyword(&instance_, sourceTray2->keywordId), item13);
  // Through the item's own keyword.
  EXPECT_EQ(ItemFindByKeyword(&instance_, item13->keywordId), item13);
  EXPECT_STREQ(KeywordFindById(static_cast<uint16_t>(item13->keywordId))->name,
               "KVD_IDC_PRESET_CHOICE_SOURCETRAY");
  // A keyword that names no item, keyword 0 and unknown keywords.
  EXPECT_EQ(ItemFindByKeyword(&instance_, KeywordFindByName("IDOKBUTTON")->keywordId), nullptr);
  EXPECT_EQ(ItemFindByKeyword(&instance_, 0), nullptr);
  EXPECT_EQ(ItemFindByKeyword(&instance_, 1724), nullptr);
  // The low 16 bits are 1, so this fails if the keyword id is narrowed to 16 bits before the
  // lookup.
  EXPECT_EQ(ItemFindByKeyword(&instance_, 0x10001), nullptr);
  EXPECT_EQ(ItemFindByKeyword(nullptr, sourceTray2->keywordId), nullptr);
}

TEST_F(ItemLookupTest, ItemKeyName) {
  EXPECT_EQ(Text(ItemKeyName(&instance_, Item::dmOrientation)), u"dmOrientation");
  EXPECT_EQ(Text(ItemKeyName(&instance_, Item::zdmLockDstResolutionBoth)), u"zdmLockDstResolutionBoth");
  // Three different cases give the same null answer: an item without a key name here, an id
  // outside the table, and a missing instance. A caller can't tell them apart from the result.
  EXPECT_EQ(ItemKeyName(&instance_, Item::zdmPlyfold), nullptr);
  EXPECT_EQ(ItemKeyName(&instance_, Item::IDC_BASIC_BMP_PRINTER), nullptr);
  EXPECT_EQ(ItemKeyName(&instance_, 1600), nullptr);
  EXPECT_EQ(ItemKeyName(nullptr, Item::dmOrientation), nullptr);
}

}  // namespace

// The level tables, the record tables and the compiled-in API tables.
#include "api/src/api_levels.h"

#include <gtest/gtest.h>

#include <set>

#include "api/src/api_records.h"
#include "api/src/api_tables.h"
#include "settings/model/constant_table.h"
#include "settings/model/item_names.h"

namespace {

TEST(ApiLevels, RowsGrowWithTheLevelAndClampAtBothEnds) {
  // Neighbouring rows may be equal, as status levels 1 to 3 all end at 35, hence GE rather than
  // GT.
  for (int32_t level = 1; level <= kApiLevelMax; ++level) {
    EXPECT_GE(ApiStatusLevelRow(level).lastLow, ApiStatusLevelRow(level - 1).lastLow) << level;
    EXPECT_GE(ApiCapsLevelRow(level).lastHigh, ApiCapsLevelRow(level - 1).lastHigh) << level;
  }
  EXPECT_EQ(ApiStatusLevelRow(16).lastLow, 79u);
  EXPECT_EQ(ApiStatusLevelRow(16).lastHigh, 269u);
  EXPECT_EQ(ApiCapsLevelRow(16).lastLow, 127u);
  EXPECT_EQ(ApiCapsLevelRow(16).lastHigh, 282u);
  // Compares addresses, not contents: an out-of-range level must return the very row it is clamped
  // to.
  EXPECT_EQ(&ApiStatusLevelRow(40), &ApiStatusLevelRow(16));
  EXPECT_EQ(&ApiCapsLevelRow(-7), &ApiCapsLevelRow(0));
  // Below 257 the second range is empty.
  EXPECT_EQ(ApiLevelRowHas(ApiStatusLevelRow(5), 36), 1);
  EXPECT_EQ(ApiLevelRowHas(ApiStatusLevelRow(5), 257), 0);
  // Level 6 is the first with a high range. Its last status id is 264, so 264 and 265 test both
  // sides of the limit.
  EXPECT_EQ(ApiLevelRowHas(ApiStatusLevelRow(6), 264), 1);
  EXPECT_EQ(ApiLevelRowHas(ApiStatusLevelRow(6), 265), 0);
}

TEST(ApiLevels, BitOrderOfEveryIdBitmap) {
  uint8_t bits[kApiBitmapBytes] = {};
  // Covers both ends of a byte and of the bitmap. Ids 1 and 8 share byte 0 as 0x80 and 0x01,
  // giving 0x81, and 256 and 257 fall on either side of the byte 31 and 32 border. Ids 0 and 513
  // have no bit and must leave the array unchanged.
  for (uint32_t id : {1u, 8u, 9u, 256u, 257u, 512u, 0u, 513u}) ApiBitmapSet(bits, id);
  EXPECT_EQ(bits[0], 0x81);
  EXPECT_EQ(bits[1], 0x80);
  EXPECT_EQ(bits[31], 0x01);
  EXPECT_EQ(bits[32], 0x80);
  EXPECT_EQ(bits[63], 0x01);
  EXPECT_EQ(ApiBitmapTest(bits, 0), 0);
  EXPECT_EQ(ApiBitmapTest(bits, 513), 0);
  EXPECT_EQ(ApiBitmapTest(bits, 9), 1);
}

TEST(ApiLevels, TheBuildLeavesOutFourStatusesAndFourCapabilities) {
  std::set<uint32_t> statusOut, capsOut;
  // Walks all 512 bits to check both directions: record ids without a build bit are collected and
  // compared as exact sets, and a bit set for an id without a record fails at once.
  for (uint32_t id = 1; id <= 512; ++id) {
    const bool statusRecord = (id <= 79) || (id >= 257 && id <= 269);
    const bool capsRecord = (id <= 127) || (id >= 257 && id <= 282);
    if (statusRecord && !ApiBitmapTest(ApiStatusBuildBitmap(), id)) statusOut.insert(id);
    if (capsRecord && !ApiBitmapTest(ApiCapsBuildBitmap(), id)) capsOut.insert(id);
    if (!statusRecord) EXPECT_EQ(ApiBitmapTest(ApiStatusBuildBitmap(), id), 0) << id;
    if (!capsRecord) EXPECT_EQ(ApiBitmapTest(ApiCapsBuildBitmap(), id), 0) << id;
  }
  EXPECT_EQ(statusOut, (std::set<uint32_t>{37, 44, 263}));
  EXPECT_EQ(capsOut, (std::set<uint32_t>{58, 59, 68, 273}));
}

TEST(ApiRecords, EveryRowCarriesItsIdAndValidFlag) {
  // Level 16 exposes the whole tables. The loop ends at 282, the last capability id below the
  // extra record, so the status lookup is also tried past its own end at 269.
  for (uint32_t id = 1; id <= 282; ++id) {
    const StatusRecord* status = ApiFindStatusRecordAt(id, 16);
    const bool hasStatus = id <= 79 || (id >= 257 && id <= 269);
    // ASSERT stops the test when presence is wrong, before the fields of a row are compared.
    ASSERT_EQ(status != nullptr, hasStatus) << id;
    if (status != nullptr) {
      EXPECT_EQ(status->id, id);
      // The valid flag is separate from the build bitmap: 263 is valid here although the build
      // leaves it out, and capability 273 is the same case.
      EXPECT_EQ(status->valid, (id == 37 || id == 44) ? 0u : 1u) << id;
    }
    const CapsRecord* caps = ApiFindCapsRecordAt(id, 16);
    const bool hasCaps = id <= 127 || id >= 257;
    ASSERT_EQ(caps != nullptr, hasCaps) << id;
    if (caps != nullptr) {
      EXPECT_EQ(caps->id, id);
      EXPECT_EQ(caps->valid, (id == 58 || id == 59 || id == 68) ? 0u : 1u) << id;
      EXPECT_EQ(caps->version, 1u);
    }
  }
  // One row from each block is checked by content; 282 is the last row of the high block, so a
  // shift of the rows before it would show.
  EXPECT_EQ(ApiFindCapsRecordAt(85, 16)->mainItem, Item::zdmPresetNo);
  EXPECT_EQ(ApiFindCapsRecordAt(282, 16)->mainItem, Item::zdmColorMatchingMode);
}

TEST(ApiRecords, LookupsFollowTheLevelAndTheIdsAreUnsigned) {
  struct Case {
    uint32_t id;
    int32_t level;
    bool caps, status;
  };
  // The cases sit on level borders. Capability 276 is missing at level 9, which ends at 275, and
  // present at level 10, which reaches 282. Id 36 is a capability at level 3 but becomes a status
  // only at level 4. Read as signed, 0x80000001 would be negative and pass an upper bound check,
  // so it must find nothing.
  const Case cases[] = {
      {0, 16, false, false},        {1, 0, false, false},       {1, 1, true, true},
      {36, 3, true, false},        {36, 4, true, true},        {57, 4, true, false},
      {264, 6, true, true},         {265, 6, true, false},      {276, 9, false, false},
      {276, 10, true, true},        {0x30000, 0, true, false},  {0x30000, 16, true, false},
      {0x80000001u, 16, false, false}, {0x80000002u, 16, false, false}, {283, 16, false, false},
      {128, 16, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiFindCapsRecordAt(c.id, c.level) != nullptr, c.caps) << c.id << " at " << c.level;
    // The status expectation is worked out from the record ranges and the level row, so it follows
    // the level table.
    const bool status = c.id <= 79 || (c.id >= 257 && c.id <= 269);
    EXPECT_EQ(ApiFindStatusRecordAt(c.id, c.level) != nullptr, status && ApiLevelRowHas(ApiStatusLevelRow(c.level), c.id))
        << c.id << " at " << c.level;
  }
}

TEST(ApiTables, StatusSwitchesWatermarkColoursTraysAndValues) {
  const StatusSwitchRow* row = nullptr;
  EXPECT_EQ(ApiGetStatusSwitchItem(12, &row), Item::zdmFuncSelectCover);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->flags, 3u);
  EXPECT_EQ(ApiGetStatusSwitchItem(13, &row), Item::zdmFuncSelectMark);
  EXPECT_EQ(row->flags, 2u);
  // The row pointer is optional; null asks for the item alone.
  EXPECT_EQ(ApiGetStatusSwitchItem(79, nullptr), Item::zdmFunc2SelectFolding);
  EXPECT_EQ(ApiGetStatusSwitchItem(262, nullptr), Item::zdmUseUserMacro);
  // An id without a switch must also reset the pointer, which still holds the row of id 13 from
  // the call above.
  EXPECT_EQ(ApiGetStatusSwitchItem(16, &row), 0);
  EXPECT_EQ(row, nullptr);
  const WatermarkColorRow* magenta = ApiFindWatermarkColor(5);
  ASSERT_NE(magenta, nullptr);
  EXPECT_EQ(magenta->red, 255);
  EXPECT_EQ(magenta->green, 0);
  EXPECT_EQ(magenta->blue, 255);
  EXPECT_EQ(ApiFindWatermarkColor(7), nullptr);
  int count = 0;
  const int32_t* trays = ApiGetTraySourceTable(&count);
  // The count is asserted first because the checks below index up to trays[31].
  ASSERT_EQ(count, 32);
  EXPECT_EQ(trays[0], 1);
  EXPECT_EQ(trays[3], 256);
  EXPECT_EQ(trays[13], 298);
  EXPECT_EQ(trays[29], 286);
  EXPECT_EQ(trays[31], 0);
  const uint32_t* values = ApiCapsValueList30();
  EXPECT_EQ(values[3], 128u);
}

TEST(ApiTables, LoadShareRowsNameTheOptionsOfTheirKind) {
  // The table is shared by the whole process, so the reset keeps the availability check
  // independent of tests that ran earlier.
  ApiResetLoadShareTable();
  LoadShareRow rows[kLoadShareRows];
  ASSERT_EQ(ApiGetLoadShareTable(rows), kLoadShareRows);
  const char* names[] = {"IDC_COMMAND_RADIO_AUTO32",    "IDC_COMMAND_RADIO_AUTO16",   "IDC_COMMAND_RADIO_PRINTER32",
                         "IDC_COMMAND_RADIO_PRINTER16", "IDC_COMMAND_RADIO_DRIVER32", "IDC_COMMAND_RADIO_DRIVER16"};
  // Ties the order of the rows to the names: row i must yield an option code that the constant
  // table lists for zdmLoadShare under names[i]. The null check comes before the entry is read.
  for (int i = 0; i < kLoadShareRows; ++i) {
    EXPECT_EQ(rows[i].available, 0u);
    const ConstantEntry* entry = ConstantFindByCode(Item::zdmLoadShare, ApiLoadShareOptionCode(rows[i]));
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_STREQ(entry->name, names[i]);
  }
}

}  // namespace

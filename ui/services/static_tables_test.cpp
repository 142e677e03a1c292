/*
 * Checks the static tables for the properties their readers depend on: known and unique items, a
 * proper end row, the right column for each selector, and picture areas that do not overlap. Tests
 * that look up or set items use the fixture and its instance; the others call the table functions
 * directly. Most loops run to the end marker rather than to a fixed count, so a misplaced marker
 * shows up as a wrong row count or a failed lookup.
 */
#include "ui/engine/control_wndproc.h"
#include "ui/services/static_tables.h"

#include <set>
#include <vector>

#include "ui/services/services_fixture_test.h"

namespace {

class StaticTablesTest : public ServicesTest {};

TEST(StaticTables, NupChoices) {
  uint32_t count = 0;
  const NupChoice* rows = CapsNupTable(&count);
  ASSERT_EQ(count, 5u);
  const uint32_t pages[] = {1, 2, 4, 9, 16};
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].optionIndex, i);
    EXPECT_EQ(rows[i].pagesPerSheet, pages[i]);
  }
  // A null count is allowed, and both calls return the same static rows.
  EXPECT_EQ(CapsNupTable(nullptr), rows);
}

TEST_F(StaticTablesTest, FinisherRowsAreKnownItemsAndEndWithTheEndRow) {
  const auto rows = FinisherCodeTable();
  ASSERT_EQ(rows.size(), 36u);
  std::set<uint16_t> items;
  // The bound leaves out the end row, whose item number is not a real setting and would fail the
  // lookup.
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    EXPECT_NE(ItemFind(&inst_, rows[i].item), nullptr) << rows[i].item;
    // The insert reports false for a repeated item. A duplicate row could never be returned by
    // FinisherFirstSelected, because the earlier one wins.
    EXPECT_TRUE(items.insert(rows[i].item).second) << rows[i].item;
    EXPECT_NE(rows[i].secondCode, kFinisherNoCode) << rows[i].item;
  }
  EXPECT_EQ(rows.back().item, kFinisherEndItem);
}

TEST(StaticTables, FinisherCodesBySelector) {
  struct Case {
    uint16_t code;
    uint8_t selector;
    BOOL expected;
  };
  // 41 is in neither column. 0 occurs only in the end row, so its two FALSE cases prove that the
  // scan stops before it. 33 is in both columns and is found with either selector.
  const Case cases[] = {{36, ' ', TRUE},  {36, 'x', FALSE}, {37, 'x', TRUE}, {37, ' ', FALSE}, {38, ' ', TRUE},
                        {5, ' ', TRUE},   {5, 0, FALSE},    {6, 0, TRUE},    {33, ' ', TRUE},  {33, 'a', TRUE},
                        {41, ' ', FALSE}, {41, 'a', FALSE}, {0, ' ', FALSE}, {0, 'x', FALSE}};
  for (const Case& c : cases) EXPECT_EQ(FinisherHasCode(c.code, c.selector), c.expected) << c.code << c.selector;
}

TEST_F(StaticTablesTest, FirstSelectedFinisher) {
  // No finisher is set yet, so the end row is expected rather than null.
  const FinisherCodeRow* row = FinisherFirstSelected(&inst_);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->item, kFinisherEndItem);

  ItemSetValue(&inst_, Item::zdmOutputOption2TypeFIN2EU, 1);
  row = FinisherFirstSelected(&inst_);
  EXPECT_EQ(row->item, Item::zdmOutputOption2TypeFIN2EU);
  EXPECT_EQ(row->firstCode, 42);
  EXPECT_EQ(row->secondCode, 43);
  // The first row of the table wins.
  ItemSetValue(&inst_, Item::zdmOutputOptionTypeFin3000, 1);
  EXPECT_EQ(FinisherFirstSelected(&inst_)->item, Item::zdmOutputOptionTypeFin3000);
  // A selected finisher may lack a first code; callers must be ready for kFinisherNoCode here.
  EXPECT_EQ(FinisherFirstSelected(&inst_)->firstCode, kFinisherNoCode);
}

TEST_F(StaticTablesTest, DeviceOptionRows) {
  const DeviceOptionRow* rows = ModelDeviceOptionTable(0);
  EXPECT_EQ(ModelDeviceOptionTable(7), rows);
  size_t n = 0;
  std::set<uint32_t> ids;
  // Counts up to the first id of 0. A row left out of the table would end the loop early and fail
  // the count check below.
  for (; rows[n].id != 0; ++n) {
    const DeviceOptionRow& row = rows[n];
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    EXPECT_NE(ItemFind(&inst_, row.item), nullptr) << row.id;
    if (row.item2 != 0) {
      EXPECT_NE(ItemFind(&inst_, row.item2), nullptr) << row.id;
    }
    EXPECT_EQ(row.lockList, nullptr);
    EXPECT_EQ(row.requiresList, nullptr);
    EXPECT_EQ(row.repaint, 1u);
    for (const DeviceOptionPair* list : {row.installList, row.removeList}) {
      // A list may be null, meaning nothing to write; otherwise it ends at the pair with item 0.
      for (const DeviceOptionPair* p = list; p != nullptr && p->item != 0; ++p) {
        EXPECT_NE(ItemFind(&inst_, static_cast<uint32_t>(p->item)), nullptr) << row.id;
      }
    }
  }
  ASSERT_EQ(n, kDeviceOptionRows);
  const DeviceOptionRow zero{};
  // Comparing raw bytes works because the row has no padding: 24 bytes of numbers, 32 of pointers
  // and 8 of numbers make 64.
  EXPECT_EQ(std::memcmp(&rows[n], &zero, sizeof(zero)), 0);

  // The upper bin removes the second mailbox, the second mailbox the upper
  // bin and tray 14; the one-step trays rebuild the tray list.
  auto find = [&](uint32_t id) -> const DeviceOptionRow* {
    for (size_t i = 0; rows[i].id != 0; ++i) {
      if (rows[i].id == id) return &rows[i];
    }
    return nullptr;
  };
  ASSERT_NE(find(147), nullptr);
  EXPECT_EQ(find(147)->installList[0].item, Item::zdmOutputOptionTypeMailbox2);
  EXPECT_EQ(find(147)->installList[1].item, 0);
  EXPECT_EQ(find(148)->installList[1].item, Item::zdmOutputOptionType14);
  EXPECT_EQ(find(143)->removeList[0].item, Item::zdm1StepOptionNum);
  EXPECT_EQ(find(143)->rebuildTrays, 1u);
  EXPECT_EQ(find(144)->value2, 2);
  EXPECT_EQ(find(350)->removeList[1].value, 605);
  EXPECT_EQ(find(13111)->rebuildTrays, 1u);
  EXPECT_EQ(find(13112)->installList[0].item, Item::zdmOutputOption2Type40Bin);
}

// The printer picture's areas: every model index answers the same rows,
// and no two areas of one table overlap (a click would pick the first).
TEST(StaticTables, PictureHitAreasOfOneTableNeverOverlap) {
  for (const PreviewHitArea* (*table)(int) : {&PreviewTrayHitTable, &PreviewOutputHitTable}) {
    EXPECT_EQ(table(0), table(3));
    std::vector<RECT> seen;
    // The loop relies on the end row's result of 0. Each area is compared with the earlier ones
    // only, which covers every pair once.
    for (const PreviewHitArea* row = table(0); row->result != 0; ++row) {
      SCOPED_TRACE(row->result);
      const RECT& r = row->rect;
      EXPECT_LT(r.left, r.right);
      EXPECT_LT(r.top, r.bottom);
      for (const RECT& o : seen) {
        // Two areas overlap only when they do so in both directions. Edges that merely touch are
        // accepted, since right and bottom count as outside. For the upper bin against the
        // standard tray, 24 < 12 is false, so they are apart.
        EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom);
      }
      seen.push_back(r);
    }
    // Without this, an empty table would pass, as the loop would check nothing.
    EXPECT_FALSE(seen.empty());
  }
}

}  // namespace

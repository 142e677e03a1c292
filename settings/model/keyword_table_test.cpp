/*
 * Checks the static keyword table for consistency and then its two lookups. The first tests walk
 * all rows and compare ids, item references and name families with fixed totals, so adding or
 * removing a keyword means updating those numbers. The lookup tests try chosen ids and names,
 * including ones that must fail, and finally look up each row by both keys.
 */
#include "settings/model/keyword_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/model/item_table.h"

namespace {

bool StartsWith(const char* name, const char* prefix) {
  // Starting rfind at position 0 lets it match only there, so the rest of the name is not
  // searched.
  return std::string(name).rfind(prefix, 0) == 0;
}

TEST(KeywordTable, IdsOneToCountEachOnce) {
  const auto rows = KeywordTableRows();
  ASSERT_EQ(rows.size(), 1723u);
  EXPECT_EQ(KeywordTableGet().count, 1723);
  EXPECT_EQ(KeywordTableGet().rows, rows.data());
  // One slot more than the ids, so that id 1723 is a valid index; slot 0 stays unused. The range
  // assertions come before the increment because a stray id would write outside the vector.
  std::vector<int> seen(1724, 0);
  for (const KeywordEntry& row : rows) {
    ASSERT_GE(row.keywordId, 1);
    ASSERT_LE(row.keywordId, 1723);
    ++seen[row.keywordId];
    EXPECT_EQ(row.reserved, 0u);
    ASSERT_NE(row.name, nullptr);
  }
  for (int id = 1; id <= 1723; ++id) EXPECT_EQ(seen[id], 1) << id;
}

TEST(KeywordTable, ItemRowsNameExistingItems) {
  std::vector<SettingItem> items(kSettingItemCount);
  std::vector<ItemDefinition> definitions(kSettingItemCount);
  ASSERT_EQ(ItemTableCopyInto(items, definitions), 1);
  std::set<uint64_t> ids;
  for (const SettingItem& item : items) ids.insert(item.id);
  int naming = 0;
  for (const KeywordEntry& row : KeywordTableRows()) {
    if (row.itemId == 0) continue;
    ++naming;
    EXPECT_TRUE(ids.count(row.itemId)) << row.name;
  }
  // Counts rows, not distinct items. The other 1171 rows have item id 0 and are skipped.
  EXPECT_EQ(naming, 552);
}

TEST(KeywordTable, NameFamiliesAndUniqueNames) {
  int controls = 0, dialogs = 0, listEntries = 0, radioLists = 0;
  std::set<std::string> names;
  for (const KeywordEntry& row : KeywordTableRows()) {
    // Uniqueness matters to the lookup by name, which keeps the first of several equal names and
    // would hide the later rows.
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    controls += StartsWith(row.name, "KVD_IDC_");
    dialogs += StartsWith(row.name, "KVD_IDD_");
    listEntries += StartsWith(row.name, "KVD_ITEM_");
    radioLists += StartsWith(row.name, "KVD_RADIOLIST_");
  }
  // The four prefixes exclude one another, so these totals cover 1398 rows; the remaining 325 have
  // other names, such as IDOKBUTTON.
  EXPECT_EQ(controls, 1076);
  EXPECT_EQ(dialogs, 222);
  EXPECT_EQ(listEntries, 66);
  EXPECT_EQ(radioLists, 34);
}

TEST(KeywordTable, FindById) {
  struct Case {
    uint16_t id;
    const char* name;  // nullptr: none
    uint16_t itemId;
  };
  // Covers both ends of the id range and the values just outside. Id 0 must not reach the direct
  // index, where keywordId - 1 would be -1.
  const Case cases[] = {{1, "IDOKBUTTON", 0},
                        {9, "IDHELPBUTTON", 0},
                        {12, "KVD_zdmCallSrc", 706},
                        {469, "KVD_IDC_PRESET_CHOICE_SOURCETRAY2", 13},
                        {1723, "KVD_IDC_ILLEGALCOPY_PROTECT_BUTTON_DEFAULT", 0},
                        {0, nullptr, 0},
                        {1724, nullptr, 0},
                        {0xFFFF, nullptr, 0}};
  for (const Case& c : cases) {
    const KeywordEntry* row = KeywordFindById(c.id);
    if (!c.name) {
      EXPECT_EQ(row, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->keywordId, c.id);
    EXPECT_STREQ(row->name, c.name);
    EXPECT_EQ(row->itemId, c.itemId);
  }
}

TEST(KeywordTable, FindByNameIsExactAndCaseSensitive) {
  const KeywordEntry* row = KeywordFindByName("KVD_zdmCallSrc");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->keywordId, 12);
  EXPECT_EQ(KeywordFindByName("kvd_zdmcallsrc"), nullptr);
  EXPECT_EQ(KeywordFindByName("KVD_zdmCallSr"), nullptr);
  EXPECT_EQ(KeywordFindByName("KVD_zdmCallSrc "), nullptr);
  EXPECT_EQ(KeywordFindByName(""), nullptr);
  EXPECT_EQ(KeywordFindByName(nullptr), nullptr);
  for (const KeywordEntry& entry : KeywordTableRows()) {
    // Compares addresses, not contents, so both lookups must return the very row in the shared
    // table.
    ASSERT_EQ(KeywordFindByName(entry.name), &entry) << entry.name;
    ASSERT_EQ(KeywordFindById(entry.keywordId), &entry) << entry.keywordId;
  }
}

}  // namespace

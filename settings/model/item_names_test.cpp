/*
 * Expands item_names.def into an array of name, id and keyword flag and holds it against the item
 * table. One test goes from each name to the row with its id and demands the same text, taken from
 * the row's key name or from its keyword. The other compares just the number of key names, which
 * shows a row that was added without a name.
 */
#include "settings/model/item_names.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/model/keyword_table.h"

namespace {

struct NameRow {
  const char* name;
  ItemId id;
  int fromKeyword;
};

constexpr NameRow kNames[] = {
#define ZELT_ITEM_NAME(name, itemId, fromKeyword) {#name, itemId, fromKeyword},
#include "settings/model/item_names.def"
#undef ZELT_ITEM_NAME
};

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

TEST(ItemNames, EveryNameMatchesItsRow) {
  auto rows = SettingItemTableRows();
  for (const NameRow& n : kNames) {
    SCOPED_TRACE(n.name);
    ASSERT_GE(n.id, 1u);
    const SettingItemRow* row = nullptr;
    for (const SettingItemRow& r : rows) {
      if (r.id == n.id) row = &r;
    }
    ASSERT_NE(row, nullptr);
    if (n.fromKeyword == 0) {
      EXPECT_EQ(Narrow(row->keyName), n.name);
    } else {
      EXPECT_EQ(row->keyName, nullptr);
      const KeywordEntry* kw = KeywordFindById(static_cast<uint16_t>(row->keywordId));
      ASSERT_NE(kw, nullptr);
      std::string keyword = kw->name;
      // A search from position 0 backwards can match only at the front, so the prefix is cut there
      // and nowhere else.
      if (keyword.rfind("KVD_", 0) == 0) keyword.erase(0, 4);
      EXPECT_EQ(keyword, n.name);
    }
  }
}

TEST(ItemNames, EveryItemWithAKeyNameHasAName) {
  size_t named = 0;
  for (const SettingItemRow& r : SettingItemTableRows()) {
    if (r.keyName) ++named;
  }
  size_t fromKey = 0;
  for (const NameRow& n : kNames) fromKey += n.fromKeyword == 0;
  EXPECT_EQ(fromKey, named);
}

static_assert(Item::dmOrientation == 7);
static_assert(Item::dmPaperSize == 8);

}  // namespace

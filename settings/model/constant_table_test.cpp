/*
 * Checks the primary and secondary constant tables and the two lookups over them, by name and by
 * item with code. Rows turns a table into a span, and the tests that sweep all rows walk the
 * primary span first and then the secondary one, which is also the order in which the lookups must
 * settle duplicates. The lookup tests compare row pointers as well as fields, because several rows
 * may share a name or a code. FirstByCode is a plain scan that supplies the expected answer for
 * the lookup by code.
 */
#include "settings/model/constant_table.h"

#include "settings/model/item_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <span>
#include <string>

namespace {

// The table must not be null. The RowCounts test asserts that for both tables.
std::span<const ConstantEntry> Rows(const ConstantTable* table) {
  return {table->rows, static_cast<size_t>(table->count)};
}

std::span<const ConstantEntry> Primary() { return Rows(ConstantPrimaryTable()); }
std::span<const ConstantEntry> Secondary() { return Rows(ConstantSecondaryTable()); }

bool InTable(std::span<const ConstantEntry> rows, const ConstantEntry* row) {
  // The row may belong to the other table, and the built-in < gives no dependable order for
  // pointers into different arrays. std::less does.
  const std::less<const ConstantEntry*> before;
  return row != nullptr && !before(row, rows.data()) && before(row, rows.data() + rows.size());
}

// Both ranges include their ends. 0, the mark of a row without an item, is not an item id, so
// callers accept it separately.
bool IsItemId(int id) { return (id >= 1 && id <= 1555) || (id >= 10001 && id <= 10434); }

bool IsIdentifier(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  // The casts keep a negative char out of the ctype functions, whose behaviour is undefined for
  // negative values other than EOF.
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (const char* p = name; *p; ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
  }
  return true;
}

// Gives the first match in row order whether or not it is selectable, or null when the pair is
// absent.
const ConstantEntry* FirstByCode(std::span<const ConstantEntry> rows, int item, int code) {
  for (const ConstantEntry& row : rows) {
    if (row.itemId == item && row.code == code) return &row;
  }
  return nullptr;
}

TEST(ConstantTable, RowCounts) {
  ASSERT_NE(ConstantPrimaryTable(), nullptr);
  ASSERT_NE(ConstantSecondaryTable(), nullptr);
  EXPECT_EQ(ConstantPrimaryTable()->count, 2992);
  EXPECT_EQ(ConstantSecondaryTable()->count, 753);
  int selectable = 0;
  for (const auto& row : Primary()) selectable += row.selectable;
  for (const auto& row : Secondary()) selectable += row.selectable;
  // This agrees with the other totals: 2992 + 753 = 3745 rows, less 431 without an item and one
  // unselectable item row, leaves 3313.
  EXPECT_EQ(selectable, 3313);
}

TEST(ConstantTable, EveryRowIsWellFormed) {
  for (auto rows : {Primary(), Secondary()}) {
    for (const ConstantEntry& row : rows) {
      SCOPED_TRACE(row.name ? row.name : "(null)");
      EXPECT_TRUE(IsIdentifier(row.name));
      EXPECT_LE(std::strlen(row.name), 63u);
      EXPECT_TRUE(row.itemId == 0 || IsItemId(row.itemId)) << row.itemId;
      EXPECT_GE(row.keywordId, 1);
      EXPECT_LE(row.keywordId, 1723);
      EXPECT_LE(row.selectable, 1u);
      EXPECT_EQ(row.reserved0, 0);
      EXPECT_EQ(row.reserved1, 0u);
      EXPECT_EQ(row.reserved2, 0u);
    }
  }
}

// Rows come in groups of one keyword; the groups run in ascending keyword
// order through the primary table and on into the secondary one.
TEST(ConstantTable, GroupsRunInKeywordOrder) {
  // Kept outside both loops so that the order is also checked across the table border. Keyword 512
  // ends the primary table and opens the secondary one, so equal neighbours must pass. Since ids
  // never fall, a keyword cannot return after its group has ended.
  int last = 0;
  for (auto rows : {Primary(), Secondary()}) {
    for (const ConstantEntry& row : rows) {
      ASSERT_GE(row.keywordId, last) << row.name;
      last = row.keywordId;
    }
  }
}

// Values that belong to no item (installable options, bitmaps, captions)
// are never offered for selection; exactly one item row is not selectable.
TEST(ConstantTable, RowsWithoutItemAreNotSelectable) {
  int itemless = 0;
  int unselectableItemRows = 0;
  for (auto rows : {Primary(), Secondary()}) {
    for (const ConstantEntry& row : rows) {
      if (row.itemId == 0) {
        ++itemless;
        EXPECT_EQ(row.selectable, 0u) << row.name;
      } else if (row.selectable == 0) {
        ++unselectableItemRows;
        EXPECT_STREQ(row.name, "IDS_HF_STR_FORM_DEFSTR");
      }
    }
  }
  EXPECT_EQ(itemless, 431);
  EXPECT_EQ(unselectableItemRows, 1);
}

// The built-in function targets of item 1018 are numbered from 10000 in
// table order without a gap; every other row of that item lies below.
TEST(ConstantTable, BuiltInFunctionTargetsAreNumberedFrom10000) {
  int next = 10000;
  for (auto rows : {Primary(), Secondary()}) {
    for (const ConstantEntry& row : rows) {
      // The prefix decides, not the item: BUILT_IN_FUNC_STAMPID_LOCK_4 also belongs to item 1018
      // but has code 322 and takes the other branch.
      const bool target = std::strncmp(row.name, "BF_", 3) == 0;
      if (target) {
        EXPECT_EQ(row.itemId, 1018) << row.name;
        EXPECT_EQ(row.keywordId, 130) << row.name;
        EXPECT_EQ(row.code, next) << row.name;
        EXPECT_EQ(row.value, row.code) << row.name;
        EXPECT_EQ(row.selectable, 1u) << row.name;
        ++next;
      } else if (row.itemId == 1018) {
        EXPECT_LT(row.code, 10000) << row.name;
      }
    }
  }
  // next ends one past the last code, so the targets are 10000 to 11976, 1977 rows in all.
  EXPECT_EQ(next, 11977);
}

struct NameCase {
  const char* name;
  bool secondary;
  // Position within the table that secondary selects, not a position across both.
  int index;
  int item;
  int keyword;
  int code;
  uint32_t value;
  uint32_t selectable;
};

TEST(ConstantTable, FindByNameGivesFirstRowOfThatName) {
  const NameCase cases[] = {
      {"ZDMPLYFOLD_OFF", false, 0, 704, 10, 0, 0, 1},
      {"ZDMPLYFOLD_KELDRIMA2", false, 6, 704, 10, 8, 6, 1},
      {"Opt_Font32MB", false, 54, 0, 30, 30, 0, 0},
      // Twelve rows carry this name; the first of the primary table wins.
      {"IDS_PAPERSIZE_A4", false, 60, 10175, 49, 41, 9, 1},
      // Last row of an expanded run with its own values.
      {"IDS_FREESIZE10", false, 83, 10175, 49, 118, 393, 1},
      {"DMRES_DRAFT", false, 181, 14, 62, 65535, 65535, 1},
      {"BUILT_IN_FUNC_STAMPID_LOCK_4", false, 310, 1018, 130, 322, 322, 1},
      {"BF_wdmCustomFunc_31", false, 1731, 1018, 130, 11413, 11413, 1},
      {"DMTRAY16", false, 2424, 342, 242, 272, 272, 1},
      {"DMTRAYROLL8", false, 2438, 342, 242, 294, 294, 1},
      {"IDS_PRESET_KEY16", false, 2459, 37, 387, 134, 15, 1},
      {"IDS_OUTPUT_PRINTPOST4", false, 2484, 53, 395, 32, 18, 1},
      {"IDB_E_BOO_AL_P", false, 2991, 94, 512, 6330, 22, 1},
      // Names that only the secondary table holds.
      {"IDB_E_BOO_AR_P", true, 0, 94, 512, 6331, 21, 1},
      {"IDS_QUALITY_KEY8", true, 127, 179, 645, 142, 39, 1},
      {"IDS_HF_STR_FORM_DEFSTR", true, 495, 114, 1126, 744, 0, 0},
      {"IDC_ROTATION_RADIO_EMULATION", true, 752, 602, 1666, 3025, 2, 1},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ConstantEntry* row = ConstantFindByName(c.name);
    ASSERT_NE(row, nullptr);
    const auto rows = c.secondary ? Secondary() : Primary();
    // Comparing addresses proves which of several rows with the same name was found.
    EXPECT_EQ(row, &rows[c.index]);
    EXPECT_STREQ(row->name, c.name);
    EXPECT_EQ(row->itemId, c.item);
    EXPECT_EQ(row->keywordId, c.keyword);
    EXPECT_EQ(row->code, c.code);
    EXPECT_EQ(row->value, c.value);
    EXPECT_EQ(row->selectable, c.selectable);
  }
}

TEST(ConstantTable, FindByNameAnswersEveryRowWithItsFirstNamesake) {
  for (auto rows : {Primary(), Secondary()}) {
    for (const ConstantEntry& row : rows) {
      const ConstantEntry* found = ConstantFindByName(row.name);
      ASSERT_NE(found, nullptr) << row.name;
      EXPECT_STREQ(found->name, row.name);
      // A primary row needs an answer from the primary table, at its own position or earlier. For
      // a secondary row only the name is checked, since its first namesake may lie in either
      // table.
      if (rows.data() == Primary().data()) {
        ASSERT_TRUE(InTable(Primary(), found)) << row.name;
        EXPECT_LE(found - Primary().data(), &row - Primary().data()) << row.name;
      }
    }
  }
}

TEST(ConstantTable, FindByNameRejectsUnknownAndNull) {
  EXPECT_EQ(ConstantFindByName(nullptr), nullptr);
  // Near misses: wrong case, a cut-off name, stray blanks, a bare prefix, and IDS_FREESIZE11, one
  // past the last name of its run.
  for (const char* name : {"", "ids_papersize_a4", "IDS_PAPERSIZE_A", "IDS_PAPERSIZE_A4 ",
                           " IDS_PAPERSIZE_A4", "IDS_PAPERSIZE_A99", "BF_", "IDS_FREESIZE11"}) {
    EXPECT_EQ(ConstantFindByName(name), nullptr) << '"' << name << '"';
  }
}

TEST(ConstantTable, FindByCodeTakesSecondaryOnlyWithoutPrimaryRow) {
  // Item 94 code 6331 is only in the secondary table.
  const ConstantEntry* onlySecondary = ConstantFindByCode(Item::zdmDuplexType, 6331);
  ASSERT_NE(onlySecondary, nullptr);
  EXPECT_EQ(onlySecondary, &Secondary()[0]);
  EXPECT_STREQ(onlySecondary->name, "IDB_E_BOO_AR_P");

  // Item 94 code 6330 is in both (keyword 512 primary, 513 secondary): the
  // primary row wins.
  const ConstantEntry* both = ConstantFindByCode(Item::zdmDuplexType, 6330);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both, &Primary()[2991]);
  EXPECT_EQ(both->keywordId, 512);
  // Shows that the secondary table does hold the pair, so the answer above comes from precedence
  // and not from absence.
  EXPECT_NE(FirstByCode(Secondary(), 94, 6330), nullptr);

  // The same code names different values of different items.
  const ConstantEntry* paper = ConstantFindByCode(Item::dmPaperSize, 41);
  ASSERT_NE(paper, nullptr);
  // The keyword tells this row from IDS_PAPERSIZE_A4 of item 10175, which has the same code 41 and
  // value 9 under keyword 49.
  EXPECT_EQ(paper->keywordId, 400);
  EXPECT_EQ(paper->value, 9u);
}

TEST(ConstantTable, FindByCodeAnswersFirstMatchAcrossBothTables) {
  int secondaryAnswers = 0;
  for (auto rows : {Primary(), Secondary()}) {
    for (const ConstantEntry& row : rows) {
      const ConstantEntry* expected = FirstByCode(Primary(), row.itemId, row.code);
      // The secondary table is consulted only after the whole primary scan has failed.
      if (expected == nullptr) expected = FirstByCode(Secondary(), row.itemId, row.code);
      const ConstantEntry* found =
          ConstantFindByCode(static_cast<uint16_t>(row.itemId), row.code);
      ASSERT_EQ(found, expected) << row.name;
      if (InTable(Secondary(), found)) ++secondaryAnswers;
    }
  }
  // Without a secondary answer the sweep would never have exercised the fallback.
  EXPECT_GT(secondaryAnswers, 0);
}

TEST(ConstantTable, FindByCodeRejectsUnknownPairs) {
  const struct {
    uint16_t item;
    uint16_t code;
  } cases[] = {{94, 1}, {10175, 0}, {1018, 9999}, {1018, 11977}, {0, 0}, {8, 0}, {0xFFFF, 41}, {1556, 41}};
  // The pairs include both neighbours of the function targets, 9999 and 11977, and item 1556, just
  // above the first id range.
  for (const auto& c : cases) {
    EXPECT_EQ(ConstantFindByCode(c.item, c.code), nullptr) << c.item << "/" << c.code;
  }
}

}  // namespace

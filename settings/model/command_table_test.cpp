/*
 * Checks the compiled command table and the queries over it. The first tests look only at fixed
 * data, such as rows, shared lists, lock links and lookups, and pass null where an instance is
 * asked for. The others build on StoreTest: they write items into inst_ with ItemSetValue and
 * compare what the condition evaluator and the value lists return. Expected lists are compared in
 * order, because table order is part of the result. Out-of-memory paths are driven by
 * MemFailAllocation, which is set back to 0 afterwards.
 */
#include "settings/model/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "settings/model/store_fixture_test.h"

namespace {

// Reads the compiled table directly and ignores lookup masks, so rows for printer values can be
// fetched the same way as job commands.
const CommandRow* ByName(const char* name) {
  const CommandTable* table = ExcCompiledCommandTable();
  for (int32_t i = 0; i < table->count; ++i) {
    if (std::strcmp(table->rows[i].name, name) == 0) return &table->rows[i];
  }
  return nullptr;
}

TEST(CommandTable, RowsAreUniqueAndComplete) {
  const CommandTable* table = ExcGetCommandTable();
  ASSERT_EQ(table, ExcCompiledCommandTable());
  ASSERT_EQ(table->count, 37);
  std::set<std::string> names;
  std::set<uint64_t> ids;
  for (int32_t i = 0; i < table->count; ++i) {
    const CommandRow& row = table->rows[i];
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // Unique ids mean that ExcFindCommandEntry has a single candidate row per id, whatever the
    // mask.
    EXPECT_TRUE(ids.insert(row.id).second) << row.name;
    EXPECT_EQ(row.featureInstance, 0u);
    EXPECT_NE(row.lookupMask & 7, 0u) << row.name;
    // A table command has options; a model-feature command has none.
    EXPECT_EQ((row.flags & kCommandTable) != 0, row.options != nullptr) << row.name;
    // Comparing the two tests for inequality demands exactly one of the flags: a row takes its
    // values from options or from the model, not from both and not from neither.
    EXPECT_NE((row.flags & kCommandTable) != 0, (row.flags & kCommandModelFeature) != 0) << row.name;
    if (row.options == nullptr) continue;
    ASSERT_GT(row.options->count, 0) << row.name;
    for (int32_t o = 0; o < row.options->count; ++o) {
      const OptionRow& option = row.options->rows[o];
      ASSERT_NE(option.text, nullptr);
      // An alias repeats the text of an earlier row.
      if ((option.flags & kOptionAlias) == 0) continue;
      bool earlier = false;
      // Only rows before the alias are searched, so an alias placed ahead of the row it repeats
      // fails the test.
      for (int32_t e = 0; e < o; ++e) earlier |= std::strcmp(row.options->rows[e].text, option.text) == 0;
      EXPECT_TRUE(earlier) << row.name << " " << option.text;
    }
  }
}

TEST(CommandTable, SharedListsHaveTheirSizes) {
  // The sizes include alias and fallback rows: "PAPER" has 16 texts of its own plus 10 aliases of
  // "CUSTOM", which makes 26.
  struct Case {
    const char* command;
    int32_t size;
  } cases[] = {{"TRAYPAPER1", 15}, {"TRAYPAPER3", 15}, {"MULTIPAPER", 16}, {"APLPAGESIZE", 15},
               {"PAPER", 26},      {"NUP", 20},        {"DSTRESOLUTIONH", 3}, {"SRCRESOLUTIONW", 3}};
  for (const Case& c : cases) {
    const CommandRow* row = ByName(c.command);
    ASSERT_NE(row, nullptr) << c.command;
    ASSERT_NE(row->options, nullptr) << c.command;
    EXPECT_EQ(row->options->count, c.size) << c.command;
  }
  // Paper list C is list B without "NONE".
  EXPECT_STREQ(ByName("APLPAGESIZE")->options->rows[0].text, "A3");
  EXPECT_STREQ(ByName("MULTIPAPER")->options->rows[0].text, "NONE");
  // The scale commands carry the range condition [87 = 1].
  for (const char* name : {"PAPERSCALEH", "PAPERSCALEW"}) {
    const CommandRow* row = ByName(name);
    ASSERT_NE(row->range, nullptr);
    ASSERT_EQ(row->range->condition.count, 1u);
    EXPECT_EQ(row->range->condition.terms[0].item, Item::zdmScaleType);
    EXPECT_EQ(row->range->condition.terms[0].value, 1u);
  }
}

TEST(CommandTable, RequiredCommandsAndLockLinks) {
  const RequiredCommands required = ExcGetRequiredCommands();
  ASSERT_EQ(required.count, 4);
  EXPECT_EQ(std::vector<uint16_t>(required.ids, required.ids + 4), (std::vector<uint16_t>{8, 7, 46, 13}));
  // Each required id must also be reachable as a job command, hence mask 1.
  for (int32_t i = 0; i < required.count; ++i) {
    EXPECT_NE(ExcFindCommandEntry(nullptr, required.ids[i], 1), nullptr) << required.ids[i];
  }
  const ExcLockLinks links = ExcLockLink();
  ASSERT_EQ(links.count, 8);
  int named = 0;
  for (int32_t i = 0; i < links.count; ++i) {
    // Lock bits and locked values are numbered in row order: row 0 has 10419 and 1202, and row 7
    // has 10426 and 1209. Reordering the rows breaks this.
    EXPECT_EQ(links.rows[i].lockBit, 10419 + i);
    EXPECT_EQ(links.rows[i].lockedValue, 1202 + i);
    // Mask 7 covers all three lookup kinds, so a miss means that the table has no row at all for
    // that id.
    named += ExcFindCommandEntry(nullptr, links.rows[i].command, 7) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(named, 4);  // trays, media, duplex, colour
}

TEST(CommandTable, LookupsByIdAndNameHonourTheMask) {
  struct Case {
    uint16_t id;
    const char* name;
    int32_t mask;
    bool found;
  } cases[] = {
      {13, "TRAY", 1, true},          {13, "TRAY", 2, true},           {13, "TRAY", 4, false},
      {10175, "TRAYPAPER1", 4, true}, {10175, "TRAYPAPER1", 3, false}, {203, "USERCODE", 4, true},
      {724, "BOOKLET", 1, true},      {53, "OUTBIN", 3, true},         {119, "SORT", 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExcFindCommandEntry(nullptr, c.id, c.mask) != nullptr, c.found) << c.name << " " << c.mask;
    EXPECT_EQ(ExcFindCommandByName(c.name, c.mask) != nullptr, c.found) << c.name << " " << c.mask;
  }
  // The parameter is 16 bits wide, so 65549 arrives as 13.
  EXPECT_EQ(ExcFindCommandEntry(nullptr, static_cast<uint16_t>(0x10000 + 13), 1)->id, 13u);
  EXPECT_EQ(ExcFindCommandByName("tray", 1), nullptr);  // case matters
  EXPECT_EQ(ExcFindCommandByName(nullptr, 1), nullptr);
}

// ---- Condition lists ---------------------------------------------------------------

class ConditionListTest : public StoreTest {
 protected:
  // Items A, B, C: 58, 56, 87 set to the given truth of "= 1".
  void Set(bool a, bool b, bool c) {
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, a ? 1 : 0);
    ItemSetValue(&inst_, Item::zdmFuncSelectNup, b ? 1 : 0);
    ItemSetValue(&inst_, Item::zdmScaleType, c ? 1 : 0);
  }
};

TEST_F(ConditionListTest, ConnectorsMakeClausesOfAlternatives) {
  constexpr uint32_t A = Item::zdmFuncSelectDuplex, B = Item::zdmFuncSelectNup, C = Item::zdmScaleType;
  struct Case {
    const char* shape;
    std::vector<ConditionTerm> terms;
    bool a, b, c;
    int expected;
  } cases[] = {
      {"A", {{0, A, 1}}, true, false, false, 1},
      {"A", {{0, A, 1}}, false, true, true, 0},
      {"A (1)", {{1, A, 1}}, false, false, false, 0},
      {"A and B", {{2, A, 1}, {0, B, 1}}, false, true, false, 0},
      {"A and B", {{2, A, 1}, {0, B, 1}}, true, false, false, 0},
      {"A and B", {{2, A, 1}, {0, B, 1}}, true, true, false, 1},
      {"A or B", {{0, A, 1}, {1, B, 1}}, false, true, false, 1},
      {"A or B", {{0, A, 1}, {1, B, 1}}, true, false, false, 1},
      {"A or B", {{0, A, 1}, {1, B, 1}}, false, false, true, 0},
      {"(A) and (B)", {{1, A, 1}, {1, B, 1}}, true, false, false, 0},
      {"(A) and (B)", {{1, A, 1}, {1, B, 1}}, true, true, false, 1},
      {"(A or B) and C", {{0, A, 1}, {1, B, 1}, {1, C, 1}}, true, false, false, 0},
      {"(A or B) and C", {{0, A, 1}, {1, B, 1}, {1, C, 1}}, false, true, true, 1},
      {"(A and B) or C", {{2, A, 1}, {0, B, 1}, {1, C, 1}}, true, false, true, 1},
      {"(A and B) or C", {{2, A, 1}, {0, B, 1}, {1, C, 1}}, true, false, false, 0},
      {"empty", {}, false, false, false, 1},
  };
  // In "(A and B) or C" with A and C true, A passes on to B, B fails with connector 0, and C
  // decides for 1. With C false as well, its connector 1 ends the list with 0.
  for (const Case& c : cases) {
    Set(c.a, c.b, c.c);
    // The empty case passes null terms with count 0, the form that kNone has in the table.
    const ConditionList list{c.terms.empty() ? nullptr : c.terms.data(), static_cast<uint32_t>(c.terms.size())};
    EXPECT_EQ(ExcCheckConstraintList(&inst_, list), c.expected) << c.shape << " " << c.a << c.b << c.c;
  }
}

TEST_F(ConditionListTest, OptionSupportMapsTheInstalledOptions) {
  struct Map {
    uint32_t item, support;
  } maps[] = {{10014, 244}, {10045, 275}, {10046, 276}, {10078, 308}, {10290, 412}, {10353, 510},
              {10013, 0},   {10110, 0},   {10289, 0},   {10354, 0},   {58, 0}};
  // The items probe both ends of ranges and their neighbours: 10014 and 10045 are 31 apart, as are
  // 244 and 275, while 10013 and 10354 lie just outside and give 0.
  for (const Map& m : maps) EXPECT_EQ(ExcOptionSupportItem(m.item), m.support) << m.item;

  const ConditionTerm duplex[] = {{0, Item::zdmSourceOptionTypeDuplex, 1}};
  ItemSetValue(&inst_, Item::zdmSourceOptionTypeDuplex, 1);  // the printer-level item is not read
  EXPECT_EQ(ExcCheckOptionSupport(&inst_, {duplex, 1}), 0);
  // The same list holds here because this check reads the installed-option item itself, without
  // mapping it.
  EXPECT_EQ(ExcCheckConstraintList(&inst_, {duplex, 1}), 1);
  ItemSetValue(&inst_, Item::zdmInOptionSupportDuplex, 1);
  EXPECT_EQ(ExcCheckOptionSupport(&inst_, {duplex, 1}), 1);
  // A term outside the ranges changes nothing.
  const ConditionTerm other[] = {{0, Item::zdmFuncSelectNup, 1}};
  EXPECT_EQ(ExcCheckOptionSupport(&inst_, {other, 1}), 1);
}

// ---- Value lists -----------------------------------------------------------------

class CommandValuesTest : public StoreTest {
 protected:
  // Runs the two-call protocol: the first call must answer 1 and gives the count, the second must
  // fill exactly that many. An empty vector stands for any other first answer, such as no allowed
  // value.
  std::vector<uint32_t> Values(int32_t command, int32_t drop = 0) {
    int32_t count = -1;
    if (ExcListCommandValuesEx(&inst_, command, 0, nullptr, &count, drop) != 1) return {};
    std::vector<uint32_t> values(static_cast<size_t>(count));
    int32_t got = 0;
    EXPECT_EQ(ExcListCommandValuesEx(&inst_, command, count, values.data(), &got, drop), 0);
    EXPECT_EQ(got, count);
    return values;
  }
  // A lock takes two items, the bit that switches it on and the item that holds the locked value.
  void Lock(uint32_t bit, uint32_t valueItem, uint32_t value) {
    ItemSetValue(&inst_, bit, 1);
    ItemSetValue(&inst_, valueItem, value);
  }
};

TEST_F(CommandValuesTest, OutputPaperListFollowsTheLargeTray) {
  ItemSetValue(&inst_, Item::zdmSourceOptionTypeLCT1, 0);
  const std::vector<uint32_t> expected = {1024, 8,   9,   11,  70,  12,  13,  88,  1,   5,   6,   3,   514,
                                          517,  93,  448, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393};
  EXPECT_EQ(Values(Item::zdmOutPaperSize), expected);
  ItemSetValue(&inst_, Item::zdmSourceOptionTypeLCT1, 1);
  std::vector<uint32_t> withoutA6 = expected;
  // Position 4 holds 70, which is A6, the only row of this list that depends on the large tray.
  withoutA6.erase(withoutA6.begin() + 4);
  EXPECT_EQ(Values(Item::zdmOutPaperSize), withoutA6);
}

TEST_F(CommandValuesTest, CountsAndCapacity) {
  int32_t count = -1;
  uint32_t values[8] = {};
  struct Case {
    int32_t command, capacity;
    bool buffer;
    int result;
    int32_t count;
  } cases[] = {
      {Item::dmDefaultSource, 0, false, 1, 4},  {Item::dmDefaultSource, 3, true, 1, 4},
      {Item::dmDefaultSource, 4, true, 0, 4},   {Item::dmDefaultSource, 8, false, 1, 4},
      {Item::zdmSortType, 8, true, 0, 0},       {Item::zdmTray1Paper, 8, true, 0, 0},  // a printer value
      {Item::dmCopies, 8, true, 0, 0},          {0x10000 + Item::dmDefaultSource, 8, true, 0, 4},
  };
  // Four trays are allowed, so capacity 3 is refused with 1 but still reports 4, and capacity 8
  // does not help when the buffer is null. count carries over between cases, so a 0 after a 4 also
  // shows the reset.
  for (const Case& c : cases) {
    EXPECT_EQ(ExcListCommandValues(&inst_, c.command, c.capacity, c.buffer ? values : nullptr, &count), c.result)
        << c.command << " " << c.capacity;
    EXPECT_EQ(count, c.count) << c.command;
  }
  // The count pointer may be null; the values are copied all the same.
  EXPECT_EQ(ExcListCommandValues(&inst_, Item::dmDefaultSource, 8, values, nullptr), 0);
  EXPECT_EQ(std::vector<uint32_t>(values, values + 4), (std::vector<uint32_t>{7, 1, 3, 4}));
  // Makes the working buffer's allocation fail, which must show as -1 and not as an empty list.
  MemFailAllocation(1);
  EXPECT_EQ(ExcListCommandValues(&inst_, Item::dmDefaultSource, 8, values, &count), -1);
  MemFailAllocation(0);
}

TEST_F(CommandValuesTest, AnyValueRowsCanBeDropped) {
  EXPECT_EQ(Values(Item::zdmScaleType), (std::vector<uint32_t>{2, 1, 0}));
  // The dropped 0 is the "OFF" row, the one scale type flagged as a fallback.
  EXPECT_EQ(Values(Item::zdmScaleType, 1), (std::vector<uint32_t>{2, 1}));
  // Alias rows are listed.
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  // Three binding sides with three stored values each: 1, 2 and 3, then 17 to 19 and 20 to 22.
  EXPECT_EQ(Values(Item::zdmDuplexType).size(), 9u);
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  EXPECT_TRUE(Values(Item::zdmDuplexType).empty());
  EXPECT_TRUE(Values(Item::zdmDuplexType, 1).empty());
}

// Covers the three outcomes of a lock: a value that is listed, one that matches no row, and one
// whose own condition does not hold.
TEST_F(CommandValuesTest, TrayLockNarrowsToTheLockedTray) {
  Lock(Item::zdmLock000InfoBitTray, Item::wdmLock001Info, 3);
  EXPECT_EQ(Values(Item::dmDefaultSource), (std::vector<uint32_t>{3}));
  ItemSetValue(&inst_, Item::wdmLock001Info, 99);  // not a tray option: the normal list
  EXPECT_EQ(Values(Item::dmDefaultSource), (std::vector<uint32_t>{7, 1, 3, 4}));
  ItemSetValue(&inst_, Item::wdmLock001Info, 11);  // the large tray, even while not installed
  EXPECT_EQ(Values(Item::dmDefaultSource), (std::vector<uint32_t>{11}));
}

TEST_F(CommandValuesTest, NupLockNarrowsToTheLockedKind) {
  std::vector<uint32_t> all = Values(Item::zdmNUPType);
  // With no lock all 20 rows are listed, the alias 3 and the closing "OFF" included.
  ASSERT_EQ(all.size(), 20u);
  Lock(Item::zdmLock000InfoBitNupKind, Item::wdmLock003Info, 2);
  // Kind 2 is the first link of the four 4IN1P rows, and they come back in table order, not
  // sorted.
  EXPECT_EQ(Values(Item::zdmNUPType), (std::vector<uint32_t>{33, 37, 34, 38}));
  ItemSetValue(&inst_, Item::wdmLock003Info, 16);
  // Kind 16 is carried by "2IN1R" alone.
  EXPECT_EQ(Values(Item::zdmNUPType), (std::vector<uint32_t>{17}));
  ItemSetValue(&inst_, Item::zdmLock000InfoBitNupKindAll, 1);
  // Works because "OFF" is the last row. With all kinds allowed, the other 19 values return and 0
  // stays refused.
  all.pop_back();  // "OFF"
  EXPECT_EQ(Values(Item::zdmNUPType), all);
  // The all-kinds lock alone does not touch the list.
  ItemSetValue(&inst_, Item::zdmLock000InfoBitNupKind, 0);
  EXPECT_EQ(Values(Item::zdmNUPType).size(), 20u);
}

TEST_F(CommandValuesTest, ValueTextsInTheBufferProtocol) {
  int32_t needed = -1;
  // The explicit length keeps the inner NULs and the closing pair, where a plain literal would
  // stop at the first one.
  const std::string texts = std::string("ALL\0TRAY1\0TRAY2\0MULTI\0\0", 23);
  EXPECT_EQ(ExcListCommandValueTexts(&inst_, Item::dmDefaultSource, 100, nullptr, &needed), 1);
  EXPECT_EQ(needed, 23);
  char buf[64];
  // One byte short is refused as a whole: 22 would hold the four texts but not the final NUL.
  EXPECT_EQ(ExcListCommandValueTexts(&inst_, Item::dmDefaultSource, 22, buf, &needed), 1);
  EXPECT_EQ(ExcListCommandValueTexts(&inst_, Item::dmDefaultSource, 23, buf, &needed), 0);
  EXPECT_EQ(std::string(buf, 23), texts);
  // Printer options count (OUTBIN with no two-step tray: "INNER" alone).
  EXPECT_EQ(ExcListCommandValueTexts(&inst_, Item::zdmOutputTrayID, 64, buf, &needed), 0);
  EXPECT_EQ(needed, 7);
  EXPECT_EQ(std::string(buf, 7), std::string("INNER\0\0", 7));
  // Nothing allowed, a printer value, no such command: size 0.
  for (uint16_t command : {uint16_t{Item::zdmDuplexType}, uint16_t{Item::zdmTray1Paper}, uint16_t{119}}) {
    EXPECT_EQ(ExcListCommandValueTexts(&inst_, command, 64, buf, &needed), 0) << command;
    EXPECT_EQ(needed, 0) << command;
  }
  // Fails the allocation of the size array, which comes before any text is copied.
  MemFailAllocation(1);
  EXPECT_EQ(ExcListCommandValueTexts(&inst_, Item::dmDefaultSource, 64, buf, &needed), -1);
  MemFailAllocation(0);
}

}  // namespace

/*
 * Pins the contents and lookup rules of the model's built-in tables: record slots, driver
 * variants, languages, resolutions, value domains, control and lock maps, device code tables, free
 * sizes and charsets. Most tests fetch a table through its accessor, walk it to its end row to fix
 * the row count, then check chosen rows and what the matching lookup returns for known and unknown
 * keys. The mark that ends a walk differs by table, so each loop tests the field its own table
 * uses. Expected values are written out as literals, so an intended change to a table has to be
 * made here as well. The tests share no mutable state and can run in any order.
 */
#include "settings/model/model_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "settings/model/settings_instance.h"

namespace {

// Copies the text so that comparisons look at characters and not at addresses. Null becomes an
// empty string, so a check against u"" passes for a null pointer as well as for an empty text.
std::u16string Text(const WCHAR* s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

// The region sizes add up with no gap between them: 220 + 1016 = 1236 for the devmode, and 1236 +
// 5264 + 3576 = 10076 for the whole buffer. A field added to one region shifts everything that
// lies behind it.
TEST(ModelSizes, MatchTheBufferLayout) {
  EXPECT_EQ(DevmodePublicSize(), 220u);
  EXPECT_EQ(DevmodePrivateSize(), 1016u);
  EXPECT_EQ(DevmodeTotalSize(), DevmodePublicSize() + DevmodePrivateSize());
  EXPECT_EQ(SettingsRegion2Size(), 5264u);
  EXPECT_EQ(SettingsRegion3Size(), 3576u);
  EXPECT_EQ(SettingsBufferSize(), DevmodeTotalSize() + SettingsRegion2Size() + SettingsRegion3Size());
}

// Reads the record both by slot number and by field name, so a field that moves to another slot
// shows up even if its value is unchanged.
TEST(ModelRecordTest, SlotsHoldTheFamilyValues) {
  const ModelRecord* record = ModelGetRecord();
  ASSERT_NE(record, nullptr);
  struct Case {
    int slot;
    uint64_t value;
  };
  // Only selected slots are listed. Slots 35 and 58 both hold 322, the number that the dataVersion
  // field gives too, so a new data version touches several places.
  const Case cases[] = {{0, 0x401},  {1, 0x400},  {4, 0x7F03},       {5, 9999},  {8, 90},   {12, 9},
                        {17, 7},     {18, 600},   {30, 1000},        {32, 9999}, {33, 0x76697270},
                        {35, 322},   {36, 18},    {37, 1},           {45, 16},   {58, 322}, {59, 3306},
                        {60, 14030}, {61, 6992},  {62, 20408}};
  for (const Case& c : cases) EXPECT_EQ(ModelRecordSlot(record, c.slot), c.value) << "slot " << c.slot;
  EXPECT_EQ(record->dataVersion, 322u);
  EXPECT_EQ(Text(record->modelDescVersion), u"7.70");
  // A slot that holds a string or a table yields the pointer itself as an integer. The check is
  // therefore on the address, not on the text behind it.
  EXPECT_EQ(ModelRecordSlot(record, 57), reinterpret_cast<uint64_t>(record->modelDescVersion));
  EXPECT_EQ(Text(record->defaultFormName), u"A4");
  EXPECT_EQ(Text(record->regionCode), u"US");
  EXPECT_EQ(Text(record->versionText1), u"01.00");
  EXPECT_EQ(Text(record->emptyText50), u"");
  EXPECT_EQ(ModelRecordSlot(record, 64), reinterpret_cast<uint64_t>(record->driverVariants));
}

// Valid slots run from 0 to kModelRecordSlots - 1. Zero is also the answer for a null record, so a
// caller cannot tell a bad slot from one that really holds zero.
TEST(ModelRecordTest, SlotOutsideTheRecordReadsZero) {
  EXPECT_EQ(ModelRecordSlot(ModelGetRecord(), -1), 0u);
  EXPECT_EQ(ModelRecordSlot(ModelGetRecord(), kModelRecordSlots), 0u);
  EXPECT_EQ(ModelRecordSlot(nullptr, 35), 0u);
}

TEST(ModelRecordTest, FileNamesAreTwelveCharactersOfTheirRole) {
  const ModelRecord* r = ModelGetRecord();
  struct Case {
    int slot;
    const WCHAR* name;
    std::u16string ending;
  };
  // The endings are compared with their case: the installer name ends in upper-case .INI, while
  // the other two ini names end in lower case.
  const Case cases[] = {{2, r->settingsIniName, u".ini"},  {3, r->filterDllName, u".DLL"},
                        {51, r->modelInfoIniName, u".ini"}, {52, r->siblingDllName, u".DLL"},
                        {53, r->apiDllName, u".DLL"},       {55, r->resourceDllName, u".DLL"},
                        {63, r->installerIniName, u".INI"}};
  for (const Case& c : cases) {
    std::u16string name = Text(c.name);
    EXPECT_EQ(name.size(), 12u) << "slot " << c.slot;
    // With twelve characters the ending starts at offset 8, which leaves eight characters before
    // the dot.
    EXPECT_EQ(name.substr(name.size() - 4), c.ending) << "slot " << c.slot;
    EXPECT_EQ(ModelRecordSlot(r, c.slot), reinterpret_cast<uint64_t>(c.name));
  }
  EXPECT_EQ(Text(r->settingsIniName), u"ZELTSETS.ini");
  EXPECT_EQ(Text(r->filterDllName), u"ZELTFLT6.DLL");
  EXPECT_EQ(Text(r->resourceDllName), u"ZELTRSEN.DLL");
}

// A null instance selects the built-in record's variant table. The count is asserted first because
// the loop and the fixed indexes below rely on it, and an index just outside 0 to 6 gives null.
TEST(DriverVariantTest, SevenRowsWithoutFlags) {
  ASSERT_EQ(DriverVariantCount(nullptr), 7);
  for (int i = 0; i < 7; ++i) {
    const DriverVariant* row = DriverVariantAt(nullptr, i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->flags, 0u);
  }
  EXPECT_EQ(Text(DriverVariantAt(nullptr, 0)->name), u"ZELT Universal Driver");
  EXPECT_EQ(Text(DriverVariantAt(nullptr, 6)->name), u"ZELT Production Driver");
  EXPECT_EQ(DriverVariantAt(nullptr, 7), nullptr);
  EXPECT_EQ(DriverVariantAt(nullptr, -1), nullptr);
}

// Row 0, "ZELT Universal Driver", is a prefix of row 1, "ZELT Universal Driver A4", so a prefix
// match could return the wrong row. Differences in case, a missing last letter and a trailing
// space all count as no match.
TEST(DriverVariantTest, FindComparesExactly) {
  EXPECT_EQ(ModelFindDriverVariant(nullptr, u"ZELT Color Driver"), DriverVariantAt(nullptr, 3));
  EXPECT_EQ(ModelFindDriverVariant(nullptr, u"ZELT Universal Driver A4"), DriverVariantAt(nullptr, 1));
  EXPECT_EQ(ModelFindDriverVariant(nullptr, u"zelt color driver"), nullptr);
  EXPECT_EQ(ModelFindDriverVariant(nullptr, u"ZELT Color Drive"), nullptr);
  EXPECT_EQ(ModelFindDriverVariant(nullptr, u"ZELT Color Driver "), nullptr);
  EXPECT_EQ(ModelFindDriverVariant(nullptr, nullptr), nullptr);
}

// An instance with its own model record is answered from that record alone: the name that exists
// in the built-in table is not found through it, so there is no fallback.
TEST(DriverVariantTest, InstanceUsesItsOwnRecord) {
  const DriverVariant rows[] = {{u"Other Driver", 0, 1}};
  const DriverVariantTable table = {1, rows};
  // The copy takes over the pointers of the built-in record, and only driverVariants is
  // redirected. The table and its rows are locals and must outlive the lookups below.
  ModelRecord copy = *ModelGetRecord();
  copy.driverVariants = &table;
  SettingsInstance instance;
  instance.model = &copy;
  EXPECT_EQ(DriverVariantCount(&instance), 1);
  EXPECT_EQ(ModelFindDriverVariant(&instance, u"Other Driver"), &rows[0]);
  EXPECT_EQ(ModelFindDriverVariant(&instance, u"ZELT Color Driver"), nullptr);
}

TEST(LanguageTableTest, NineteenRowsThenEnd) {
  const LanguageEntry* rows = ModelGetLanguageTable();
  int n = 0;
  while (rows[n].id != kLanguageEnd) ++n;
  ASSERT_EQ(n, 19);
  EXPECT_EQ(Text(rows[1].code), u"us");
  // Position and id differ near the end of the table: row 15 holds id 16, row 17 id 18 and row 18
  // id 15. A language has to be searched by id, not used as an index.
  EXPECT_EQ(rows[15].id, 16);
  EXPECT_EQ(rows[15].subLanguage, 2);
  EXPECT_EQ(rows[16].subLanguage, 1);
  // Russian stands last, after Korean.
  EXPECT_EQ(rows[17].id, 18);
  EXPECT_EQ(rows[18].id, 15);
  EXPECT_EQ(Text(rows[18].code), u"ru");
  EXPECT_EQ(rows[0].languageClass, 9);
  // Nineteen different ids with 18 as the highest fill 0 to 18 without a gap, provided none is
  // negative. Id 0 is then a real language, which is why the walk stops at kLanguageEnd and not at
  // zero.
  std::set<int> ids;
  for (int i = 0; i < n; ++i) ids.insert(rows[i].id);
  EXPECT_EQ(ids.size(), 19u);
  EXPECT_EQ(*ids.rbegin(), 18);
}

// Here id 0 marks the end row, and every row before it has the same dpi in both directions.
TEST(ResolutionTest, FifteenRowsThenZero) {
  const ResolutionEntry* rows = ModelGetResolutionTable();
  int n = 0;
  while (rows[n].id != 0) {
    EXPECT_EQ(rows[n].xDpi, rows[n].yDpi);
    ++n;
  }
  EXPECT_EQ(n, 15);
}

TEST(ResolutionTest, FindById) {
  ASSERT_NE(CapsFindResolution(3), nullptr);
  EXPECT_EQ(CapsFindResolution(3)->xDpi, 600);
  EXPECT_EQ(CapsFindResolution(5)->xDpi, 2400);
  EXPECT_EQ(CapsFindResolution(33)->yDpi, 150);
  // Id 0 belongs to the end row and must not be found as a resolution.
  EXPECT_EQ(CapsFindResolution(0), nullptr);
  EXPECT_EQ(CapsFindResolution(7), nullptr);
  EXPECT_EQ(CapsFindResolution(0xFFFF), nullptr);
}

// Collects the ids of one dpi as a caller would: the first lookup starts the walk, each id found
// is handed back to get the next one, and 0 ends it. The limit of 32 is above the 15 rows of the
// table, so a walk that runs in a circle fails the comparison instead of hanging the test.
std::vector<uint16_t> WalkDpi(uint16_t dpi) {
  std::vector<uint16_t> ids;
  for (uint16_t id = CapsFindResolutionIdByDpi(dpi); id != 0 && ids.size() < 32;
       id = CapsNextResolutionIdByDpi(dpi, id)) {
    ids.push_back(id);
  }
  return ids;
}

TEST(ResolutionTest, WalkEveryIdOfOneDpi) {
  // Ids come in table order, not sorted: 36 stands before 20. Callers that take the first id for
  // 600 dpi get 3.
  EXPECT_EQ(WalkDpi(600), (std::vector<uint16_t>{3, 17, 18, 19, 36, 20}));
  EXPECT_EQ(WalkDpi(300), (std::vector<uint16_t>{1, 34, 35}));
  EXPECT_EQ(WalkDpi(1200), (std::vector<uint16_t>{4, 37}));
  EXPECT_EQ(WalkDpi(150), (std::vector<uint16_t>{33}));
  EXPECT_TRUE(WalkDpi(0).empty());
  EXPECT_TRUE(WalkDpi(500).empty());
}

// The start id has to be in the table, since the search continues behind its row. Ids 0 and 99
// have no such row, and 20 is the last one with 600 dpi, so all three give 0.
TEST(ResolutionTest, NextRefusesUnknownStart) {
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 0), 0);
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 99), 0);
  EXPECT_EQ(CapsNextResolutionIdByDpi(0, 3), 0);
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 20), 0);
  // The start row need not have the asked dpi.
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 1), 3);
}

TEST(ValueDomainTest, TableHasItsRowsAndEndRow) {
  const ValueDomainEntry* rows = ModelGetValueDomainTable();
  std::set<uint16_t> items;
  int n = 0;
  for (; rows[n].itemId != 0; ++n) {
    EXPECT_GT(rows[n].count, 0) << rows[n].itemId;
    ASSERT_NE(rows[n].values, nullptr);
    // Values rise strictly within a list, which also rules out duplicates.
    for (int32_t i = 1; i < rows[n].count; ++i) EXPECT_LT(rows[n].values[i - 1], rows[n].values[i]);
    items.insert(rows[n].itemId);
  }
  EXPECT_EQ(n, kValueDomainRows);
  // As many different ids as rows means that no item has two rows.
  EXPECT_EQ(items.size(), static_cast<size_t>(kValueDomainRows));
  // After the loop n stands on the end row, whose value pointer is null, and n - 1 is the last
  // real row.
  EXPECT_EQ(rows[n].values, nullptr);
  EXPECT_EQ(rows[0].itemId, 8);
  EXPECT_EQ(rows[n - 1].itemId, 1511);
}

TEST(ValueDomainTest, Membership) {
  struct Case {
    uint16_t item;
    int32_t value;
    int expected;
  };
  // Several cases sit on either side of a member, such as 11976 and 11977 or 250 and 251 for item
  // 1018, to show that a list names single values and is not a range. An item without a list, such
  // as 0, answers 0 and not an error.
  const Case cases[] = {
      {8, 256, 1},      {8, 9, 0},        {8, 267, 1},      {8, 516, 0},      {8, 562, 1},
      {46, 9, 1},       {46, 1028, 1},    {46, 1029, 0},    {53, 49, 1},      {53, 50, 0},
      {1018, 10000, 1}, {1018, 11976, 1}, {1018, 11977, 0}, {1018, 250, 1},   {1018, 251, 0},
      {92, 32772, 1},   {92, 41, 0},      {964, 131, 1},    {964, 132, 0},    {134, 132, 1},
      {10434, 37, 1},   {7, 1, 0},        {0, 0, 0},        {1511, 1040, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ItemIsValueInDomain(c.item, c.value), c.expected) << c.item << " " << c.value;
  }
  ASSERT_NE(ModelFindValueDomain(Item::wdmBuiltInFunc), nullptr);
  // The expected count is the sum of seven parts, 2043 in all, so a change to one part can be made
  // to its own term.
  EXPECT_EQ(ModelFindValueDomain(Item::wdmBuiltInFunc)->count, 4 + 25 + 6 + 1 + 28 + 2 + 1977);
  EXPECT_EQ(ModelFindValueDomain(Item::dmOrientation), nullptr);
  EXPECT_EQ(ModelFindValueDomain(0), nullptr);
}

// The lookup finds, for every item id, the row a walk of the table from its
// start finds first (none for an id without a row).
TEST(ValueDomainTest, LookupFindsTheFirstRowOfEveryItemId) {
  const ValueDomainEntry* table = ModelGetValueDomainTable();
  int rowsFound = 0;
  // The counter is wider than the id on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    const ValueDomainEntry* walked = nullptr;
    // Id 0 is kept out of the walk because it is the end mark, so the expected answer for it is
    // null.
    for (const ValueDomainEntry* row = table; id != 0 && row->itemId != 0; ++row)
      if (row->itemId == id) {
        walked = row;
        break;
      }
    const ValueDomainEntry* found = ModelFindValueDomain(static_cast<uint16_t>(id));
    ASSERT_EQ(found, walked) << id;
    rowsFound += found != nullptr;
  }
  // Guards against an empty pass: if the table had no rows, the walk and the lookup would agree on
  // null for every id.
  EXPECT_GT(rowsFound, 200);
}

// These lists carry 0xFFFF in place of an item id, so they are reached by index. The reported
// count of 14 includes the end row, yet index 13 is refused, so a loop over the count must not
// expect a list from every index.
TEST(ValueDomainTest, SecondTableAnswersOnlyItsThirteenLists) {
  int count = 0;
  const ValueDomainEntry* rows = ModelGetValueDomainList(&count);
  EXPECT_EQ(count, 14);
  EXPECT_EQ(rows[13].itemId, 0);
  EXPECT_EQ(ModelGetValueDomainList(nullptr), rows);
  for (int n = 0; n < kValueDomainLists; ++n) {
    ASSERT_EQ(ModelGetValueDomainByIndex(n), &rows[n]);
    EXPECT_EQ(rows[n].itemId, 0xFFFF);
  }
  ASSERT_NE(ModelGetValueDomainByIndex(12), nullptr);
  EXPECT_EQ(ModelGetValueDomainByIndex(12)->count, 1);
  EXPECT_EQ(ModelGetValueDomainByIndex(12)->values[0], 20);
  EXPECT_EQ(ModelGetValueDomainByIndex(13), nullptr);
  EXPECT_EQ(ModelGetValueDomainByIndex(-1), nullptr);
  EXPECT_EQ(ModelGetValueDomainByIndex(7)->count, 128);
  EXPECT_EQ(ItemIsValueInDomainByIndex(2, 10004), 1);
  EXPECT_EQ(ItemIsValueInDomainByIndex(2, 10010), 0);
  EXPECT_EQ(ItemIsValueInDomainByIndex(5, 10355), 1);
  EXPECT_EQ(ItemIsValueInDomainByIndex(13, 0), 0);
}

TEST(ControlMapTest, ElevenRows) {
  EXPECT_EQ(ModelControlMapCount(), 11);
  const ControlMapEntry* row = ModelFindControlMap(Item::zdmPresetNo);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->dialogId, 1001);
  EXPECT_EQ(row->controlId, 2001);
  EXPECT_EQ(ModelFindControlMap(Item::zdmAdjustObject)->controlId, 2635);
  // An item without a control gives null, as does item 0, so callers need to check before reading
  // the row.
  EXPECT_EQ(ModelFindControlMap(Item::wdmChapterUseTray3), nullptr);
  EXPECT_EQ(ModelFindControlMap(0), nullptr);
  // The lookup returns a pointer into the table itself, not to a copy.
  EXPECT_EQ(&ModelGetControlMap()[0], ModelFindControlMap(Item::dmDefaultSource));
}

TEST(CustomMediaTest, SixteenSlots) {
  const CustomMediaSlot* rows = ModelGetCustomMediaSlots();
  int n = 0;
  for (; rows[n].slot != 0; ++n) {
    // All numbers of a row follow from its slot. Slot 3, for example, has option code 13710, media
    // item 1498, name item 1514 and charset item 1530. The three item blocks touch: 1496 to 1511,
    // 1512 to 1527 and 1528 to 1543.
    EXPECT_EQ(rows[n].slot, n + 1);
    EXPECT_EQ(rows[n].optionCode, 13707 + n + 1);
    EXPECT_EQ(rows[n].mediaItem, 1495 + n + 1);
    EXPECT_EQ(rows[n].nameItem, 1511 + n + 1);
    EXPECT_EQ(rows[n].charsetItem, 1527 + n + 1);
  }
  EXPECT_EQ(n, 16);
  EXPECT_EQ(rows[0].nameItem, 1512);
  EXPECT_EQ(rows[15].charsetItem, 1543);
  EXPECT_EQ(ModelFindCustomMediaSlot(13708), &rows[0]);
  EXPECT_EQ(ModelFindCustomMediaSlot(13723), &rows[15]);
  // The codes directly below and above the block of sixteen must not reach a slot.
  EXPECT_EQ(ModelFindCustomMediaSlot(13707), nullptr);
  EXPECT_EQ(ModelFindCustomMediaSlot(13724), nullptr);
}

TEST(LockPairsTest, CodesPairWithItems) {
  const LockItemPair* pairs = ModelGetLockItemPairs();
  int n = 0;
  // Counts how often each item is named. The access through at() throws for an item id of 11000 or
  // more, so a bad row fails the test instead of writing past the vector.
  std::vector<int> itemUses(11000, 0);
  for (; pairs[n].code != 0; ++n) {
    if (n > 0) {
      // Strictly rising codes mean that no code appears twice, though one item may still have
      // several codes.
      EXPECT_LT(pairs[n - 1].code, pairs[n].code);
    }
    EXPECT_NE(pairs[n].code, 11922);
    itemUses.at(pairs[n].itemId)++;
  }
  EXPECT_EQ(n, kLockItemPairs);
  EXPECT_EQ(pairs[n].itemId, 0);
  // Searches the pairs in order and gives -1 for a missing code, which keeps it apart from item 0.
  auto itemOf = [&](uint16_t code) -> int {
    for (int i = 0; i < n; ++i) {
      if (pairs[i].code == code) return pairs[i].itemId;
    }
    return -1;
  };
  // No single offset turns a code into its item. Code minus item is 9965 at 10000 and 10651, 9955
  // at 10652 and 10894, and 9954 at 10895, where item 940 is passed over.
  EXPECT_EQ(itemOf(10000), 35);
  EXPECT_EQ(itemOf(10651), 686);
  EXPECT_EQ(itemOf(10652), 697);
  EXPECT_EQ(itemOf(10894), 939);
  EXPECT_EQ(itemOf(10895), 941);
  EXPECT_EQ(itemOf(11414), 10001);
  EXPECT_EQ(itemOf(11847), 10434);
  EXPECT_EQ(itemOf(11880), 1);
  EXPECT_EQ(itemOf(11912), 31);
  EXPECT_EQ(itemOf(11921), 692);
  EXPECT_EQ(itemOf(11923), 693);
  EXPECT_EQ(itemOf(11976), 1543);
  EXPECT_EQ(itemOf(11922), -1);
  // Items 31 and 32 are reached by two codes; 940, 1009 and 1217 by none.
  EXPECT_EQ(itemUses[31], 2);
  EXPECT_EQ(itemUses[32], 2);
  EXPECT_EQ(itemUses[33], 1);
  EXPECT_EQ(itemUses[940], 0);
  EXPECT_EQ(itemUses[1009], 0);
  EXPECT_EQ(itemUses[1217], 0);
}

// Counts rows up to the first zero result. The device code cannot serve as the end mark, because 0
// is a real code in the paper table, where it maps to 2048.
int Rows(const BidiCodeEntry* table) {
  int n = 0;
  while (table[n].result != 0) ++n;
  return n;
}

TEST(BidiTablesTest, TrayTablesLieOneAfterTheOther) {
  const BidiCodeEntry* tables[] = {BidiTrayInstalledItemTable(), BidiTrayOrientItemTable(),
                                   BidiTrayPaperItemTable(),     BidiTrayMediaItemTable(),
                                   BidiTrayStateItemTable(),     BidiTraySourceTable()};
  // Each table takes fourteen places: twelve rows, the end row at index 12 and one more row with a
  // zero result. Adding a row to one table moves the start of those behind it.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Rows(tables[i]), 12);
    EXPECT_EQ(tables[i][12].deviceCode, 0u);
    EXPECT_EQ(tables[i][13].result, 0);
    if (i > 0) {
      EXPECT_EQ(tables[i], tables[i - 1] + 14);
    }
  }
}

TEST(BidiTablesTest, TrayLookups) {
  struct Case {
    uint32_t code;
    uint16_t installed, orient, paper, media, lock, source;
  };
  // In a row that is found, the five item ids lie 32 apart: code 3 gives 10111, 10143, 10175,
  // 10207 and 10239. The source is independent of them: codes 4 and 12 share their items but have
  // sources 3 and 5, while codes 1 and 2 differ in items and share source 4. Code 10 is in none of
  // the tables and gives 0.
  const Case cases[] = {
      {3, 10111, 10143, 10175, 10207, 10239, 1},   {4, 10112, 10144, 10176, 10208, 10240, 3},
      {12, 10112, 10144, 10176, 10208, 10240, 5},  {5, 10113, 10145, 10177, 10209, 10241, 2},
      {7, 10136, 10168, 10200, 10232, 10264, 11},  {11, 10136, 10168, 10200, 10232, 10264, 11},
      {1, 10124, 10156, 10188, 10220, 10252, 4},   {2, 10139, 10171, 10203, 10235, 10267, 4},
      {101, 10140, 10172, 10204, 10236, 10268, 286}, {10, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BidiCodeLookup(BidiTrayInstalledItemTable(), c.code), c.installed) << c.code;
    EXPECT_EQ(BidiCodeLookup(BidiTrayOrientItemTable(), c.code), c.orient) << c.code;
    EXPECT_EQ(BidiCodeLookup(BidiTrayPaperItemTable(), c.code), c.paper) << c.code;
    EXPECT_EQ(BidiCodeLookup(BidiTrayMediaItemTable(), c.code), c.media) << c.code;
    EXPECT_EQ(BidiCodeLookup(BidiTrayStateItemTable(), c.code), c.lock) << c.code;
    EXPECT_EQ(BidiCodeLookup(BidiTraySourceTable(), c.code), c.source) << c.code;
  }
  // The source table has code 11 before 7.
  EXPECT_EQ(BidiTraySourceTable()[7].deviceCode, 11u);
  EXPECT_EQ(BidiTraySourceTable()[8].deviceCode, 7u);
}

// An empty override is a table whose first row is already the end row, not a null pointer, so it
// can be walked like the others.
TEST(BidiTablesTest, OverridesAreEmpty) {
  const BidiCodeEntry* overrides[] = {BidiTrayInstalledItemOverride(), BidiTrayOrientItemOverride(),
                                      BidiTrayPaperItemOverride(),     BidiTrayMediaItemOverride(),
                                      BidiTrayStateItemOverride(),     BidiTraySourceOverride()};
  for (const BidiCodeEntry* table : overrides) {
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].result, 0);
    EXPECT_EQ(table[0].deviceCode, 0u);
  }
}

TEST(BidiTablesTest, PaperAndMediaCodes) {
  EXPECT_EQ(Rows(BidiPaperCodeTable()), 55);
  EXPECT_EQ(Rows(BidiPaperCodeTableRotated()), 29);
  EXPECT_EQ(Rows(BidiMediaCodeTable()), 47);
  EXPECT_EQ(BidiCodeLookup(BidiPaperCodeTable(), 9), 9);
  // The two paper tables number the same result differently: 9 is reached by code 9 here and by
  // code 8 in the rotated table. Code 8 has no row here, so the choice of table matters.
  EXPECT_EQ(BidiCodeLookup(BidiPaperCodeTable(), 8), 0);
  EXPECT_EQ(BidiCodeLookup(BidiPaperCodeTableRotated(), 8), 9);
  EXPECT_EQ(BidiCodeLookup(BidiPaperCodeTable(), 0), 2048);
  EXPECT_EQ(BidiCodeLookup(BidiPaperCodeTable(), 284), 562);
  EXPECT_EQ(BidiCodeLookup(BidiPaperCodeTableRotated(), 2), 449);
  // Where a media code stands twice the first row wins.
  EXPECT_EQ(BidiCodeLookup(BidiMediaCodeTable(), 6), 257);
  EXPECT_EQ(BidiCodeLookup(BidiMediaCodeTable(), 22), 264);
  EXPECT_EQ(BidiCodeLookup(BidiMediaCodeTable(), 45), 520);
  EXPECT_EQ(BidiCodeLookup(BidiMediaCodeTable(), 46), 0);
  // A null table is treated as one without a match.
  EXPECT_EQ(BidiCodeLookup(nullptr, 1), 0);
}

TEST(BidiTablesTest, OptionCodesAndTrayClasses) {
  EXPECT_EQ(Rows(ModelGetBidiCodeTable()), 3);
  EXPECT_EQ(BidiCodeLookup(ModelGetBidiCodeTable(), 3), 10070);
  EXPECT_EQ(BidiCodeLookup(ModelGetBidiCodeTable(), 303), 10109);
  EXPECT_EQ(BidiCodeLookup(ModelGetBidiCodeTable(), 300), 10018);
  EXPECT_EQ(BidiCodeLookup(ModelGetBidiCodeTable(), 301), 0);
  int classes = 0;
  // Eight hits among all codes below 1000, together with the eight codes checked next, prove that
  // no other code in that range is a tray class.
  for (uint32_t code = 0; code < 1000; ++code) classes += ModelIsTrayClass(code);
  EXPECT_EQ(classes, 8);
  for (uint32_t code : {132u, 133u, 134u, 142u, 137u, 138u, 12u, 145u}) EXPECT_EQ(ModelIsTrayClass(code), 1);
  EXPECT_EQ(ModelIsTrayClass(135), 0);
}

// A zero tray ends the table. The loop checks minimum against maximum for length in metric and for
// width in inch. The count is asserted before rows 0 to 3 are read by index.
TEST(FreeSizeRangeTest, FourDefaultRows) {
  const FreeSizeRangeRow* rows = ModelGetFreeSizeRangeTable();
  int n = 0;
  while (rows[n].tray != 0) {
    EXPECT_EQ(rows[n].platform, 3);
    EXPECT_LE(rows[n].lengthMinMetric, rows[n].lengthMaxMetric);
    EXPECT_LE(rows[n].widthMinInch, rows[n].widthMaxInch);
    ++n;
  }
  ASSERT_EQ(n, 4);
  EXPECT_EQ(rows[0].tray, 4);
  EXPECT_EQ(rows[0].orientation, 2);
  EXPECT_EQ(rows[0].lengthMaxMetric, 14032);
  EXPECT_EQ(rows[0].lengthMinMetric, 6992);
  EXPECT_EQ(rows[1].widthMinMetric, 3306);
  EXPECT_EQ(rows[1].lengthMaxInch, 20400);
  // Metric and inch limits are stored separately and need not agree: the same row has 3306 as its
  // metric width minimum and 3312 as its inch one.
  EXPECT_EQ(rows[1].widthMinInch, 3312);
  EXPECT_EQ(rows[3].tray, 11);
  EXPECT_EQ(rows[3].widthMinMetric, 6046);
  ASSERT_NE(ModelGetFreeSizeDriverTable(), nullptr);
  // The driver table exists but is empty, its first row having no table.
  EXPECT_EQ(ModelGetFreeSizeDriverTable()[0].table, nullptr);
}

TEST(CharsetTest, FourteenRows) {
  int count = 0;
  const CharsetEntry* rows = ModelGetCharsetTable(&count);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(count, 14);
  // Zero is a valid charset and maps to 2, whereas a result of 0 means that the charset has no
  // row. Charsets 129 and 130 share code 13, so a code cannot be turned back into one charset.
  EXPECT_EQ(ModelCharsetCode(128), 1);
  EXPECT_EQ(ModelCharsetCode(0), 2);
  EXPECT_EQ(ModelCharsetCode(222), 12);
  EXPECT_EQ(ModelCharsetCode(130), 13);
  EXPECT_EQ(ModelCharsetCode(129), 13);
  EXPECT_EQ(ModelCharsetCode(1), 0);
}

// Both accessors return a table even when there is nothing in it, so a caller finds the end mark
// at once.
TEST(EmptyTablesTest, FirstRowEnds) {
  ASSERT_NE(ModelGetOptionRemapTable(), nullptr);
  EXPECT_EQ(ModelGetOptionRemapTable()[0].code, 0);
  ASSERT_NE(ModelGetAutoFitPaperList(), nullptr);
  EXPECT_EQ(ModelGetAutoFitPaperList()[0], 0);
}

TEST(IdentStringTest, TwoFixedTexts) {
  const std::string first = ModelGetIdentString(0);
  const std::string second = ModelGetIdentString(1);
  EXPECT_EQ(first.size(), 14u);
  EXPECT_EQ(second.size(), 14u);
  EXPECT_NE(first, second);
  // An index other than 0 is not refused: 7 and -1 both give the second text.
  EXPECT_EQ(std::string(ModelGetIdentString(7)), second);
  EXPECT_EQ(std::string(ModelGetIdentString(-1)), second);
  EXPECT_EQ(ReturnZero(), 0);
}

}  // namespace

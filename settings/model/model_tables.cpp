// Compiled-in tables of the model family and their getters.
#include "settings/model/model_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "settings/model/model_codes.h"
#include "settings/model/settings_instance.h"

// --- Sizes ---------------------------------------------------------------

uint32_t DevmodePublicSize() { return 220; }
uint32_t DevmodePrivateSize() { return 1016; }
// The sum 220 + 1016. The sizes are separate literals, so a change to one part must be carried
// into the totals by hand.
uint32_t DevmodeTotalSize() { return 1236; }
uint32_t SettingsRegion2Size() { return 5264; }
uint32_t SettingsRegion3Size() { return 3576; }
// The sum of the devmode and both regions: 1236 + 5264 + 3576 = 10076.
uint32_t SettingsBufferSize() { return 10076; }

namespace {

// --- Model record and driver variants -------------------------------------

constexpr DriverVariant kDriverVariants[] = {
    {u"ZELT Universal Driver", 0, 0},
    {u"ZELT Universal Driver A4", 0, 0},
    {u"ZELT Universal Driver Letter", 0, 0},
    {u"ZELT Color Driver", 0, 0},
    {u"ZELT Mono Driver", 0, 0},
    {u"ZELT Office Driver", 0, 0},
    {u"ZELT Production Driver", 0, 0},
};
// The count comes from the array, so a new variant needs only its row above.
constexpr DriverVariantTable kDriverVariantTable = {
    static_cast<uint16_t>(std::size(kDriverVariants)), kDriverVariants};

// The values are matched to the fields of ModelRecord by position alone. A value added or dropped
// in the middle shifts those after it, and between two integer slots the compiler does not notice.
// The number behind each value is its slot as ModelRecordSlot counts it.
constexpr ModelRecord kModelRecord = {
    0x401,            // 0 dmSpecVersion
    0x400,            // 1 dmDriverVersion
    u"ZELTSETS.ini",  // 2 settings INI
    u"ZELTFLT6.DLL",  // 3 spool filter
    0x7F03,           // 4 dmFields
    9999,             // 5
    1,                // 6
    4,                // 7
    90,               // 8
    600,              // 9
    0,                // 10
    1,                // 11 dmOrientation
    9,                // 12 dmPaperSize
    0,                // 13 dmPaperLength
    0,                // 14 dmPaperWidth
    100,              // 15 dmScale
    1,                // 16 dmCopies
    7,                // 17 dmDefaultSource
    600,              // 18 dmPrintQuality
    1,                // 19 dmColor
    1,                // 20 dmDuplex
    600,              // 21 dmYResolution
    3,                // 22 dmTTOption
    0,                // 23 dmCollate
    u"A4",            // 24 dmFormName
    1,                // 25 dmICMMethod
    1,                // 26 dmICMIntent
    1,                // 27 dmMediaType
    1,                // 28 dmDitherType
    1,                // 29 minimum scale
    1000,             // 30 maximum scale
    1,                // 31 minimum copies
    9999,             // 32 maximum copies
    0x76697270,       // 33 private tag
    0,                // 34
    322,              // 35 data version
    kModelClassZelt,  // 36 model class
    1,                // 37 driver type
    600,              // 38
    600,              // 39
    1,                // 40
    1,                // 41
    1,                // 42
    1,                // 43
    0,                // 44
    16,               // 45 page-description language version
    32,               // 46
    u"01.00",         // 47
    u"01.00",         // 48
    u"US",            // 49 region code
    u"",              // 50
    u"ZELTINFO.ini",  // 51 model-info INI
    u"ZELTCOM6.DLL",  // 52 sibling DLL
    u"ZELTEXC6.DLL",  // 53 settings API DLL
    0,                // 54
    u"ZELTRSEN.DLL",  // 55 resource DLL
    u"",              // 56
    u"7.70",          // 57 model-description version
    322,              // 58
    3306,             // 59 custom width minimum
    14030,            // 60 custom width maximum
    6992,             // 61 custom length minimum
    20408,            // 62 custom length maximum
    u"ZELTINST.INI",  // 63 installer INI
    &kDriverVariantTable,  // 64
};

// A missing instance or model falls back to the compiled-in record. The table pointer of an
// instance's own record is passed on as it is, even when null, which is why the callers test the
// result.
const DriverVariantTable* VariantsOf(const SettingsInstance* instance) {
  const ModelRecord* record = instance != nullptr && instance->model != nullptr ? instance->model : &kModelRecord;
  return record->driverVariants;
}

// Neither text may be null. The difference is tested before the terminator, so the loop stops at
// the end of the shorter text: "A4" against "A" differs at index 1, where one side holds 0.
bool WideEqual(const WCHAR* a, const WCHAR* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == 0) return true;
  }
}

// --- Languages and resolutions --------------------------------------------

constexpr LanguageEntry kLanguages[] = {
    {0, 0x11, 0, 9, u"jp"},  {1, 0x09, 0, 1, u"us"},  {2, 0x05, 0, 1, u"cz"},
    {3, 0x06, 0, 1, u"dn"},  {4, 0x07, 0, 1, u"gm"},  {5, 0x0A, 0, 1, u"sp"},
    {6, 0x0C, 0, 1, u"fr"},  {7, 0x10, 0, 1, u"it"},  {8, 0x0E, 0, 1, u"hn"},
    {9, 0x13, 0, 1, u"dt"},  {10, 0x14, 0, 1, u"nw"}, {11, 0x15, 0, 1, u"pl"},
    {12, 0x16, 0, 1, u"pr"}, {13, 0x0B, 0, 1, u"fn"}, {14, 0x1D, 0, 1, u"sw"},
    {16, 0x04, 2, 9, u"cs"}, {17, 0x04, 1, 9, u"ct"}, {18, 0x12, 0, 9, u"kr"},
    {15, 0x19, 0, 9, u"ru"}, {kLanguageEnd, 0, 0, 0, nullptr},
};

// Row order matters, because the searches by dpi answer the first match. 600 dpi stands under the
// ids 3, 17, 18, 19, 36 and 20 in that order, so a plain search for 600 gives 3. The zero row
// stops each walk.
constexpr ResolutionEntry kResolutions[] = {
    {6, 200, 200},   {1, 300, 300},   {2, 400, 400},   {3, 600, 600},  {4, 1200, 1200},
    {5, 2400, 2400}, {17, 600, 600},  {18, 600, 600},  {19, 600, 600}, {33, 150, 150},
    {34, 300, 300},  {35, 300, 300},  {36, 600, 600},  {37, 1200, 1200}, {20, 600, 600},
    {0, 0, 0},
};

// --- Value domains --------------------------------------------------------

struct ValueRange {
  // Both ends belong to the range, so {17, 17} is the single value 17.
  int32_t first;
  int32_t last;
};

// Gives the array size that ExpandRanges needs. For kList1 it is 2 + 2 + 2 = 6. A range must not
// have its last value below its first, as the negative difference would turn into a huge size.
constexpr size_t CountValues(std::span<const ValueRange> ranges) {
  size_t n = 0;
  for (const ValueRange& r : ranges) n += static_cast<size_t>(r.last - r.first + 1);
  return n;
}

// Writes the ranges out one value after another, so {2, 3}, {18, 19} becomes 2, 3, 18, 19. N has
// to be the CountValues result of the same ranges: a larger N would leave zeros at the end that
// pass as allowed values, and a smaller one would index past the array.
template <size_t N>
constexpr std::array<int32_t, N> ExpandRanges(std::span<const ValueRange> ranges) {
  std::array<int32_t, N> values{};
  size_t i = 0;
  for (const ValueRange& r : ranges) {
    // v steps one past last before the loop ends, so last must stay below the largest int32_t.
    for (int32_t v = r.first; v <= r.last; ++v) values[i++] = v;
  }
  return values;
}

// The definition list is included twice with different meanings of this macro. Here each entry
// becomes a range array and its expanded values, named after the entry, so names must be unique.
// The ranges are variadic because the preprocessor splits {1, 5} at its comma.
#define ZELT_VALUE_DOMAIN(id, name, ...)                               \
  constexpr ValueRange kRanges_##name[] = {__VA_ARGS__};               \
  constexpr auto kValues_##name = ExpandRanges<CountValues(kRanges_##name)>(kRanges_##name);
#include "settings/model/value_domains.def"
#undef ZELT_VALUE_DOMAIN

// The second pass turns the same entries into rows that point at the arrays of the first pass.
// Rows keep the order of the definition list.
constexpr ValueDomainEntry kValueDomains[] = {
#define ZELT_VALUE_DOMAIN(id, name, ...) \
  {id, static_cast<int32_t>(kValues_##name.size()), kValues_##name.data()},
#include "settings/model/value_domains.def"
#undef ZELT_VALUE_DOMAIN
    {0, 0, nullptr},
};
// Adding or removing an entry of the definition list requires a new kValueDomainRows, which also
// sizes the search index below.
static_assert(std::size(kValueDomains) == kValueDomainRows + 1);

// The rows of kValueDomains by item id (the first row of an id where two
// share it), for a binary search instead of a walk of the table.
struct DomainIndexEntry {
  uint16_t itemId;
  uint16_t row;
};
// Built during compilation, so nothing has to be set up before the first lookup and the table
// itself can keep its own order.
constexpr auto kValueDomainIndex = [] {
  std::array<DomainIndexEntry, kValueDomainRows> index{};
  for (int i = 0; i < kValueDomainRows; ++i) index[i] = {kValueDomains[i].itemId, static_cast<uint16_t>(i)};
  // std::sort does not keep equal elements in order, so ties are broken by row number. If rows 10
  // and 40 shared an item, 10 would come first, and that is where lower_bound lands.
  std::sort(index.begin(), index.end(), [](const DomainIndexEntry& a, const DomainIndexEntry& b) {
    return a.itemId != b.itemId ? a.itemId < b.itemId : a.row < b.row;
  });
  return index;
}();
// Looks at the real rows only; the closing row behind them is meant to have item 0.
constexpr bool NoEndRowBeforeTheEnd() {
  for (int i = 0; i < kValueDomainRows; ++i)
    if (kValueDomains[i].itemId == 0) return false;
  return true;
}
static_assert(NoEndRowBeforeTheEnd(), "a row of item 0 would end the table early");

// The unnamed lists of the second table.
constexpr ValueRange kList0[] = {{1, 1}, {17, 17}, {20, 20}};
// The number in a list's name is its index for ModelGetValueDomainByIndex, so new lists belong at
// the end.
constexpr ValueRange kList1[] = {{2, 3}, {18, 19}, {21, 22}};
constexpr ValueRange kList2[] = {{10004, 10009}};
constexpr ValueRange kList3[] = {{1, 5}};
// Equal to kList3 but kept as a list of its own, since callers address the lists by position.
constexpr ValueRange kList4[] = {{1, 5}};
constexpr ValueRange kList5[] = {{10001, 10011}, {10354, 10355}};
constexpr ValueRange kList6[] = {{10014, 10045}};
// Two separate runs of 64 values each, 128 in all; the numbers between 10109 and 10290 are not
// allowed.
constexpr ValueRange kList7[] = {{10046, 10109}, {10290, 10353}};
constexpr ValueRange kList8[] = {{10111, 10174}};
// This list and the next hold parts of kList1, and the last two hold parts of kList0. A value can
// therefore be in several lists.
constexpr ValueRange kList9[] = {{18, 19}};
constexpr ValueRange kList10[] = {{21, 22}};
constexpr ValueRange kList11[] = {{17, 17}};
constexpr ValueRange kList12[] = {{20, 20}};
// The expanded values need names at namespace scope because the rows of kDomainLists keep pointers
// to them.
#define ZELT_EXPAND_LIST(n) constexpr auto kListValues##n = ExpandRanges<CountValues(kList##n)>(kList##n);
ZELT_EXPAND_LIST(0)
ZELT_EXPAND_LIST(1)
ZELT_EXPAND_LIST(2)
ZELT_EXPAND_LIST(3)
ZELT_EXPAND_LIST(4)
ZELT_EXPAND_LIST(5)
ZELT_EXPAND_LIST(6)
ZELT_EXPAND_LIST(7)
ZELT_EXPAND_LIST(8)
ZELT_EXPAND_LIST(9)
ZELT_EXPAND_LIST(10)
ZELT_EXPAND_LIST(11)
ZELT_EXPAND_LIST(12)
#undef ZELT_EXPAND_LIST

#define ZELT_LIST_ROW(n) {0xFFFF, static_cast<int32_t>(kListValues##n.size()), kListValues##n.data()}
constexpr ValueDomainEntry kDomainLists[] = {
    ZELT_LIST_ROW(0),  ZELT_LIST_ROW(1), ZELT_LIST_ROW(2), ZELT_LIST_ROW(3), ZELT_LIST_ROW(4),
    ZELT_LIST_ROW(5),  ZELT_LIST_ROW(6), ZELT_LIST_ROW(7), ZELT_LIST_ROW(8), ZELT_LIST_ROW(9),
    ZELT_LIST_ROW(10), ZELT_LIST_ROW(11), ZELT_LIST_ROW(12), {0, 0, nullptr},
};
#undef ZELT_LIST_ROW
// Thirteen lists and the end row. A new list needs its ranges, its expansion, its row and a higher
// kValueDomainLists.
static_assert(std::size(kDomainLists) == kValueDomainLists + 1);

// Tries the values one by one, so they need no order. A row with count 0 answers 0 without
// touching its values pointer, which is null in the end rows.
int ValuesContain(const ValueDomainEntry& row, int32_t value) {
  for (int32_t i = 0; i < row.count; ++i) {
    if (row.values[i] == value) return 1;
  }
  return 0;
}

// --- Control map and custom media ----------------------------------------

constexpr ControlMapEntry kControlMap[] = {
    {13, 1002, 2007}, {54, 1002, 2064},  {53, 1002, 2066},  {8, 1002, 2017},
    {46, 1002, 2053}, {209, 1002, 2041}, {65, 1042, 2071},  {64, 1042, 2073},
    {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001}, {0, 0, 0},
};
// Leaves out the closing zero row, which gives 11.
constexpr int kControlMapCount = static_cast<int>(std::size(kControlMap)) - 1;

// Fills in the slots by a fixed distance per column. Slot 1 gets option 13708 and items 1496, 1512
// and 1528; slot 16 gets 13723, 1511, 1527 and 1543, so the three item columns adjoin without
// overlapping. The seventeenth element stays zero and ends the walk in ModelFindCustomMediaSlot.
constexpr std::array<CustomMediaSlot, 17> MakeCustomMediaSlots() {
  std::array<CustomMediaSlot, 17> slots{};
  for (uint16_t n = 1; n <= 16; ++n) {
    slots[n - 1] = {n, static_cast<uint16_t>(13707 + n), static_cast<uint16_t>(1495 + n),
                    static_cast<uint16_t>(1511 + n), static_cast<uint16_t>(1527 + n)};
  }
  return slots;
}
constexpr auto kCustomMediaSlots = MakeCustomMediaSlots();

// --- Administrator-lock pairs ---------------------------------------------

// Runs of codes paired one for one with runs of items, in code order.
struct LockRun {
  // Both code ends are included, and the item advances with the code. In the run {10652, 10894,
  // 697} the code 10700 is 48 past the start and belongs to item 697 + 48 = 745.
  uint16_t firstCode;
  uint16_t lastCode;
  uint16_t firstItem;
};
// The codes rise from 10000 to 11976 with one gap at 11922, which leaves 1976. The items follow no
// such order: code 11414 starts at item 10001 and code 11880 at item 1.
constexpr LockRun kLockRuns[] = {
    {10000, 10651, 35},   {10652, 10894, 697},  {10895, 10962, 941},  {10963, 11169, 1010},
    {11170, 11413, 1250}, {11414, 11847, 10001}, {11848, 11879, 1218}, {11880, 11911, 1},
    {11912, 11915, 31},   {11916, 11921, 687},  {11923, 11926, 693},  {11927, 11976, 1494},
};

// Writes one pair per code into an array that has room for one more, so the list ends with a zero
// pair. The runs must come to exactly kLockItemPairs codes, which the assertion below checks.
constexpr std::array<LockItemPair, kLockItemPairs + 1> MakeLockPairs() {
  std::array<LockItemPair, kLockItemPairs + 1> pairs{};
  size_t i = 0;
  for (const LockRun& run : kLockRuns) {
    // The counter is wider than the code fields, so the loop would end even for a run that reaches
    // 65535.
    for (uint32_t code = run.firstCode; code <= run.lastCode; ++code) {
      pairs[i++] = {static_cast<uint16_t>(code), static_cast<uint16_t>(run.firstItem + (code - run.firstCode))};
    }
  }
  return pairs;  // the last pair stays zero
}
// Counts from the runs alone, without the array. Too few codes would leave zero pairs that end the
// list early, and too many would not fit.
constexpr size_t CountLockPairs() {
  size_t n = 0;
  for (const LockRun& run : kLockRuns) n += run.lastCode - run.firstCode + 1u;
  return n;
}
static_assert(CountLockPairs() == kLockItemPairs);
constexpr auto kLockPairs = MakeLockPairs();

// --- Bidirectional device codes -------------------------------------------

// The six tray tables, one after the other; rows by device tray code in the
// order 3, 4, 12, 5, 6, 8, 9, 7, 11, 1, 2, 101 (the source table has 11
// before 7), each table ended by two zero rows.
constexpr int kTrayTableRows = 14;
// The getters reach a table by a multiple of kTrayTableRows, so each must keep exactly 14 rows. In
// the first five, one tray's item grows by 32 from table to table: tray 3 has 10111, 10143, 10175,
// 10207 and 10239. There the trays 4 and 12 share an item, as do 7 and 11. The sixth holds tray
// values and follows its own numbering.
constexpr BidiCodeEntry kTrayTables[6 * kTrayTableRows] = {
    // installed flags
    {10111, 3}, {10112, 4}, {10112, 12}, {10113, 5}, {10114, 6}, {10116, 8}, {10117, 9},
    {10136, 7}, {10136, 11}, {10124, 1}, {10139, 2}, {10140, 101}, {0, 0}, {0, 0},
    // orientation flags
    {10143, 3}, {10144, 4}, {10144, 12}, {10145, 5}, {10146, 6}, {10148, 8}, {10149, 9},
    {10168, 7}, {10168, 11}, {10156, 1}, {10171, 2}, {10172, 101}, {0, 0}, {0, 0},
    // paper items
    {10175, 3}, {10176, 4}, {10176, 12}, {10177, 5}, {10178, 6}, {10180, 8}, {10181, 9},
    {10200, 7}, {10200, 11}, {10188, 1}, {10203, 2}, {10204, 101}, {0, 0}, {0, 0},
    // media items
    {10207, 3}, {10208, 4}, {10208, 12}, {10209, 5}, {10210, 6}, {10212, 8}, {10213, 9},
    {10232, 7}, {10232, 11}, {10220, 1}, {10235, 2}, {10236, 101}, {0, 0}, {0, 0},
    // lock items
    {10239, 3}, {10240, 4}, {10240, 12}, {10241, 5}, {10242, 6}, {10244, 8}, {10245, 9},
    {10264, 7}, {10264, 11}, {10252, 1}, {10267, 2}, {10268, 101}, {0, 0}, {0, 0},
    // input tray values
    {1, 3}, {3, 4}, {5, 12}, {2, 5}, {256, 6}, {262, 8}, {263, 9},
    {11, 11}, {11, 7}, {4, 1}, {4, 2}, {286, 101}, {0, 0}, {0, 0},
};

// One zero row serves all six override getters. A lookup in it finds nothing and gives 0.
constexpr BidiCodeEntry kEmptyOverride[] = {{0, 0}};

constexpr BidiCodeEntry kPaperCodes[] = {
    {2048, 0},  {1, 23},    {3, 58},    {5, 21},    {6, 27},    {7, 25},    {512, 69},
    {66, 72},   {8, 5},     {9, 9},     {11, 13},   {269, 73},  {12, 7},    {13, 11},
    {518, 75},  {14, 62},   {28, 31},   {31, 33},   {37, 52},   {43, 34},   {82, 70},
    {70, 17},   {88, 15},   {513, 28},  {514, 60},  {20, 53},   {27, 32},   {517, 64},
    {93, 66},   {2049, 1},  {449, 2},   {267, 90},  {268, 91},  {270, 92},  {271, 93},
    {538, 257}, {533, 258}, {529, 259}, {527, 260}, {525, 261}, {536, 270}, {532, 271},
    {528, 272}, {526, 273}, {552, 274}, {553, 275}, {554, 276}, {555, 277}, {556, 278},
    {557, 279}, {558, 280}, {559, 281}, {560, 282}, {561, 283}, {562, 284}, {0, 0},
};
// A row added to the table has to be counted here too; the 1 is the end row.
static_assert(std::size(kPaperCodes) == 55 + 1);

// Gives the same paper values as kPaperCodes from other device codes: paper 9 is device code 9
// there and 8 here. Only the device codes 0, 1 and 2 occur in both tables. Some papers, such as
// 518, have no row here.
constexpr BidiCodeEntry kPaperCodesRotated[] = {
    {2048, 0}, {1, 22},  {3, 57},  {5, 20},   {6, 26},  {7, 24},  {512, 56}, {66, 86},
    {8, 4},    {9, 8},   {11, 12}, {269, 87}, {12, 6},  {13, 10}, {14, 61},  {28, 81},
    {31, 82},  {37, 80}, {43, 78}, {82, 71},  {70, 16}, {88, 14}, {514, 59}, {20, 79},
    {27, 83},  {517, 63}, {93, 65}, {2049, 1}, {449, 2}, {0, 0},
};
static_assert(std::size(kPaperCodesRotated) == 29 + 1);

// Several device codes may lead to one media value, for instance 9 and 22 to 264, so a value
// cannot be turned back into a single device code.
constexpr BidiCodeEntry kMediaCodes[] = {
    {2048, 0}, {1, 1},    {2, 3},    {257, 6},  {258, 5},  {260, 2},  {262, 13}, {263, 4},
    {264, 9},  {265, 10}, {266, 11}, {267, 12}, {268, 14}, {269, 15}, {270, 16}, {271, 20},
    {513, 18}, {515, 19}, {272, 8},  {3, 21},   {264, 22}, {279, 23}, {263, 4},  {274, 24},
    {517, 25}, {280, 26}, {281, 27}, {282, 28}, {283, 29}, {284, 30}, {285, 31}, {286, 32},
    {287, 33}, {288, 34}, {294, 7},  {292, 6},  {293, 17}, {297, 39}, {291, 40}, {298, 41},
    {276, 36}, {275, 37}, {259, 38}, {302, 43}, {519, 44}, {299, 42}, {520, 45}, {0, 0},
};
static_assert(std::size(kMediaCodes) == 47 + 1);

constexpr BidiCodeEntry kOptionCodes[] = {{10070, 3}, {10109, 303}, {10018, 300}, {0, 0}};

// Searched from end to end by ModelIsTrayClass, so the order is free and no end row is needed. Of
// these codes only 12 is also a device tray code in kTrayTables.
constexpr uint32_t kTrayClasses[] = {132, 133, 134, 142, 137, 138, 12, 145};

// --- Custom-size ranges, charsets, empty tables ---------------------------

constexpr FreeSizeRangeRow kFreeSizeRanges[] = {
    {3, 4, 2, 0, 14032, 6992, 14032, 6992, 14028, 6996, 14028, 6996},
    {3, 4, 1, 0, 20410, 6992, 14032, 3306, 20400, 6996, 14028, 3312},
    {3, 11, 2, 0, 14032, 8598, 14032, 8598, 14028, 8598, 14028, 8598},
    {3, 11, 1, 0, 20410, 8598, 14032, 6046, 20410, 8598, 14028, 6046},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

constexpr FreeSizeDriverEntry kFreeSizeDriverTables[] = {{0, nullptr}};

// There is no zero row at the end because charset 0 is a real entry with code 2; the length has to
// travel with the table. Code 0 is not used by a row, which leaves it free to mean "not found".
constexpr CharsetEntry kCharsets[] = {
    {128, 1},  {0, 2},    {238, 3},   {161, 4},  {204, 5},  {162, 6},  {186, 7},
    {134, 8},  {136, 9},  {177, 10},  {178, 11}, {222, 12}, {130, 13}, {129, 13},
};

constexpr OptionRemapEntry kOptionRemap[] = {{0, 0, 0}};
// C++ has no arrays of length zero, so an empty list is a single terminator.
constexpr uint16_t kAutoFitPapers[] = {0};

// Each row has room for 14 characters and the terminator; a longer text does not compile.
constexpr char kIdentStrings[2][15] = {"ZELTUNIVDRV.00", "ZELTUNIVDRV.01"};
static_assert(sizeof(kIdentStrings[0]) == 14 + 1);

}  // namespace

// --- Model record ---------------------------------------------------------

const ModelRecord* ModelGetRecord() { return &kModelRecord; }

// Works because each field of the record takes 8 bytes, integer or pointer, so slot n starts at
// byte n * 8. Slot 35 is read at byte 280 and gives 322 for the compiled-in record. Copying the
// bytes avoids reading a pointer field through an integer type.
uint64_t ModelRecordSlot(const ModelRecord* record, int n) {
  if (record == nullptr || n < 0 || n >= kModelRecordSlots) return 0;
  uint64_t word = 0;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(record) + static_cast<size_t>(n) * 8, sizeof(word));
  return word;
}

// Gives 0 when there is no table, so a loop from 0 to this count makes no call to DriverVariantAt.
uint16_t DriverVariantCount(const SettingsInstance* instance) {
  const DriverVariantTable* table = VariantsOf(instance);
  return table != nullptr ? table->count : 0;
}

const DriverVariant* DriverVariantAt(const SettingsInstance* instance, int n) {
  const DriverVariantTable* table = VariantsOf(instance);
  // The negative test is needed on its own, as count is promoted to int for the comparison and a
  // negative n would pass as small enough.
  if (table == nullptr || n < 0 || n >= table->count) return nullptr;
  return &table->rows[n];
}

const DriverVariant* ModelFindDriverVariant(const SettingsInstance* instance, const WCHAR* name) {
  const DriverVariantTable* table = VariantsOf(instance);
  if (table == nullptr || name == nullptr) return nullptr;
  for (uint16_t i = 0; i < table->count; ++i) {
    // Rows without a name are passed over first because WideEqual reads both texts unchecked. With
    // equal names the earlier row wins.
    if (table->rows[i].name != nullptr && WideEqual(table->rows[i].name, name)) return &table->rows[i];
  }
  return nullptr;
}

// --- Languages and resolutions --------------------------------------------

const LanguageEntry* ModelGetLanguageTable() { return kLanguages; }

const ResolutionEntry* ModelGetResolutionTable() { return kResolutions; }

// The result points into kResolutions itself and not to a copy, and CapsNextResolutionIdByDpi
// relies on that to go on from the row. Id 0 marks the end row and is refused.
const ResolutionEntry* CapsFindResolution(uint16_t id) {
  if (id == 0) return nullptr;
  for (const ResolutionEntry* row = kResolutions; row->id != 0; ++row) {
    if (row->id == id) return row;
  }
  return nullptr;
}

// Compares the horizontal value only. For 300 it answers 1, although 34 and 35 have the same
// resolution.
uint16_t CapsFindResolutionIdByDpi(uint16_t xDpi) {
  if (xDpi == 0) return 0;
  for (const ResolutionEntry* row = kResolutions; row->id != 0; ++row) {
    if (row->xDpi == xDpi) return row->id;
  }
  return 0;
}

// The rows in the table have equal horizontal and vertical values, so 600 by 600 gives 3 while 600
// by 1200 gives 0.
uint16_t CapsFindResolutionByXY(uint16_t xDpi, uint16_t yDpi) {
  if (xDpi == 0 || yDpi == 0) return 0;
  for (const ResolutionEntry* row = kResolutions; row->id != 0; ++row) {
    if (row->xDpi == xDpi && row->yDpi == yDpi) return row->id;
  }
  return 0;
}

// Continues a search that CapsFindResolutionIdByDpi began: feed each answer back in until it is 0.
// For 300 the sequence is 1, 34, 35, 0. The row of id need not have that resolution itself, since
// it only sets the starting place.
uint16_t CapsNextResolutionIdByDpi(uint16_t xDpi, uint16_t id) {
  if (xDpi == 0) return 0;
  const ResolutionEntry* row = CapsFindResolution(id);
  if (row == nullptr) return 0;
  // Steps past the found row before testing it, otherwise the same id would come back each time.
  // The found row is not the end row, so a next one exists.
  for (++row; row->id != 0; ++row) {
    if (row->xDpi == xDpi) return row->id;
  }
  return 0;
}

// --- Value domains --------------------------------------------------------

const ValueDomainEntry* ModelGetValueDomainTable() { return kValueDomains; }

// Searches the sorted index and then follows the row number back to the table. For 259 rows this
// takes about 9 comparisons. Item 0 gives null and not the end row.
const ValueDomainEntry* ModelFindValueDomain(uint16_t itemId) {
  if (itemId == 0) return nullptr;
  const auto* at = std::lower_bound(kValueDomainIndex.begin(), kValueDomainIndex.end(), itemId,
                                    [](const DomainIndexEntry& e, uint16_t id) { return e.itemId < id; });
  // lower_bound stops at the first entry that is not smaller, which may belong to another item or
  // be the end of the index, so both are tested before the row is used.
  return at != kValueDomainIndex.end() && at->itemId == itemId ? &kValueDomains[at->row] : nullptr;
}

// An item without a row gives 0, just like a value that its row lacks. A caller that must tell the
// two apart has to ask ModelFindValueDomain first.
int ItemIsValueInDomain(uint16_t itemId, int32_t value) {
  const ValueDomainEntry* row = ModelFindValueDomain(itemId);
  return row != nullptr ? ValuesContain(*row, value) : 0;
}

const ValueDomainEntry* ModelGetValueDomainList(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kDomainLists));
  return kDomainLists;
}

const ValueDomainEntry* ModelGetValueDomainByIndex(int n) {
  // The limit is the number of real lists, so the end row with its null values is not handed out.
  if (n < 0 || n >= kValueDomainLists) return nullptr;
  return &kDomainLists[n];
}

// List 0 holds 1, 17 and 20, so (0, 17) gives 1 and (0, 2) gives 0. An index out of range also
// gives 0.
int ItemIsValueInDomainByIndex(int n, int32_t value) {
  const ValueDomainEntry* row = ModelGetValueDomainByIndex(n);
  return row != nullptr ? ValuesContain(*row, value) : 0;
}

// --- Control map, custom media, lock pairs --------------------------------

const ControlMapEntry* ModelGetControlMap() { return kControlMap; }

int ModelControlMapCount() { return kControlMapCount; }

// Runs by count and not up to the zero row, so item 0 gives null and not the end row.
const ControlMapEntry* ModelFindControlMap(uint16_t itemId) {
  for (int i = 0; i < kControlMapCount; ++i) {
    if (kControlMap[i].itemId == itemId) return &kControlMap[i];
  }
  return nullptr;
}

const CustomMediaSlot* ModelGetCustomMediaSlots() { return kCustomMediaSlots.data(); }

// Option code 13710 finds slot 3 with the items 1498, 1514 and 1530. The walk stops at the zero
// row before comparing it, so option code 0 gives null.
const CustomMediaSlot* ModelFindCustomMediaSlot(uint16_t optionCode) {
  for (const CustomMediaSlot* row = kCustomMediaSlots.data(); row->slot != 0; ++row) {
    if (row->optionCode == optionCode) return row;
  }
  return nullptr;
}

// The codes ascend but the items do not, so a search by item has to go through the list up to its
// zero pair.
const LockItemPair* ModelGetLockItemPairs() { return kLockPairs.data(); }

// --- Bidirectional device codes -------------------------------------------

const BidiCodeEntry* BidiTrayInstalledItemTable() { return &kTrayTables[0 * kTrayTableRows]; }
const BidiCodeEntry* BidiTrayOrientItemTable() { return &kTrayTables[1 * kTrayTableRows]; }
const BidiCodeEntry* BidiTrayPaperItemTable() { return &kTrayTables[2 * kTrayTableRows]; }
const BidiCodeEntry* BidiTrayMediaItemTable() { return &kTrayTables[3 * kTrayTableRows]; }
// Hands out the block marked as lock items in kTrayTables, starting at row 56.
const BidiCodeEntry* BidiTrayStateItemTable() { return &kTrayTables[4 * kTrayTableRows]; }
const BidiCodeEntry* BidiTraySourceTable() { return &kTrayTables[5 * kTrayTableRows]; }

// To replace one tray table, point its getter at a new table that ends with a zero result.
// Changing kEmptyOverride itself would affect all six.
const BidiCodeEntry* BidiTrayInstalledItemOverride() { return kEmptyOverride; }
const BidiCodeEntry* BidiTrayOrientItemOverride() { return kEmptyOverride; }
const BidiCodeEntry* BidiTrayPaperItemOverride() { return kEmptyOverride; }
const BidiCodeEntry* BidiTrayMediaItemOverride() { return kEmptyOverride; }
const BidiCodeEntry* BidiTrayStateItemOverride() { return kEmptyOverride; }
const BidiCodeEntry* BidiTraySourceOverride() { return kEmptyOverride; }

const BidiCodeEntry* BidiPaperCodeTable() { return kPaperCodes; }
const BidiCodeEntry* BidiPaperCodeTableRotated() { return kPaperCodesRotated; }
const BidiCodeEntry* BidiMediaCodeTable() { return kMediaCodes; }
const BidiCodeEntry* ModelGetBidiCodeTable() { return kOptionCodes; }

// The walk ends on a zero result and not on a zero device code, because 0 is a real device code:
// the paper tables begin with {2048, 0}. With several rows for one device code the first counts. A
// null table and an unknown code both give 0.
uint16_t BidiCodeLookup(const BidiCodeEntry* table, uint32_t deviceCode) {
  if (table == nullptr) return 0;
  for (const BidiCodeEntry* row = table; row->result != 0; ++row) {
    if (row->deviceCode == deviceCode) return row->result;
  }
  return 0;
}

int ModelIsTrayClass(uint32_t deviceCode) {
  for (uint32_t code : kTrayClasses) {
    if (code == deviceCode) return 1;
  }
  return 0;
}

// --- Custom-size ranges, charsets, empty tables ---------------------------

const FreeSizeRangeRow* ModelGetFreeSizeRangeTable() { return kFreeSizeRanges; }

const FreeSizeDriverEntry* ModelGetFreeSizeDriverTable() { return kFreeSizeDriverTables; }

// The count is the only mark of the table's end. It may be left out with a null pointer, but the
// caller then has no limit for a walk.
const CharsetEntry* ModelGetCharsetTable(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kCharsets));
  return kCharsets;
}

// Charsets can share a code, as 129 and 130 both give 13, so the answer does not lead back to one
// charset.
uint16_t ModelCharsetCode(uint16_t charset) {
  for (const CharsetEntry& row : kCharsets) {
    if (row.charset == charset) return row.code;
  }
  return 0;
}

const OptionRemapEntry* ModelGetOptionRemapTable() { return kOptionRemap; }

const uint16_t* ModelGetAutoFitPaperList() { return kAutoFitPapers; }

// Any value other than kDriverTypeDomestic, negative ones included, gets the second text. Both are
// static arrays, so the caller must not free them.
const char* ModelGetIdentString(int driverType) { return driverType == kDriverTypeDomestic ? kIdentStrings[0] : kIdentStrings[1]; }

int ReturnZero() { return 0; }

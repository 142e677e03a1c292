// Finisher paper lists, size classes, tray lists, groups and the cached item
// readers of the finishing rules.
#include "settings/devmode/finisher_tables.h"

#include <array>
#include <iterator>

#include "settings/devmode/bin_matching.h"
#include "settings/devmode/staple_punch.h"
#include "settings/model/model_codes.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

// ---------------------------------------------------------------------------
// Cached item readers

namespace {

// Item ids in the order of the .def list. A FinReader value is used directly as the index, so the
// enumerators must follow the same order; the assertions below compare only the counts.
constexpr uint16_t kFinReaderItems[] = {
#define ZELT_FIN_READER(name, itemId) itemId,
#include "settings/devmode/finish_readers.def"
#undef ZELT_FIN_READER
};
static_assert(std::size(kFinReaderItems) == kFinReaderCount);
static_assert(kInstFinishReaderSlots == kFinReaderCount, "one state slot per reader");

}  // namespace

// Gives 0 for a value outside the table, FinReader::Count included.
uint16_t FinReaderItemId(FinReader reader) {
  const auto index = static_cast<size_t>(reader);
  return index < std::size(kFinReaderItems) ? kFinReaderItems[index] : 0;
}

// Reads an item through a per-instance cache. The first read looks the item up by id and has the
// lookup fill the slot; later reads go straight through the stored item pointer. An instance
// without state is read by id each time.
uint64_t FinRead(SettingsInstance* instance, FinReader reader) {
  const auto index = static_cast<size_t>(reader);
  if (index >= std::size(kFinReaderItems)) return 0;
  if (instance == nullptr || instance->state == nullptr) return ItemGetValue(instance, kFinReaderItems[index]);
  // A reference to the slot in the state, so that the lookup below stores its result there and not
  // in a local copy.
  SettingItem*& slot = instance->state->finishReaders[index];
  if (slot == nullptr) return ItemGetValue(instance, kFinReaderItems[index], &slot);
  return ItemReadCurrent(instance, slot);
}

// Folds any nonzero value to 1, unlike IsOn further down, which accepts exactly 1.
int FinReadBit(SettingsInstance* instance, FinReader reader) { return FinRead(instance, reader) != 0 ? 1 : 0; }

// ---------------------------------------------------------------------------
// Finisher groups

namespace {

using R = FinReader;

// Each array holds the option readers of one group. A single one that is on makes the group count
// as installed, so the order only decides which is read first.
constexpr R kBfMembers[] = {R::BfFinBF};
constexpr R kT15Members[] = {R::T15Type15};
constexpr R kF1Members[] = {R::F1FinMF, R::F1Fin1NA, R::F1Fin1EU, R::F1Fin1NE, R::F1Fin1NoPunch};
constexpr R kF2CMembers[] = {R::F2CSlotA, R::F2CSlotB, R::F2CSlotC, R::F2CSlotD};
constexpr R kF2Members[] = {R::F2Fin50, R::F2Fin2NA, R::F2Fin2EU, R::F2Fin2NE, R::F2Fin2NoPunch};
constexpr R kF3Members[] = {R::F3Fin100, R::F3Fin3NA, R::F3Fin3EU, R::F3Fin3NE, R::F3Fin3NoPunch};
constexpr R kF4DMembers[] = {R::F4DFin1Dom,     R::F4DFin4NA2, R::F4DFin4EU,
                             R::F4DFin4NE,      R::F4DFin4NoPunch, R::F4DFin2Dom};
constexpr R kF4Members[] = {R::F4Fin1Dom, R::F4Fin4NA2, R::F4Fin4EU, R::F4Fin4NE, R::F4Fin4NoPunch};
constexpr R kD3Members[] = {R::D3Fin3Dom};
constexpr R kD4Members[] = {R::D4Fin4Dom, R::D4Fin4NA2, R::D4Fin4EU, R::D4Fin4NE, R::D4Fin4NoPunch};
constexpr R kT14Members[] = {R::T14Type14};
constexpr R kK1Members[] = {R::K1Fin1000};
// Two finisher families share this group, which is why its row has two no-punch options.
constexpr R kK2K3Members[] = {R::K2Fin2000,    R::K2Fin2000NA,  R::K2Fin2000EU,  R::K2Fin2000NE,
                              R::K2Fin2000NoPunch, R::K3Fin3000, R::K3Fin3000NA2, R::K3Fin3000EU2,
                              R::K3Fin3000NA3, R::K3Fin3000NoPunch};
// The Fin2000 options that let the 2K3K list take HLT.
constexpr R kK2Fin2000Members[] = {R::K2Fin2000, R::K2Fin2000NA, R::K2Fin2000EU, R::K2Fin2000NE,
                                   R::K2Fin2000NoPunch};

// How a group's extended list adds HLT (6).
enum class HltRule : uint8_t { Never, Always, GroupInstalled, Fin2000Installed };

// One group's options and paper rules. The lists are static and ended by 0. A null exclusionList
// excludes nothing, and a no-punch field may be kNone.
struct GroupRow {
  std::span<const R> members;
  R noPunch1;
  R noPunch2;
  const int16_t* baseList;
  const int16_t* exclusionList;
  bool extendedA5;  // the extended list adds A5 (11)
  HltRule extendedHlt;
};
// Count is no real reader; FinGroupNoPunchInstalled tests for it and skips the read.
constexpr R kNone = R::Count;

// Paper lists, each ended by 0, in the device's order.
constexpr int16_t kList2K3K[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
// Holds the same papers as the 2K3K list. The groups differ in their rows: 1K never adds A5 or
// HLT, while 2K3K adds A5 always and HLT under a condition.
constexpr int16_t kList1K[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
constexpr int16_t kListBF[] = {8, 9, 12, 1, 5, 3, 14, 0};
constexpr int16_t kListT14[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7, 0};
constexpr int16_t kListT15[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512, 0};
constexpr int16_t kListF1[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
// Ends after paper 3, so 514, 513, 14, 7, 517 and 93 are not in the base list of this group.
constexpr int16_t kListF4D[] = {8, 9, 12, 13, 1, 5, 3, 0};
constexpr int16_t kListF4[] = {8, 9, 12, 13, 1, 5, 3, 512, 5, 514, 513, 14, 7, 0};
constexpr int16_t kListD3[] = {8, 9, 12, 13, 1, 5, 3, 93, 7, 0};
constexpr int16_t kListD4[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
// An exclusion list is a separate test and not the complement of the base list: paper 9 is in the
// base list of F1 and excluded here as well, while 8, 12 and 3 are in the base list only.
constexpr int16_t kExclusionF1[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93, 0};
constexpr int16_t kExclusionF4D[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93, 0};
constexpr int16_t kExclusionF4[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 0};
// Independent of the groups; A4 (9) and Letter (1) are not in it.
constexpr int16_t kLargePapers[] = {8, 12, 5, 3, 514, 513, 14, 517, 512, 0};

// Indexed by FinGroup, so the rows must stay in the order of the enum; the assertion after the
// table catches a missing row but not two exchanged ones. F2C, F2 and F3 reuse both lists of F1.
constexpr GroupRow kGroups[] = {
    /* BF   */ {kBfMembers, kNone, kNone, kListBF, nullptr, false, HltRule::Never},
    /* T15  */ {kT15Members, kNone, kNone, kListT15, nullptr, false, HltRule::Never},
    /* F1   */ {kF1Members, R::F1Fin1NoPunch, kNone, kListF1, kExclusionF1, true, HltRule::GroupInstalled},
    /* F2C  */ {kF2CMembers, kNone, kNone, kListF1, kExclusionF1, true, HltRule::GroupInstalled},
    /* F2   */ {kF2Members, R::F2Fin2NoPunch, kNone, kListF1, kExclusionF1, true, HltRule::GroupInstalled},
    /* F3   */ {kF3Members, R::F3Fin3NoPunch, kNone, kListF1, kExclusionF1, true, HltRule::GroupInstalled},
    /* F4D  */ {kF4DMembers, R::F4DFin4NoPunch, kNone, kListF4D, kExclusionF4D, false, HltRule::GroupInstalled},
    /* F4   */ {kF4Members, R::F4Fin4NoPunch, kNone, kListF4, kExclusionF4, true, HltRule::Always},
    /* D3   */ {kD3Members, kNone, kNone, kListD3, nullptr, false, HltRule::Never},
    /* D4   */ {kD4Members, R::D4Fin4NoPunch, kNone, kListD4, kExclusionF1, true, HltRule::Always},
    /* T14  */ {kT14Members, kNone, kNone, kListT14, nullptr, false, HltRule::Never},
    /* 1K   */ {kK1Members, kNone, kNone, kList1K, nullptr, false, HltRule::Never},
    /* 2K3K */ {kK2K3Members, R::K2Fin2000NoPunch, R::K3Fin3000NoPunch, kList2K3K, nullptr, true,
                HltRule::Fin2000Installed},
};
static_assert(std::size(kGroups) == static_cast<size_t>(FinGroup::Count));

// Null for a value outside the table. The callers turn that into an empty span, a null list or 0.
const GroupRow* Group(FinGroup group) {
  const auto index = static_cast<size_t>(group);
  return index < std::size(kGroups) ? &kGroups[index] : nullptr;
}

// Stops at the first option that is on; an empty span gives 0.
int AnyInstalled(SettingsInstance* instance, std::span<const R> readers) {
  for (R reader : readers) {
    if (FinReadBit(instance, reader)) return 1;
  }
  return 0;
}

}  // namespace

std::span<const FinReader> FinGroupMembers(FinGroup group) {
  const GroupRow* row = Group(group);
  return row != nullptr ? row->members : std::span<const FinReader>{};
}

int FinGroupInstalled(SettingsInstance* instance, FinGroup group) {
  return AnyInstalled(instance, FinGroupMembers(group));
}

// Tells whether the installed variant is one without a punch unit. Groups whose row names no such
// option give 0.
int FinGroupNoPunchInstalled(SettingsInstance* instance, FinGroup group) {
  const GroupRow* row = Group(group);
  if (row == nullptr) return 0;
  if (row->noPunch1 != kNone && FinReadBit(instance, row->noPunch1)) return 1;
  if (row->noPunch2 != kNone && FinReadBit(instance, row->noPunch2)) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Paper lists

int PaperListContains(const int16_t* list, int32_t paper) {
  if (list == nullptr) return 0;
  // Both sides are compared as 16-bit codes, so the upper half of paper is ignored and -1 becomes
  // 65535, which no list holds. Paper 0 is never found, because 0 ends the list.
  const auto wanted = static_cast<uint16_t>(paper);
  for (; *list != 0; ++list) {
    if (static_cast<uint16_t>(*list) == wanted) return 1;
  }
  return 0;
}

const int16_t* FinBaseList(FinGroup group) {
  const GroupRow* row = Group(group);
  return row != nullptr ? row->baseList : nullptr;
}
// Null both for an unknown group and for a group without exclusions; PaperListContains treats null
// as an empty list.
const int16_t* FinExclusionList(FinGroup group) {
  const GroupRow* row = Group(group);
  return row != nullptr ? row->exclusionList : nullptr;
}
const int16_t* FinLargePaperList() { return kLargePapers; }

int FinPaperInBase(FinGroup group, int32_t paper) { return PaperListContains(FinBaseList(group), paper); }

// The base list decides first, and only A5 (11) and HLT (6) can be added to it. HLT is accepted by
// F4 and D4 in any case, but by F1 only while one of its options is installed.
int FinPaperInExtended(SettingsInstance* instance, FinGroup group, int32_t paper) {
  const GroupRow* row = Group(group);
  if (row == nullptr) return 0;
  if (PaperListContains(row->baseList, paper)) return 1;
  const auto code = static_cast<uint16_t>(paper);
  if (code == 11) return row->extendedA5 ? 1 : 0;
  if (code != 6) return 0;
  switch (row->extendedHlt) {
    case HltRule::Always:
      return 1;
    case HltRule::GroupInstalled:
      return FinGroupInstalled(instance, group);
    case HltRule::Fin2000Installed:
      // Narrower than the group test: with only a Fin3000 option installed, the 2K3K group is
      // installed but still refuses HLT.
      return AnyInstalled(instance, kK2Fin2000Members);
    case HltRule::Never:
      break;
  }
  return 0;
}

// F1 gives 0 for paper 9 and 1 for paper 8. A group without an exclusion list, such as BF, gives 1
// for every paper.
int FinPaperOutsideExclusion(FinGroup group, int32_t paper) {
  return PaperListContains(FinExclusionList(group), paper) ? 0 : 1;
}

int FinPaperIsLarge(int32_t paper) { return PaperListContains(kLargePapers, paper); }

// ---------------------------------------------------------------------------
// Paper size classes and tray lists

namespace {

// Custom sizes count as class 3 whatever their real sides are: the ten codes 384 to 393, and 256
// and 448. The macro has no trailing comma, so each use supplies its own.
#define ZELT_FREE_SIZE_CLASS3 \
  {384, 3}, {385, 3}, {386, 3}, {387, 3}, {388, 3}, {389, 3}, {390, 3}, {391, 3}, {392, 3}, {393, 3}, {256, 3}, {448, 3}

// Machine ids 144, 158 and 186.
constexpr PaperClassRow kPaperClasses144[] = {
    {8, 1},  {12, 1}, {3, 1},  {5, 1},  {9, 2},   {1, 2},   {6, 3},  {11, 3},  {13, 3}, {70, 3},
    {88, 3}, {43, 3}, {82, 3}, {7, 3},  {514, 3}, {513, 3}, {14, 3}, {517, 3}, {93, 3}, ZELT_FREE_SIZE_CLASS3,
    {0, 0}};
// Machine id 162: 512 is large (its second row is never reached).
constexpr PaperClassRow kPaperClasses162[] = {
    {512, 1}, {8, 1},  {12, 1}, {3, 1},   {5, 1},   {9, 2},  {1, 2},   {6, 3},  {11, 3},
    {13, 3},  {70, 3}, {88, 3}, {512, 3}, {43, 3},  {82, 3}, {7, 3},   {514, 3}, {513, 3},
    {14, 3},  {517, 3}, {93, 3}, ZELT_FREE_SIZE_CLASS3, {0, 0}};
#undef ZELT_FREE_SIZE_CLASS3

// Bins searched for a loaded paper, ended by 0. This list has trays 5 to 7 and no large-capacity
// tray; the other two have the large-capacity tray after tray 4.
constexpr int16_t kClassTrays144[] = {kBinTray1, kBinTray2, kBinTray3, kBinTray4, kBinTray5, kBinTray6, kBinTray7, 0};
constexpr int16_t kClassTrays158[] = {kBinTray1, kBinTray2, kBinTray3, kBinTray4, kBinLargeCapacity, 0};
constexpr int16_t kClassTrays162[] = {kBinTray1, kBinTray2, kBinTray3, kBinTray4, kBinLargeCapacity, 0};

uint32_t MachineId(SettingsInstance* instance) {
  return static_cast<uint32_t>(ItemGetValue(instance, Item::zdmMachineID));
}

// The first matching row wins. Class 0 means that the machine has no table or the paper has no
// row, so real classes start at 1.
uint8_t ClassOf(const PaperClassRow* table, int32_t paper) {
  if (table == nullptr) return 0;
  const auto wanted = static_cast<uint16_t>(paper);
  for (; table->paper != 0; ++table) {
    if (static_cast<uint16_t>(table->paper) == wanted) return static_cast<uint8_t>(table->sizeClass & 0xFF);
  }
  return 0;
}

}  // namespace

const PaperClassRow* PaperClassTableFor(uint32_t machineId) {
  switch (machineId) {
    case kModelClass144:
    case kModelClass158:
    case kModelClass186:
      return kPaperClasses144;
    case kModelClass162:
      return kPaperClasses162;
    default:
      return nullptr;
  }
}

// Covers the same machine ids as PaperClassTableFor, so a machine has both tables or neither. 144
// shares its size classes with 158 and 186 but has its own trays; a new id belongs in both
// switches.
const int16_t* PaperClassTrayListFor(uint32_t machineId) {
  switch (machineId) {
    case kModelClass144:
      return kClassTrays144;
    case kModelClass158:
    case kModelClass186:
      return kClassTrays158;
    case kModelClass162:
      return kClassTrays162;
    default:
      return nullptr;
  }
}

uint8_t RulePaperSizeClass(SettingsInstance* instance, int32_t paper) {
  return ClassOf(PaperClassTableFor(MachineId(instance)), paper);
}

// Judges the effective paper of the job. On a machine without a class table each paper has class
// 0, so only a question for class 0 is answered with 1.
int RuleIsPaperSizeClass(SettingsInstance* instance, uint8_t sizeClass) {
  return RulePaperSizeClass(instance, ItemGetEffectivePaperSize(instance)) == sizeClass ? 1 : 0;
}

namespace {

// Walks the tray list of the machine id: 1 at the first bin whose tray
// paper and orientation satisfy the test.
template <typename PaperTest>
int AnyListedTray(SettingsInstance* instance, int32_t orientation, PaperTest paperOk) {
  const int16_t* bins = PaperClassTrayListFor(MachineId(instance));
  if (bins == nullptr) return 0;
  for (; *bins != 0; ++bins) {
    // Reset for each bin, so values of the previous tray cannot carry over; -1 equals neither feed
    // orientation, 0 or 1.
    int32_t paper = -1;
    int32_t orient = -1;
    RuleTrayRead(instance, *bins, &paper, &orient);
    // Paper and orientation must match in the same tray: A4 in one tray and the wanted feed in
    // another do not add up.
    if (paperOk(paper) && orient == orientation) return 1;
  }
  return 0;
}

}  // namespace

// Looks for exactly this paper, where orientation 0 is short-edge feed and 1 long-edge feed.
int RuleTrayHasPaperFeed(SettingsInstance* instance, int32_t paper, int32_t orientation) {
  return AnyListedTray(instance, orientation, [paper](int32_t trayPaper) { return trayPaper == paper; });
}

// Accepts a tray with any paper of the class: class 1 is met by A3 (8) as well as B4 (12). Pass 1
// to 3, because class 0 would also match trays whose paper has no row.
int RuleTrayHasClassFeed(SettingsInstance* instance, uint8_t sizeClass, int32_t orientation) {
  const PaperClassRow* table = PaperClassTableFor(MachineId(instance));
  return AnyListedTray(instance, orientation,
                       [table, sizeClass](int32_t trayPaper) { return ClassOf(table, trayPaper) == sizeClass; });
}

namespace {

// wdmChapterUseTray1 to wdmChapterUseTray7.
constexpr uint32_t kItemChapterUseTrays[] = {997, 998, 999, 1005, 1006, 1007, 1008};

bool IsBypass(uint64_t value) { return static_cast<int32_t>(value) == kBinBypass; }
bool IsOn(SettingsInstance* instance, uint32_t id) { return ItemGetValue(instance, id) == 1; }

}  // namespace

// Gives 1 when no active paper source is the bypass. The default source counts in any case; the
// tray of a cover, mark or chapter function counts only while that function is on, so a cover tray
// left on the bypass does no harm with covers switched off.
int RuleBypassFree(SettingsInstance* instance) {
  if (IsBypass(FinRead(instance, FinReader::DefaultSource))) return 0;
  if (IsBypass(FinRead(instance, FinReader::CoverInputTray)) && IsOn(instance, Item::zdmFuncSelectCover)) return 0;
  if (IsBypass(FinRead(instance, FinReader::MarkInputTray)) && IsOn(instance, Item::zdmFuncSelectMark)) return 0;
  if (IsBypass(ItemGetValue(instance, Item::zdmBackCoverInputTray)) && IsOn(instance, Item::zdmFuncSelectBack)) return 0;
  if (IsBypass(ItemGetValue(instance, Item::zdmReverseCoverInputTray)) && IsOn(instance, Item::zdmFuncSelectReverseCover)) {
    return 0;
  }
  // The chapter tray and the seven per-chapter trays share one switch, so they are gathered into
  // one flag first. Once a bypass is found, the remaining items are not read.
  bool chapterBypass = IsBypass(ItemGetValue(instance, Item::wdmChapterTray));
  for (uint32_t id : kItemChapterUseTrays) chapterBypass = chapterBypass || IsBypass(ItemGetValue(instance, id));
  if (chapterBypass && IsOn(instance, Item::zdmFuncSelectChapter)) return 0;
  return 1;
}

// Decides whether the loaded trays can serve the sheet in the given direction, which is compared
// with the landscape flag. A4 on a portrait sheet with direction 0 needs a tray with A4 in
// short-edge feed; with direction 1 it needs a class 1 paper such as A3 in short-edge feed.
int RuleSizeClassFeedOk(SettingsInstance* instance, int32_t direction) {
  if (!RuleBypassFree(instance)) return 0;
  const int32_t landscape = RuleIsSheetLandscape(instance);
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  switch (RulePaperSizeClass(instance, paper)) {
    case 1:
      // Class 1 is the largest, so no bigger paper can stand in when the direction does not match.
      if (direction != landscape) return 0;
      return RuleTrayHasPaperFeed(instance, paper, 0);
    case 2:
      if (direction != landscape) return RuleTrayHasClassFeed(instance, 1, 0);
      return RuleTrayHasPaperFeed(instance, paper, 0);
    case 3:
      // Small papers ignore the direction: any class 1 or class 2 paper in short-edge feed is
      // enough, and the paper itself need not be loaded.
      return RuleTrayHasClassFeed(instance, 1, 0) || RuleTrayHasClassFeed(instance, 2, 0) ? 1 : 0;
    // Class 0, an unlisted machine or paper, is refused.
    default:
      return 0;
  }
}

// One predicate per handled condition item.
#include "settings/devmode/finishing_conditions.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "settings/devmode/bin_matching.h"
#include "settings/devmode/finisher_tables.h"
#include "settings/devmode/resolution_limit.h"
#include "settings/devmode/staple_punch.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

// Groups with seven condition items in a row, one per slot.
struct SlotGroupRow {
  // Id of slot 0. The slot of a condition is its id minus this, so 730 covers 730 to 736.
  uint16_t firstId;
  FinGroup group;
};
// Searched from the top, so the rows need no order, but their ranges must not overlap each other
// or an id in kSingleConditions: these ranges are tried first and would hide the single row.
constexpr SlotGroupRow kSlotGroups[] = {
    {730, FinGroup::F4}, {759, FinGroup::F2},  {775, FinGroup::F4D}, {795, FinGroup::F3},
    {803, FinGroup::F1}, {811, FinGroup::F2C}, {876, FinGroup::D4},
};
constexpr int kSlotsPerGroup = 7;

// Tests the bin against the effective paper size, worked out anew at each call.
int TrayHolds(SettingsInstance* instance, int32_t bin) {
  return RuleTrayHoldsPaper(instance, bin, ItemGetEffectivePaperSize(instance));
}
// Answers 0 unless LockIsDefault holds. Only then does the item's lock default count, with any
// non-zero value taken as on.
int LockedDefaultOn(SettingsInstance* instance, uint16_t id) {
  if (!LockIsDefault(instance)) return 0;
  return ItemGetLockDefaultById(instance, id) != 0 ? 1 : 0;
}

// The kinds of single-id predicates: a function of the instance, with one
// fixed argument where the predicate takes one.
enum class Kind : uint8_t { Group, Plain, Bin, SourceTray, SizeClass, ClassFeed, LockedDefault, ResolutionOver };

// One row per id outside the seven-slot ranges. The kind decides which of the other fields
// Evaluate reads; the rest hold fillers. The function pointer is set only for Kind::Plain and is
// called without a null test, so rows are best built with the helpers below.
struct ConditionRow {
  uint16_t id;
  Kind kind;
  int (*plain)(SettingsInstance*);
  FinGroup group;  // Kind::Group
  int32_t arg;     // slot, bin, tray item, class, direction or item
};

// Takes the slot explicitly because these groups skip slot 3: 773 is slot 2 but 774 is slot 4, so
// id arithmetic would pick the wrong slot.
constexpr ConditionRow Slot(uint16_t id, FinGroup group, int slot) { return {id, Kind::Group, nullptr, group, slot}; }
constexpr ConditionRow Plain(uint16_t id, int (*fn)(SettingsInstance*)) {
  return {id, Kind::Plain, fn, FinGroup::Count, 0};
}
constexpr ConditionRow With(uint16_t id, Kind kind, int32_t arg) { return {id, kind, nullptr, FinGroup::Count, arg}; }

// Must stay in ascending id order for the binary search. Gaps are allowed: 831 and 834 have no row
// and evaluate to 0. Two ids may share a test, as 824 and 829 do for tray 4.
constexpr ConditionRow kSingleConditions[] = {
    Slot(771, FinGroup::T15, 0),
    Slot(772, FinGroup::T15, 1),
    Slot(773, FinGroup::T15, 2),
    Slot(774, FinGroup::T15, 4),
    Plain(787, RuleBfLargeSefOk),
    Plain(788, RuleBfSmallLefOk),
    Plain(789, RuleBfA4LetterSefOk),
    Plain(790, RuleBfFixedSefOk),
    Plain(791, RuleBfPaperListed),
    Slot(792, FinGroup::BF, 4),
    Plain(819, RuleIsSheetLandscape),
    With(820, Kind::Bin, kBinAuto),
    With(821, Kind::Bin, kBinTray1),
    With(822, Kind::Bin, kBinTray2),
    With(823, Kind::Bin, kBinTray3),
    With(824, Kind::Bin, kBinTray4),
    With(825, Kind::Bin, kBinLargeCapacity),
    With(826, Kind::Bin, kBinBypass),
    Plain(827, RuleIsFeedClass1),
    Plain(828, RuleIsFeedClass2),
    With(829, Kind::Bin, kBinTray4),
    With(830, Kind::Bin, kBinTray5),
    With(832, Kind::Bin, kBinTray6),
    With(833, Kind::Bin, kBinTray7),
    With(835, Kind::ResolutionOver, 0),
    With(836, Kind::SourceTray, Item::zdmCoverInputTray),
    With(837, Kind::SourceTray, Item::zdmMPInputTray),
    With(838, Kind::SourceTray, Item::zdmBackCoverInputTray),
    With(839, Kind::SourceTray, Item::wdmChapterTray),
    With(840, Kind::SourceTray, Item::zdmReverseCoverInputTray),
    Plain(841, ItemAutoFitReplacesPaper),
    With(842, Kind::SizeClass, 1),
    With(843, Kind::SizeClass, 2),
    With(844, Kind::SizeClass, 3),
    With(845, Kind::ClassFeed, 1),
    With(846, Kind::ClassFeed, 0),
    With(870, Kind::LockedDefault, Item::zdmFuncSelectCopyProtect),
    With(871, Kind::LockedDefault, Item::zdmFuncSelectTonerSave),
    Slot(872, FinGroup::D3, 0),
    Slot(873, FinGroup::D3, 1),
    Slot(874, FinGroup::D3, 2),
    Slot(875, FinGroup::D3, 4),
};

constexpr bool SingleIdsAscending() {
  for (size_t i = 1; i < std::size(kSingleConditions); ++i) {
    // Equality fails too, so a duplicated id stops the build like a misplaced one.
    if (kSingleConditions[i].id <= kSingleConditions[i - 1].id) return false;
  }
  return true;
}
static_assert(SingleIdsAscending());

constexpr size_t kHandledCount = std::size(kSingleConditions) + std::size(kSlotGroups) * kSlotsPerGroup;
// 42 single rows plus 7 groups of 7 slots. Adding or removing a row means changing this number.
static_assert(kHandledCount == 91);

constexpr std::array<uint16_t, kHandledCount> MakeHandledIds() {
  std::array<uint16_t, kHandledCount> ids{};
  size_t n = 0;
  for (const ConditionRow& row : kSingleConditions) ids[n++] = row.id;
  for (const SlotGroupRow& row : kSlotGroups) {
    for (int slot = 0; slot < kSlotsPerGroup; ++slot) ids[n++] = static_cast<uint16_t>(row.firstId + slot);
  }
  // The group ids were appended after the single ones, although 730 lies below 771, so the joined
  // list has to be sorted.
  std::sort(ids.begin(), ids.end());
  return ids;
}
constexpr std::array<uint16_t, kHandledCount> kHandledIds = MakeHandledIds();

// Returns the predicate's raw result; RuleEvaluateCondition turns it into 0 or 1.
int Evaluate(SettingsInstance* instance, const ConditionRow& row) {
  switch (row.kind) {
    case Kind::Group: return RuleFinSlot(instance, row.group, row.arg);
    case Kind::Plain: return row.plain(instance);
    case Kind::Bin: return TrayHolds(instance, row.arg);
    case Kind::SourceTray: return RuleSourceHasTrayPaper(instance, static_cast<uint16_t>(row.arg));
    case Kind::SizeClass: return RuleIsPaperSizeClass(instance, static_cast<uint8_t>(row.arg));
    case Kind::ClassFeed: return RuleSizeClassFeedOk(instance, row.arg);
    case Kind::LockedDefault: return LockedDefaultOn(instance, static_cast<uint16_t>(row.arg));
    // The condition is the reverse of the limit test: it holds when RuleResolutionLimitEx answers
    // 0.
    case Kind::ResolutionOver: return RuleResolutionLimitEx(instance, 1, 1) == 0 ? 1 : 0;
  }
  return 0;
}

}  // namespace

// Answers 0 or 1, and 0 for an id with no predicate. Id 777 falls in the F4D range from 775 and
// asks for slot 2; id 829 matches no range and is found in the single table as tray 4.
int RuleEvaluateCondition(SettingsInstance* instance, uint16_t itemId) {
  if (itemId < kConditionItemFirst || itemId > kConditionItemLast) return 0;
  for (const SlotGroupRow& row : kSlotGroups) {
    if (itemId >= row.firstId && itemId < row.firstId + kSlotsPerGroup) {
      return RuleFinSlot(instance, row.group, itemId - row.firstId) != 0 ? 1 : 0;
    }
  }
  const ConditionRow* end = std::end(kSingleConditions);
  const ConditionRow* row = std::lower_bound(std::begin(kSingleConditions), end, itemId,
                                             [](const ConditionRow& r, uint16_t id) { return r.id < id; });
  // lower_bound gives the first row not below the id. For 831 that is 832, so the ids must be
  // compared, and the end test must come first because end has no row to read.
  if (row == end || row->id != itemId) return 0;
  return Evaluate(instance, *row) != 0 ? 1 : 0;
}

// Returns the count, 91, and accepts a null outIds when only that is wanted. The ids are ascending
// and live in static storage, so the caller must not free them.
int ConditionHandledIds(const uint16_t** outIds) {
  if (outIds != nullptr) *outIds = kHandledIds.data();
  return static_cast<int>(kHandledIds.size());
}

// Staple-position and punch-position truth tables per finisher group, the
// sheet orientation and the finishing feed class.
#include "settings/devmode/staple_punch.h"

#include <array>
#include <iterator>
#include <span>

#include "settings/devmode/bin_matching.h"
#include "settings/model/model_codes.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

namespace {

using R = FinReader;
// Marks "no option" in the tables below. It names no real reader, so code tests for it before
// handing a table entry to FinReadBit.
constexpr R kNone = R::Count;

// ---------------------------------------------------------------------------
// What every predicate looks at: the paper, the feed flags of the selected
// bin for it and the sheet orientation.

struct Feed {
  int32_t paper;
  bool shortEdge;  // S
  bool longEdge;   // E
  bool landscape;  // L
  bool Any() const { return shortEdge || longEdge; }
  // When the bin offers both feeds, Natural and Crossed both hold for either orientation; when it
  // offers none, neither holds. With short-edge feed alone, a portrait sheet is natural and a
  // landscape sheet is crossed.
  bool Natural() const { return (shortEdge && !landscape) || (longEdge && landscape); }
  bool Crossed() const { return (shortEdge && landscape) || (longEdge && !landscape); }
  // Compares the low 16 bits only, so a paper value of 0x10009 still matches code 9.
  bool Is(int32_t code) const { return static_cast<uint16_t>(paper) == static_cast<uint16_t>(code); }
};

// Reads the paper once and asks for the feed flags of that same paper, so every predicate working
// on the Feed sees one consistent set of values.
Feed ReadFeed(SettingsInstance* instance) {
  Feed feed{};
  feed.paper = ItemGetEffectivePaperSize(instance);
  const int flags = RuleBinFeedFlags(instance, feed.paper);
  feed.shortEdge = (flags & kFeedShortEdge) != 0;
  feed.longEdge = (flags & kFeedLongEdge) != 0;
  feed.landscape = RuleIsSheetLandscape(instance) != 0;
  return feed;
}

int32_t SelectedBin(SettingsInstance* instance) { return static_cast<int32_t>(FinRead(instance, R::DefaultSource)); }
// SefMatch and LefMatch differ only in the last argument, 0 for short-edge and 1 for long-edge
// feed. Both ask about the currently selected bin.
int SefMatch(SettingsInstance* instance, int32_t paper) {
  return IsBinPaperMatching(instance, SelectedBin(instance), paper, 0);
}
int LefMatch(SettingsInstance* instance, int32_t paper) {
  return IsBinPaperMatching(instance, SelectedBin(instance), paper, 1);
}

// Gives 0 when there is no instance or no model, so a test for a particular class such as 142
// simply fails instead of reading through a null pointer.
uint64_t ModelClass(const SettingsInstance* instance) {
  return instance != nullptr && instance->model != nullptr ? instance->model->modelClass : 0;
}

// The groups with seven condition items (all seven slots).
bool HasSevenSlots(FinGroup group) {
  // These are the same seven groups that have a row in kPunchRows. HasFeedSlots builds on this
  // list, so a group added here also gains slots 0 to 2.
  switch (group) {
    case FinGroup::F1:
    case FinGroup::F2C:
    case FinGroup::F2:
    case FinGroup::F3:
    case FinGroup::F4D:
    case FinGroup::F4:
    case FinGroup::D4:
      return true;
    default:
      return false;
  }
}
// Slots 0 to 2 are also defined for the four-item groups T15 and D3.
bool HasFeedSlots(FinGroup group) { return HasSevenSlots(group) || group == FinGroup::T15 || group == FinGroup::D3; }

// ---------------------------------------------------------------------------
// Staple codes as table columns

enum StapleColumn : uint8_t { kColBang, kColQuote, kColA, kColBC, kColD, kColFree1, kColFree2, kColOther, kStapleCols };

// The result indexes the cells of a StapleRow and, shifted by one, the FeedCells tables, so the
// enumerator order must match the column order of both. An unknown code such as 0x45 lands in
// kColOther, which is Zero in every row of both kinds of table.
StapleColumn StapleColumnOf(uint64_t code) {
  switch (code) {
    case kStapleNatural1: return kColBang;
    case kStapleCrossed1: return kColQuote;
    case kStapleNatural2: return kColA;
    case kStapleCrossed2:
    case kStapleCrossed3: return kColBC;
    case kStapleFixed: return kColD;
    case kStapleFree1: return kColFree1;
    case kStapleFree2: return kColFree2;
    default: return kColOther;
  }
}

// ---------------------------------------------------------------------------
// Staple position (slot 4)

enum class StapleCell : uint8_t {
  // Keep this as the first enumerator: a cell left out of a row's initialiser gets the value 0 and
  // then reads as not possible.
  Zero,
  One,              // the preconditions decide
  N,                // natural fit
  C,                // crossed fit
  NPrime,           // natural fit, short-edge only for papers other than B5
  CPrime,           // crossed fit, the same
  FixedNot13or5,    // S and P not 13 or 5
  FixedBfNot13or5,  // group BF installed and S and P not 13 or 5
  FixedNot13,       // S and P not 13
  FreeF4D,          // E, or P not 13
  FixedD4,          // S and P not 5, 7, 14, 513 or 514
};

struct StapleRow {
  FinGroup group;
  // Exactly one cell per column up to kStapleCols, so any value StapleColumnOf returns is a valid
  // index.
  std::array<StapleCell, kStapleCols> cells;  // by StapleColumn
};

using SC = StapleCell;
// Columns: '!', '"', 'A', 'B'/'C', 'D', '1', '2', other.
constexpr StapleRow kStapleRows[] = {
    {FinGroup::F1, {SC::N, SC::C, SC::N, SC::C, SC::FixedNot13or5, SC::One, SC::One, SC::Zero}},
    {FinGroup::F2C, {SC::N, SC::C, SC::N, SC::C, SC::FixedBfNot13or5, SC::One, SC::One, SC::Zero}},
    {FinGroup::F2, {SC::N, SC::C, SC::N, SC::C, SC::Zero, SC::One, SC::One, SC::Zero}},
    {FinGroup::F3, {SC::N, SC::C, SC::N, SC::C, SC::FixedBfNot13or5, SC::One, SC::One, SC::Zero}},
    {FinGroup::F4, {SC::N, SC::C, SC::N, SC::C, SC::FixedNot13or5, SC::One, SC::One, SC::Zero}},
    {FinGroup::F4D, {SC::NPrime, SC::CPrime, SC::NPrime, SC::CPrime, SC::FixedNot13, SC::FreeF4D, SC::FreeF4D,
                     SC::Zero}},
    {FinGroup::D4, {SC::Zero, SC::Zero, SC::N, SC::C, SC::FixedD4, SC::One, SC::One, SC::Zero}},
    {FinGroup::D3, {SC::One, SC::One, SC::N, SC::C, SC::Zero, SC::Zero, SC::Zero, SC::Zero}},
    {FinGroup::T15, {SC::Zero, SC::Zero, SC::N, SC::C, SC::Zero, SC::One, SC::One, SC::Zero}},
};

// Returns null for a group without a row. BF is one of these, and RuleFinStaplePositionOk sends it
// to BfStaplePositionOk before looking here.
const StapleRow* StapleRowOf(FinGroup group) {
  for (const StapleRow& row : kStapleRows) {
    if (row.group == group) return &row;
  }
  return nullptr;
}

// Expects the caller to have checked the installation, the paper list and that some feed exists.
// That is why One can return true without looking at anything.
bool StapleCellHolds(SettingsInstance* instance, StapleCell cell, const Feed& f) {
  const bool s = f.shortEdge;
  const bool e = f.longEdge;
  const bool l = f.landscape;
  switch (cell) {
    case SC::Zero: return false;
    case SC::One: return true;
    case SC::N: return f.Natural();
    case SC::C: return f.Crossed();
    // Paper 13 is refused only on the short-edge side: fed short-edge on a portrait sheet it
    // fails, fed long-edge on a landscape sheet it holds. CPrime mirrors this for the other
    // orientation.
    case SC::NPrime: return (s && !l && !f.Is(13)) || (e && l);
    case SC::CPrime: return (s && l && !f.Is(13)) || (e && !l);
    case SC::FixedNot13or5: return s && !f.Is(13) && !f.Is(5);
    case SC::FixedBfNot13or5:
      // BF must be installed in addition to the row's own group, which the caller has already
      // tested.
      return FinGroupInstalled(instance, FinGroup::BF) && s && !f.Is(13) && !f.Is(5);
    case SC::FixedNot13: return s && !f.Is(13);
    // Since the caller guarantees at least one feed, this fails only for paper 13 that can be fed
    // short-edge and not long-edge.
    case SC::FreeF4D: return e || !f.Is(13);
    case SC::FixedD4: return s && !f.Is(5) && !f.Is(7) && !f.Is(14) && !f.Is(513) && !f.Is(514);
  }
  // The switch covers every enumerator, so this is reached only for a value outside the enum.
  return false;
}

// BF has no StapleRow because its answer depends on which sizes can be fed on which edge. It
// combines the RuleBf predicates with the sheet orientation, and codes '1', '2' and unknown ones
// give 0.
int BfStaplePositionOk(SettingsInstance* instance) {
  if (!FinGroupInstalled(instance, FinGroup::BF)) return 0;
  const bool landscape = RuleIsSheetLandscape(instance) != 0;
  switch (StapleColumnOf(FinRead(instance, R::StapleType))) {
    case kColBang:
    case kColQuote:
      // One possible feed is enough here and the orientation plays no part, unlike the two cases
      // below.
      return RuleBfLargeSefOk(instance) || RuleBfSmallLefOk(instance) || RuleBfA4LetterSefOk(instance) ? 1 : 0;
    case kColA:
      // Same pattern as Feed::Natural, but with the short-edge side limited to large papers and
      // the long-edge side to codes 1, 9 and 13. RuleBfA4LetterSefOk has no say here, so it can
      // allow '!' without allowing 'A'.
      return (RuleBfLargeSefOk(instance) && !landscape) || (RuleBfSmallLefOk(instance) && landscape) ? 1 : 0;
    case kColBC:
      return (RuleBfLargeSefOk(instance) && landscape) || (RuleBfSmallLefOk(instance) && !landscape) ? 1 : 0;
    case kColD:
      return RuleBfFixedSefOk(instance);
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Punch position (slot 3)

constexpr uint64_t PunchBits(int first, int last) {
  // Type t occupies bit t - 1, so types 1 to 64 fill the word exactly. PunchBits(17, 19) sets bits
  // 16 to 18, which is 0x70000. Arguments must stay within 1 to 64, as a shift outside the word is
  // undefined.
  uint64_t bits = 0;
  for (int t = first; t <= last; ++t) bits |= uint64_t{1} << (t - 1);
  return bits;
}
constexpr uint64_t PunchBit(int type) { return PunchBits(type, type); }
// Punch types 1 to 64 as bits; no family admits a type above 64 (66 is
// admitted by none).
bool PunchIn(uint64_t bits, uint64_t type) { return type >= 1 && type <= 64 && (bits >> (type - 1) & 1) != 0; }

constexpr uint64_t kPunch1to3 = PunchBits(1, 3);
constexpr uint64_t kPunch17to19 = PunchBits(17, 19);
constexpr uint64_t kPunch33to35 = PunchBits(33, 35);
constexpr uint64_t kPunch49to51 = PunchBits(49, 51);

// One installed variant of a group and the punch types it admits. A variant
// counts as installed when either of its options is.
struct PunchVariant {
  R option;
  // Used by the first F2C variant, where slot A or slot C will do; kNone where a single option
  // stands for the variant.
  R alsoOption;
  uint64_t admitted;
};
struct PunchFamilyRow {
  FinGroup group;
  // PunchAdmitted stops at the first kNone, so unused entries must come last; a variant placed
  // behind one would never be tested.
  std::array<PunchVariant, 5> variants;  // in test order; unused rows have option kNone
};
constexpr PunchVariant kNoVariant = {kNone, kNone, 0};

// Order matters, because the first installed variant settles the answer and hides those after it.
// With F1FinMF and F1Fin1NA both installed, type 17 is refused, as F1FinMF comes first and admits
// only 1 to 3. F4D fills all five entries, and there 33 to 35 come with F4DFin2Dom, not with
// F4DFin4EU.
constexpr PunchFamilyRow kPunchFamilies[] = {
    {FinGroup::F1,
     {{{R::F1FinMF, kNone, kPunch1to3},
       {R::F1Fin1NA, kNone, kPunch1to3 | kPunch17to19},
       {R::F1Fin1EU, kNone, kPunch1to3 | kPunch33to35},
       {R::F1Fin1NE, kNone, kPunch49to51},
       kNoVariant}}},
    {FinGroup::F2,
     {{{R::F2Fin50, kNone, kPunch1to3},
       {R::F2Fin2NA, kNone, kPunch1to3 | kPunch17to19},
       {R::F2Fin2EU, kNone, kPunch1to3 | kPunch33to35},
       {R::F2Fin2NE, kNone, kPunch49to51},
       kNoVariant}}},
    {FinGroup::F3,
     {{{R::F3Fin100, kNone, kPunch1to3},
       {R::F3Fin3NA, kNone, kPunch1to3 | kPunch17to19},
       {R::F3Fin3EU, kNone, kPunch1to3 | kPunch33to35},
       {R::F3Fin3NE, kNone, kPunch49to51},
       kNoVariant}}},
    {FinGroup::F4,
     {{{R::F4Fin1Dom, kNone, kPunch1to3},
       {R::F4Fin4NA2, kNone, kPunch1to3 | kPunch17to19},
       {R::F4Fin4EU, kNone, kPunch1to3 | kPunch33to35},
       {R::F4Fin4NE, kNone, kPunch49to51},
       kNoVariant}}},
    {FinGroup::F4D,
     {{{R::F4DFin1Dom, kNone, kPunch1to3},
       {R::F4DFin4NA2, kNone, kPunch1to3 | kPunch17to19},
       {R::F4DFin4EU, kNone, kPunch1to3},
       {R::F4DFin4NE, kNone, kPunch49to51},
       {R::F4DFin2Dom, kNone, kPunch33to35}}}},
    {FinGroup::D4,
     {{{R::D4Fin4Dom, kNone, kPunch1to3},
       {R::D4Fin4NA2, kNone, kPunch1to3 | PunchBit(17) | PunchBit(19)},
       {R::D4Fin4EU, kNone, kPunch1to3 | PunchBit(33) | PunchBit(35)},
       {R::D4Fin4NE, kNone, kPunch49to51},
       kNoVariant}}},
    {FinGroup::F2C,
     {{{R::F2CSlotA, R::F2CSlotC, kPunch1to3},
       {R::F2CSlotB, kNone, kPunch17to19},
       {R::F2CSlotD, kNone, kPunch33to35},
       kNoVariant,
       kNoVariant}}},
};

// Finds the group's family, then its first installed variant, and tests the type against that
// variant alone. A group without a family, or with no variant installed, admits nothing.
int PunchAdmitted(SettingsInstance* instance, FinGroup group, uint64_t type) {
  for (const PunchFamilyRow& row : kPunchFamilies) {
    if (row.group != group) continue;
    for (const PunchVariant& v : row.variants) {
      if (v.option == kNone) break;
      const bool installed =
          FinReadBit(instance, v.option) || (v.alsoOption != kNone && FinReadBit(instance, v.alsoOption));
      // Returns even when the type is not admitted; going on to the next variant would merge the
      // sets of all installed variants.
      if (installed) return PunchIn(v.admitted, type) ? 1 : 0;
    }
    return 0;
  }
  return 0;
}

// kPOther stands after kPunchCols on purpose: it is 9 while a row has 8 cells, so it must never be
// used as an index.
enum PunchColumn : uint8_t { kP1, kP49, kP2or3, kP50or51, kP17, kP33, kP18or19, kP34or35, kPunchCols, kPOther };

// Types 1 and 49 have separate columns because F2C and F4D treat them differently, and 17 and 33
// because F4D does. Types that share a column share a cell in every group.
PunchColumn PunchColumnOf(uint64_t type) {
  switch (type) {
    case 1: return kP1;
    case 49: return kP49;
    case 2:
    case 3: return kP2or3;
    case 50:
    case 51: return kP50or51;
    case 17: return kP17;
    case 33: return kP33;
    case 18:
    case 19: return kP18or19;
    case 34:
    case 35: return kP34or35;
    default: return kPOther;
  }
}

enum class PunchCell : uint8_t {
  Zero,
  N,        // natural fit
  C,        // crossed fit
  // X in these notes means that FinPaperOutsideExclusion accepts the paper for the group. It
  // restricts only the short-edge half of the condition.
  Side,     // (E and L) or (S and not L and X)
  SideX,    // (E and not L) or (S and L and X)
  F4DType1,
  F4DType2,
  F4DSide17,
  F4DSide33,
  F4DSideX18,
  F4DSideX34,
};

struct PunchRow {
  FinGroup group;
  std::array<PunchCell, kPunchCols> cells;  // by PunchColumn
};

using PC = PunchCell;
// Columns: 1, 49, 2-3, 50-51, 17, 33, 18-19, 34-35.
constexpr PunchRow kPunchRows[] = {
    {FinGroup::F1, {PC::N, PC::N, PC::C, PC::C, PC::Side, PC::Side, PC::SideX, PC::SideX}},
    {FinGroup::F2, {PC::N, PC::N, PC::C, PC::C, PC::Side, PC::Side, PC::SideX, PC::SideX}},
    {FinGroup::F4, {PC::N, PC::N, PC::C, PC::C, PC::Side, PC::Side, PC::SideX, PC::SideX}},
    {FinGroup::F3, {PC::N, PC::N, PC::C, PC::C, PC::Side, PC::Side, PC::SideX, PC::SideX}},
    {FinGroup::F2C, {PC::N, PC::Zero, PC::C, PC::Zero, PC::Side, PC::Side, PC::SideX, PC::SideX}},
    {FinGroup::D4, {PC::N, PC::N, PC::C, PC::C, PC::Side, PC::Side, PC::C, PC::C}},
    {FinGroup::F4D,
     {PC::F4DType1, PC::N, PC::F4DType2, PC::C, PC::F4DSide17, PC::F4DSide33, PC::F4DSideX18, PC::F4DSideX34}},
};

// Like StapleCellHolds, this relies on the caller for installation, paper list, available feed and
// admitted type. The group is passed along because the exclusion list differs between groups.
bool PunchCellHolds(SettingsInstance* instance, FinGroup group, PunchCell cell, const Feed& f) {
  const bool s = f.shortEdge;
  const bool e = f.longEdge;
  const bool l = f.landscape;
  const bool x = FinPaperOutsideExclusion(group, f.paper) != 0;
  const bool a4OrLetter = f.Is(9) || f.Is(1);
  switch (cell) {
    case PC::Zero: return false;
    case PC::N: return f.Natural();
    case PC::C: return f.Crossed();
    // For F1 and type 17, a listed paper fed long-edge on a landscape sheet holds at once, while
    // one fed short-edge on a portrait sheet also has to be outside the exclusion list. SideX is
    // the same with the orientation swapped.
    case PC::Side: return (e && l) || (s && !l && x);
    case PC::SideX: return (e && !l) || (s && l && x);
    case PC::F4DType1:
    case PC::F4DType2: {
      // Without F4DFin4NA2 both limits are true and the two cells reduce to Natural and Crossed.
      // With it, short-edge feed refuses paper 12 and long-edge feed takes only papers 9 and 1.
      const bool na2 = FinReadBit(instance, R::F4DFin4NA2) != 0;
      const bool shortOk = !(na2 && f.Is(12));
      const bool longOk = !na2 || a4OrLetter;
      return cell == PC::F4DType1 ? (s && !l && shortOk) || (e && l && longOk)
                                  : (s && l && shortOk) || (e && !l && longOk);
    }
    case PC::F4DSide17: return (e && l && a4OrLetter) || (s && !l && x);
    // Narrower than F4DSide17: long-edge feed takes paper 9 but not 1, and short-edge feed takes
    // paper 8 alone, still subject to the exclusion list.
    case PC::F4DSide33: return (e && l && f.Is(9)) || (s && !l && f.Is(8) && x);
    case PC::F4DSideX18: return (e && !l && a4OrLetter) || (s && l && x);
    case PC::F4DSideX34: return (e && !l && f.Is(9)) || (s && l && f.Is(8) && x);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Finishing feed class

enum class FeedCell : uint8_t { Zero, Short, Long, Either, NaturalSide, CrossedSide };

// Columns: staple off, then the staple columns.
using FeedCells = std::array<FeedCell, kStapleCols + 1>;
using FC = FeedCell;
//                               off        '!'              '"'              'A'              'B'/'C'
//                               'D'        '1'              '2'              other
constexpr FeedCells kFeedStapleWithD = {FC::Either, FC::NaturalSide, FC::CrossedSide, FC::NaturalSide, FC::CrossedSide,
                                        FC::Short,  FC::Either,      FC::Either,      FC::Zero};
// Same as kFeedStapleWithD except for the 'D' column, which gives no class here instead of
// short-edge.
constexpr FeedCells kFeedStapleNoD = {FC::Either, FC::NaturalSide, FC::CrossedSide, FC::NaturalSide, FC::CrossedSide,
                                      FC::Zero,   FC::Either,      FC::Either,      FC::Zero};
// Only staple off, '!' and '"' lead to a class; any other code gives none.
constexpr FeedCells kFeedStaple1K = {FC::Either, FC::NaturalSide, FC::CrossedSide, FC::Zero, FC::Zero,
                                     FC::Zero,   FC::Zero,        FC::Zero,        FC::Zero};
// '!' and '"' accept either feed, in line with BfStaplePositionOk, which ignores the orientation
// for them.
constexpr FeedCells kFeedStapleBF = {FC::Either, FC::Either, FC::Either, FC::NaturalSide, FC::CrossedSide,
                                     FC::Short,  FC::Zero,   FC::Zero,   FC::Zero};
// The only table where '1' and '2' depend on the orientation: '1' follows the natural side and '2'
// the crossed one.
constexpr FeedCells kFeedStapleT14 = {FC::Either, FC::Zero,        FC::Zero,        FC::Zero, FC::Zero,
                                      FC::Zero,   FC::NaturalSide, FC::CrossedSide, FC::Zero};
constexpr FeedCells kFeedStapleT15 = {FC::Either, FC::Zero,   FC::Zero,   FC::NaturalSide, FC::CrossedSide,
                                      FC::Zero,   FC::Either, FC::Either, FC::Zero};

constexpr uint64_t kNaturalPunch = PunchBit(1) | PunchBit(17) | PunchBit(33) | PunchBit(49);
constexpr uint64_t kCrossedPunch =
    PunchBits(2, 3) | PunchBits(18, 19) | PunchBits(34, 35) | PunchBits(50, 51);
// The F2C sets leave out 49 to 51, matching its Zero cells in kPunchRows. Such a type therefore
// falls through to the staple step.
constexpr uint64_t kNaturalPunchF2C = PunchBit(1) | PunchBit(17) | PunchBit(33);
constexpr uint64_t kCrossedPunchF2C = PunchBits(2, 3) | PunchBits(18, 19) | PunchBits(34, 35);

// Base is looked up by group and paper alone; the extended lookup also takes the instance.
enum class FeedPaperList : uint8_t { Base, Extended };

struct FeedClassRow {
  FinGroup group;
  FeedPaperList list;
  // When false, FeedClassOf ignores the punch settings altogether and the two punch sets stay 0.
  bool punchStep;
  R noPunchOverride;  // kNone: the group's own no-punch option(s)
  uint64_t naturalPunch;
  uint64_t crossedPunch;
  // Needs its own flag because PunchIn accepts nothing above 64, so 66 cannot be part of the bit
  // sets.
  bool punch66Short;  // punch type 66 gives class 1
  const FeedCells* staple;
};

// The first installed group, in this order, decides.
constexpr FeedClassRow kFeedClassRows[] = {
    {FinGroup::K2K3, FeedPaperList::Extended, true, kNone, kNaturalPunch, kCrossedPunch, false, &kFeedStapleNoD},
    {FinGroup::K1, FeedPaperList::Base, false, kNone, 0, 0, false, &kFeedStaple1K},
    {FinGroup::BF, FeedPaperList::Base, false, kNone, 0, 0, false, &kFeedStapleBF},
    {FinGroup::T14, FeedPaperList::Base, false, kNone, 0, 0, false, &kFeedStapleT14},
    {FinGroup::T15, FeedPaperList::Base, false, kNone, 0, 0, false, &kFeedStapleT15},
    {FinGroup::F1, FeedPaperList::Extended, true, kNone, kNaturalPunch, kCrossedPunch, false, &kFeedStapleWithD},
    {FinGroup::F2C, FeedPaperList::Extended, true, R::F2CFin3NoPunch, kNaturalPunchF2C, kCrossedPunchF2C, false,
     &kFeedStapleWithD},
    {FinGroup::F2, FeedPaperList::Extended, true, kNone, kNaturalPunch, kCrossedPunch, false, &kFeedStapleNoD},
    {FinGroup::F3, FeedPaperList::Extended, true, kNone, kNaturalPunch, kCrossedPunch, true, &kFeedStapleWithD},
    {FinGroup::F4D, FeedPaperList::Extended, true, kNone, kNaturalPunch, kCrossedPunch, false, &kFeedStapleWithD},
};

// Turns a cell into a feed class for the given orientation. NaturalSide is class 1 on a portrait
// sheet and 2 on a landscape one; CrossedSide is the reverse. The other cells ignore the
// orientation.
int FeedCellValue(FeedCell cell, bool landscape) {
  switch (cell) {
    case FC::Zero: return kFeedClassNone;
    case FC::Short: return kFeedClassShortEdge;
    case FC::Long: return kFeedClassLongEdge;
    case FC::Either: return kFeedClassEither;
    case FC::NaturalSide: return landscape ? kFeedClassLongEdge : kFeedClassShortEdge;
    case FC::CrossedSide: return landscape ? kFeedClassShortEdge : kFeedClassLongEdge;
  }
  return kFeedClassNone;
}

// Works in three steps: the paper must be in the row's list, then a recognised punch type decides,
// and only without one does the staple code decide. A job with both punch and staple therefore
// takes its class from the punch.
int FeedClassOf(SettingsInstance* instance, const FeedClassRow& row) {
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  const int listed = row.list == FeedPaperList::Base ? FinPaperInBase(row.group, paper)
                                                     : FinPaperInExtended(instance, row.group, paper);
  if (!listed) return kFeedClassNone;
  const bool landscape = RuleIsSheetLandscape(instance) != 0;
  if (row.punchStep) {
    // With an override only that one option switches the punch step off, and
    // FinGroupNoPunchInstalled is not asked for the group.
    const int noPunch = row.noPunchOverride != kNone ? FinReadBit(instance, row.noPunchOverride)
                                                     : FinGroupNoPunchInstalled(instance, row.group);
    // A type in neither set does not end the search. For F1 with type 66 and stapling off, control
    // reaches the staple step and the result is kFeedClassEither.
    if (!noPunch && FinReadBit(instance, R::PunchOn)) {
      const uint64_t type = FinRead(instance, R::PunchType);
      if (PunchIn(row.naturalPunch, type)) return FeedCellValue(FC::NaturalSide, landscape);
      if (PunchIn(row.crossedPunch, type)) return FeedCellValue(FC::CrossedSide, landscape);
      if (row.punch66Short && type == 66) return kFeedClassShortEdge;
    }
  }
  // Column 0 is "staple off", so the staple columns move up by one: 'A' is kColA = 2 and reads
  // column 3. The highest index is 1 + kColOther = 8, the last of the nine cells.
  const size_t column = FinReadBit(instance, R::StapleOn) ? 1 + StapleColumnOf(FinRead(instance, R::StapleType)) : 0;
  return FeedCellValue((*row.staple)[column], landscape);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sheet orientation

namespace {
bool NupTurnsSheet(uint16_t layout) {
  // All bounds are inclusive: layouts 18, 130 and 164 turn the sheet, while 19, 131 and 165 do
  // not.
  return (layout >= 1 && layout <= 18) || (layout >= 129 && layout <= 130) || (layout >= 161 && layout <= 164);
}
}  // namespace

int RuleIsSheetLandscape(SettingsInstance* instance) {
  // Only the value 1 counts as portrait; anything else, 0 included, is treated as landscape.
  const bool portraitDocument = static_cast<int32_t>(FinRead(instance, R::Orientation)) == 1;
  // Tested before duplex and returns at once, so a job with both a turning layout and a duplex
  // type above 16 is turned once, not twice. A layout that does not turn the sheet falls through
  // to the duplex test.
  if (FinRead(instance, R::NupOn) == 1 && NupTurnsSheet(static_cast<uint16_t>(FinRead(instance, R::NupType)))) {
    return portraitDocument ? 1 : 0;
  }
  if (FinRead(instance, R::DuplexOn) == 1 && FinRead(instance, R::DuplexType) > 16) return portraitDocument ? 1 : 0;
  return portraitDocument ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Slot predicates

int RuleFinSefFeedOk(SettingsInstance* instance, FinGroup group) {
  if (!HasFeedSlots(group) || !FinGroupInstalled(instance, group)) return 0;
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  // This refusal applies to slot 0 alone; the paper list still accepts the paper for slot 2.
  if (group == FinGroup::T15 && ModelClass(instance) == 142 && static_cast<uint16_t>(paper) == 512) return 0;
  if (!FinPaperInExtended(instance, group, paper)) return 0;
  return SefMatch(instance, paper);
}

int RuleFinLefFeedOk(SettingsInstance* instance, FinGroup group) {
  if (!HasFeedSlots(group) || !FinGroupInstalled(instance, group)) return 0;
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  // Large papers are refused before the bin is asked, so they fail here even when they are loaded
  // long-edge.
  if (!FinPaperInExtended(instance, group, paper) || FinPaperIsLarge(paper)) return 0;
  return LefMatch(instance, paper);
}

int RuleFinPaperListed(SettingsInstance* instance, FinGroup group) {
  // Looks at the paper list only. The group need not be installed and the selected bin is not
  // consulted, unlike slots 0 and 1.
  if (!HasFeedSlots(group)) return 0;
  return FinPaperInBase(group, ItemGetEffectivePaperSize(instance));
}

int RuleFinPaperListedExt(SettingsInstance* instance, FinGroup group) {
  // T15 and D3 have slot 2 but not this one, hence the narrower group test. Installation of the
  // group is not tested here either.
  if (!HasSevenSlots(group)) return 0;
  return FinPaperInExtended(instance, group, ItemGetEffectivePaperSize(instance));
}

int RuleFinPunchFallbackOk(SettingsInstance* instance, FinGroup group) {
  if (!HasSevenSlots(group)) return 0;
  // The same test that supplies x in PunchCellHolds, so this slot shows whether the short-edge
  // half of a side punch is open to the paper.
  return FinPaperOutsideExclusion(group, ItemGetEffectivePaperSize(instance));
}

int RuleFinStaplePositionOk(SettingsInstance* instance, FinGroup group) {
  if (group == FinGroup::BF) return BfStaplePositionOk(instance);
  const StapleRow* row = StapleRowOf(group);
  if (row == nullptr || !FinGroupInstalled(instance, group)) return 0;
  const Feed feed = ReadFeed(instance);
  // Uses the base list, whereas the punch position uses the extended one. A paper found only in
  // the extended list, such as A5 for F1, can be fed but gets no staple position.
  if (!FinPaperInBase(group, feed.paper) || !feed.Any()) return 0;
  const StapleCell cell = row->cells[StapleColumnOf(FinRead(instance, R::StapleType))];
  return StapleCellHolds(instance, cell, feed) ? 1 : 0;
}

int RuleFinPunchPositionOk(SettingsInstance* instance, FinGroup group) {
  const PunchRow* row = nullptr;
  for (const PunchRow& r : kPunchRows) {
    // Each group has one row, so running on after a match cannot change the result.
    if (r.group == group) row = &r;
  }
  if (row == nullptr) return 0;
  // A no-punch option wins over any punching variant installed beside it, so it is tested before
  // the punch families.
  if (FinGroupNoPunchInstalled(instance, group) || !FinGroupInstalled(instance, group)) return 0;
  const Feed feed = ReadFeed(instance);
  if (!FinPaperInExtended(instance, group, feed.paper) || !feed.Any()) return 0;
  const uint64_t type = FinRead(instance, R::PunchType);
  if (!PunchAdmitted(instance, group, type)) return 0;
  const PunchColumn column = PunchColumnOf(type);
  // Every type the family table admits has a column today, so this guards against the tables
  // drifting apart; indexing with kPOther would read past the row.
  if (column == kPOther) return 0;
  return PunchCellHolds(instance, group, row->cells[column], feed) ? 1 : 0;
}

int RuleFinSlot(SettingsInstance* instance, FinGroup group, int slot) {
  // Whether a slot exists for the group is left to each predicate, which returns 0 when it does
  // not. Slot numbers outside 0 to 6 give 0 as well.
  switch (slot) {
    case 0: return RuleFinSefFeedOk(instance, group);
    case 1: return RuleFinLefFeedOk(instance, group);
    case 2: return RuleFinPaperListed(instance, group);
    case 3: return RuleFinPunchPositionOk(instance, group);
    case 4: return RuleFinStaplePositionOk(instance, group);
    case 5: return RuleFinPaperListedExt(instance, group);
    case 6: return RuleFinPunchFallbackOk(instance, group);
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Group BF

int RuleBfLargeSefOk(SettingsInstance* instance) {
  if (!FinGroupInstalled(instance, FinGroup::BF)) return 0;
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  // The size test comes first, so the bin is asked only about large papers.
  return FinPaperIsLarge(paper) ? SefMatch(instance, paper) : 0;
}

int RuleBfSmallLefOk(SettingsInstance* instance) {
  if (!FinGroupInstalled(instance, FinGroup::BF)) return 0;
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  const auto code = static_cast<uint16_t>(paper);
  return code == 1 || code == 9 || code == 13 ? LefMatch(instance, paper) : 0;
}

int RuleBfA4LetterSefOk(SettingsInstance* instance) {
  if (!FinGroupInstalled(instance, FinGroup::BF)) return 0;
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  const auto code = static_cast<uint16_t>(paper);
  return code == 9 || code == 1 ? SefMatch(instance, paper) : 0;
}

int RuleBfFixedSefOk(SettingsInstance* instance) {
  if (!FinGroupInstalled(instance, FinGroup::BF)) return 0;
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  const auto code = static_cast<uint16_t>(paper);
  const uint64_t modelClass = ModelClass(instance);
  // Paper 5 is stopped here for all but these two classes, although RuleBfLargeSefOk has no such
  // limit. Item 787 can therefore hold while 790 does not.
  if (code == 5 && modelClass != kModelClass151 && modelClass != kModelClass174) return 0;
  if (code != 9 && code != 1 && !FinPaperIsLarge(paper)) return 0;
  return SefMatch(instance, paper);
}

int RuleBfPaperListed(SettingsInstance* instance) {
  const int32_t paper = ItemGetEffectivePaperSize(instance);
  // Does not ask whether BF is installed. A paper on the base list needs no feed at all, whereas
  // paper 13 counts only when the selected bin can feed it long-edge.
  if (FinPaperInBase(FinGroup::BF, paper)) return 1;
  return static_cast<uint16_t>(paper) == 13 ? LefMatch(instance, paper) : 0;
}

// ---------------------------------------------------------------------------
// Feed class

int RuleFinishingFeedClass(SettingsInstance* instance) {
  for (const FeedClassRow& row : kFeedClassRows) {
    // The first installed group's answer is final even when it is 0. With K1 and F1 both
    // installed, code 'D' gives 0 from K1 although F1 alone would give 1. F4, D4 and D3 have no
    // row and cannot decide.
    if (FinGroupInstalled(instance, row.group)) return FeedClassOf(instance, row);
  }
  return kFeedClassNone;
}

int RuleIsFeedClass1(SettingsInstance* instance) {
  // Class 3 counts for neither test: when either feed will do, RuleIsFeedClass1 and
  // RuleIsFeedClass2 both return 0.
  return RuleFinishingFeedClass(instance) == kFeedClassShortEdge ? 1 : 0;
}
int RuleIsFeedClass2(SettingsInstance* instance) {
  return RuleFinishingFeedClass(instance) == kFeedClassLongEdge ? 1 : 0;
}

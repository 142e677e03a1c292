// The compiled-in command table of the settings API with its value lists,
// and the value queries over it.
#include "settings/model/command_table.h"

#include <cstring>
#include <iterator>

#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"

namespace {

// ---- Conditions and links ----------------------------------------------------

template <size_t N>
constexpr ConditionList List(const ConditionTerm (&terms)[N]) {
  // N comes from the array's type, so the count cannot drift from the terms. The list only points
  // at them, which is why the term arrays live at namespace scope.
  return ConditionList{terms, static_cast<uint32_t>(N)};
}
// The null term pointer makes CheckList answer 1 at once, so a row with kNone as its condition is
// offered without restriction; as a link list it is simply empty.
constexpr ConditionList kNone{};

// The kIf lists are conditions of a single term with connector 0: if it holds the list holds, and
// if it fails there is no other alternative to try.
constexpr ConditionTerm kIfNoTwoStepTray[] = {{0, Item::zdmOutputOption2Type2Step, 0}};
constexpr ConditionTerm kIfTwoStepTray[] = {{0, Item::zdmOutputOption2Type2Step, 1}};
constexpr ConditionTerm kIfMailbox[] = {{0, Item::zdmOutputOptionTypeMailbox2, 1}};
constexpr ConditionTerm kIfLct[] = {{0, Item::zdmSourceOptionTypeLCT1, 1}};
constexpr ConditionTerm kIfNoLct[] = {{0, Item::zdmSourceOptionTypeLCT1, 0}};
constexpr ConditionTerm kIfDuplexUnit[] = {{0, Item::zdmSourceOptionTypeDuplex, 1}};
constexpr ConditionTerm kIfDuplexOn[] = {{0, Item::zdmFuncSelectDuplex, 1}};
constexpr ConditionTerm kIfDuplexOff[] = {{0, Item::zdmFuncSelectDuplex, 0}};
constexpr ConditionTerm kIfNupOn[] = {{0, Item::zdmFuncSelectNup, 1}};
constexpr ConditionTerm kIfPaperScale[] = {{0, Item::zdmScaleType, 1}};

// These lists are assigned, not tested: a row that links kScaleOn sets zdmFuncSelectScale to 1
// along with its own value.
constexpr ConditionTerm kScaleOn[] = {{0, Item::zdmFuncSelectScale, 1}};
constexpr ConditionTerm kScaleOff[] = {{0, Item::zdmFuncSelectScale, 0}};
constexpr ConditionTerm kNupOff[] = {{0, Item::zdmFuncSelectNup, 0}};
#define ZELT_NUP_LINKS(name, kind) \
  constexpr ConditionTerm name[] = {{0, Item::zdmNUPPOSTKind, kind}, {0, Item::zdmFuncSelectNup, 1}};
// Kinds 1 to 4 belong to the P layouts and 16 to 19 to the R layouts, so a lock on kind 2 keeps
// 33, 37, 34 and 38, while a lock on kind 17 keeps 49 alone.
ZELT_NUP_LINKS(kNup2, 1)
ZELT_NUP_LINKS(kNup4, 2)
ZELT_NUP_LINKS(kNup9, 3)
ZELT_NUP_LINKS(kNup16, 4)
ZELT_NUP_LINKS(kNup2R, 16)
ZELT_NUP_LINKS(kNup4R, 17)
ZELT_NUP_LINKS(kNup9R, 18)
ZELT_NUP_LINKS(kNup16R, 19)
#undef ZELT_NUP_LINKS
constexpr ConditionTerm kMacro600[] = {{0, Item::zdmBalanceMacro, 17}, {0, Item::zdmUseUserMacro, 0}};
constexpr ConditionTerm kMacro1200[] = {{0, Item::zdmBalanceMacro, 18}, {0, Item::zdmUseUserMacro, 0}};

// ---- Option lists -------------------------------------------------------------

constexpr uint64_t kAny = kOptionAnyValue;
constexpr uint64_t kAlias = kOptionAlias;

template <size_t N>
constexpr OptionList Options(const OptionRow (&rows)[N]) {
  return OptionList{static_cast<int32_t>(N), rows};
}

// Values 15 and 129 share one text without being aliases; their conditions tie the first to the
// mailbox and the second to the two-step tray. "INNER" goes away once the two-step tray is set.
constexpr OptionRow kOutputBinRows[] = {
    {0, 13, "INNER", kNone, List(kIfNoTwoStepTray)},
    {0, 15, "OPTIONALOUTPUTBIN2", kNone, List(kIfMailbox)},
    {0, 16, "OPTIONALOUTPUTBIN3", kNone, List(kIfMailbox)},
    {0, 17, "OPTIONALOUTPUTBIN4", kNone, List(kIfMailbox)},
    {0, 18, "OPTIONALOUTPUTBIN5", kNone, List(kIfMailbox)},
    {0, 128, "OPTIONALOUTPUTBIN1", kNone, List(kIfTwoStepTray)},
    {0, 129, "OPTIONALOUTPUTBIN2", kNone, List(kIfTwoStepTray)},
};
// Row order is the order in which values and texts are listed: 7, 1, 3, 4, and then 11, which
// joins only while zdmSourceOptionTypeLCT1 is 1.
constexpr OptionRow kTrayRows[] = {
    {0, 7, "ALL", kNone, kNone},   {0, 1, "TRAY1", kNone, kNone},         {0, 3, "TRAY2", kNone, kNone},
    {0, 4, "MULTI", kNone, kNone}, {0, 11, "LCT", kNone, List(kIfLct)},
};
constexpr OptionRow kDuplexRows[] = {
    {0, 1, "ON", kNone, List(kIfDuplexUnit)},
    {0, 0, "OFF", kNone, kNone},
};
// Five rows depend on the LCT item: with it at 0 the 15 rows shrink to 10, and "CUSTOM" is among
// those that go.
constexpr OptionRow kPaperListARows[] = {
    {0, 0, "NONE", kNone, kNone},          {0, 8, "A3", kNone, kNone},
    {0, 9, "A4", kNone, kNone},            {0, 11, "A5", kNone, List(kIfLct)},
    {0, 12, "JISB4", kNone, kNone},        {0, 13, "JISB5", kNone, kNone},
    {0, 88, "JISB6", kNone, List(kIfLct)}, {0, 1, "LETTER", kNone, kNone},
    {0, 5, "LEGAL", kNone, kNone},         {0, 6, "HALFLETTER", kNone, List(kIfLct)},
    {0, 3, "LEDGER", kNone, kNone},        {0, 514, "FGL", kNone, kNone},
    {0, 517, "K8", kNone, kNone},          {0, 93, "K16", kNone, List(kIfLct)},
    {0, 256, "CUSTOM", kNone, List(kIfLct)},
};
// List A's sizes plus A6, here without conditions. "NONE" must stay the first row, because
// kPaperListC starts at row 1: 16 rows here make 15 there.
constexpr OptionRow kPaperListBRows[] = {
    {0, 0, "NONE", kNone, kNone},     {0, 8, "A3", kNone, kNone},      {0, 9, "A4", kNone, kNone},
    {0, 11, "A5", kNone, kNone},      {0, 70, "A6", kNone, kNone},     {0, 12, "JISB4", kNone, kNone},
    {0, 13, "JISB5", kNone, kNone},   {0, 88, "JISB6", kNone, kNone},  {0, 1, "LETTER", kNone, kNone},
    {0, 5, "LEGAL", kNone, kNone},    {0, 6, "HALFLETTER", kNone, kNone}, {0, 3, "LEDGER", kNone, kNone},
    {0, 514, "FGL", kNone, kNone},    {0, 517, "K8", kNone, kNone},    {0, 93, "K16", kNone, kNone},
    {0, 256, "CUSTOM", kNone, kNone},
};
// List B without "NONE".
constexpr OptionList kPaperListC{static_cast<int32_t>(std::size(kPaperListBRows)) - 1, kPaperListBRows + 1};
// "CUSTOM" is stored as 448 here, not as 256 like in lists A and B. The aliases 384 to 393 stand
// after it because an alias repeats the text of an earlier row. A6 is the one conditional row and
// is offered only while the LCT item is 0.
constexpr OptionRow kPaperListDRows[] = {
    {0, 1024, "SAME", kNone, kNone},      {0, 8, "A3", kNone, kNone},
    {0, 9, "A4", kNone, kNone},           {0, 11, "A5", kNone, kNone},
    {0, 70, "A6", kNone, List(kIfNoLct)}, {0, 12, "JISB4", kNone, kNone},
    {0, 13, "JISB5", kNone, kNone},       {0, 88, "JISB6", kNone, kNone},
    {0, 1, "LETTER", kNone, kNone},       {0, 5, "LEGAL", kNone, kNone},
    {0, 6, "HALFLETTER", kNone, kNone},   {0, 3, "LEDGER", kNone, kNone},
    {0, 514, "FGL", kNone, kNone},        {0, 517, "K8", kNone, kNone},
    {0, 93, "K16", kNone, kNone},         {0, 448, "CUSTOM", kNone, kNone},
    {kAlias, 384, "CUSTOM", kNone, kNone}, {kAlias, 385, "CUSTOM", kNone, kNone},
    {kAlias, 386, "CUSTOM", kNone, kNone}, {kAlias, 387, "CUSTOM", kNone, kNone},
    {kAlias, 388, "CUSTOM", kNone, kNone}, {kAlias, 389, "CUSTOM", kNone, kNone},
    {kAlias, 390, "CUSTOM", kNone, kNone}, {kAlias, 391, "CUSTOM", kNone, kNone},
    {kAlias, 392, "CUSTOM", kNone, kNone}, {kAlias, 393, "CUSTOM", kNone, kNone},
};
constexpr OptionRow kTrayOrientRows[] = {
    {0, 0, "PORTRAIT", kNone, kNone},
    {0, 1, "LANDSCAPE", kNone, kNone},
};
constexpr OptionRow kPageLayoutRows[] = {
    {0, 1, "PORTRAIT", kNone, kNone},
    {0, 2, "LANDSCAPE", kNone, kNone},
};
constexpr OptionRow kPlainMediaRows[] = {{0, 1, "PLAIN", kNone, kNone}};
// The links keep zdmFuncSelectScale in step with the type: 1 for both scaled values, 0 for "OFF".
// Only "OFF" is a fallback row, so dropAnyValueRows turns the list 2, 1, 0 into 2, 1.
constexpr OptionRow kScaleTypeRows[] = {
    {0, 2, "PAPERDEFSCALE", List(kScaleOn), kNone},
    {0, 1, "PAPERSCALE", List(kScaleOn), kNone},
    {kAny, 0, "OFF", List(kScaleOff), kNone},
};
// Each side has three stored values: its own, that plus 16 and that plus 19. "LEFT", for instance,
// is 3, 19 and 22. With duplex off no row is offered.
constexpr OptionRow kBindingRows[] = {
    {0, 3, "LEFT", kNone, List(kIfDuplexOn)},       {0, 2, "RIGHT", kNone, List(kIfDuplexOn)},
    {0, 1, "TOP", kNone, List(kIfDuplexOn)},        {kAlias, 19, "LEFT", kNone, List(kIfDuplexOn)},
    {kAlias, 18, "RIGHT", kNone, List(kIfDuplexOn)}, {kAlias, 17, "TOP", kNone, List(kIfDuplexOn)},
    {kAlias, 22, "LEFT", kNone, List(kIfDuplexOn)}, {kAlias, 21, "RIGHT", kNone, List(kIfDuplexOn)},
    {kAlias, 20, "TOP", kNone, List(kIfDuplexOn)},
};
// The "OFF" row has no kind among its links. That works because the N-up lock refuses value 0
// before it looks at the links.
constexpr OptionRow kNupRows[] = {
    {0, 1, "2IN1P1", List(kNup2), kNone},       {0, 2, "2IN1P2", List(kNup2), kNone},
    {kAlias, 3, "2IN1P1", List(kNup2), kNone},  {0, 33, "4IN1P1", List(kNup4), kNone},
    {0, 37, "4IN1P2", List(kNup4), kNone},      {0, 34, "4IN1P3", List(kNup4), kNone},
    {0, 38, "4IN1P4", List(kNup4), kNone},      {0, 65, "9IN1P1", List(kNup9), kNone},
    {0, 69, "9IN1P2", List(kNup9), kNone},      {0, 66, "9IN1P3", List(kNup9), kNone},
    {0, 70, "9IN1P4", List(kNup9), kNone},      {0, 97, "16IN1P1", List(kNup16), kNone},
    {0, 101, "16IN1P2", List(kNup16), kNone},   {0, 98, "16IN1P3", List(kNup16), kNone},
    {0, 102, "16IN1P4", List(kNup16), kNone},   {0, 17, "2IN1R", List(kNup2R), kNone},
    {0, 49, "4IN1R", List(kNup4R), kNone},      {0, 81, "9IN1R", List(kNup9R), kNone},
    {0, 113, "16IN1R", List(kNup16R), kNone},   {kAny, 0, "OFF", List(kNupOff), kNone},
};
// Both rows need N-up to be on, so with N-up off even "OFF" is not offered.
constexpr OptionRow kNupEnclosureRows[] = {
    {0, 1, "CHAINSTITCH", kNone, List(kIfNupOn)},
    {0, 0, "OFF", kNone, List(kIfNupOn)},
};
// Choosing 600 or 1200 also selects the matching balance macro, 17 or 18, and switches the user
// macro off; 400 leaves both items as they are.
constexpr OptionRow kResolutionRows[] = {
    {0, 600, "600", List(kMacro600), kNone},
    {0, 1200, "1200", List(kMacro1200), kNone},
    {0, 400, "400", kNone, kNone},
};
constexpr OptionRow kMonoOnlyRows[] = {{0, 1, "MONO", kNone, kNone}};
// The counterpart of kBindingRows: these rows need duplex off and those need it on, so at a given
// setting only one of the two lists offers values.
constexpr OptionRow kSimplexBindingRows[] = {
    {0, 3, "LEFT", kNone, List(kIfDuplexOff)},
    {0, 2, "RIGHT", kNone, List(kIfDuplexOff)},
    {0, 1, "TOP", kNone, List(kIfDuplexOff)},
    {0, 4, "BOTTOM", kNone, List(kIfDuplexOff)},
};
constexpr OptionRow kBookletRows[] = {
    {0, 2, "BOOKLETF", kNone, List(kIfDuplexOn)},
    {0, 1, "BOOKLETC", kNone, List(kIfDuplexOn)},
    {0, 0, "OFF", kNone, kNone},
};

// The lists are named objects because a command row holds a pointer to its list, which lets
// several commands share one.
constexpr OptionList kOutputBins = Options(kOutputBinRows);
constexpr OptionList kTrays = Options(kTrayRows);
constexpr OptionList kDuplex = Options(kDuplexRows);
constexpr OptionList kPaperListA = Options(kPaperListARows);
constexpr OptionList kPaperListB = Options(kPaperListBRows);
constexpr OptionList kPaperListD = Options(kPaperListDRows);
constexpr OptionList kTrayOrients = Options(kTrayOrientRows);
constexpr OptionList kPageLayouts = Options(kPageLayoutRows);
constexpr OptionList kPlainMedia = Options(kPlainMediaRows);
constexpr OptionList kScaleTypes = Options(kScaleTypeRows);
constexpr OptionList kBindings = Options(kBindingRows);
constexpr OptionList kNupList = Options(kNupRows);
constexpr OptionList kNupEnclosures = Options(kNupEnclosureRows);
constexpr OptionList kResolutions = Options(kResolutionRows);
constexpr OptionList kMonoOnly = Options(kMonoOnlyRows);
constexpr OptionList kSimplexBindings = Options(kSimplexBindingRows);
constexpr OptionList kBooklets = Options(kBookletRows);

// The zeros are not limits. The condition ties the scale values to "PAPERSCALE", stored as 1, and
// so leaves them out for "PAPERDEFSCALE", stored as 2.
constexpr NumericRange kScaleRange{0, 0, List(kIfPaperScale)};

// ---- The command rows -------------------------------------------------------------

constexpr uint64_t T = kCommandTable;
constexpr uint64_t M = kCommandModelFeature;
constexpr uint64_t BINDING = kCommandBinding;
constexpr uint64_t BOOKLET = kCommandBooklet;
constexpr uint64_t J = kLookupJob;
constexpr uint64_t O = kLookupPrinterOption;
constexpr uint64_t V = kLookupPrinterValue;
constexpr uint64_t PICKONE = kOptionPickOne;
constexpr uint64_t NUMERIC = kOptionNumeric;
constexpr uint64_t STRING = kOptionString;

// Each ZELT_COMMAND entry of the included list becomes one row, with the feature instance fixed at
// 0 and the command name made from the macro's first argument. The include sits inside the
// initializer, so the list may hold nothing but such entries.
constexpr CommandRow kCommandRows[] = {
#define ZELT_COMMAND(name, item, flags, mask, type, options, range) \
  {item, 0, flags, mask, type, #name, options, range},
#include "settings/model/command_rows.def"
#undef ZELT_COMMAND
};
constexpr CommandTable kCompiledTable{static_cast<int32_t>(std::size(kCommandRows)), kCommandRows};
// A change in the number of rows has to be made here on purpose, and in the table test, which
// expects 37 as well.
static_assert(std::size(kCommandRows) == 37);

constexpr uint16_t kRequiredIds[] = {Item::dmPaperSize, Item::dmOrientation, Item::zdmOutPaperSize,
                                     Item::dmDefaultSource};

// ExcListCommandValuesEx compares the first column with the command asked for. The N-up kind is
// not itself a command of the compiled table; its lock, and the all-kinds bit in the row with
// command 0, take effect in ExcIsListValueAllowed.
constexpr ExcLockLinkRow kLockLinkRows[] = {
    {Item::dmDefaultSource, Item::zdmLock000InfoBitTray, Item::wdmLock001Info},
    {Item::zdmMediaType, Item::zdmLock000InfoBitMedia, Item::wdmLock002Info},
    {Item::zdmNUPPOSTKind, Item::zdmLock000InfoBitNupKind, Item::wdmLock003Info},
    {0, Item::zdmLock000InfoBitNupKindAll, Item::wdmLock004Info},
    {Item::zdmFuncSelectDuplex, Item::zdmLock000InfoBitDuplex, Item::wdmLock005Info},
    {Item::zdmLockPrnMethod, Item::zdmLock000InfoBitPrintType, Item::wdmLock006Info},
    {Item::zdmLockDstResolutionBoth, Item::zdmLock000InfoBitResolution, Item::wdmLock007Info},
    {Item::dmColor, Item::zdmLock001InfoBitColor, Item::wdmLock008Info},
};

// Not owned: an installed table and its rows must stay alive until another table or null is
// installed. Null selects the compiled table.
const CommandTable* g_installed = nullptr;

// The option-support items of the installed printer options: ranges of
// option items and the first support item of each.
struct SupportRange {
  uint32_t first, last, support;
};
// Only the first support item is stored per range, so the support items must run in the same order
// as the option items and without gaps.
constexpr SupportRange kSupportRanges[] = {
    {Item::zdmSourceOptionTypeDuplex, Item::zdmSourceOptionType31, Item::zdmInOptionSupportDuplex},
    {Item::zdmOutputOptionTypeSimple, Item::zdmOutputOptionTypeFin2000NoPunch, Item::zdmOutOptionSupportSimple},
    {Item::zdmOutputOption2TypeFin3000NA2, Item::zdmOutputOption2TypeLCOT, Item::zdmOutOption2SupportFin3000NA2},
    {Item::zdmOutputOption3TypeFoldingUnit, Item::zdmOutputOption3Type31, Item::zdmOutOption3SupportFoldingUnit},
    {Item::zdmOutputOption4Type0, Item::zdmOutputOption4Type31, Item::zdmOutOption4Support0},
};

int TermHolds(SettingsInstance* instance, const ConditionTerm& term, uint32_t item) {
  return ItemGetValue(instance, item & 0xFFFF) == term.value ? 1 : 0;
}

// The evaluation of a condition list; mapped passes the items through the
// option-support map and passes over terms outside it.
int CheckList(SettingsInstance* instance, ConditionList list, bool mapped) {
  // Terms are read left to right. A true term that completes its alternative skips the rest of its
  // clause, and a false one skips the rest of its alternative. For (A or B) and C, with connectors
  // 0, 1, 1, a true A jumps straight to C, a false A goes on to B, and a false B ends with 0.
  if (list.terms == nullptr) return 1;
  int result = 1;
  uint32_t t = 0;
  const uint32_t n = list.count;
  while (t < n) {
    const ConditionTerm& term = list.terms[t];
    uint32_t item = term.item;
    if (mapped) {
      item = ExcOptionSupportItem(item & 0xFFFF);
      // The result so far is kept, so a list made up of unmapped terms alone ends as 1.
      if (item == 0) {
        ++t;
        continue;
      }
    }
    if (TermHolds(instance, term, item)) {
      result = 1;
      // The alternative needs its next term as well, so nothing is decided yet.
      if (term.connector & 2) {
        ++t;
        continue;
      }
      // On to the term that closes the clause (t itself when it does).
      uint32_t s = t;
      while (s < n && (list.terms[s].connector == 0 || (list.terms[s].connector & 2))) ++s;
      // No later term closes a clause, so the clause just satisfied was the last one.
      if (s >= n) return 1;
      t = s + 1;
    } else {
      result = 0;
      // On to the term that closes the alternative (t itself when it does).
      uint32_t s = t;
      while (s < n && (list.terms[s].connector & 2)) ++s;
      // The list ended inside the failed alternative, with nothing left to try.
      if (s >= n) return 0;
      // A closing connector other than 0 means this was the clause's last alternative, and one
      // failed clause fails the list.
      if (list.terms[s].connector != 0) return 0;
      // Connector 0 leaves the clause open for its next alternative. If no term follows, the loop
      // ends and the 0 in result is the answer.
      t = s + 1;
    }
  }
  return result;
}

bool IsNupCommand(const CommandRow* row) { return row->id == Item::zdmNUPType; }

}  // namespace

const CommandTable* ExcCompiledCommandTable() { return &kCompiledTable; }
const CommandTable* ExcGetCommandTable() { return g_installed != nullptr ? g_installed : &kCompiledTable; }
void ExcInstallCommandTable(const CommandTable* table) { g_installed = table; }

RequiredCommands ExcGetRequiredCommands() {
  return RequiredCommands{static_cast<int32_t>(std::size(kRequiredIds)), kRequiredIds};
}

ExcLockLinks ExcLockLink() { return ExcLockLinks{static_cast<int32_t>(std::size(kLockLinkRows)), kLockLinkRows}; }

// The instance is not read, so null will do. A row whose id fits but whose mask shares no bit is
// passed over and the search goes on, unlike in ExcFindCommandByName.
const CommandRow* ExcFindCommandEntry(SettingsInstance*, uint16_t id, int32_t mask) {
  const CommandTable* table = ExcGetCommandTable();
  for (int32_t i = 0; i < table->count; ++i) {
    const CommandRow& row = table->rows[i];
    if (row.id == id && (row.lookupMask & static_cast<uint32_t>(mask)) != 0) return &row;
  }
  return nullptr;
}

const CommandRow* ExcFindCommandByName(const char* name, int32_t mask) {
  if (name == nullptr) return nullptr;
  const CommandTable* table = ExcGetCommandTable();
  for (int32_t i = 0; i < table->count; ++i) {
    const CommandRow& row = table->rows[i];
    if (std::strcmp(row.name, name) == 0) {
      // The first row of that name decides: if its mask does not fit, later rows are not tried.
      return (row.lookupMask & static_cast<uint32_t>(mask)) != 0 ? &row : nullptr;
    }
  }
  return nullptr;
}

uint32_t ExcOptionSupportItem(uint32_t item) {
  for (const SupportRange& range : kSupportRanges) {
    // Both ends belong to the range. Item 10045 lies 31 after the first source option 10014, so it
    // maps to 244 + 31 = 275.
    if (item >= range.first && item <= range.last) return range.support + (item - range.first);
  }
  return 0;
}

int ExcCheckConstraintList(SettingsInstance* instance, ConditionList list) { return CheckList(instance, list, false); }
int ExcCheckOptionSupport(SettingsInstance* instance, ConditionList list) { return CheckList(instance, list, true); }

// Tests the option's own condition first, then the N-up lock. The locks tied to other commands are
// applied by ExcListCommandValuesEx through ExcLockLink.
int ExcIsListValueAllowed(SettingsInstance* instance, const CommandRow* row, const OptionRow* option) {
  if (row == nullptr || option == nullptr) return 0;
  if (!ExcCheckConstraintList(instance, option->condition)) return 0;
  if (LockIsAnyActive(instance) && IsNupCommand(row) &&
      ItemGetValue(instance, Item::zdmLock000InfoBitNupKind) != 0) {
    // This comes before the all-kinds test, so "OFF" stays refused even when every kind is
    // allowed.
    if (option->value == 0) return 0;
    if (ItemGetValue(instance, Item::zdmLock000InfoBitNupKindAll) != 0) return 1;
    // Without links there is no kind to compare, so the value passes.
    if (option->links.count == 0) return 1;
    // With kind 2 locked, value 33 passes because its links begin with kind 2, and value 1 is
    // refused because its links begin with kind 1.
    return option->links.terms[0].value == ItemGetValue(instance, Item::wdmLock003Info) ? 1 : 0;
  }
  return 1;
}

// Values are gathered in a working buffer first, so the caller's buffer is either filled
// completely or left untouched. The usual pattern is one call with a null buffer for the count and
// a second with enough room, as in ItemIsCollateAllowed.
int ExcListCommandValuesEx(SettingsInstance* instance, int32_t commandId, int32_t capacity, uint32_t* values,
                           int32_t* count, int32_t dropAnyValueRows) {
  if (count != nullptr) *count = 0;
  // Higher bits are dropped, so 0x10000 + 13 asks for command 13.
  const uint16_t id = static_cast<uint16_t>(commandId & 0xFFFF);
  const CommandRow* row = ExcFindCommandEntry(instance, id, static_cast<int32_t>(kLookupJob));
  if (row == nullptr || row->options == nullptr || row->options->count <= 0) return 0;
  const OptionList& list = *row->options;
  // One slot per row is enough: a row adds at most one value, and a matching lock adds a single
  // value in all.
  auto* found = static_cast<uint32_t*>(MemAllocZeroed(sizeof(uint32_t) * static_cast<size_t>(list.count)));
  if (found == nullptr) return -1;
  int32_t n = 0;
  bool locked = false;
  const ExcLockLinks links = ExcLockLink();
  for (int32_t l = 0; l < links.count && !locked; ++l) {
    const ExcLockLinkRow& link = links.rows[l];
    if (link.command != id || ItemGetValue(instance, link.lockBit) == 0) continue;
    const uint64_t lockedValue = ItemGetValue(instance, link.lockedValue);
    for (int32_t i = 0; i < list.count; ++i) {
      // Only the value has to match; the option's condition is not tested. A tray locked to 11 is
      // therefore listed even while the LCT item is 0.
      if (list.rows[i].value == lockedValue) {
        found[n++] = static_cast<uint32_t>(list.rows[i].value);
        locked = true;
        break;
      }
    }
  }
  // Also reached when a lock is set but its value matches no row, such as tray 99; the ordinary
  // list then applies.
  if (!locked) {
    for (int32_t i = 0; i < list.count; ++i) {
      const OptionRow& option = list.rows[i];
      if (dropAnyValueRows != 0 && (option.flags & kOptionAnyValue) != 0) continue;
      if (ExcIsListValueAllowed(instance, row, &option)) found[n++] = static_cast<uint32_t>(option.value);
    }
  }
  int result = 0;
  // With no allowed value the result is 0 even for a null buffer, so a sizing call answers 1 only
  // when there is something to fetch.
  if (n != 0) {
    if (count != nullptr) *count = n;
    if (values != nullptr && capacity >= n) {
      std::memcpy(values, found, sizeof(uint32_t) * static_cast<size_t>(n));
    } else {
      result = 1;
    }
  }
  MemFree(found);
  return result;
}

int ExcListCommandValues(SettingsInstance* instance, int32_t commandId, int32_t capacity, uint32_t* values,
                         int32_t* count) {
  return ExcListCommandValuesEx(instance, commandId, capacity, values, count, 0);
}

int ExcListCommandValueTexts(SettingsInstance* instance, uint16_t commandId, int32_t cbBuf, char* buf,
                             int32_t* pcbNeeded) {
  if (pcbNeeded != nullptr) *pcbNeeded = 0;
  // Both job commands and printer options are accepted here, while the value list takes job
  // commands only. A row for printer values alone is not found.
  const CommandRow* row =
      ExcFindCommandEntry(instance, commandId, static_cast<int32_t>(kLookupJob | kLookupPrinterOption));
  if (row == nullptr || row->options == nullptr || row->options->count <= 0) return 0;
  const OptionList& list = *row->options;
  // A size left at 0 marks a refused row. An allowed row has at least 1 for its NUL, so the copy
  // loop can rely on the sizes without testing the conditions again.
  auto* sizes = static_cast<int32_t*>(MemAllocZeroed(sizeof(int32_t) * static_cast<size_t>(list.count)));
  if (sizes == nullptr) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    if (ExcIsListValueAllowed(instance, row, &list.rows[i])) {
      sizes[i] = static_cast<int32_t>(std::strlen(list.rows[i].text)) + 1;
      total += sizes[i];
    }
  }
  int result = 0;
  if (total != 0) {
    // The extra byte is the closing NUL. "ALL", "TRAY1", "TRAY2" and "MULTI" take 4 + 6 + 6 + 6 =
    // 22 bytes, so the size is 23.
    const int32_t size = static_cast<int32_t>(total + 1);
    if (pcbNeeded != nullptr) *pcbNeeded = size;
    if (buf != nullptr && cbBuf >= size) {
      char* out = buf;
      for (int32_t i = 0; i < list.count; ++i) {
        if (sizes[i] == 0) continue;
        // The size includes the text's own NUL, so no separate terminator is written between
        // texts.
        std::memcpy(out, list.rows[i].text, static_cast<size_t>(sizes[i]));
        out += sizes[i];
      }
      *out = '\0';
    } else {
      result = 1;
    }
  }
  MemFree(sizes);
  return result;
}

int ItemIsCollateAllowed(SettingsInstance* instance) {
  int32_t count = 0;
  // Result 1 is the good case here: values exist and the null buffer could not take them. No
  // allowed value (0) and no memory (-1) both mean that collation is not allowed.
  if (ExcListCommandValues(instance, Item::zdmSortType, 0, nullptr, &count) != 1 || count <= 0) return 0;
  auto* values = static_cast<uint32_t*>(MemAllocZeroed(sizeof(uint32_t) * static_cast<size_t>(count)));
  if (values == nullptr) return 0;
  int32_t got = 0;
  int allowed = 0;
  if (ExcListCommandValues(instance, Item::zdmSortType, count, values, &got) == 0) {
    // Two or more values leave a choice; a single one counts only when it is not 0. OFF and ON
    // together give 1, ON alone gives 1 and OFF alone gives 0.
    allowed = got > 1 || (got == 1 && values[0] != 0) ? 1 : 0;
  }
  MemFree(values);
  return allowed;
}

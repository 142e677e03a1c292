// Static tables of the printer-interface DLL.
#include "ui/engine/control_wndproc.h"
#include "ui/services/static_tables.h"

#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

// The page count cannot be computed from the index: index 3 stands for 9 pages, not 8. Each
// optionIndex equals its row's position.
constexpr NupChoice kNupChoices[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

constexpr uint16_t kNone = kFinisherNoCode;
// Columns are item, first code, second code. Row order is a priority, because
// FinisherFirstSelected returns the first row with a non-zero item. Several items may share a pair
// of codes, such as 31 and 32, so a code does not identify one item.
constexpr FinisherCodeRow kFinisherCodes[] = {
    {Item::zdmOutputOptionTypeFin1000, kNone, 5},       {Item::zdmOutputOptionTypeFin3000, kNone, 7},
    {Item::zdmOutputOptionTypeFin2000, 31, 32},         {Item::zdmOutputOptionTypeFinBF, 33, 34},
    {Item::zdmOutputOptionType14, kNone, 36},           {Item::zdmOutputOptionType15, 37, 38},
    {Item::zdmOutputOptionTypeFin2000NA, 31, 32},       {Item::zdmOutputOptionTypeFin2000EU, 31, 32},
    {Item::zdmOutputOptionTypeFin2000NE, 31, 32},       {Item::zdmOutputOptionTypeFin2000NoPunch, 31, 32},
    {Item::zdmOutputOption2TypeFin3000NA2, 6, 7},       {Item::zdmOutputOption2TypeFin3000EU2, 6, 7},
    {Item::zdmOutputOption2TypeFin3000NA3, 6, 7},       {Item::zdmOutputOption2TypeFin3000NoPunch, 6, 7},
    {Item::zdmOutputOption2TypeFinMF, 39, 40},          {Item::zdmOutputOption2TypeFin50, 42, 43},
    {Item::zdmOutputOption2TypeFin100, 44, 45},         {Item::zdmOutputOption2TypeFIN1NA, 39, 40},
    {Item::zdmOutputOption2TypeFIN1EU, 39, 40},         {Item::zdmOutputOption2TypeFIN1NE, 39, 40},
    {Item::zdmOutputOption2TypeFIN1NoPunch, 39, 40},    {Item::zdmOutputOption2TypeFIN2NA, 42, 43},
    {Item::zdmOutputOption2TypeFIN2EU, 42, 43},         {Item::zdmOutputOption2TypeFIN2NE, 42, 43},
    {Item::zdmOutputOption2TypeFIN2NoPunch, 42, 43},    {Item::zdmOutputOption2TypeFIN3NA, 44, 45},
    {Item::zdmOutputOption2TypeFIN3EU, 44, 45},         {Item::zdmOutputOption2TypeFIN3NE, 44, 45},
    {Item::zdmOutputOption2TypeFIN3NoPunch, 44, 45},    {Item::zdmOutputOption2TypeFIN4NA2, kNone, 33},
    {Item::zdmOutputOption2TypeFIN4EU, kNone, 33},      {Item::zdmOutputOption2TypeFIN4NE, kNone, 33},
    {Item::zdmOutputOption2TypeFIN4NoPunch, kNone, 33}, {Item::zdmOutputOption2TypeFin1Dom, kNone, 33},
    {Item::zdmOutputOption2TypeFin2Dom, kNone, 33},     {kFinisherEndItem, 0, 0},
};
// 35 finishers plus the end row; adding or removing a row means changing this number too.
static_assert(std::size(kFinisherCodes) == 36);
// Leaves the end row out of the scans. Its codes are 0, so including it would make FinisherHasCode
// answer TRUE for code 0, and its item number would be looked up as if it were a setting.
constexpr size_t kFinisherRows = std::size(kFinisherCodes) - 1;

// Install and remove lists of the device options.
constexpr DeviceOptionPair kRemoveOneStepCount[] = {{Item::zdm1StepOptionNum, 0}, {0, 0}};
// The upper bin and the second mailbox exclude each other: installing either writes 0 to the
// other's item. The mailbox list also switches off output option 14.
constexpr DeviceOptionPair kInstallUpperBin[] = {{Item::zdmOutputOptionTypeMailbox2, 0}, {0, 0}};
constexpr DeviceOptionPair kInstallMailbox2[] = {
    {Item::zdmOutputOptionTypeUpperBin, 0}, {Item::zdmOutputOptionType14, 0}, {0, 0}};
// Both memory items are written together, since options 352 and 358 need a matching pair of them.
// The item field is a signed 16-bit number, so an item constant too large for it does not compile
// in these lists.
constexpr DeviceOptionPair kRemoveMemory[] = {{Item::zdmMemoryType, 1}, {Item::zdmPrinterMemory, 605}, {0, 0}};
constexpr DeviceOptionPair kInstallLcot[] = {{Item::zdmOutputOption2Type40Bin, 0}, {0, 0}};

// Fills the fields that are the same in every row: reserved 0, no lock list, no requires list, and
// repaint 1.
constexpr DeviceOptionRow Option(uint32_t id, uint32_t item, int32_t value, uint32_t item2, int32_t value2,
                                 const DeviceOptionPair* install, const DeviceOptionPair* remove,
                                 uint32_t rebuildTrays) {
  return DeviceOptionRow{id, item, value, item2, value2, 0, nullptr, nullptr, install, remove, rebuildTrays, 1};
}

// Rows can share their first pair and differ only in the second: 143 and 144 both need the
// one-step type 1, then a count of 1 or 2. The same holds for 164 and 166, with memory 32 or 96.
// The array size is fixed, so an extra row fails to compile, while a missing one leaves another
// zero row at the end. Readers stop at id 0.
constexpr DeviceOptionRow kDeviceOptions[kDeviceOptionRows + 1] = {
    Option(143, Item::zdmSourceOptionType1Step, 1, Item::zdm1StepOptionNum, 1, nullptr, kRemoveOneStepCount, 1),
    Option(144, Item::zdmSourceOptionType1Step, 1, Item::zdm1StepOptionNum, 2, nullptr, kRemoveOneStepCount, 1),
    Option(146, Item::zdmSourceOptionTypeDuplex, 1, 0, 0, nullptr, nullptr, 0),
    Option(147, Item::zdmOutputOptionTypeUpperBin, 1, 0, 0, kInstallUpperBin, nullptr, 0),
    Option(148, Item::zdmOutputOptionTypeMailbox2, 1, 0, 0, kInstallMailbox2, nullptr, 0),
    Option(145, Item::zdmOutputOptionTypeHDD, 1, 0, 0, nullptr, nullptr, 0),
    Option(164, Item::zdmMemoryType, 0, Item::zdmPrinterMemory, 32, nullptr, nullptr, 0),
    Option(165, Item::zdmMemoryType, 1, Item::zdmPrinterMemory, 32, nullptr, nullptr, 0),
    Option(166, Item::zdmMemoryType, 0, Item::zdmPrinterMemory, 96, nullptr, nullptr, 0),
    Option(167, Item::zdmMemoryType, 1, Item::zdmPrinterMemory, 96, nullptr, nullptr, 0),
    Option(352, Item::zdmMemoryType, 196, Item::zdmPrinterMemory, 606, nullptr, nullptr, 0),
    Option(358, Item::zdmMemoryType, 196, Item::zdmPrinterMemory, 610, nullptr, nullptr, 0),
    Option(354, Item::zdmPrinterMemory, 607, 0, 0, nullptr, kRemoveMemory, 0),
    Option(360, Item::zdmPrinterMemory, 611, 0, 0, nullptr, kRemoveMemory, 0),
    Option(350, Item::zdmPrinterMemory, 605, 0, 0, nullptr, kRemoveMemory, 0),
    Option(13112, Item::zdmOutputOption2TypeLCOT, 1, 0, 0, kInstallLcot, nullptr, 0),
    Option(13111, Item::zdmSourceOptionTypeLCT1, 1, 0, 0, nullptr, nullptr, 1),
    DeviceOptionRow{},
};

// The areas of the printer picture (bitmap 6001, 108 x 80, drawn at its own
// size from the control's top-left corner) in its pixels: each paper tray
// and output bin where the picture draws it, its result the option code
// of the paper source or output tray it stands for.
constexpr uint16_t kSourceTray1 = 2;
constexpr uint16_t kSourceTray2 = 3;
constexpr uint16_t kSourceBypass = 8;
constexpr uint16_t kOutputStandard = 339;
constexpr uint16_t kOutputUpperBin = 28;
// Rectangles are left, top, right, bottom. Tray 1 ends at 57 and tray 2 begins at 60, and the
// bypass tray starts at 97, to the right of both, so no point belongs to two areas. The empty row
// with result 0 ends the table.
constexpr PreviewHitArea kTrayHitAreas[] = {
    {0, {14, 46, 94, 57}, 0, kSourceTray1, 0, 0, nullptr},
    {0, {14, 60, 94, 71}, 0, kSourceTray2, 0, 0, nullptr},
    {0, {97, 38, 108, 54}, 0, kSourceBypass, 0, 0, nullptr},
    {},
};
// The standard tray ends at 27 and the upper bin begins at 28, and they are also apart
// horizontally (24 to 84 against 0 to 12).
constexpr PreviewHitArea kOutputHitAreas[] = {
    {0, {24, 8, 84, 27}, 0, kOutputStandard, 0, 0, nullptr},
    {0, {0, 28, 12, 35}, 0, kOutputUpperBin, 0, 0, nullptr},
    {},
};

}  // namespace

// The count may be null when only the rows are wanted. The rows are static, so the caller must not
// free them.
const NupChoice* CapsNupTable(uint32_t* count) {
  if (count != nullptr) *count = static_cast<uint32_t>(std::size(kNupChoices));
  return kNupChoices;
}

// The span has 36 entries with the end row included; a loop over finishers has to leave out the
// last one.
std::span<const FinisherCodeRow> FinisherCodeTable() { return kFinisherCodes; }

// Never returns null: with no finisher selected the caller gets the end row and tells it by
// kFinisherEndItem. With Fin3000 and FIN2EU both set, Fin3000 is returned because its row comes
// earlier.
const FinisherCodeRow* FinisherFirstSelected(SettingsInstance* instance) {
  for (size_t i = 0; i < kFinisherRows; ++i) {
    if (ItemGetValue(instance, kFinisherCodes[i].item) != 0) return &kFinisherCodes[i];
  }
  return &kFinisherCodes[kFinisherRows];
}

// The space selects the second column and any other byte, 0 included, the first. Code 36 is
// therefore found with ' ' but not with 'x', while 33 is found either way: it is the first code of
// FinBF and the second of the FIN4 rows.
BOOL FinisherHasCode(uint16_t code, uint8_t selector) {
  for (size_t i = 0; i < kFinisherRows; ++i) {
    const uint16_t rowCode = selector == ' ' ? kFinisherCodes[i].secondCode : kFinisherCodes[i].firstCode;
    if (rowCode == code) return TRUE;
  }
  return FALSE;
}

// The argument is ignored, so every model index gets the same pointer.
const DeviceOptionRow* ModelDeviceOptionTable(int) { return kDeviceOptions; }

const PreviewHitArea* PreviewTrayHitTable(int) { return kTrayHitAreas; }
const PreviewHitArea* PreviewOutputHitTable(int) { return kOutputHitAreas; }

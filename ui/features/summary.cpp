// The settings-summary row of the feature-module table and the summary
// builder that the preset, version and lock-status pages use too.
#include "ui/features/summary.h"

#include <cstring>
#include <vector>

#include "platform/text.h"
#include "platform/user.h"
#include "settings/devmode/chapter_module.h"
#include "settings/model/condition_eval.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/features/device_config.h"
#include "ui/features/module_table.h"
#include "ui/services/static_tables.h"
#include "ui/services/value_text.h"

namespace {

// The only page SummaryHandleControl passes on, and the only control on it whose painting rebuilds
// the summary.
constexpr uint16_t kPageStatus = 1020;
constexpr uint16_t kListStatus = 2248;
// The tray block takes its list of trays from the feature node of this control.
constexpr uint16_t kPageDeviceConfig = 1011;
constexpr uint16_t kViewTrays = 2166;

// This label and the next stand for whole blocks of lines instead of one label with a value.
constexpr uint16_t kLabelDeviceOptions = 13442;
constexpr uint16_t kLabelTrays = 13444;
constexpr uint16_t kLabelPaper = 13446;
constexpr uint16_t kLabelMedia = 13447;
constexpr uint16_t kLabelLock = 13448;
// The two unit labels are interchangeable in a list: PrintEntry picks one of them by region,
// whichever the entry names.
constexpr uint16_t kLabelUnitMetric = 13440;
constexpr uint16_t kLabelUnitInch = 13628;
constexpr uint16_t kLabelJobBinding = 13420;
// Selector of the job-binding companion application.
constexpr int kCompanionJobBinding = 2;
// Below this many characters of room the walk stops with the etc line.
constexpr uint32_t kRoomForMore = 256;
// Five katakana middle dots and "etc", 8 characters in all; the 8 in kEtcReserve has to follow
// this length.
constexpr const WCHAR* kEtc = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";
// CR LF and the etc line.
constexpr uint32_t kEtcReserve = 2 + 8;

// ---- Condition tables -----------------------------------------------------------

// 1: one item equals a value; labels first to last.
struct SingleRow {
  // Both ends belong to the range; a row for one label repeats it.
  uint16_t first, last;
  uint32_t item;
  int64_t value;
};
// Judge stops at the first row whose range holds the label, so a second row for the same label
// would have no effect. Label 1007, for example, is kept only while zdmScaleType is 3.
constexpr SingleRow kSingle[] = {
    {1006, 1007, Item::zdmScaleType, 3},
    {1008, 1008, Item::zdmScaleType, 1},
    {1010, 1011, Item::zdmFuncSelectCover, 1},
    {1127, 1128, Item::zdmFuncSelectBack, 1},
    {13097, 13097, Item::zdmFuncSelectBack, 1},
    {1016, 1017, Item::zdmFuncSelectMark, 1},
    {1140, 1142, Item::zdmFuncSelectReverseCover, 1},
    {1020, 1020, Item::zdmFuncSelectNup, 1},
    {1037, 1042, Item::zdmFuncSelectMargin, 1},
    {1045, 1046, Item::zdmFuncSelectMargin, 1},
    {1051, 1053, Item::zdmFuncSelectMargin, 1},
    {13077, 13077, Item::zdmFuncSelectMargin, 1},
    {1147, 1147, Item::zdmExtOutput2SeparationSheet, 1},
    {13123, 13128, Item::zdmFuncSelectPanelPriority, 0},
    {13363, 13363, Item::zdmFuncSelectPanelPriority, 0},
    {13567, 13567, Item::zdmFuncSelectPanelPriority, 0},
    {13164, 13179, Item::zdmFuncSelectCopyProtect, 1},
    {13379, 13381, Item::dmPaperSize, 256},
    {13383, 13385, Item::zdmOutPaperSize, 448},
    {13400, 13400, Item::zdmPrnMethod, 5},
    {13386, 13386, Item::zdmPrnMethod, 2},
    {13387, 13387, Item::zdmPrnMethod, 1},
    {13396, 13396, Item::zdmPrnMethod, 1},
    {13391, 13392, Item::zdmPrnMethod, 3},
    {13397, 13397, Item::zdmPrnMethod, 3},
    {13388, 13388, Item::zdmPrnMethod, 8},
    {13393, 13393, Item::zdmPrnMethod, 8},
    {13389, 13389, Item::zdmPrnMethod, 9},
    {13394, 13394, Item::zdmPrnMethod, 9},
    {13398, 13398, Item::zdmPrnMethod, 9},
    {13401, 13401, Item::zdmPrnMethod, 9},
    {13390, 13390, Item::zdmPrnMethod, 10},
    {13395, 13395, Item::zdmPrnMethod, 10},
    {13399, 13399, Item::zdmPrnMethod, 10},
    {13402, 13402, Item::zdmPrnMethod, 10},
    {13452, 13454, Item::wdmImageFormJob, 1},
    {13657, 13658, Item::zdmFunc2SelectFolding, 1},
};

// 2 and 3: two items equal values (item2 0: the first alone).
struct PairRow {
  uint16_t first, last;
  uint32_t item;
  int64_t value;
  uint32_t item2;
  int64_t value2;
};
// The first matching row decides here too. Passing is not final: label 1104 must also get past the
// operating-system table further down.
constexpr PairRow kPair[] = {
    {1104, 1104, Item::zdmColorMatching, 1, Item::zdmICMType, 0},
    {1022, 1029, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 1},
    {13075, 13075, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 1},
    {1034, 1034, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 2},
    {13076, 13076, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 2},
    {1035, 1036, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 3},
    {13287, 13289, Item::zdmFuncSelectTonerSave, 1, Item::zdmTonerSaveDensityType, 256},
    {13654, 13654, Item::zdmFunc2SelectFolding, 1, Item::zdmFoldingType, 5},
    {13655, 13655, Item::zdmFunc2SelectFolding, 1, Item::zdmFoldingType, 6},
    {13656, 13656, Item::zdmFunc2SelectFolding, 1, Item::zdmFoldingType, 7},
};

// 3: by occurrence of the label within one build.
struct CountedRow {
  uint16_t first, last;
  // Counts from 0 and separately for each label, even where one row covers several labels.
  uint16_t occurrence;
  PairRow test;
};
// Shared tests for kCounted. Their label range stays 0, because Judge takes the range from the
// CountedRow around them.
constexpr PairRow kWatermark1 = {0, 0, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 1};
constexpr PairRow kWatermark2 = {0, 0, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 2};
constexpr PairRow kWatermark3 = {0, 0, Item::zdmFuncSelectWaterMark, 1, Item::zdmWmKind, 3};
constexpr PairRow kIcm = {0, 0, Item::zdmColorMatching, 1, Item::zdmICMType, 1};
constexpr PairRow kNoMatching = {0, 0, Item::zdmColorMatching, 0, 0, 0};
constexpr PairRow kMatching = {0, 0, Item::zdmColorMatching, 1, 0, 0};
constexpr PairRow kDate = {0, 0, Item::zdmFuncSelectMargin, 1, Item::zdmHFFuncSelectDate, 1};
constexpr PairRow kPage = {0, 0, Item::zdmFuncSelectMargin, 1, Item::zdmHFFuncSelectPage, 1};
constexpr PairRow kString = {0, 0, Item::zdmFuncSelectMargin, 1, Item::zdmHFFuncSelectString, 1};
constexpr PairRow kNup = {0, 0, Item::zdmFuncSelectNup, 1, 0, 0};
// Gives the same label a different test each time it turns up: the first 1021 needs watermark kind
// 1, the second kind 2. An occurrence with no row of its own passes untested.
constexpr CountedRow kCounted[] = {
    {1125, 1125, 0, kIcm},        {1125, 1125, 1, kIcm},        {1125, 1125, 2, kIcm},
    {1125, 1125, 3, kIcm},        {1021, 1021, 0, kWatermark1}, {1021, 1021, 1, kWatermark2},
    {1030, 1032, 0, kWatermark1}, {1030, 1032, 1, kWatermark2}, {1033, 1033, 0, kWatermark1},
    {1033, 1033, 1, kWatermark2}, {1033, 1033, 2, kWatermark3}, {1203, 1203, 0, kWatermark1},
    {243, 243, 0, kNoMatching},   {243, 243, 1, kNoMatching},   {243, 243, 2, kNoMatching},
    {243, 243, 3, kNoMatching},   {1113, 1113, 0, kMatching},   {1113, 1113, 1, kMatching},
    {1113, 1113, 2, kMatching},   {1113, 1113, 3, kMatching},   {1043, 1044, 0, kDate},
    {1043, 1044, 1, kPage},       {1043, 1044, 2, kString},     {1201, 1201, 0, kNup},
    {1201, 1201, 1, kNup},
};

// 4: the margin on and the shift direction one of two values.
struct ShiftRow {
  uint16_t label;
  int64_t first, second;
};
// Each direction fits two labels, one from each half of the table: direction 1 keeps 1047 and
// 1049, direction 4 keeps 1048 and 1050.
constexpr ShiftRow kShift[] = {{1047, 1, 3}, {1048, 2, 4}, {1049, 1, 2}, {1050, 3, 4}};

// 5: a page control that must exist and show the entry's value keyword.
struct PageControlRow {
  uint16_t page, control;
  uint32_t item;
  int64_t value;
};
constexpr uint16_t kLabelPageControl = 1145;
// All rows serve the one label 1145; which of them applies depends on the entry's value keyword.
constexpr PageControlRow kPageControl[] = {{1030, 2861, Item::zdmFuncSelectCover, 1},
                                           {1031, 2863, Item::zdmFuncSelectMark, 1},
                                           {1043, 2865, Item::zdmFuncSelectBack, 1},
                                           {4014, 2855, Item::zdmFuncSelectReverseCover, 1}};

// 6: the operating-system kinds (bit n: kind n) the entry needs.
struct OsRow {
  uint16_t label;
  uint8_t kinds;
};
// 0x2 admits kind 1 alone, 0x6 kinds 1 and 2, and 0xC kinds 2 and 3.
constexpr OsRow kOs[] = {{1057, 0x2}, {1148, 0x6}, {13182, 0x6}, {1103, 0xC},
                         {1104, 0xC}, {1113, 0xC}, {1125, 0xC}, {13455, 0xC}};

// 7: a text item that, when empty, leaves an empty line.
struct EmptyTextRow {
  uint16_t label;
  uint32_t item;
};
constexpr EmptyTextRow kEmptyText[] = {{13333, Item::zdmSystemVersion},
                                       {13334, Item::zdmEmulationVersion},
                                       {13335, Item::zdmUserCode}};

// 12: a feature the rules hide.
struct HiddenRow {
  uint16_t label;
  uint32_t item;
};
// The item number also serves as the keyword under which Judge looks up the feature in the model.
constexpr HiddenRow kHidden[] = {
    {1058, Item::zdmEmulation},         {13422, Item::zdmActionSecurity}, {13421, Item::zdmActionProof},
    {13423, Item::zdmActionStored},     {13420, Item::zdmActionMarge},    {13424, Item::zdmActionOverlay},
    {13425, Item::zdmActionPause},      {13426, Item::zdmActionSave},     {13427, Item::zdmActionPrintAndSave},
    {13451, Item::wdmImageFormJob},     {13460, Item::zdmBalanceMacro},
};

// Only the low 32 bits count and they are read as signed, so a stored 0xFFFFFFFF compares as -1.
bool Holds(SettingsInstance* inst, uint32_t item, int64_t value) {
  return static_cast<int64_t>(static_cast<int32_t>(ItemGetValue(inst, item))) == value;
}

bool PairHolds(SettingsInstance* inst, const PairRow& r) {
  return Holds(inst, r.item, r.value) && (r.item2 == 0 || Holds(inst, r.item2, r.value2));
}

// ---- The text being built -----------------------------------------------------------

class Text {
 public:
  // The buffer stays the caller's. It must have room for at least the terminator and start out
  // empty, since nothing is written here.
  Text(WCHAR* buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}
  uint32_t Length() const { return length_; }
  // Includes the place of the terminator: at a capacity of 4 and a length of 3 it is 1, and no
  // further character fits. The length stays below the capacity, so the subtraction cannot wrap.
  uint32_t Room() const { return capacity_ - length_; }
  WCHAR* End() { return buffer_ + length_; }
  // Every append is cut to the capacity, the terminator kept.
  void Append(const WCHAR* text) {
    while (*text != 0 && length_ + 1 < capacity_) buffer_[length_++] = *text++;
    // The loop stops one short of the capacity, so there is always a place for this.
    buffer_[length_] = 0;
  }
  void NewLine() { Append(u"\r\n"); }
  // An entry's label and value leave room for the line break and the etc
  // line that may follow them, so that a cut list still says it was cut.
  void Reserve(uint32_t chars) { reserve_ = chars; }
  // Skipped unless one character and the terminator fit. The returned count moves the end of the
  // text, so it has to match what was written there.
  void String(SettingsInstance* inst, uint32_t id, int decorate) {
    if (Usable() > 1) length_ += static_cast<uint32_t>(ResLoadString(inst, id, End(), static_cast<int>(Usable()), decorate));
  }
  // The formatter's own result is not used; the new length is measured in the buffer, no further
  // than the space it was given.
  void Value(SettingsInstance* inst, uint16_t keyword) {
    if (Usable() <= 1) return;
    ItemFormatValueText(inst, keyword, End(), static_cast<int>(Usable()));
    length_ += static_cast<uint32_t>(StrLenW(End(), Usable()));
  }

 private:
  // Gives 0 instead of wrapping when less than the reserve is left. Append does not ask for it,
  // which is how the line break and the etc line get at the space held back for them.
  uint32_t Usable() const { return Room() > reserve_ ? Room() - reserve_ : 0; }
  WCHAR* buffer_;
  uint32_t capacity_;
  uint32_t length_ = 0;
  uint32_t reserve_ = 0;
};

// The table ends at a row with id 0. A row's id is also the string shown for it, and options that
// are not installed are passed over.
void DeviceOptionsBlock(SettingsInstance* inst, Text& text) {
  text.String(inst, kLabelDeviceOptions, 1);
  text.NewLine();
  for (const DeviceOptionRow* row = ModelDeviceOptionTable(0); row != nullptr && row->id != 0; ++row) {
    if (DeviceOptionInstalled(inst, row) == 0) continue;
    text.String(inst, row->id, 1);
    text.NewLine();
  }
}

// Puts label and value on one line and ends it; the label's string has to bring any separator
// itself.
void LabelledString(SettingsInstance* inst, Text& text, uint32_t label, uint32_t id) {
  text.String(inst, label, 1);
  text.String(inst, id, 1);
  text.NewLine();
}

// The heading is written before the page is looked up, so it appears even if the page, its control
// or the node is missing.
void TraysBlock(SettingsInstance* inst, Text& text) {
  text.String(inst, kLabelTrays, 1);
  text.NewLine();
  DialogDescriptor* page = DialogFindById(inst, kPageDeviceConfig);
  ControlDescriptor* view = page != nullptr ? DialogFindControlById(inst, page, kViewTrays) : nullptr;
  const uint8_t* node = view != nullptr ? view->node : nullptr;
  if (node == nullptr) return;
  for (const uint8_t* option = ImageRef(node).Ref(ImgFeature::kOptions).address(); option != nullptr;
       option = ModelNextOption(node, option)) {
    // An option value of 0 ends the list early, before the null that ModelNextOption gives at its
    // end.
    const uint16_t code = CtrlOptionValue(node, option, nullptr);
    if (code == 0) break;
    if (CtrlHiddenState(inst, node, code) != 0) continue;
    // The tray's own code names it; only trays with tray items are listed.
    const int tray = DeviceConfigTrayIndex(code);
    if (tray < 0) continue;
    const auto n = static_cast<uint32_t>(tray);
    text.String(inst, code, 1);
    text.NewLine();
    // The items of the trays have consecutive ids, so the tray's index is added to the first one.
    // Tray index 2 reads zdmTray1Paper + 2, and media and lock follow the same pattern.
    LabelledString(inst, text, kLabelPaper, static_cast<uint32_t>(ItemGetCodeById(inst, Item::zdmTray1Paper + n)));
    LabelledString(inst, text, kLabelMedia, static_cast<uint32_t>(ItemGetCodeById(inst, Item::zdmTray1Media + n)));
    // Any lock code other than 0 is shown as on.
    LabelledString(inst, text, kLabelLock,
                   ItemGetCodeById(inst, Item::zdmTrayLock0 + n) != 0 ? kValueTextStringOn : kValueTextStringOff);
  }
}

// What a table makes of an entry.
enum class Verdict { Pass, LeaveOut, EmptyLine, Block };

// Lives for one pass over a list, so the occurrences of each label start again at 0 in every
// build.
struct Walk {
  SettingsInstance* inst;
  std::vector<std::pair<uint16_t, int>> counters;  // label, entries counted
  // Also enters a label it has not met yet. Step relies on that, because it only raises counters
  // that exist.
  int Count(uint16_t label) {
    for (auto& [l, n] : counters) {
      if (l == label) return n;
    }
    counters.emplace_back(label, 0);
    return 0;
  }
  void Step(uint16_t label) {
    for (auto& [l, n] : counters) {
      if (l == label) ++n;
    }
  }
};

// Tables 1 to 12 in order; *table gets the one that decided.
Verdict Judge(Walk& walk, const ExtraChoiceRow& entry, int* table) {
  SettingsInstance* inst = walk.inst;
  // An entry's values are, in order, the label, the keyword of a switch and the keyword of a
  // value.
  const uint16_t label = entry.values[0];
  const uint16_t valueKeyword = entry.values[2];
  *table = 1;
  for (const SingleRow& r : kSingle) {
    if (label >= r.first && label <= r.last) {
      if (!Holds(inst, r.item, r.value)) return Verdict::LeaveOut;
      break;
    }
  }
  *table = 2;
  for (const PairRow& r : kPair) {
    if (label >= r.first && label <= r.last) {
      if (!PairHolds(inst, r)) return Verdict::LeaveOut;
      break;
    }
  }
  *table = 3;
  // None of the labels in kCounted appears in the first two tables, so every occurrence gets this
  // far. A label added to both would be counted only when the earlier table lets it through.
  const int seen = walk.Count(label);
  for (const CountedRow& r : kCounted) {
    if (label < r.first || label > r.last || r.occurrence != seen) continue;
    // Counted before the test, so an occurrence that is left out still moves the label on. With
    // watermark kind 2, the first 1021 fails its row and the second is then tested against the row
    // for kind 2.
    walk.Step(label);
    if (!PairHolds(inst, r.test)) return Verdict::LeaveOut;
    break;
  }
  *table = 4;
  for (const ShiftRow& r : kShift) {
    if (r.label != label) continue;
    // Both are needed: the margin function switched on, and a shift direction that matches either
    // value of the row.
    if (!Holds(inst, Item::zdmFuncSelectMargin, 1) ||
        !(Holds(inst, Item::zdmShiftDir, r.first) || Holds(inst, Item::zdmShiftDir, r.second))) {
      return Verdict::LeaveOut;
    }
    break;
  }
  *table = 5;
  if (label == kLabelPageControl) {
    for (const PageControlRow& r : kPageControl) {
      DialogDescriptor* page = DialogFindById(inst, r.page);
      ControlDescriptor* control = page != nullptr ? DialogFindControlById(inst, page, r.control) : nullptr;
      // A missing page or control, or one with another keyword, just moves on to the next row. An
      // entry that fits no row passes.
      if (control == nullptr || control->keywordId != valueKeyword) continue;
      if (!Holds(inst, r.item, r.value)) return Verdict::LeaveOut;
      break;
    }
  }
  *table = 6;
  for (const OsRow& r : kOs) {
    if (r.label != label) continue;
    const uint64_t kind = ItemGetValue(inst, Item::zdmOSKind);
    // The limit of 7 comes first, because the mask has eight bits and the shift must stay small.
    // Kind 3 gives 0x8, which 0xC contains and 0x6 does not.
    if (kind > 7 || (r.kinds & (1u << kind)) == 0) return Verdict::LeaveOut;
    break;
  }
  *table = 7;
  for (const EmptyTextRow& r : kEmptyText) {
    if (r.label != label) continue;
    const SettingItem* item = ItemFind(inst, r.item);
    // One more than the stored length, for the terminator. Without the item a single zero remains,
    // which counts as empty and gives an empty line.
    std::vector<WCHAR> stored(item != nullptr ? ItemLength(item) + 1 : 1, 0);
    if (item != nullptr) ItemGetString(inst, item, stored.data());
    if (stored[0] == 0) return Verdict::EmptyLine;
    break;
  }
  *table = 8;
  // Table 9 is missing from this sequence because it replaces a label instead of judging the
  // entry; PrintEntry applies it.
  if (label == kLabelDeviceOptions || label == kLabelTrays) return Verdict::Block;
  *table = 10;
  // Only a result of exactly 1 keeps the entry.
  if (label == kLabelJobBinding && PrnIsCompanionInstalled(kCompanionJobBinding, inst) != 1) return Verdict::LeaveOut;
  *table = 12;
  for (const HiddenRow& r : kHidden) {
    if (r.label != label) continue;
    const uint8_t* feature = ModelGetFeature(static_cast<uint16_t>(r.item), inst);
    // A feature the model does not have is not treated as hidden, so its entry passes.
    if (feature != nullptr && CondIsOptionHidden(feature, 0, inst) != 0) return Verdict::LeaveOut;
    break;
  }
  return Verdict::Pass;
}

// Writes label and value without a line break; WalkList adds that, since the last entry has none.
void PrintEntry(SettingsInstance* inst, Text& text, const ExtraChoiceRow& entry) {
  uint16_t label = entry.values[0];
  // Table 9: the unit label follows the region.
  if (label == kLabelUnitMetric || label == kLabelUnitInch) {
    label = ItemIsInchRegion(inst) != 0 ? kLabelUnitInch : kLabelUnitMetric;
  }
  text.String(inst, label, 1);
  const uint16_t switchKeyword = entry.values[1];
  const uint16_t valueKeyword = entry.values[2];
  // An entry without a switch counts as switched on. A switch at 1 shows the value behind it, and
  // any other code shows the switch's own text. With neither keyword the label stands alone.
  const uint64_t code = switchKeyword == 0 ? 1 : ItemGetCodeByKeyword(inst, switchKeyword, nullptr);
  if (code == 1 && valueKeyword != 0) {
    text.Value(inst, valueKeyword);
  } else if (switchKeyword != 0) {
    text.Value(inst, switchKeyword);
  }
}

// Judges each entry and writes it, until the list ends or the room runs low. The text keeps a
// valid terminator at every step, so stopping early leaves a usable summary.
void WalkList(SettingsInstance* inst, const ExtraChoice* list, Text& text, SummaryCounts* counts) {
  Walk walk{inst, {}};
  const int entries = list->size;
  for (int i = 0; i < entries && list->rows != nullptr; ++i) {
    const ExtraChoiceRow& entry = list->rows[i];
    int table = 0;
    const Verdict verdict = Judge(walk, entry, &table);
    if (verdict == Verdict::LeaveOut || verdict == Verdict::EmptyLine) {
      // The index is the number of the table that decided, up to 12.
      if (counts != nullptr) ++counts->leftOut[table];
      if (verdict == Verdict::EmptyLine) text.NewLine();
      continue;
    }
    if (verdict == Verdict::Block) {
      // A block ends its own lines, so the line break below is skipped, and with it the check for
      // room, which comes next after an ordinary entry.
      if (entry.values[0] == kLabelDeviceOptions) DeviceOptionsBlock(inst, text);
      else TraysBlock(inst, text);
      continue;
    }
    // Holds back 10 characters while the entry is written. With at least 11 free beforehand, 11
    // stay free: 2 for the line break, 8 for the etc line and 1 for the terminator.
    text.Reserve(kEtcReserve);
    PrintEntry(inst, text, entry);
    // Records the entry's position in the list, not its label, which may occur more than once.
    if (counts != nullptr) counts->printed.push_back(static_cast<uint16_t>(i));
    text.Reserve(0);
    if (i + 1 == entries) break;
    text.NewLine();
    // Comes after the line break and only when more entries follow, so the etc line stands on a
    // line of its own and is not put after a complete list.
    if (text.Room() < kRoomForMore) {
      text.Append(kEtc);
      break;
    }
  }
}

}  // namespace

// Fills the control from its list of entries if it has one, and otherwise from its bound item or
// the text it already shows. The result is built apart from the window and set only if it differs.
void BuildSettingsSummary(SettingsInstance* inst, DialogDescriptor*, ControlDescriptor* control,
                          SummaryCounts* counts) {
  if (inst == nullptr || control == nullptr) return;
  const auto* list = reinterpret_cast<const ExtraChoice*>(CtrlGetExtra(control, kExtraChoice));
  const uint32_t capacity = list != nullptr ? kSummaryListChars : kSummaryPlainChars;
  // Both buffers must start zeroed: they are compared over their whole size further down,
  // including what lies behind the terminator.
  auto* built = static_cast<WCHAR*>(MemAllocZeroed(capacity * sizeof(WCHAR)));
  auto* shown = static_cast<WCHAR*>(MemAllocZeroed(capacity * sizeof(WCHAR)));
  if (built == nullptr || shown == nullptr) {
    // Either allocation may have failed alone, so both pointers are handed back.
    MemFree(built);
    MemFree(shown);
    return;
  }
  // Cleared only once the buffers exist; a call that returns earlier leaves the caller's counts as
  // they were.
  if (counts != nullptr) *counts = SummaryCounts{};
  Text text(built, capacity);
  if (list == nullptr) {
    SettingItem* item = control->item;
    // The strict comparison keeps a place for the terminator. A text that is too long falls back
    // to what the window shows.
    if (item != nullptr && ItemRegion(item) != 0 && ItemLength(item) < capacity) {
      ItemGetString(inst, item, built);
    } else if (control->hwnd != nullptr) {
      GetWindowTextW(control->hwnd, built, static_cast<int>(capacity));
    }
  } else {
    WalkList(inst, list, text, counts);
  }
  if (control->hwnd != nullptr && (GetWindowLongW(control->hwnd, GWL_STYLE) & ES_MULTILINE) != 0) {
    for (uint32_t i = 0; i + 1 < capacity && built[i] != 0; ++i) {
      // A backslash followed by the letter n becomes CR LF. Both are two characters long, so the
      // exchange works in place and the length stays the same. Only multi-line controls get it.
      if (built[i] == u'\\' && built[i + 1] == u'n') {
        built[i] = u'\r';
        built[i + 1] = u'\n';
      }
    }
  }
  if (control->hwnd != nullptr) {
    GetWindowTextW(control->hwnd, shown, static_cast<int>(capacity));
    // Setting the text makes the window paint again, and painting is what calls this function.
    // Without the comparison each paint would bring about the next.
    if (std::memcmp(built, shown, capacity * sizeof(WCHAR)) != 0) SetWindowTextW(control->hwnd, built);
  }
  MemFree(built);
  MemFree(shown);
}

// Returns 0 even after a rebuild, so the paint message still gets its normal handling.
int SummaryPageHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       WPARAM wParam) {
  if (control == nullptr) return 0;
  // Commands reach a control even when they come from another one, so the id in the message is
  // checked first.
  if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
  if (control->controlId == kListStatus && message == WM_PAINT) BuildSettingsSummary(inst, page, control);
  return 0;
}

// Acts on one page only and tells the caller in every case that the message is not handled.
int SummaryHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         UINT message, WPARAM wParam, LPARAM, void*) {
  if (page != nullptr && page->dialogId == kPageStatus) SummaryPageHandler(instance, page, control, message, wParam);
  return 0;
}

/*
 * Brings a block of consecutive setting items back to acceptable values, either by checking them
 * against the printer model or by running a fixed handler. A compact list of id ranges is expanded
 * at compile time into one row per item, and the apply function walks those rows in id order.
 * Items with a keyword go through the model's rule check, which may keep, repair, clamp or replace
 * the value; items without one go to their row's handler, if it has one. The mode reaches only the
 * handlers, while the merge flags in the instance state affect only the rule-checked items.
 */
#include "settings/devmode/item_defaults.h"

#include <array>
#include <cstring>

#include "settings/devmode/devmode_validate.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

namespace {

void Write(SettingsInstance* instance, SettingItem* item, int32_t value) {
  ItemWriteCurrent(instance, item, static_cast<uint32_t>(value));
}

// Ignores the current value and the mode. One item takes its value from the loaded model instead
// of the row; with no model the row's default stands.
int HandleWriteDefault(uint16_t id, int32_t, SettingItem* item, int32_t def, int32_t, SettingsInstance* inst) {
  if (id == Item::zdmZELTVer && inst->model != nullptr) def = static_cast<int32_t>(inst->model->pdlVersion);
  Write(inst, item, def);
  return 0;
}
// The row's default is unused: the value comes from the model's class, or 0 without a model.
// Returns 1 when the value was kept and 0 when it was written, as the other handlers do.
int HandleMachineId(uint16_t, int32_t value, SettingItem* item, int32_t, int32_t mode, SettingsInstance* inst) {
  const int32_t cls = inst->model != nullptr ? static_cast<int32_t>(inst->model->modelClass) : 0;
  if (mode == kDefaultModeKeep && value == cls) return 1;
  Write(inst, item, cls);
  return 0;
}
// A handler that keeps the value in mode 2 when keep(id, value) holds.
template <bool (*Keep)(uint16_t, int32_t)>
int HandleKeepWhen(uint16_t id, int32_t value, SettingItem* item, int32_t def, int32_t mode, SettingsInstance* inst) {
  // Any other mode writes the default even over a valid value. For items 399 to 402 in keep mode,
  // 7 stays but 12 becomes 5; in other modes both become 5.
  if (mode == kDefaultModeKeep && Keep(id, value)) return 1;
  Write(inst, item, def);
  return 0;
}
bool InOwnDomain(uint16_t id, int32_t v) { return ItemIsValueInDomain(id, v) != 0; }
// Accepts 1 to 15 outright and tests anything else against the domain of dmDefaultSource, not that
// of the item itself, so the id is ignored.
bool IsTray(uint16_t, int32_t v) { return (v >= 1 && v <= 15) || ItemIsValueInDomain(Item::dmDefaultSource, v) != 0; }
bool IsSignedRange(uint16_t, int32_t v) { return v >= -50 && v <= 50; }
bool IsGamma(uint16_t, int32_t v) { return v >= 1 && v <= 9; }
bool IsCycle(uint16_t, int32_t v) { return v >= 1 && v <= 99; }
bool IsSwitch(uint16_t, int32_t v) { return v == 0 || v == 1; }
// Unlike the conditional handlers this ignores the mode, so item 231 keeps its value in a default
// build too.
int HandleKeep(uint16_t, int32_t, SettingItem*, int32_t, int32_t, SettingsInstance*) { return 1; }

constexpr SettingDefaultHandler kWriteDefault = &HandleWriteDefault;
constexpr SettingDefaultHandler kMachineId = &HandleMachineId;
constexpr SettingDefaultHandler kDomain = &HandleKeepWhen<&InOwnDomain>;
constexpr SettingDefaultHandler kTray = &HandleKeepWhen<&IsTray>;
constexpr SettingDefaultHandler kSignedRange = &HandleKeepWhen<&IsSignedRange>;
constexpr SettingDefaultHandler kGamma = &HandleKeepWhen<&IsGamma>;
constexpr SettingDefaultHandler kCycle = &HandleKeepWhen<&IsCycle>;
constexpr SettingDefaultHandler kSwitch = &HandleKeepWhen<&IsSwitch>;
constexpr SettingDefaultHandler kKeep = &HandleKeep;

// Both ends are inclusive: the row 514 to 520 covers seven items.
struct HandlerRow {
  uint16_t first, last;
  SettingDefaultHandler handler;
  int32_t defaultValue;
};

constexpr HandlerRow kHandlerRows[] = {
    {35, 35, kMachineId, 0},
    {57, 57, kWriteDefault, 0}, {59, 59, kWriteDefault, 0}, {62, 63, kWriteDefault, 0},
    // The chapter switch is the document's choice, set by the settings API
    // beside the printer's chapter list: a merge keeps it, a default build
    // turns it off.
    {66, 66, kWriteDefault, 0}, {69, 69, kSwitch, 0},
    {104, 107, kWriteDefault, 0},
    {120, 121, kDomain, 0}, {126, 126, kDomain, 0}, {130, 131, kDomain, 0}, {134, 134, kDomain, 0},
    {136, 136, kDomain, 0}, {199, 199, kDomain, 0}, {228, 229, kDomain, 0},
    {132, 133, kDomain, 1}, {232, 232, kDomain, 1}, {404, 407, kDomain, 1},
    {398, 398, kDomain, 0},
    {127, 127, kTray, 7},
    {140, 143, kSignedRange, 0},
    {144, 144, kWriteDefault, 1}, {145, 145, kWriteDefault, 2}, {146, 146, kWriteDefault, 4},
    {147, 147, kWriteDefault, 8},
    {214, 214, kWriteDefault, 8},
    {233, 233, kWriteDefault, 16},
    {231, 231, kKeep, 0},
    {399, 402, kGamma, 5},
    {411, 411, kCycle, 1},
    {512, 512, kWriteDefault, 0}, {513, 513, kWriteDefault, 3}, {514, 520, kWriteDefault, 0},
    {522, 523, kWriteDefault, 0}, {526, 526, kWriteDefault, 0}, {527, 527, kWriteDefault, 100},
    {528, 529, kWriteDefault, 0},
    {600, 600, kWriteDefault, 0},
    {611, 611, kWriteDefault, 1027},
    {612, 612, kWriteDefault, 1},
};

// Every row gets its id first, with a null handler, so that the index is always the id minus the
// first item. Because this runs at compile time, a range outside the table fails the build instead
// of writing out of bounds.
constexpr std::array<SettingDefaultEntry, kDefaultTableRows> BuildTable() {
  std::array<SettingDefaultEntry, kDefaultTableRows> table{};
  for (uint32_t k = 0; k < kDefaultTableRows; ++k) table[k] = {kDefaultTableFirstItem + k, nullptr, 0};
  for (const HandlerRow& row : kHandlerRows) {
    for (uint32_t id = row.first; id <= row.last; ++id) {
      table[id - kDefaultTableFirstItem] = {id, row.handler, row.defaultValue};
    }
  }
  return table;
}

constexpr std::array<SettingDefaultEntry, kDefaultTableRows> kDefaultTable = BuildTable();

// Whether each row has a handler, for a quick pass over the rows that have
// nothing to do.
constexpr std::array<bool, kDefaultTableRows> kHandled = [] {
  std::array<bool, kDefaultTableRows> handled{};
  for (const HandlerRow& row : kHandlerRows)
    for (uint32_t id = row.first; id <= row.last; ++id) handled[id - kDefaultTableFirstItem] = true;
  return handled;
}();

// Without an instance or state no flag is set, so hidden values are not spared and zoom is not
// clamped.
uint32_t MergeFlags(const SettingsInstance* instance) {
  return instance != nullptr && instance->state != nullptr ? instance->state->mergeFlags : 0;
}

}  // namespace

// Points at row 0; row k describes item kDefaultTableFirstItem + k, and callers must stop at
// kDefaultTableRows themselves.
const SettingDefaultEntry* DevmodeDefaultTable() { return kDefaultTable.data(); }

void DevmodeSetModelDefault(SettingsInstance* instance, SettingItem* item) {
  if (item == nullptr) return;
  const int64_t def = ModelFeatureDefault(static_cast<uint16_t>(item->id), instance);
  ItemWriteCode(instance, item, static_cast<uint64_t>(def));
}

// A result of 1 means the item was dealt with, not that its value was valid. The no-keyword result
// also covers a missing item, and the caller relies on it to choose the handler.
int DevmodeValidateOrDefault(uint16_t id, int64_t value, SettingsInstance* instance) {
  SettingItem* item = ItemFind(instance, id);
  if (item == nullptr || item->keywordId == 0) return kCheckNoKeyword;
  const uint8_t* feature = ModelFindFeature(id, instance);
  if (feature == nullptr) return kCheckNoFeature;
  const int r = DevmodeRuleCheckValue(item, id, value, instance, feature);
  // A value that is merely disabled is kept just like an allowed one.
  if (r == kCheckAllowed || r == kCheckDisabled) return 1;
  // This comes before the flag tests, so a refused preset number gets its own repair whatever the
  // merge flags are, and does not reach the model default below.
  if (id == Item::zdmPresetNo) {
    DevmodeRepairPresetNo(instance, item, value);
    return 1;
  }
  const uint32_t flags = MergeFlags(instance);
  if (r == kCheckHidden && (flags & kMergeKeepRuleHidden) != 0) return 1;
  // A refused zoom moves to the nearest limit instead of the default: with limits 25 and 400, 500
  // becomes 400 and 10 becomes 25. A value inside the limits that was refused for another reason
  // still falls through to the model default.
  if ((flags & kMergeClampZoom) != 0 && (id == Item::zdmScaleH || id == Item::zdmScaleV) &&
      ModelFeatureType(id, instance) == kFeatureNumeric) {
    const uint8_t* record = ModelFeatureOptions(id, instance, nullptr);
    if (record != nullptr) {
      int32_t lo = 0, hi = 0;
      // The limits are copied bytewise because a record in the model image need not be aligned for
      // int32_t.
      std::memcpy(&lo, record + kModelNumericMinOffset, sizeof lo);
      std::memcpy(&hi, record + kModelNumericMaxOffset, sizeof hi);
      const int32_t v = static_cast<int32_t>(value);
      if (v < lo) {
        ItemWriteCurrent(instance, item, static_cast<uint32_t>(lo));
        return 1;
      }
      if (v > hi) {
        ItemWriteCurrent(instance, item, static_cast<uint32_t>(hi));
        return 1;
      }
    }
  }
  DevmodeSetModelDefault(instance, item);
  return 1;
}

void DevmodeApplyDefaultTable(uint8_t* buffer, SettingsInstance* instance, int mode) {
  if (instance == nullptr) return;
  // The buffer only supplies the values to be checked; corrections are written through the
  // instance.
  uint8_t* source = buffer != nullptr ? buffer : instance->buffer;
  if (source == nullptr) return;
  // Which rows' items the model has a feature for, asked once for the whole
  // table (the model does not change while it is applied).
  bool featured[kDefaultTableRows];
  ModelMarkFeatures(instance, kDefaultTableFirstItem, kDefaultTableRows, featured);
  for (uint32_t k = 0; k < kDefaultTableRows; ++k) {
    // An item without a keyword goes to its handler; one with a keyword but
    // no feature in the model passes the check as it is (the check answers
    // before it reads anything). So a row without a handler whose item has
    // no feature needs nothing at all, not even its item.
    const bool hasFeature = featured[k];
    if (!hasFeature && !kHandled[k]) continue;
    const uint16_t id = static_cast<uint16_t>(kDefaultTableFirstItem + k);
    const SettingDefaultEntry& row = kDefaultTable[k];
    SettingItem* item = ItemFind(instance, id);
    if (item == nullptr) continue;  // nothing to check and no handler to call
    // This also passes over rows that have a handler, since handlers serve only items without a
    // keyword.
    if (item->keywordId != 0 && !hasFeature) continue;
    const uint64_t value = ItemReadIn(source, item);
    const int r = DevmodeValidateOrDefault(id, static_cast<int64_t>(value), instance);
    // The handler gets the value read before the check, which writes nothing when it answers that
    // there is no keyword. The handler's own result is not used.
    if (r == kCheckNoKeyword && row.handler != nullptr) {
      row.handler(id, static_cast<int32_t>(value), item, row.defaultValue, mode, instance);
    }
  }
}

void DevmodeApplyDefaultTableMode(uint8_t* buffer, SettingsInstance* instance, int mode) {
  DevmodeApplyDefaultTable(buffer, instance, mode);
}

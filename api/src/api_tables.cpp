/*
 * Finds rows in constant tables by linear scan and hands out pointers into them, so a caller gets
 * storage that lasts for the whole program. The load-share rows are the one table that changes:
 * marking sets their availability from a session's model, a reset copies the load-time rows back,
 * and readers receive a copy. Those three steps hold the process lock, and marks from successive
 * sessions add up until a reset.
 */
#include "api/src/api_tables.h"

#include <cstring>
#include <mutex>

#include "api/src/api_levels.h"
#include "settings/model/item_names.h"
#include "settings/model/model_query.h"

namespace {

// The ids are not in ascending order (262 and 264 stand before 51), so a lookup has to scan rather
// than bisect.
const StatusSwitchRow kStatusSwitches[kStatusSwitchRows] = {
    {11, Item::zdmFuncSelectScale, 0, 0},
    {12, Item::zdmFuncSelectCover, 0, kStatusSwitchIgnoreWhileUnavailable | kStatusSwitchIgnoreTypeWhileOff},
    {13, Item::zdmFuncSelectMark, 0, kStatusSwitchIgnoreTypeWhileOff},
    {14, Item::zdmFuncSelectNup, 0, 0},
    {15, Item::zdmFuncSelectDuplex, 0, 0},
    {17, Item::zdmFuncSelectWaterMark, 0, 0},
    {18, Item::zdmFuncSelectMargin, 0, 0},
    {19, Item::zdmFuncSelectSort, 0, 0},
    {20, Item::zdmFuncSelectStaple, 0, 0},
    {21, Item::zdmFuncSelectPunch, 0, 0},
    {262, Item::zdmUseUserMacro, 0, 0},
    {264, Item::zdmFuncSelectTonerSave, 0, 0},
    {51, Item::zdmFuncSelectFold, 0, 0},
    {55, Item::zdmFuncSelectCopyProtect, 0, 0},
    {58, Item::zdmExtOutput2OrientationManualTray, 0, 0},
    {79, Item::zdmFunc2SelectFolding, 0, 0},
};

const WatermarkColorRow kWatermarkColors[kWatermarkColorRows] = {
    {0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 0, 255, 255}, {5, 255, 0, 255}, {6, 255, 255, 0},
};

const uint32_t kValueList30[kCapsValueList30Count] = {1, 2, 3, 128};

// The position is the slot number, so entries must keep their places, zeros included. A source may
// repeat: slots 27 and 28 both hold 4.
const int32_t kTraySources[kTraySourceSlots] = {1,   3,   2,   256, 261, 262, 263, 0, 0, 0, 0,  0, 0, 298, 295, 296,
                                                287, 288, 289, 290, 0,   0,   0,   0, 0, 11, 0, 4, 4, 286, 0,   0};

constexpr LoadShareRow kLoadShareAtLoad[kLoadShareRows] = {
    {0, 0, 0}, {0, 16, 0}, {1, 1, 0}, {1, 17, 0}, {2, 2, 0}, {3, 18, 0},
};
// Must start out equal to kLoadShareAtLoad, or a reset would not restore the state at load.
LoadShareRow g_loadShare[kLoadShareRows] = {
    {0, 0, 0}, {0, 16, 0}, {1, 1, 0}, {1, 17, 0}, {2, 2, 0}, {3, 18, 0},
};

// Option codes of the load-share kinds: the automatic, printer and driver
// choices of the 32-bit row (kinds 0 to 2), then of the 16-bit row (16-18).
constexpr uint16_t kLoadShareCodeFirst = 2669;

}  // namespace

const StatusSwitchRow* ApiGetStatusSwitchTable() { return kStatusSwitches; }

uint16_t ApiGetStatusSwitchItem(uint32_t statusId, const StatusSwitchRow** out) {
  for (const StatusSwitchRow& row : kStatusSwitches) {
    if (row.statusId != statusId) continue;
    if (out != nullptr) *out = &row;
    return row.switchItem;
  }
  // Clears the caller's pointer on a miss, so no row of an earlier lookup survives in it.
  if (out != nullptr) *out = nullptr;
  return 0;
}

const WatermarkColorRow* ApiFindWatermarkColor(uint32_t code) {
  for (const WatermarkColorRow& row : kWatermarkColors)
    if (row.code == code) return &row;
  return nullptr;
}

const uint32_t* ApiCapsValueList30() { return kValueList30; }

const int32_t* ApiGetTraySourceTable(int* count) {
  if (count != nullptr) *count = kTraySourceSlots;
  return kTraySources;
}

uint16_t ApiLoadShareOptionCode(const LoadShareRow& row) {
  // Kind 1 gives 2670; kind 17 gives index 4 and so 2673. Kinds 3 to 15 must not occur: 3 would
  // share 2672 with kind 16.
  const uint32_t index = row.optionKind >= 16 ? 3 + (row.optionKind - 16) : row.optionKind;
  return static_cast<uint16_t>(kLoadShareCodeFirst + index);
}

int ApiGetLoadShareTable(LoadShareRow* out) {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  if (out != nullptr) std::memcpy(out, g_loadShare, sizeof g_loadShare);
  return kLoadShareRows;
}

void ApiMarkLoadShareOptions(SettingsInstance* session) {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  // Only ever raises the flag; an option this model lacks keeps the mark another session gave it.
  for (LoadShareRow& row : g_loadShare)
    if (ModelOptionHiddenOrMissing(Item::zdmLoadShare, ApiLoadShareOptionCode(row), session) == 0) row.available = 1;
}

void ApiResetLoadShareTable() {
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  std::memcpy(g_loadShare, kLoadShareAtLoad, sizeof g_loadShare);
}

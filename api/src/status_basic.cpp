/*
 * Sets, verifies and reads print settings through records with fixed field offsets, chosen by a
 * status id. Ids with a single value share one table that leads from the id to a settings item,
 * while cover and mark-paper records hold a type, a tray and a switch. Those two share their
 * verify and get code but are set separately, because a cover is first tried out on the session
 * and rolled back. Set and verify answer 1 or -1, and get answers the record size. Values are
 * checked before they are finally stored.
 */
#include "api/src/status_basic.h"

#include <cstddef>
#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_tables.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "api/src/status_plain.h"
#include "platform/types.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

struct BasicRow {
  uint32_t statusId;
  uint16_t item;
  // Media type and output tray have 0 here, so setting them leaves the public devmode's dmFields
  // alone.
  uint32_t fieldBit;  // dmFields bit the set marks; 0 none
};

constexpr BasicRow kBasicRows[] = {
    {2, Item::dmDefaultSource, DM_DEFAULTSOURCE},
    {3, Item::zdmMediaType, 0},
    {4, Item::zdmOutputTrayID, 0},
    {5, Item::dmColor, DM_COLOR},
    {6, Item::dmOrientation, DM_ORIENTATION},
    {9, Item::dmCopies, DM_COPIES},
};

const BasicRow* RowOf(uint32_t statusId) {
  for (const BasicRow& row : kBasicRows)
    if (row.statusId == statusId) return &row;
  return nullptr;
}

// Marks a field as given in the public devmode at the start of the settings.
bool MarkPublicField(SettingsInstance* session, uint32_t bit) {
  uint8_t* buffer = InstGetSettingsBuffer(session);
  if (buffer == nullptr) return false;
  DWORD fields = 0;
  std::memcpy(&fields, buffer + offsetof(DEVMODEW, dmFields), sizeof fields);
  fields |= bit;
  std::memcpy(buffer + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
  return true;
}

}  // namespace

uint16_t StatusBasicItem(uint32_t statusId) {
  const BasicRow* row = RowOf(statusId);
  return row != nullptr ? row->item : 0;
}

uint32_t StatusBasicFieldBit(uint32_t statusId) {
  const BasicRow* row = RowOf(statusId);
  return row != nullptr ? row->fieldBit : 0;
}

// The check comes before the write, so a refused value never reaches the item. For id 9 with the
// value 3, dmCopies becomes 3 and DM_COPIES is added to dmFields.
int StatusBasicSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  const BasicRow* row = RowOf(statusId);
  if (row == nullptr || data == nullptr) return -1;
  const uint32_t value = StatusFieldU32(data, kStatusValueOffset);
  if (!StatusCheckItem(session, row->item, value)) return -1;
  ItemSetValue(session, row->item, value);
  if (row->fieldBit != 0 && !MarkPublicField(session, row->fieldBit)) return -1;
  return 1;
}

int StatusBasicVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  const BasicRow* row = RowOf(statusId);
  if (row == nullptr || data == nullptr) return -1;
  return static_cast<uint32_t>(ItemGetValue(session, row->item)) == StatusFieldU32(data, kStatusValueOffset) ? 1 : -1;
}

// A null out only asks for the record size. The answer is -1 just for an id that is not in the
// table.
int32_t StatusBasicGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t) {
  const BasicRow* row = RowOf(statusId);
  if (row == nullptr) return -1;
  if (out != nullptr) StatusPutU32(out, kStatusValueOffset, static_cast<uint32_t>(ItemGetValue(session, row->item)));
  return kStatusPlainSize;
}

namespace {

// The type, tray and switch items of the cover (12) and mark-paper (13) records.
struct PairItems {
  uint16_t type, tray, on;
};
// Every id other than 12 gets the mark-paper items, so callers must pass only 12 or 13.
PairItems PairOf(uint32_t statusId) {
  if (statusId == 12) return {Item::zdmCoverType, Item::zdmCoverInputTray, Item::zdmFuncSelectCover};
  return {Item::zdmMarkPaperType, Item::zdmMPInputTray, Item::zdmFuncSelectMark};
}

int PairVerify(SettingsInstance* session, uint32_t statusId, const void* data) {
  if (data == nullptr) return -1;
  const PairItems items = PairOf(statusId);
  const uint16_t switchItem = ApiGetStatusSwitchItem(statusId, nullptr);
  if (switchItem == 0) return -1;
  // A record with its switch at 0 counts as matching before type and tray are compared. With the
  // switch on, the session's switch must be on as well, and then both values have to agree.
  if (StatusFieldU32(data, kStatusSwitchOffset) == 0) return 1;
  if (ItemGetValue(session, switchItem) == 0) return -1;
  return static_cast<uint32_t>(ItemGetValue(session, items.type)) == StatusFieldU32(data, kStatusTypeOffset) &&
                 static_cast<uint32_t>(ItemGetValue(session, items.tray)) == StatusFieldU32(data, kStatusTrayOffset)
             ? 1
             : -1;
}

int32_t PairGet(SettingsInstance* session, uint32_t statusId, void* out) {
  if (out == nullptr) return kStatusPlainSize;
  const PairItems items = PairOf(statusId);
  StatusPutU32(out, kStatusTypeOffset, static_cast<uint32_t>(ItemGetValue(session, items.type)));
  StatusPutU32(out, kStatusTrayOffset, static_cast<uint32_t>(ItemGetValue(session, items.tray)));
  StatusPutU32(out, kStatusSwitchOffset, static_cast<uint32_t>(ItemGetValue(session, items.on)));
  return kStatusPlainSize;
}

// An option code of 0 means the value has no option, which counts as not allowed. Otherwise the
// option must be neither hidden nor disabled.
bool TypeOptionAllowed(SettingsInstance* session, uint16_t item, uint32_t type) {
  const uint16_t option = ApiOptionCodeForValue(session, item, type);
  return option != 0 && ApiIsItemAllowed(session, item, option, kApiNotHidden | kApiNotDisabled) == 1;
}

}  // namespace

// With the switch at 0 only the switch item is written, and the stored type and tray survive for
// the next time it is turned on. Otherwise all three checks run before the first write, so a
// refusal changes none of these items.
int StatusMarkPaperSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (data == nullptr) return -1;
  const uint16_t switchItem = ApiGetStatusSwitchItem(statusId, nullptr);
  const uint32_t type = StatusFieldU32(data, kStatusTypeOffset);
  const uint32_t tray = StatusFieldU32(data, kStatusTrayOffset);
  const uint32_t on = StatusFieldU32(data, kStatusSwitchOffset);
  // Without a switch item the record cannot be turned off, so type and tray are handled whatever
  // the switch field says.
  if (switchItem == 0 || on != 0) {
    if (!StatusCheckItem(session, Item::zdmMarkPaperType, type)) return -1;
    if (!StatusCheckItem(session, Item::zdmMPInputTray, tray)) return -1;
    if (!TypeOptionAllowed(session, Item::zdmMarkPaperType, type)) return -1;
    ItemSetValue(session, Item::zdmMarkPaperType, type);
    ItemSetValue(session, Item::zdmMPInputTray, tray);
    if (switchItem == 0) return 1;
  }
  ItemSetValue(session, switchItem, on);
  return 1;
}


// Whether a cover type is possible can depend on the tray, so the new tray is set for a trial, the
// type is judged against it, and the session is rolled back. Only an accepted pair is then stored.
int StatusCoverSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (data == nullptr) return -1;
  const uint16_t switchItem = ApiGetStatusSwitchItem(statusId, nullptr);
  const uint32_t type = StatusFieldU32(data, kStatusTypeOffset);
  const uint32_t tray = StatusFieldU32(data, kStatusTrayOffset);
  const uint32_t on = StatusFieldU32(data, kStatusSwitchOffset);
  if (switchItem != 0 && on == 0) {
    ItemSetValue(session, switchItem, 0);
    return 1;
  }
  if (!StatusCheckItem(session, Item::zdmCoverType, type)) return -1;
  if (!StatusCheckItem(session, Item::zdmCoverInputTray, tray)) return -1;
  uint8_t* copy = SnapshotDevmode(session);
  if (copy == nullptr) {
    ApiSetLastError(session, kApiErrorInternal);
    return -1;
  }
  ItemSetValue(session, Item::zdmCoverInputTray, tray);
  // Type 3 is put to the devmode rules while the trial tray is in place. Only the answer
  // kCheckDisabled refuses it.
  bool refused = type == 3 && DevmodeValidateItemValue(nullptr, Item::zdmCoverType, 3, session) == kCheckDisabled;
  if (!refused && ItemGetValue(session, Item::zdmFuncSelectDuplex) != 0) {
    const uint64_t duplexType = ItemGetValue(session, Item::zdmDuplexType);
    // The option check applies to duplex types 17 to 19, and only while duplex is switched on.
    // With type 2, for instance, this step refuses nothing.
    if (duplexType >= 17 && duplexType <= 19) refused = !TypeOptionAllowed(session, Item::zdmCoverType, type);
  }
  // Runs before the verdict is acted on, so a refusal leaves no trial tray behind. It also undoes
  // the tray for an accepted cover, which is why the tray is written again below.
  RestoreDevmodeSnapshot(session, copy, 1);
  if (refused) return -1;
  ItemSetValue(session, Item::zdmCoverType, type);
  ItemSetValue(session, Item::zdmCoverInputTray, tray);
  if (switchItem != 0) ItemSetValue(session, switchItem, on);
  return 1;
}

int StatusCoverVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  return PairVerify(session, statusId, data);
}

int32_t StatusCoverGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t) {
  return PairGet(session, statusId, out);
}

int StatusMarkPaperVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  return PairVerify(session, statusId, data);
}

int32_t StatusMarkPaperGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t) {
  return PairGet(session, statusId, out);
}

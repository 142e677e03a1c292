#include "api/src/status_basic.h"

#include <cstddef>
#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_tables.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "api/src/status_plain.h"
#include "platform/types.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

struct BasicRow {
  uint32_t statusId;
  uint16_t item;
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

int32_t StatusBasicGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t) {
  const BasicRow* row = RowOf(statusId);
  if (row == nullptr) return -1;
  if (out != nullptr) StatusPutU32(out, kStatusValueOffset, static_cast<uint32_t>(ItemGetValue(session, row->item)));
  return kStatusPlainSize;
}

int StatusMarkPaperSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (data == nullptr) return -1;
  const uint16_t switchItem = ApiGetStatusSwitchItem(statusId, nullptr);
  const uint32_t type = StatusFieldU32(data, kStatusTypeOffset);
  const uint32_t tray = StatusFieldU32(data, kStatusTrayOffset);
  const uint32_t on = StatusFieldU32(data, kStatusSwitchOffset);
  if (switchItem == 0 || on != 0) {
    if (!StatusCheckItem(session, Item::zdmMarkPaperType, type)) return -1;
    if (!StatusCheckItem(session, Item::zdmMPInputTray, tray)) return -1;
    const uint16_t option = ApiOptionCodeForValue(session, Item::zdmMarkPaperType, type);
    if (option == 0 || ApiIsItemAllowed(session, Item::zdmMarkPaperType, option, kApiNotHidden | kApiNotDisabled) != 1)
      return -1;
    ItemSetValue(session, Item::zdmMarkPaperType, type);
    ItemSetValue(session, Item::zdmMPInputTray, tray);
    if (switchItem == 0) return 1;
  }
  ItemSetValue(session, switchItem, on);
  return 1;
}

int StatusMarkPaperVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (data == nullptr) return -1;
  const uint16_t switchItem = ApiGetStatusSwitchItem(statusId, nullptr);
  if (switchItem == 0) return -1;
  if (StatusFieldU32(data, kStatusSwitchOffset) == 0) return 1;
  if (ItemGetValue(session, switchItem) == 0) return -1;
  return static_cast<uint32_t>(ItemGetValue(session, Item::zdmMarkPaperType)) == StatusFieldU32(data, kStatusTypeOffset) &&
                 static_cast<uint32_t>(ItemGetValue(session, Item::zdmMPInputTray)) ==
                     StatusFieldU32(data, kStatusTrayOffset)
             ? 1
             : -1;
}

int32_t StatusMarkPaperGet(SettingsInstance* session, uint32_t, void* out, uint32_t) {
  if (out == nullptr) return kStatusPlainSize;
  StatusPutU32(out, kStatusTypeOffset, static_cast<uint32_t>(ItemGetValue(session, Item::zdmMarkPaperType)));
  StatusPutU32(out, kStatusTrayOffset, static_cast<uint32_t>(ItemGetValue(session, Item::zdmMPInputTray)));
  StatusPutU32(out, kStatusSwitchOffset, static_cast<uint32_t>(ItemGetValue(session, Item::zdmFuncSelectMark)));
  return kStatusPlainSize;
}

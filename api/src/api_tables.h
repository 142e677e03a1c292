// Compiled-in tables the status and capability handlers of the driver API
// read: the switch item of a status, the watermark colours, the value list
// of capability 30, the input source of each tray slot, and the load-share
// options with what the enabled printers offer of them.
#pragma once

#include <cstdint>

struct SettingsInstance;

// ---- Status switch items -------------------------------------------------
// Flag 1: a change of another watched item of the status does not count
// while the switch item's feature is hidden or disabled. Flag 2: a change of
// zdmCoverType or zdmMarkPaperType does not count while the switch is 0.
constexpr uint32_t kStatusSwitchIgnoreWhileUnavailable = 1;
constexpr uint32_t kStatusSwitchIgnoreTypeWhileOff = 2;
struct StatusSwitchRow {
  uint32_t statusId;
  uint16_t switchItem;
  uint16_t reserved;
  uint32_t flags;
};
constexpr int kStatusSwitchRows = 16;
const StatusSwitchRow* ApiGetStatusSwitchTable();
// The switch item of the status (0 when it has no row); the row through out.
uint16_t ApiGetStatusSwitchItem(uint32_t statusId, const StatusSwitchRow** out);

// ---- Watermark colours ---------------------------------------------------
struct WatermarkColorRow {
  uint8_t code;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
constexpr int kWatermarkColorRows = 7;
const WatermarkColorRow* ApiFindWatermarkColor(uint32_t code);

// ---- Capability 30 ---------------------------------------------------------
constexpr int kCapsValueList30Count = 4;
const uint32_t* ApiCapsValueList30();

// ---- Tray slots ------------------------------------------------------------
// Slot i names the tray whose settings are zdmTray1Paper + i, zdmTrayOrient0
// + i, zdmTray1Media + i and zdmTrayLock0 + i; 0: no source in the slot.
constexpr int kTraySourceSlots = 32;
const int32_t* ApiGetTraySourceTable(int* count);

// ---- Load share ------------------------------------------------------------
// Option kinds 0, 1, 2, 16, 17, 18 are the zdmLoadShare options 2669 to
// 2674; available says whether a printer enabled in this process offers it.
struct LoadShareRow {
  uint32_t apiValue;
  uint32_t optionKind;
  uint32_t available;
};
constexpr int kLoadShareRows = 6;
// The option code of a row's kind.
uint16_t ApiLoadShareOptionCode(const LoadShareRow& row);
// A copy of the rows (taken under the process lock); answers the count.
int ApiGetLoadShareTable(LoadShareRow* out);
// Marks available each row whose option the session's model offers.
void ApiMarkLoadShareOptions(SettingsInstance* session);
// Every row unavailable again (the state at load).
void ApiResetLoadShareTable();

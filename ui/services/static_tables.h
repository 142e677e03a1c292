// Static tables of the printer-interface DLL that the pages, the summary,
// the capability answers and the common devmode block read: the N-up
// choices, the finisher codes, the device options of the device
// configuration page and the hit areas of the printer pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/types.h"

struct PreviewHitArea;

struct SettingsInstance;

// ---- N-up choices -----------------------------------------------------------

struct NupChoice {
  uint32_t optionIndex;
  uint32_t pagesPerSheet;
};
static_assert(sizeof(NupChoice) == 8);

// The five rows; *count, when given, := 5.
const NupChoice* CapsNupTable(uint32_t* count);

// ---- Finisher codes -----------------------------------------------------------

// A finisher option item with the codes of its two trays (kFinisherNoCode:
// none) as the common devmode block knows them.
struct FinisherCodeRow {
  uint16_t item;
  uint16_t firstCode;
  uint16_t secondCode;
};
static_assert(sizeof(FinisherCodeRow) == 6);

constexpr uint16_t kFinisherNoCode = 0xFFFF;
// The item of the end row.
constexpr uint16_t kFinisherEndItem = 0xFFFF;

// The 35 rows followed by the end row.
std::span<const FinisherCodeRow> FinisherCodeTable();
// The first row whose finisher item has a non-zero value; the end row when
// none has.
const FinisherCodeRow* FinisherFirstSelected(SettingsInstance* instance);
// 1 when some row's second code (selector ' ') or first code (any other
// selector) equals the code.
BOOL FinisherHasCode(uint16_t code, uint8_t selector);

// ---- Device options -----------------------------------------------------------

// {item, value} pairs of a device option, ended by a pair whose item is 0.
struct DeviceOptionPair {
  int16_t item;
  int32_t value;
};
static_assert(sizeof(DeviceOptionPair) == 8);

// One installable option of the device configuration page. It is installed
// when the option code of item equals value and, when item2 is not 0, that
// of item2 equals value2.
struct DeviceOptionRow {
  uint32_t id;  // option id: its string id and list item data
  uint32_t item;
  int32_t value;
  uint32_t item2;  // 0: none
  int32_t value2;
  uint32_t reserved;
  const DeviceOptionPair* lockList;     // first pair holds: shown greyed, fixed
  const int16_t* requiresList;          // {0, option id} pairs, 0-ended
  const DeviceOptionPair* installList;  // written when the option is installed
  const DeviceOptionPair* removeList;   // written when the option is removed
  uint32_t rebuildTrays;                // 1: the tray list is built again
  uint32_t repaint;                     // 1: the option list is repainted
};
static_assert(sizeof(DeviceOptionRow) == 64);
static_assert(offsetof(DeviceOptionRow, lockList) == 24);
static_assert(offsetof(DeviceOptionRow, removeList) == 48);
static_assert(offsetof(DeviceOptionRow, rebuildTrays) == 56);

constexpr size_t kDeviceOptionRows = 17;

// The 17 rows followed by an all-zero row; the model index is not used.
const DeviceOptionRow* ModelDeviceOptionTable(int modelIndex);

// ---- Picture hit areas -----------------------------------------------------------

// The paper-source areas of the printer picture and the output-tray areas
// of the output picture (rows as the picture's hit test reads them); the
// model index is not used. Both are areas of the printer picture of the
// resource modules (bitmap 6001): its trays 1 and 2 and bypass tray, its
// standard output tray and upper bin.
const PreviewHitArea* PreviewTrayHitTable(int modelIndex);
const PreviewHitArea* PreviewOutputHitTable(int modelIndex);

/*
 * Serves the status records through one table: the status id finds a row, and the row names the
 * item, the capability gate, the extra checks and the step after a write. A set runs its checks,
 * writes the item and then stores it if the row asks for that; a verify compares the item with the
 * request, and a get copies it out. State lives in the session's items, since the table is
 * constant. Status 66 has no row, because one value there drives several items, so it has handlers
 * of its own.
 */
#include "api/src/status_plain.h"

#include <cstring>

#include "api/src/status_engine.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"

namespace {

// What a set does after writing its item.
enum class Then : uint8_t {
  Nothing,
  ActionWord,    // the word of job-action bits stored under "zdmAction"
  ItemToStore,   // the item written to its own store
};

// Checks of a set before the value is looked at.
constexpr uint32_t kNeedsCompanion = 1;      // the file-merge companion application
constexpr uint32_t kNeedsColorMatching = 2;  // zdmColorMatching on

// One row drives set, verify and get alike. For 266 the get needs only capability 277 open, while
// the set also needs zdmColorMatching to be nonzero.
struct PlainRow {
  uint32_t statusId;
  uint16_t item;
  int32_t gateCaps;  // capability that must answer neither -1 nor 0; 0 none
  Then then;
  // A mask of the kNeeds bits, tested by the set alone.
  uint32_t setChecks;
};

constexpr int kCompanionFileMerge = 2;

constexpr PlainRow kPlainRows[] = {
    {22, Item::zdmExtOutputDirection, 0, Then::Nothing, 0},
    {23, Item::zdmExtOutputOrderly, 0, Then::Nothing, 0},
    {24, Item::zdmExtOutputWhitePaper, 0, Then::Nothing, 0},
    {25, Item::zdmEmulation, 0, Then::Nothing, 0},
    {27, Item::zdmExtPrintArea, 0, Then::Nothing, 0},
    {29, Item::zdmActionMarge, 0, Then::ActionWord, kNeedsCompanion},
    {30, Item::zdmActionProof, 0, Then::ActionWord, 0},
    {31, Item::zdmActionSecurity, 0, Then::ActionWord, 0},
    {32, Item::zdmActionStored, 0, Then::ActionWord, 0},
    {33, Item::zdmActionOverlay, 0, Then::ActionWord, 0},
    {38, Item::zdmAdjustMode, 0, Then::Nothing, 0},
    {45, Item::zdmExtOutput2A4Fit, 0, Then::Nothing, 0},
    {48, Item::zdmExtOutputEMFSpool, 0, Then::Nothing, 0},
    {49, Item::zdmImagePrint, 0, Then::Nothing, 0},
    {52, Item::zdmFunc2SelectJobComplete, 80, Then::Nothing, 0},
    {53, Item::zdmFunc2SelectJobErr, 81, Then::Nothing, 0},
    {57, Item::zdmPreviewPrint, 87, Then::ItemToStore, 0},
    {72, Item::zdmExtOutput2PaperFace, 0, Then::Nothing, 0},
    {74, Item::zdmExtOutput2NearStandard, 0, Then::Nothing, 0},
    {75, Item::zdmPrnFuncReduceFont, 0, Then::Nothing, 0},
    {76, Item::zdmActionPause, 0, Then::ActionWord, 0},
    {77, Item::zdmActionSave, 0, Then::ActionWord, 0},
    {78, Item::zdmActionPrintAndSave, 0, Then::ActionWord, 0},
    {257, Item::zdmAdjustObject, 0, Then::Nothing, 0},
    {263, Item::zdmQualityFuncEcoColor, 0, Then::Nothing, 0},
    {265, Item::zdmColorMatching, 276, Then::Nothing, 0},
    {266, Item::zdmICMType, 277, Then::Nothing, kNeedsColorMatching},
    {268, Item::zdmExtOutputprinterSide, 280, Then::Nothing, 0},
};

// Items of status 66, in the order the set writes them; the get answers the
// third.
constexpr uint16_t kCoverMediaItems[] = {Item::zdmCoverMediaType, Item::zdmBackCoverMediaType,
                                         Item::zdmMPInputMediaType, Item::zdmChapterMediaType,
                                         Item::zdmReverseCoverMediaType};

// The result points into the constant table, so it stays valid and is not freed; null means the
// status has no row.
const PlainRow* RowOf(uint32_t statusId) {
  for (const PlainRow& row : kPlainRows)
    if (row.statusId == statusId) return &row;
  return nullptr;
}

// Reads bytes 4 to 7 by memcpy, so the record needs no alignment. Callers rule out null first.
uint32_t ValueOf(const void* data) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(data) + kStatusValueOffset, sizeof v);
  return v;
}

// Touches only bytes 4 to 7; the version at byte 0 stays as it is.
void PutValue(void* out, uint32_t value) {
  std::memcpy(static_cast<uint8_t*>(out) + kStatusValueOffset, &value, sizeof value);
}

// A record's capability gate; 0 is no gate.
bool GateOpen(SettingsInstance* session, int32_t capsId) { return capsId == 0 || StatusCapabilityOpen(session, capsId); }

}  // namespace

uint16_t StatusPlainItem(uint32_t statusId) {
  const PlainRow* row = RowOf(statusId);
  return row != nullptr ? row->item : 0;
}

// Every refusal comes before the write, so a -1 from here leaves the item unchanged.
int StatusPlainSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  const PlainRow* row = RowOf(statusId);
  if (row == nullptr || data == nullptr) return -1;
  // The value has not been read yet, so even turning the item off needs the companion.
  if ((row->setChecks & kNeedsCompanion) && PrnIsCompanionInstalled(kCompanionFileMerge, session) != 1) return -1;
  if (!GateOpen(session, row->gateCaps)) return -1;
  if ((row->setChecks & kNeedsColorMatching) && ItemGetValue(session, Item::zdmColorMatching) == 0) return -1;
  const uint32_t value = ValueOf(data);
  if (DevmodeCheckItemValue(row->item, value, session) != 1) return -1;
  ItemSetValue(session, row->item, value);
  // The item is written before this step, which stores from the session. With a stored word of 0,
  // status 30 set to 1 gives 2, and status 76 set to 1 then gives 130 (2 + 128).
  switch (row->then) {
    case Then::ActionWord:
      StatusStoreActionWord(session, ItemFind(session, row->item), PathGetSettingsIni(session));
      break;
    case Then::ItemToStore:
      StatusStoreItem(session, ItemFind(session, row->item), PathGetSettingsIni(session));
      break;
    case Then::Nothing: break;
  }
  return 1;
}

int StatusPlainVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  const PlainRow* row = RowOf(statusId);
  if (row == nullptr || data == nullptr) return -1;
  // Compares the item as it stands now, so a value that a rule changed back after the set answers
  // -1.
  return static_cast<uint32_t>(ItemGetValue(session, row->item)) == ValueOf(data) ? 1 : -1;
}

int32_t StatusPlainGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t) {
  const PlainRow* row = RowOf(statusId);
  if (row == nullptr) return -1;
  // The gate comes before the size query, so a closed record answers -1 even when out is null.
  if (!GateOpen(session, row->gateCaps)) return -1;
  if (out == nullptr) return kStatusPlainSize;
  // The same mark that makes a set store the item makes a get reload it first. Action-word rows
  // answer from the session without a reload.
  if (row->then == Then::ItemToStore) {
    // Another program may have changed the stored key since the last read.
    PrnReadItemFromIni(session, ItemFind(session, row->item), PathGetSettingsIni(session), nullptr, nullptr);
  }
  PutValue(out, static_cast<uint32_t>(ItemGetValue(session, row->item)));
  return kStatusPlainSize;
}

int StatusCoverMediaSet(SettingsInstance* session, uint32_t, void* data, uint8_t*, int32_t) {
  if (data == nullptr) return -1;
  const uint32_t value = ValueOf(data);
  // Only the first item's check decides; the value then goes to all five.
  if (DevmodeCheckItemValue(kCoverMediaItems[0], value, session) != 1) return -1;
  for (uint16_t item : kCoverMediaItems) ItemSetValue(session, item, value);
  return 1;
}

// Looks at no argument. StatusPlainVerify would answer -1 for a status without a row.
int StatusAlwaysAccepted(SettingsInstance*, uint32_t, void*, uint8_t*, int32_t) { return 1; }

int32_t StatusCoverMediaGet(SettingsInstance* session, uint32_t, void* out, uint32_t) {
  // A null out skips the copy and just yields the size.
  if (out != nullptr) PutValue(out, static_cast<uint32_t>(ItemGetValue(session, Item::zdmMPInputMediaType)));
  return kStatusPlainSize;
}

// The status transaction engine of the driver API: ZELTDrvGetStatus and
// ZELTDrvSetStatus around the handlers of the status records, the version
// rules, the structure sizes of the versioned statuses, the flag snapshot,
// the availability gates, the change collection that fills the caller's
// changed-status bitmap, and the roll-back of a refused set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;
struct StatusRecord;

// Last-error codes of the engine besides those of the session entry.
constexpr int32_t kStatusErrorNoData = 5;
constexpr int32_t kStatusErrorVersion = 6;
constexpr int32_t kStatusErrorUserQuality = 1000;
constexpr int32_t kStatusErrorTerminalServer = 1002;

// Mode of ZELTDrvSetStatus that only asks: a structure newer than the
// record is then answered with the record's version and nothing is set.
constexpr int32_t kStatusModeAskOnly = 2;

// Most statuses are this many bytes whatever their version.
constexpr int32_t kStatusPlainSize = 32;
// Where a status with a switch item keeps its on/off field.
constexpr size_t kStatusOnOffOffset = 28;

// ---- Structure sizes of the versioned statuses --------------------------
struct StatusSizeRow {
  uint32_t size;      // bytes of the structure of that version
  uint32_t minLevel;  // lowest API level at which the version exists
};
constexpr int kStatusSizeRows = 37;
// The whole table: the groups of statuses 8, 10, 14, 16, 19, 47, 56, 28, 7,
// 11 and 67 in that order, each from version 0 ({0, 0}) to its newest.
const StatusSizeRow* StatusSizeTable(int* count);
// The row of the status's version; none for a status without a group or a
// version beyond its newest.
const StatusSizeRow* StatusFindSize(uint32_t statusId, uint32_t version);
// The newest version of the status's group (0: no group).
uint32_t StatusNewestVersion(uint32_t statusId);
// The row of the version when the current API level reaches its minimum
// level; none below it or without a row. A versioned get handler then
// records 6 and answers -1, a set handler refuses.
const StatusSizeRow* StatusUsableSize(uint32_t statusId, uint32_t version);
// The version a set handler works by: the caller's structure version, or the
// status's newest when the caller's structure is newer (the engine passes
// such a structure on unless the set only asks, and the handler reads the
// fields it knows).
uint32_t StatusSetVersion(uint32_t statusId, uint32_t version);

// ---- Version rules ---------------------------------------------------------
// 0: data's version is recordVersion or older; newer: 2 for mode 2, else 1;
// 2 for no data.
int StatusCheckSetVersion(uint32_t statusId, const void* data, uint32_t recordVersion, int32_t mode);
// 0: requested is 0 or recordVersion; 1 older; 2 newer.
int StatusCompareVersion(uint32_t statusId, uint32_t recordVersion, uint32_t requested);

// ---- Snapshot and change collection ---------------------------------------
// The instance's snapshot := the current settings (its pointer items freed
// first), then the flag snapshot. Nothing without the snapshot buffer.
void StatusTakeSnapshot(SettingsInstance* session);
// The {hidden, disabled} pair of every watched item of every valid status
// of the current level, into the session's flag snapshot.
void StatusSnapshotFlags(SettingsInstance* session);
// The rule follow-ups of the status just set, the re-validation of the
// settings, and the changed-status bitmap (none: the bitmap is left out).
// 1, or 0 when the copy of the chapter list it compares against cannot be
// had: then nothing was run (zdmUIModeChange is as it was).
int StatusCollectChanges(SettingsInstance* session, const StatusRecord* record, const void* data, uint8_t* changed);
// Bytes of the changed-status bitmap at the current level: 32 or 64.
uint32_t StatusBitmapBytes();

// A capability as the status handlers ask it: through the dispatcher behind
// ZELTDrvGetCaps, without its mutex; open when the answer is neither -1 (not
// supported at the current level) nor 0.
bool StatusCapabilityOpen(SettingsInstance* session, int32_t capsId);

// Runs the feature actions of every model feature whose item is item, in
// model order.
void StatusRunItemFeatures(SettingsInstance* session, uint16_t item);

// ---- Stores made during a set ---------------------------------------------
// Every store a set makes before its verify goes through these: the item is
// written to its store (iniPath none: the printer's settings INI) and, while
// a set of the session runs, remembered, so that a refused set stores it
// again from the rolled-back settings. The store's result.
int StatusStoreItem(SettingsInstance* session, SettingItem* item, const WCHAR* iniPath);
// The word of job-action bits that holds the item's bit, stored under
// "zdmAction" (ApiStoreActionWord), remembered in the same way.
int StatusStoreActionWord(SettingsInstance* session, SettingItem* item, const WCHAR* iniPath);

// ---- Exports -----------------------------------------------------------
ZELT_EXPORT int32_t ZELTDrvGetStatus(uint32_t handle, uint32_t statusId, void* out, uint32_t version);
ZELT_EXPORT int32_t ZELTDrvSetStatus(uint32_t handle, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);

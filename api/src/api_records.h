// The compiled-in status and capability records of the driver API: one row
// per id with its valid flag, version, main item and handlers. The record
// Parts of the API fill the handler slots of their ids; a row without a
// handler answers as the engine and the capability entry say for that case.
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

using StatusSetHandler = int (*)(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed,
                                 int32_t mode);
using StatusVerifyHandler = StatusSetHandler;
using StatusGetHandler = int32_t (*)(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);
// A getter fills at most capacity bytes of data (the export's callers give
// no bound, internal callers the size of their block); an answer that does
// not fit is -1 with nothing written past the block.
using CapsGetter = int32_t (*)(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);

constexpr int kStatusWatchedItems = 8;

struct StatusRecord {
  uint32_t id;
  uint32_t valid;          // 0: the status does not exist (ids 37 and 44)
  uint32_t recordVersion;  // newest structure version the record knows
  uint32_t mainItem;       // item of the availability checks, 0 none
  const void* reserved;
  StatusSetHandler set;
  StatusVerifyHandler verify;
  StatusGetHandler get;
  uint16_t watchedItems[kStatusWatchedItems];  // ended by 0
};
static_assert(offsetof(StatusRecord, reserved) == 16);
static_assert(offsetof(StatusRecord, watchedItems) == 48);
static_assert(sizeof(StatusRecord) == 64);

struct CapsRecord {
  uint32_t id;
  uint32_t valid;     // 0: the capability does not exist (ids 58, 59, 68)
  uint32_t version;   // 1 in every row
  uint32_t mainItem;  // item of the availability gate, 0 none (low 16 bits read)
  CapsGetter getter;
  const void* reserved[3];
  uint16_t reserved2[8];
};
static_assert(offsetof(CapsRecord, getter) == 16);
static_assert(sizeof(CapsRecord) == 64);

// Rows of the tables: status ids 1 to 79 and 257 to 269; capability ids 1 to
// 127, 257 to 282 and the one extra row of id 0x30000.
constexpr uint32_t kStatusLowRows = 79;
constexpr uint32_t kStatusHighFirst = 257;
constexpr uint32_t kStatusHighRows = 13;
constexpr uint32_t kCapsLowRows = 127;
constexpr uint32_t kCapsHighFirst = 257;
constexpr uint32_t kCapsHighRows = 26;

// The row of id that exists at the level (its CapsLevelTable or
// StatusLevelTable row), or none. Ids are unsigned: 0x80000001 is no id.
const StatusRecord* ApiFindStatusRecordAt(uint32_t id, int32_t level);
const CapsRecord* ApiFindCapsRecordAt(uint32_t id, int32_t level);
// The same at the current level.
const StatusRecord* ApiFindStatusRecord(uint32_t id);
const CapsRecord* ApiFindCapsRecord(uint32_t id);

// Tests give a row a getter of their own; answers the getter it had.
CapsGetter ApiSetCapsGetterForTest(uint32_t id, CapsGetter getter);
// Tests give a status row a get handler of their own; answers the one it had.
StatusGetHandler ApiSetStatusGetForTest(uint32_t id, StatusGetHandler get);

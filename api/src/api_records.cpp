/*
 * Stores the status and capability records in two static tables and finds a row by index
 * arithmetic instead of a search. The rows are expanded from .def lists, whose order must
 * therefore follow the ids. Lookups check both the table bounds and the level row; the variants
 * without a level argument fetch the current one, which takes the process lock. The test setters
 * change rows in place without locking.
 */
#include "api/src/api_records.h"

#include "api/src/api_levels.h"
#include "api/src/caps_colour.h"
#include "api/src/caps_job.h"
#include "api/src/caps_layout.h"
#include "api/src/caps_paper.h"
#include "api/src/status_basic.h"
#include "api/src/status_colour.h"
#include "api/src/status_finishing.h"
#include "api/src/status_job.h"
#include "api/src/status_method.h"
#include "api/src/status_paper.h"
#include "api/src/status_plain.h"
#include "api/src/status_setfile.h"
#include "api/src/status_watermark.h"

namespace {

// The nullptr fills the reserved slot, and the trailing comma lets the .def lines follow each
// other as array elements.
#define ZELT_STATUS(id, valid, version, mainItem, set, verify, get, w1, w2, w3, w4, w5, w6, w7, w8) \
  StatusRecord{id, valid, version, mainItem, nullptr, set, verify, get, {w1, w2, w3, w4, w5, w6, w7, w8}},
StatusRecord g_statusRows[] = {
#include "api/src/status_rows.def"
};
#undef ZELT_STATUS
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(sizeof g_statusRows / sizeof g_statusRows[0] == kStatusLowRows + kStatusHighRows);

#define ZELT_CAPS(id, valid, version, mainItem, getter) CapsRecord{id, valid, version, mainItem, getter, {}, {}},
CapsRecord g_capsRows[] = {
#include "api/src/caps_rows.def"
};
#undef ZELT_CAPS
static_assert(sizeof g_capsRows / sizeof g_capsRows[0] == kCapsLowRows + kCapsHighRows + 1);

// Ignores the level. Id 257 maps to index 127, 282 to 152 and 0x30000 to the last row, 153.
CapsRecord* CapsRow(uint32_t id) {
  if (id >= 1 && id <= kCapsLowRows) return &g_capsRows[id - 1];
  if (id >= kCapsHighFirst && id < kCapsHighFirst + kCapsHighRows) return &g_capsRows[kCapsLowRows + id - kCapsHighFirst];
  if (id == kCapsIdAlways) return &g_capsRows[kCapsLowRows + kCapsHighRows];
  return nullptr;
}

}  // namespace

const StatusRecord* ApiFindStatusRecordAt(uint32_t id, int32_t level) {
  const ApiLevelRow& row = ApiStatusLevelRow(level);
  if (id >= 1 && id <= row.lastLow && id <= kStatusLowRows) return &g_statusRows[id - 1];
  // Id 264 gives index 79 + 264 - 257 = 86.
  if (id >= kStatusHighFirst && id <= row.lastHigh && id < kStatusHighFirst + kStatusHighRows)
    return &g_statusRows[kStatusLowRows + id - kStatusHighFirst];
  return nullptr;
}

const CapsRecord* ApiFindCapsRecordAt(uint32_t id, int32_t level) {
  if (id == 0) return nullptr;
  const ApiLevelRow& row = ApiCapsLevelRow(level);
  // Level 0 has lastLow 0, so no low id passes there.
  if (id <= row.lastLow) return id <= kCapsLowRows ? CapsRow(id) : nullptr;
  if (id >= kCapsHighFirst && id <= row.lastHigh) return CapsRow(id);
  // The extra records exist at every level.
  return id == kCapsIdAlways ? CapsRow(id) : nullptr;
}

const StatusRecord* ApiFindStatusRecord(uint32_t id) { return ApiFindStatusRecordAt(id, ApiGetLevel()); }
const CapsRecord* ApiFindCapsRecord(uint32_t id) { return ApiFindCapsRecordAt(id, ApiGetLevel()); }

// Null means either no such row or a row that had no getter. Passing the returned getter back
// restores the row.
CapsGetter ApiSetCapsGetterForTest(uint32_t id, CapsGetter getter) {
  CapsRecord* row = CapsRow(id);
  if (row == nullptr) return nullptr;
  CapsGetter previous = row->getter;
  row->getter = getter;
  return previous;
}

StatusGetHandler ApiSetStatusGetForTest(uint32_t id, StatusGetHandler get) {
  // The top level is used so that each status row can be reached whatever the current level.
  const StatusRecord* row = ApiFindStatusRecordAt(id, kApiLevelMax);
  if (row == nullptr) return nullptr;
  // The lookup returns a const row; its distance from the table start gives the index of the
  // writable element.
  StatusRecord* editable = &g_statusRows[row - g_statusRows];
  StatusGetHandler previous = editable->get;
  editable->get = get;
  return previous;
}

/*
 * Answers one capability question for a driver API handle. ZELTDrvGetCaps takes the shared
 * settings lock and calls the dispatcher, which turns the handle into a session and serves the
 * status bitmap and the two all-capabilities ids directly. Other ids must be supported at the
 * current level; ApiCallCapsGetter then finds the record, opens the printer, applies the feature
 * and terminal-server gates and runs the getter. A failed lock or printer open answers -1 and
 * leaves kApiErrorInternal in the session's last error.
 */
#include "api/src/drv_caps.h"

#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_levels.h"
#include "api/src/api_records.h"
#include "api/src/caps_all.h"
#include "api/src/drv_session.h"
#include "settings/storage/shared_lock.h"

namespace {

// Ids answered 0 while the record's main item is not offered.
bool IsFeatureGated(uint32_t id) {
  switch (id) {
    case 8: case 55: case 61: case 64: case 65: case 70: case 72: case 75: case 126:
      return true;
    default:
      return id >= 262 && id <= 269;
  }
}

// Ids answered 0 in terminal-server mode.
bool IsTerminalServerGated(uint32_t id) { return (id >= 49 && id <= 53) || (id >= 121 && id <= 123); }

}  // namespace

int32_t ApiCallCapsGetter(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  const uint32_t id = static_cast<uint32_t>(capsId);
  const CapsRecord* record = ApiFindCapsRecord(id);
  if (record == nullptr || record->valid == 0 || record->getter == nullptr) return 0;
  HANDLE printer = nullptr;
  if (!ApiOpenPrinter(session, &printer, nullptr)) {
    ApiSetLastError(session, kApiErrorInternal);
    return -1;
  }
  int32_t result;
  if (IsFeatureGated(id) && !ApiIsFeatureOffered(session, static_cast<uint16_t>(record->mainItem))) {
    result = 0;
  } else if (IsTerminalServerGated(id) && ApiIsTerminalServer(session)) {
    result = 0;
  } else {
    // The internal error is set beforehand, so a getter that answers -1 without a code of its own
    // still leaves one. After other answers, 0 included, the code from before the call comes back.
    const int32_t kept = ApiPeekLastError(session);
    ApiSetLastError(session, kApiErrorInternal);
    result = record->getter(session, capsId, data, capacity);
    if (result != -1) ApiSetLastError(session, kept);
  }
  ApiClosePrinter(session, printer);
  return result;
}

int32_t ApiGetSupportedStatusBitmap(SettingsInstance*, void* data) {
  const int32_t level = ApiGetLevel();
  const int32_t size = level < kApiWideBitmapLevel ? 32 : 64;
  if (data == nullptr) return size;
  uint8_t bits[kApiBitmapBytes] = {};
  const ApiLevelRow& row = ApiStatusLevelRow(level);
  for (uint32_t id = 1; id <= row.lastLow; ++id)
    if (ApiIsIdSupported(kApiKindStatus, id)) ApiBitmapSet(bits, id);
  for (uint32_t id = 257; id <= row.lastHigh; ++id)
    if (ApiIsIdSupported(kApiKindStatus, id)) ApiBitmapSet(bits, id);
  // The local array has room for the wide form; below kApiWideBitmapLevel the caller's block gets
  // the first 32 bytes and no more.
  std::memcpy(data, bits, static_cast<size_t>(size));
  return size;
}

int32_t ApiDispatchGetCaps(uint32_t handle, int32_t capsId, void* data) {
  if (handle == 0) return -1;
  SettingsInstance* session = ApiSessionFromHandle(handle);
  // A handle never issued, or of a session already disabled, is no session.
  if (session == nullptr) return -1;
  const uint32_t id = static_cast<uint32_t>(capsId);
  if (id == 0) return ApiGetSupportedStatusBitmap(session, data);
  // Both ids have the top bit set and would be negative as int32_t, hence the unsigned copy. They
  // are answered ahead of the support check, whatever the level.
  if (id == kCapsIdGetAll) return CapsGetAll(session, data);
  if (id == kCapsIdFreeAll) return CapsFreeAll(session, data);
  if (!ApiIsIdSupported(kApiKindCaps, id)) return 0;
  return ApiCallCapsGetter(session, capsId, data);
}

ZELT_EXPORT int32_t ZELTDrvGetCaps(uint32_t handle, int32_t capsId, void* data) {
  // Getters read stored settings, which happens only under the settings
  // mutex: without it the call fails as an internal failure.
  if (!LockAcquireShared(nullptr)) {
    ApiSetLastError(ApiSessionFromHandle(handle), kApiErrorInternal);
    return -1;
  }
  const int32_t result = ApiDispatchGetCaps(handle, capsId, data);
  LockReleaseShared(nullptr);
  return result;
}

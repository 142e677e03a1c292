// ZELTDrvGetCaps: the capability entry of the driver API up to the call of a
// capability record's getter, and the supported-status bitmap (id 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Ids of the all-capabilities record, compared unsigned.
constexpr uint32_t kCapsIdGetAll = 0x80000001u;
constexpr uint32_t kCapsIdFreeAll = 0x80000002u;

// The dispatch of ZELTDrvGetCaps without the named mutex.
int32_t ApiDispatchGetCaps(uint32_t handle, int32_t capsId, void* data);
// Calls the record's getter for the session with the printer open: 0 for no
// record, an invalid record, no getter, and the ids a gate closes; -1 with
// last error 100 when the printer cannot be opened. Around the getter the
// last error is 100 and goes back to the earlier code unless the getter
// answers -1. Status handlers ask capabilities through it, with the size
// of their block as the capacity (bytes; none given: no bound).
int32_t ApiCallCapsGetter(SettingsInstance* session, int32_t capsId, void* data, size_t capacity = SIZE_MAX);
// The bitmap of the status ids of the current level that are supported: 32
// bytes below level 6, else 64; the size, and the bits into data when given.
int32_t ApiGetSupportedStatusBitmap(SettingsInstance* session, void* data);

ZELT_EXPORT int32_t ZELTDrvGetCaps(uint32_t handle, int32_t capsId, void* data);

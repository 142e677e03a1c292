// The devmode and quality exports of the driver API: a session's settings
// rebuilt from the model defaults, from the printer's stored settings, or
// re-validated, or merged with the caller's devmode, then handed out as the
// session's driver devmode; the quality items kept aside and brought back.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Last-error codes of the devmode exports.
constexpr int32_t kApiErrorUnknownMode = 1;
constexpr int32_t kApiErrorNoDevmode = 5;

// The administrator's default settings (DevmodeBuildAdminDefaults) taken
// into the current buffer, whose pointer slots (its own arrays) are kept.
// 1, or 0 when they could not be built (the settings are unchanged).
int ApiTakeAdminDefaults(SettingsInstance* session);

// The default devmode of flag 1 built into any instance over an open
// printer handle (the exclusive sessions' default devmode): 1, or 0.
int ApiBuildDefaultDevmode(SettingsInstance* session, HANDLE printer, int32_t flags);

// ---- Exports -----------------------------------------------------------
// flags: kDevmodeFromDefaults, kDevmodeFromPrinter or kDevmodeRevalidate
// (the first of them decides), with kDevmodeDeviceQuery,
// kDevmodeNotification, kDevmodePresetList (api_fixups.h). out: 1236 bytes
// or null. The devmode size (1236), or -1.
ZELT_EXPORT int32_t ZELTDrvGetDevmode(uint32_t handle, int32_t flags, void* out);
// As ZELTDrvGetDevmode for flags with any of the first three; flags of
// exactly kDevmodeMergeCaller merge the caller's devmode in first.
ZELT_EXPORT int32_t ZELTDrvGetDevmodeEx(uint32_t handle, int32_t flags, void* out, const void* in);
// 1, or 0 for an unknown handle or a session without quality snapshot.
ZELT_EXPORT int32_t ZELTDrvSaveQualityData(uint32_t handle);
ZELT_EXPORT int32_t ZELTDrvRestoreQualityData(uint32_t handle);

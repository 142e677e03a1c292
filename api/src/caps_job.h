// Capability getters of jobs, watermarks, presets and device options: print
// methods and the companion applications, watermark kinds and the stored
// watermarks, emulations, the job actions and notices, authentication,
// copy guard, presets, preview, load sharing and the API feature flags.
// Each takes the block's capacity in bytes (kCapsNoBound from the export).
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

// 1 when the session's model record marks the emulation list as not
// offered by this model family (the word after the model class is 1).
bool CapsEmulationUnsupported(SettingsInstance* session);
// Id 45: the emulations; -1 with last error 3 where the family has none.
int32_t CapsGetEmulations(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);

// Id 18: records the companion applications in zdmPYInstalled and
// zdmKEInstalled (kept), then the print methods.
int32_t CapsGetPrintMethods(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Flags of one item, bit or environment (ids 31, 46, 49-53, 57, 71-74,
// 78-81, 84, 87, 88, 118, 120-123).
int32_t CapsGetJobFlag(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 47: the print areas.
int32_t CapsGetPrintAreas(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 30: watermark kinds (1, 2, 3, 128 less those not offered).
int32_t CapsGetWatermarkKinds(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 32: 256 and the numbers of the stored watermarks; id 33 their names
// in 64-byte slots (the first empty). Settings are put back.
int32_t CapsGetStoredWatermarks(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetWatermarkNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 77: the watermark kinds (1 text, 2 image) that allow two-plane printing.
int32_t CapsGetTwoPlaneKinds(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 82, 89, 92: authentication offered (0-2), its mode, the mode list.
int32_t CapsGetAuthentication(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Ids 83, 90, 91: the longest text of the job password, user name and
// authentication password.
int32_t CapsGetTextLength(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 85: preset numbers 1 to n; id 86 their names in 64-byte slots.
int32_t CapsGetPresets(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
int32_t CapsGetPresetNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);
// Id 93: the API values of the load-share options offered, in table order.
int32_t CapsGetLoadShare(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);

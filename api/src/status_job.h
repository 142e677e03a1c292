// The job, account and list status records of the driver API: the user ID
// (26), the extended values (50: versions, user code, watermark copy, value
// lists, single reads, the companion mode, the track ID), the
// authentication mode, user and network key (54, 59, 60), the preset (56)
// the load share (61), the tray information (63) and the chapter list
// (67). Job values go to the job-control plug-in or to
// printer data; the secrets among them are never logged and their copies
// are wiped.
#pragma once

#include <cstdint>

struct SettingsInstance;

constexpr int32_t kStatusUserIdSize = 392;
constexpr int32_t kStatusExtendedSize = 300;
constexpr int32_t kStatusAuthModeSize = 32;
constexpr int32_t kStatusAuthUserSize = 524;
constexpr int32_t kStatusAuthKeySize = 44;
constexpr int32_t kStatusPresetSize = 824;
constexpr int32_t kStatusTrayInfoSize = 56;

// The marker the core version of status 50 is read from.
inline constexpr char kStatusCoreVersionMarker[] = "********CoreVersion=6.654********";

int StatusJobSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusJobVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusJobGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

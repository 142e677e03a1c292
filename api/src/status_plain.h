// The plain status records of the driver API: one setting each in the plain
// layout (the structure version at byte 0, the item's stored value at byte
// 4), with their capability gates, the job-action word, the preview-print
// key, the cover media of status 66 and the get-only status 75.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Where the plain layout keeps the item's value.
constexpr uint32_t kStatusValueOffset = 4;

// The slots of the records (contracts in status_engine.h). One set, verify
// and get serve every plain record; the status id selects the item and the
// steps around it.
int StatusPlainSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusPlainVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusPlainGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);
int StatusCoverMediaSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusAlwaysAccepted(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusCoverMediaGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

// The item of a plain record (0 for another status).
uint16_t StatusPlainItem(uint32_t statusId);

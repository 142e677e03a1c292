// The colour and quality status records of the driver API: output
// resolution, colour planes, the colour adjustments (page-wide or per
// object), colour balance, the print and balance macros with the user
// quality sets, and toner save.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Slots of the records (contracts in status_engine.h); the status id picks
// the record.
int StatusColourSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusColourVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusColourGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);
// Status 34's set and get have no verify: the resolution written is the
// model's.
int StatusResolutionVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed,
                           int32_t mode);

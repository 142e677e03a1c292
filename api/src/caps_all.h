// The all-capabilities record of a session: every capability in one
// record, made on request and given back by the caller.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Capability 0x80000001: fills the record the data names.
int32_t CapsGetAll(SettingsInstance* session, void* data);
// Capability 0x80000002: frees what CapsGetAll put into the record.
int32_t CapsFreeAll(SettingsInstance* session, void* data);

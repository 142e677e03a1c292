// Capability getters of jobs, watermarks, presets and device options.
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

// 1 when the session's model record marks the emulation list as not
// offered by this model family (the word after the model class is 1).
bool CapsEmulationUnsupported(SettingsInstance* session);
// Id 45: the emulations; -1 with last error 3 where the family has none.
int32_t CapsGetEmulations(SettingsInstance* session, int32_t capsId, void* data, size_t capacity);

// Stand-in declaration of the command table's value query until the
// command table lands in the settings library (settings/model/command_table.h).
#pragma once

#include <cstdint>

struct SettingsInstance;

// The command's allowed values: 0 done or nothing allowed (*count 0), 1
// values do not fit or no buffer (*count set), -1 no memory.
int ExcListCommandValuesEx(SettingsInstance* instance, int32_t commandId, int32_t capacity, uint32_t* values,
                           int32_t* count, int32_t dropAnyValueRows);

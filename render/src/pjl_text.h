// The job header, page header and page trailer texts, expanded from the
// model's JobStart, PageStart and PageEnd command templates. Each is a
// two-pass StreamTextBuilder (output_stream.h).
#pragma once

#include <cstdint>

struct SettingsInstance;

int32_t PjlJobHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize);
int32_t PjlPageHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize);
int32_t PjlPageTrailerText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize);

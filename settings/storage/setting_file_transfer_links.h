// Setting-file transfers that the printer's default section uses: one whole
// section, and one range of items key by key.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

constexpr uint32_t kSetFileRead = 0x1;
constexpr uint32_t kSetFileWrite = 0x2;

// Reads (0x1) or writes (0x2) the header and the items of the instance's
// printer section of the file: 1/0.
int SetFileTransferSection(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
// Reads or writes the items first to last that have a key name, each on its
// own, in the section of the file.
int SetFileTransferItemRange(const WCHAR* file, uint32_t flags, SettingsInstance* instance, const WCHAR* section,
                             WCHAR* keyBuffer, uint32_t first, uint32_t last);

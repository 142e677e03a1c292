// The setting-file status record of the driver API (status 1, 824 bytes):
// a set loads the settings file at the record's path into the session and
// stores the printer-side settings; a get reads the file's preset name and
// comment without changing the session's settings.
#pragma once

#include <cstdint>

struct SettingsInstance;

constexpr int32_t kStatusSetFileSize = 824;
// Offsets and widths of the path, name and comment fields.
constexpr uint32_t kStatusSetFilePathAt = 4, kStatusSetFilePathWidth = 260;
constexpr uint32_t kStatusSetFileNameAt = 264, kStatusSetFileNameWidth = 37;
constexpr uint32_t kStatusSetFileCommentAt = 301, kStatusSetFileCommentWidth = 513;

int StatusSetFileSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusSetFileVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusSetFileGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

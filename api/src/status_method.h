// The print-method status record of the driver API (status 10): the method
// (normal, secure, proof, stored, merge, overlay and the three document-box
// methods) with the job values it needs: user ID, passwords, owner,
// document, merge file, overlay path and shared print data. Texts are ANSI
// in the system code page, each NUL-terminated inside its field; the
// password copies this code makes are wiped after use and never logged.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Bytes of the versions 1, 2 and 3 of the record.
constexpr int32_t kStatusMethodSizeV1 = 392;
constexpr int32_t kStatusMethodSizeV2 = 408;
constexpr int32_t kStatusMethodSizeV3 = 484;

int StatusMethodSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusMethodVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusMethodGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

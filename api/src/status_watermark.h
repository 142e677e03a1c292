// The watermark, header-footer and copy-guard status records of the driver
// API: the API's own edited watermark in slot 256 of the watermark list
// (16), the choice of the watermark to print (17), the header and footer
// stamps (47) and the copy guard with its pattern text (55).
#pragma once

#include <cstdint>

struct SettingsInstance;

constexpr int32_t kStatusCopyGuardSize = 172;
// The slot of the watermark list that the API edits.
constexpr int kStatusEditedWatermarkSlot = 256;

int StatusWatermarkSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusWatermarkVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusWatermarkGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

// Job codes kept in the printer's data: each code's setting item under the
// item's key name (for example "zdmUserCode") as REG_BINARY of its bytes.
// The job passwords, the authentication password and the network key are
// kept there only sealed for the local machine (CryptProtectData); a stored
// secret that does not open counts as missing.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SettingItem;

// The answer for a job code outside 1 to 11.
constexpr uint32_t kJobCodeUnknown = 0x20000001;
// Mask bits of the authentication codes 9 to 11, dropped unless feature
// level 0 is enabled.
constexpr uint32_t kJobMaskAuthentication = 0x3800;

// For each row of the job-item table whose bit is in the mask, the
// per-code operation below (codes 256 to 258 have none). 0.
uint32_t JobCodeLoadFromPrinterData(SettingsInstance* instance, uint32_t mask);
uint32_t JobCodeSaveItems(SettingsInstance* instance, uint32_t mask);
uint32_t JobCodeClearItems(SettingsInstance* instance, uint32_t mask);

// One job code 1 to 11 (9 to 11 only with feature level 0): 0, or
// kJobCodeUnknown with nothing done for any other code. Load leaves the
// item as it was when no stored value can be read; clear empties a text
// item (zero-filled) and sets zdmTelLine to 0 in the current buffer.
uint32_t JobCodeLoadItem(SettingsInstance* instance, uint32_t code);
uint32_t JobCodeSaveItem(SettingsInstance* instance, uint32_t code);
uint32_t JobCodeClearItem(SettingsInstance* instance, uint32_t code);

// 1 for the four items kept sealed (207, 208, 1113, 1114).
int JobCodeIsProtectedItem(uint32_t itemId);

// The item's printer-data value under its key name, under the settings
// mutex: 1, or 0 for a missing item or key name, a missing, oversized or
// unopenable value, or a mutex that cannot be held (the item is then
// unchanged / nothing is written).
int PrnReadJobCodeItem(HANDLE printer, SettingsInstance* instance, SettingItem* item);
int PrnWriteJobCodeItem(HANDLE printer, SettingsInstance* instance, SettingItem* item);

// The paper and layout status records of the driver API: paper size with
// custom sizes (7), output paper size (8), scaling (11) and N-up (14). All
// are 32 bytes; their versions add fields (orientation, centering, frame
// line) from the API levels of the structure-size table. Lengths are in the
// settings' display unit, which the items hold as 1200-dpi dots.
#pragma once

#include <cstdint>

struct SettingsInstance;

// 1 when both lengths (display units) are within the model's custom-size
// extents: below API level 16 the signed 16-bit points of capabilities 13
// and 14, from 16 the 32-bit pairs of 124 and 125. 0 when either is 0.
int StatusCheckCustomSize(SettingsInstance* session, int64_t width, int64_t length);

// The N-up kind (item 91) a type of item 92 implies, 0 for a type that
// leaves the kind as it is.
uint32_t StatusNupKindOfType(uint32_t type);

// Slots of the records (contracts in status_engine.h); the status id picks
// the record.
int StatusPaperSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusPaperVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int32_t StatusPaperGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);

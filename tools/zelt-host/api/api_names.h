// The names of the settings API's status records and capabilities, read
// from the table in api_names.def.
#pragma once

#include <cstdint>
#include <string>

// The name of a status record or of a capability, or none for an id the
// table does not hold.
const char* HostStatusName(uint32_t id);
const char* HostCapsName(int32_t id);
// "ID NAME", or the id alone for an id without a name (capabilities of
// 0x10000 and above in hex).
std::string HostStatusLabel(uint32_t id);
std::string HostCapsLabel(int32_t id);

// The meaning of a last-error code of a settings API session
// ("value refused" for 7), or none for a code the table does not hold.
const char* HostApiErrorName(int32_t code);
// "7 (value refused)", or the code alone.
std::string HostApiErrorLabel(int32_t code);

/*
 * Turns status ids, capability ids and session error codes into names and printable labels. The
 * first two tables come from one shared list, api_names.def, included twice under different
 * macros; the error table is written out below. Lookups go through Find, and the label functions
 * fall back to the bare number when it answers null, so an unknown id still prints.
 */
#include "tools/zelt-host/api/api_names.h"

#include <cstdio>
#include <string>

namespace {

// The 64-bit id holds unsigned status ids and signed capability ids and error codes, such as -1,
// without changing their value.
struct Named {
  int64_t id;
  const char* name;
};

// Both macros are defined for each inclusion, one of them empty, so the list yields rows of one
// kind.
constexpr Named kStatusNames[] = {
#define ZELT_STATUS_NAME(id, name) {id, name},
#define ZELT_CAPS_NAME(id, name)
#include "tools/zelt-host/api/api_names.def"
#undef ZELT_STATUS_NAME
#undef ZELT_CAPS_NAME
};

constexpr Named kCapsNames[] = {
#define ZELT_STATUS_NAME(id, name)
#define ZELT_CAPS_NAME(id, name) {id, name},
#include "tools/zelt-host/api/api_names.def"
#undef ZELT_STATUS_NAME
#undef ZELT_CAPS_NAME
};

// Searches in table order: the first row with the id wins, and null means there is none.
template <size_t N>
const char* Find(const Named (&table)[N], int64_t id) {
  for (const Named& row : table)
    if (row.id == id) return row.name;
  return nullptr;
}

}  // namespace

const char* HostStatusName(uint32_t id) { return Find(kStatusNames, id); }
const char* HostCapsName(int32_t id) { return Find(kCapsNames, id); }

std::string HostStatusLabel(uint32_t id) {
  const char* name = HostStatusName(id);
  return std::to_string(id) + (name != nullptr ? std::string(" ") + name : std::string());
}

std::string HostCapsLabel(int32_t id) {
  char text[24];
  // Large ids print in hexadecimal: 17 gives "17", 0x30000 gives "0x30000".
  std::snprintf(text, sizeof text, id >= 0x10000 ? "0x%x" : "%d", id);
  const char* name = HostCapsName(id);
  return text + (name != nullptr ? std::string(" ") + name : std::string());
}

namespace {

// The codes a session keeps (ZELTDrvGetLastError), by what records them.
constexpr Named kApiErrorNames[] = {
    {-1, "no code kept"},  // no session, or a level of 8 or lower
    {0, "no error"},
    {1, "unknown devmode mode"},
    {2, "status not supported"},
    {3, "not offered by this model family"},
    {5, "structure missing"},
    {6, "structure version too new"},
    {7, "value refused"},
    {8, "font not installed"},
    {9, "no edited watermark"},
    {10, "path or file refused"},
    {11, "character refused"},
    {15, "conflicts with other settings"},
    {100, "internal failure"},
    {200, "device query failed"},
    {201, "device query out of memory"},
    {202, "device query environment bad"},
    {1000, "user quality macro not selected"},
    {1002, "refused on a terminal server"},
};

}  // namespace

const char* HostApiErrorName(int32_t code) { return Find(kApiErrorNames, code); }

// Code 2 gives "2 (status not supported)"; 4 has no row and gives "4".
std::string HostApiErrorLabel(int32_t code) {
  const char* name = HostApiErrorName(code);
  return std::to_string(code) + (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

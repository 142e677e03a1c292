#include "tools/zelt-host/api/api_names.h"

#include <cstdio>
#include <string>

namespace {

struct Named {
  int64_t id;
  const char* name;
};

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
  std::snprintf(text, sizeof text, id >= 0x10000 ? "0x%x" : "%d", id);
  const char* name = HostCapsName(id);
  return text + (name != nullptr ? std::string(" ") + name : std::string());
}

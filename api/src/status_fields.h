// Reading and writing the fields of a status record, and the value check
// that every record's set makes before it writes an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/devmode/devmode_validate.h"

struct SettingsInstance;

inline uint32_t StatusFieldU32(const void* data, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(data) + offset, sizeof v);
  return v;
}
inline void StatusPutU32(void* out, size_t offset, uint32_t value) {
  std::memcpy(static_cast<uint8_t*>(out) + offset, &value, sizeof value);
}
inline int16_t StatusFieldS16(const void* data, size_t offset) {
  int16_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(data) + offset, sizeof v);
  return v;
}
inline void StatusPutS16(void* out, size_t offset, int64_t value) {
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(static_cast<uint8_t*>(out) + offset, &v, sizeof v);
}
// The model accepts the value for the item now.
inline bool StatusCheckItem(SettingsInstance* session, uint16_t item, int64_t value) {
  return DevmodeCheckItemValue(item, value, session) == 1;
}

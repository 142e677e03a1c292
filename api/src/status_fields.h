// Reading and writing the fields of a status record, the value check that
// every record's set makes before it writes an item, and the capability
// lists the records ask directly.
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

// The getter of a capability called directly (whatever the API level):
// whether it offers anything (a count neither -1 nor 0).
bool StatusCapsOffers(SettingsInstance* session, int32_t capsId);
// Whether value is in the list of 32-bit values that the getter answers
// directly, asked for its count and then into a buffer of that many values.
// 1: in it; 0: not in it or the list is empty; -1: the buffer cannot be had
// (100 recorded).
int StatusCapsListHolds(SettingsInstance* session, int32_t capsId, uint32_t value);

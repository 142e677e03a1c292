// The field layouts of the finishing, layout, colour and quality status
// records, by name, for the host program's api status and api set jobs.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostStatusField {
  const char* name;
  uint8_t offset;
  uint8_t width;  // 4: unsigned 32-bit; 2: signed 16-bit
};
constexpr int kHostStatusFieldsMax = 12;
struct HostStatusLayout {
  uint32_t id;
  HostStatusField fields[kHostStatusFieldsMax];  // ended by a null name
};

// The layout of a status, or none (a plain record or one the job does not
// know).
const HostStatusLayout* HostFindStatusLayout(uint32_t id);
// The field of that name, or none.
const HostStatusField* HostFindStatusField(const HostStatusLayout& layout, const char* name);
// The field's value in a record (16-bit fields sign-extended) and its store.
int64_t HostReadStatusField(const uint8_t* record, const HostStatusField& field);
void HostWriteStatusField(uint8_t* record, const HostStatusField& field, int64_t value);

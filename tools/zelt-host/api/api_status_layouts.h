// The field layouts of the status records with named fields (setting file,
// paper, print method, scaling, cover, mark paper, N-up, watermark,
// header-footer, copy guard, job and account values, presets, trays,
// chapters, finishing, layout, colour and quality), for the host program's
// api status and api set jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Kinds of fields: a number (width 4: unsigned 32-bit; 2: signed 16-bit),
// an ANSI text NUL-terminated inside its width, or a text that is a secret
// (a password), printed only as whether it is set.
constexpr uint8_t kHostFieldNumber = 0;
constexpr uint8_t kHostFieldText = 1;
constexpr uint8_t kHostFieldSecret = 2;
struct HostStatusField {
  const char* name;
  uint16_t offset;
  uint16_t width;
  uint8_t kind = kHostFieldNumber;
};
constexpr int kHostStatusFieldsMax = 24;
struct HostStatusLayout {
  uint32_t id;
  HostStatusField fields[kHostStatusFieldsMax];  // ended by a null name
  uint16_t size = 32;                            // bytes of the record the set sends
};

// The layout of a status, or none (a plain record or one the job does not
// know).
const HostStatusLayout* HostFindStatusLayout(uint32_t id);
// The field of that name, or none.
const HostStatusField* HostFindStatusField(const HostStatusLayout& layout, const char* name);
// The field's value in a record (16-bit fields sign-extended) and its store.
int64_t HostReadStatusField(const uint8_t* record, const HostStatusField& field);
void HostWriteStatusField(uint8_t* record, const HostStatusField& field, int64_t value);
// A text field as printed: the text in quotes (up to its NUL or its width),
// or for a secret "set" or "empty", never its characters.
std::string HostShowStatusText(const uint8_t* record, const HostStatusField& field);
// Stores a text into its field; false when it leaves no room for the NUL.
bool HostWriteStatusText(uint8_t* record, const HostStatusField& field, const char* text);

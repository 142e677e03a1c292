/*
 * Maps field names to byte positions in the records of certain status ids, so that a record can be
 * printed or filled by name. A caller finds the layout by id, then a field by name or by walking
 * the layout, and passes that field to the read or write function with the record's bytes. The
 * table is constant, so the returned pointers stay valid for the whole run. Neither access
 * function checks the record's size: it must reach past the field's offset plus width.
 */
#include "tools/zelt-host/api_status_layouts.h"

#include <cstring>

namespace {

// The four 2-byte fields shared by several records, kept in one place so that their offsets can't
// drift apart.
#define OBJECT_FIELDS {"value", 8, 2}, {"text", 10, 2}, {"line", 12, 2}, {"image", 14, 2}

// Each field is name, byte offset, width in bytes. No row names the first 4 bytes of a record.
constexpr HostStatusLayout kLayouts[] = {
    {15, {{"type", 4, 4}, {"odd", 8, 4}, {"even", 12, 4}, {"switch", 28, 4}}},
    {18, {{"direction", 4, 4}, {"x", 8, 4}, {"y", 12, 4}, {"switch", 28, 4}}},
    {19, {{"type", 4, 4}, {"sheet", 8, 4}, {"cycle", 12, 4}, {"switch", 28, 4}}},
    {20, {{"value", 4, 4}, {"switch", 28, 4}}},
    {21, {{"value", 4, 4}, {"switch", 28, 4}}},
    {28, {{"rotation", 4, 4}, {"mode", 8, 4}, {"nup", 12, 4}, {"booklet", 16, 4}}},
    {34, {{"resolution", 4, 4}}},
    {35, {{"cyan", 4, 4}, {"magenta", 8, 4}, {"yellow", 12, 4}, {"black", 16, 4}}},
    {39, {OBJECT_FIELDS}},
    {40, {OBJECT_FIELDS}},
    {41, {OBJECT_FIELDS}},
    {42, {OBJECT_FIELDS}},
    {43,
     {{"red", 8, 2},
      {"green", 10, 2},
      {"blue", 12, 2},
      {"textred", 14, 2},
      {"textgreen", 16, 2},
      {"textblue", 18, 2},
      {"linered", 20, 2},
      {"linegreen", 22, 2},
      {"lineblue", 24, 2},
      {"imagered", 26, 2},
      {"imagegreen", 28, 2},
      {"imageblue", 30, 2}}},
    {46, {OBJECT_FIELDS}},
    {51, {{"value", 4, 4}, {"switch", 28, 4}}},
    {58, {{"switch", 4, 4}, {"orientation", 8, 4}}},
    {62, {{"mode", 4, 4}}},
    {64, {{"mode", 4, 4}, {"tray", 8, 4}, {"outside", 12, 4}}},
    {65, {{"mode", 4, 4}, {"tray", 8, 4}, {"outside", 12, 4}}},
    {68, {{"corner", 4, 4}, {"switch", 28, 4}}},
    {69, {{"overlap", 4, 4}}},
    {70, {{"crops", 4, 4}, {"first", 8, 4}}},
    {71, {{"inside", 4, 4}, {"outside", 8, 4}}},
    {73, {{"separation", 4, 4}}},
    {79, {{"type", 4, 4}, {"subtype", 8, 4}, {"flags", 12, 4}}},
    {262, {{"print", 4, 4}, {"balance", 8, 4}, {"quality", 12, 4}, {"use", 28, 4}}},
    {264, {{"level", 4, 4}, {"switch", 28, 4}}},
    {267, {OBJECT_FIELDS}},
    {269, {OBJECT_FIELDS}},
};

#undef OBJECT_FIELDS

}  // namespace

const HostStatusLayout* HostFindStatusLayout(uint32_t id) {
  for (const HostStatusLayout& layout : kLayouts)
    if (layout.id == id) return &layout;
  return nullptr;
}

const HostStatusField* HostFindStatusField(const HostStatusLayout& layout, const char* name) {
  for (const HostStatusField& field : layout.fields) {
    // Rows with fewer fields than the array holds leave the rest with null names; stopping here
    // keeps strcmp from getting a null pointer.
    if (field.name == nullptr) break;
    if (std::strcmp(field.name, name) == 0) return &field;
  }
  return nullptr;
}

int64_t HostReadStatusField(const uint8_t* record, const HostStatusField& field) {
  // 2-byte fields are signed, the others unsigned: bytes FF FF read as -1, but FF FF FF FF as
  // 4294967295.
  if (field.width == 2) {
    int16_t v;
    std::memcpy(&v, record + field.offset, sizeof v);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, record + field.offset, sizeof v);
  return v;
}

void HostWriteStatusField(uint8_t* record, const HostStatusField& field, int64_t value) {
  if (field.width == 2) {
    // Values are cut to the field's width without notice: 65537 is stored as 1 in a 2-byte field.
    // A -1 in a 4-byte field reads back as 4294967295.
    const int16_t v = static_cast<int16_t>(value);
    std::memcpy(record + field.offset, &v, sizeof v);
    return;
  }
  const uint32_t v = static_cast<uint32_t>(value);
  std::memcpy(record + field.offset, &v, sizeof v);
}

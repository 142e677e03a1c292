#include "tools/zelt-host/api/api_status_layouts.h"

#include <cstring>
#include <string>

namespace {

#define OBJECT_FIELDS {"value", 8, 2}, {"text", 10, 2}, {"line", 12, 2}, {"image", 14, 2}

constexpr uint8_t T = kHostFieldText, S = kHostFieldSecret;

constexpr HostStatusLayout kLayouts[] = {
    {1, {{"path", 4, 260, T}, {"name", 264, 37, T}, {"comment", 301, 513, T}}, 824},
    {7, {{"paper", 4, 4}, {"width", 8, 4}, {"length", 12, 4}, {"orientation", 16, 4}}},
    {8, {{"paper", 4, 4}, {"width", 8, 4}, {"length", 12, 4}, {"orientation", 16, 4}}},
    {10,
     {{"method", 4, 4},
      {"flags", 8, 4},
      {"user", 12, 9, T},
      {"jobpassword", 21, 5, S},
      {"storedpassword", 26, 5, S},
      {"owner", 31, 17, T},
      {"document", 48, 17, T},
      {"merge", 65, 65, T},
      {"overlay", 130, 260, T},
      {"longjobpassword", 390, 9, S},
      {"longstoredpassword", 399, 9, S},
      {"document8", 408, 17, T},
      {"document9", 425, 17, T},
      {"storedpassword9", 442, 9, S},
      {"document10", 451, 17, T},
      {"storedpassword10", 468, 9, S},
      {"shared", 480, 4}},
     484},
    {11, {{"type", 4, 4}, {"horizontal", 8, 4}, {"vertical", 12, 4}, {"centering", 16, 4}, {"switch", 28, 4}}},
    {12, {{"type", 4, 4}, {"tray", 8, 4}, {"switch", 28, 4}}},
    {13, {{"type", 4, 4}, {"tray", 8, 4}, {"switch", 28, 4}}},
    {14, {{"type", 4, 4}, {"line", 8, 4}, {"switch", 28, 4}}},
    {15, {{"type", 4, 4}, {"odd", 8, 4}, {"even", 12, 4}, {"switch", 28, 4}}},
    {16,
     {{"kind", 4, 4},
      {"position", 8, 4},
      {"opaque", 12, 4},
      {"pages", 16, 4},
      {"style", 20, 4},
      {"effect", 24, 4},
      {"colour", 28, 4},
      {"density", 32, 4},
      {"size", 36, 4},
      {"angle", 40, 4},
      {"text", 44, 33, T},
      {"font", 77, 32, T},
      {"file", 109, 263, T},
      {"linepitch", 372, 4},
      {"textpattern", 376, 4},
      {"tilepattern", 380, 4},
      {"tilecolour", 384, 4},
      {"tiledensity", 388, 4},
      {"tilemask", 392, 4},
      {"flags", 396, 4},
      {"secret", 400, 4},
      {"twoplane", 412, 4},
      {"order", 416, 4}},
     420},
    {17, {{"watermark", 4, 4}, {"switch", 28, 4}}},
    {18, {{"direction", 4, 4}, {"x", 8, 4}, {"y", 12, 4}, {"switch", 28, 4}}},
    {19, {{"type", 4, 4}, {"sheet", 8, 4}, {"cycle", 12, 4}, {"switch", 28, 4}}},
    {20, {{"value", 4, 4}, {"switch", 28, 4}}},
    {21, {{"value", 4, 4}, {"switch", 28, 4}}},
    {26, {{"flags", 8, 4}, {"user", 12, 9, T}}, 392},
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
    {47,
     {{"flags", 4, 4},
      {"font", 8, 32, T},
      {"size", 40, 4},
      {"dateposition", 44, 4},
      {"dateform", 48, 4},
      {"pageposition", 52, 4},
      {"pageform", 56, 4},
      {"textposition", 60, 4},
      {"textform", 64, 4},
      {"text", 68, 33, T},
      {"order", 104, 4}},
     108},
    {50, {{"subcode", 4, 4}, {"versiontext", 8, 16, T}, {"value", 24, 4}, {"second", 28, 4}, {"text", 40, 260, T}}, 300},
    {51, {{"value", 4, 4}, {"switch", 28, 4}}},
    {54, {{"mode", 4, 4}}},
    {55,
     {{"mode", 4, 4},
      {"colour", 8, 4},
      {"density", 12, 4},
      {"mask", 16, 4},
      {"pattern", 20, 4},
      {"text", 24, 65, T},
      {"font", 89, 32, T},
      {"size", 124, 4},
      {"style", 128, 4},
      {"angle", 132, 4},
      {"position", 136, 4},
      {"pitch", 140, 4},
      {"reverse", 144, 4},
      {"background", 148, 4}},
     172},
    {56, {{"name", 264, 37, T}, {"comment", 301, 513, T}, {"preset", 816, 4}}, 824},
    {58, {{"switch", 4, 4}, {"orientation", 8, 4}}},
    {59, {{"mode", 4, 4}, {"user", 8, 257, T}, {"password", 265, 259, S}}, 524},
    {60, {{"mode", 4, 4}, {"key", 8, 33, S}}, 44},
    {61, {{"loadshare", 4, 4}}},
    {62, {{"mode", 4, 4}}},
    {63,
     {{"source", 4, 4},
      {"paper", 8, 4},
      {"orientation", 12, 4},
      {"media", 16, 4},
      {"lock", 20, 4},
      {"landlengthmax", 24, 4},
      {"landlengthmin", 28, 4},
      {"landwidthmax", 32, 4},
      {"landwidthmin", 36, 4},
      {"portlengthmax", 40, 4},
      {"portlengthmin", 44, 4},
      {"portwidthmax", 48, 4},
      {"portwidthmin", 52, 4}},
     56},
    {64, {{"mode", 4, 4}, {"tray", 8, 4}, {"outside", 12, 4}}},
    {65, {{"mode", 4, 4}, {"tray", 8, 4}, {"outside", 12, 4}}},
    {67,
     {{"switch", 4, 4},
      {"operation", 8, 4},
      {"count", 12, 4},
      {"chapter", 16, 4},
      {"first", 20, 4},
      {"kind", 24, 4},
      {"tray", 28, 4},
      {"print", 32, 4},
      {"last", 36, 4}},
     40},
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
    if (field.name == nullptr) break;
    if (std::strcmp(field.name, name) == 0) return &field;
  }
  return nullptr;
}

int64_t HostReadStatusField(const uint8_t* record, const HostStatusField& field) {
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
    const int16_t v = static_cast<int16_t>(value);
    std::memcpy(record + field.offset, &v, sizeof v);
    return;
  }
  const uint32_t v = static_cast<uint32_t>(value);
  std::memcpy(record + field.offset, &v, sizeof v);
}

std::string HostShowStatusText(const uint8_t* record, const HostStatusField& field) {
  const char* text = reinterpret_cast<const char*>(record + field.offset);
  const void* end = std::memchr(text, 0, field.width);
  const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : field.width;
  if (field.kind == kHostFieldSecret) return n == 0 ? "empty" : "set";
  return "\"" + std::string(text, n) + "\"";
}

bool HostWriteStatusText(uint8_t* record, const HostStatusField& field, const char* text) {
  const size_t n = std::strlen(text);
  if (n >= field.width) return false;
  std::memset(record + field.offset, 0, field.width);
  std::memcpy(record + field.offset, text, n);
  return true;
}

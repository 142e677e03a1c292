#include "tools/zelt-host/api/show_api_caps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/zelt-host/api/api_names.h"
#include "tools/zelt-host/api/show_api.h"

namespace {

using GetLastErrorFn = int32_t (*)(uint32_t);
using GetCapsFn = int32_t (*)(uint32_t, int32_t, void*);

// How an outside caller reads each answer.
enum class Form { Number, List, Names, Sizes, Point, Pair };
struct CapsForm {
  int32_t id;
  Form form;
  int width;  // bytes per name
};
constexpr CapsForm kForms[] = {
    {2, Form::List, 0},    {3, Form::Names, 24},   {4, Form::List, 0},     {5, Form::Names, 64},
    {6, Form::List, 0},    {7, Form::Names, 64},   {10, Form::List, 0},    {11, Form::Names, 64},
    {12, Form::Sizes, 0},  {13, Form::Point, 0},   {14, Form::Point, 0},   {15, Form::List, 0},
    {16, Form::Names, 64}, {54, Form::List, 0},    {56, Form::List, 0},    {61, Form::List, 0},
    {107, Form::List, 0},  {124, Form::Pair, 0},   {125, Form::Pair, 0},   {127, Form::Names, 260},
    {266, Form::List, 0},  {267, Form::Names, 64}, {268, Form::List, 0},   {269, Form::Names, 64},
    {271, Form::List, 0},  {272, Form::Names, 64}, {275, Form::List, 0},   {277, Form::List, 0},
    {278, Form::List, 0},  {279, Form::Names, 64}, {281, Form::List, 0},   {282, Form::Names, 64},
    {18, Form::List, 0},   {20, Form::Point, 0},   {21, Form::Point, 0},   {30, Form::List, 0},
    {32, Form::List, 0},   {33, Form::Names, 64},  {39, Form::List, 0},    {40, Form::List, 0},
    {41, Form::List, 0},   {45, Form::List, 0},    {47, Form::List, 0},    {66, Form::List, 0},
    {67, Form::List, 0},   {75, Form::List, 0},    {77, Form::List, 0},    {85, Form::List, 0},
    {86, Form::Names, 64}, {92, Form::List, 0},    {93, Form::List, 0},    {103, Form::List, 0},
    {104, Form::List, 0},  {105, Form::List, 0},   {106, Form::List, 0},   {109, Form::List, 0},
};

CapsForm FormOf(int32_t id) {
  for (const CapsForm& f : kForms)
    if (f.id == id) return f;
  return CapsForm{id, Form::Number, 0};
}

// Every capability id of the interface.
std::vector<int32_t> AllIds() {
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 127; ++id) ids.push_back(id);
  for (int32_t id = 257; id <= 282; ++id) ids.push_back(id);
  ids.push_back(0x30000);
  return ids;
}

bool ParseId(const char* text, int32_t* id) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  *id = static_cast<int32_t>(value);
  return true;
}

void ShowOne(uint32_t handle, int32_t id, GetCapsFn getCaps, GetLastErrorFn lastError, FILE* out) {
  const CapsForm f = FormOf(id);
  const std::string name = "id " + HostCapsLabel(id);
  if (f.form == Form::Number) {
    std::fprintf(out, "%s: %d\n", name.c_str(), getCaps(handle, id, nullptr));
    return;
  }
  if (f.form == Form::Point) {
    int16_t point[2] = {};
    const int32_t answer = getCaps(handle, id, point);
    std::fprintf(out, "%s: %d,%d (%d)\n", name.c_str(), point[0], point[1], answer);
    return;
  }
  if (f.form == Form::Pair) {
    int32_t pair[2] = {};
    const int32_t answer = getCaps(handle, id, pair);
    std::fprintf(out, "%s: %d %d (%d)\n", name.c_str(), pair[0], pair[1], answer);
    return;
  }
  const int32_t n = getCaps(handle, id, nullptr);
  if (n <= 0) {
    std::fprintf(out, "%s (%d)\n", name.c_str(), n);
    return;
  }
  const size_t element = f.form == Form::Names ? static_cast<size_t>(f.width)
                         : f.form == Form::Sizes ? 2 * sizeof(int32_t)
                                                 : sizeof(uint32_t);
  std::vector<uint8_t> block(static_cast<size_t>(n) * element);
  const int32_t got = getCaps(handle, id, block.data());
  if (got != n) {
    std::fprintf(out, "%s (%d): failed (%d), last error %s\n", name.c_str(), n, got,
                 HostApiErrorLabel(lastError(handle)).c_str());
    return;
  }
  std::string line = name + " (" + std::to_string(n) + "):";
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* at = block.data() + static_cast<size_t>(i) * element;
    if (f.form == Form::Names) {
      // Each slot holds its terminator; a slot without one prints cut.
      const void* end = std::memchr(at, 0, element);
      const size_t length = end != nullptr ? static_cast<const uint8_t*>(end) - at : element;
      line += " \"";
      line.append(reinterpret_cast<const char*>(at), length);
      line += '"';
    } else if (f.form == Form::Sizes) {
      int32_t size[2];
      std::memcpy(size, at, sizeof size);
      line += ' ';
      line += std::to_string(size[0]);
      line += 'x';
      line += std::to_string(size[1]);
    } else {
      uint32_t value;
      std::memcpy(&value, at, sizeof value);
      line += ' ';
      line += std::to_string(value);
    }
  }
  std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace

int HostShowApiCaps(const std::vector<const char*>& words, FILE* out) {
  std::vector<int32_t> ids;
  for (const char* word : words) {
    int32_t id = 0;
    if (!ParseId(word, &id)) {
      std::fprintf(out, "not a capability id: %s\n", word != nullptr ? word : "(none)");
      return 2;
    }
    ids.push_back(id);
  }
  if (ids.empty()) ids = AllIds();
  HostApiSession session;
  void* exported = nullptr;
  if (!HostApiOpenSession("ZELTDrvGetCaps", &exported, &session, out)) return 1;
  auto getCaps = reinterpret_cast<GetCapsFn>(exported);
  const uint32_t handle = session.handle;
  int rc = 1;
  if (handle != 0) {
    for (int32_t id : ids) ShowOne(handle, id, getCaps, session.lastError, out);
    rc = 0;
  }
  HostApiCloseSession(&session, out);
  return rc;
}

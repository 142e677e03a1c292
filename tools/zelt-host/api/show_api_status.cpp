#include "tools/zelt-host/api/show_api_status.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/modules.h"
#include "tools/zelt-host/api/api_names.h"
#include "tools/zelt-host/api/api_status_layouts.h"
#include "tools/zelt-host/api/show_api.h"

namespace {

using GetStatusFn = int32_t (*)(uint32_t, uint32_t, void*, uint32_t);
using SetStatusFn = int32_t (*)(uint32_t, uint32_t, void*, uint8_t*, int32_t);
using GetCapsFn = int32_t (*)(uint32_t, int32_t, void*);

constexpr uint32_t kRecordBytes = 32;
constexpr uint32_t kBitmapBytes = 64;

// Statuses whose record is the plain layout: the version, then the value.
constexpr uint32_t kPlainIds[] = {2,  3,  4,  5,  6,  9,  22, 23, 24, 25,  27,  29,  30,  31,  32, 33, 38,
                                  45, 48, 49, 52, 53, 57, 66, 72, 74, 75, 76, 77, 78, 257, 263, 265, 266, 268};

bool IsPlain(uint32_t id) {
  for (uint32_t p : kPlainIds)
    if (p == id) return true;
  return false;
}

bool ParseNumber(const char* text, uint32_t* value) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

uint32_t Field(const uint8_t* record, size_t offset) {
  uint32_t v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

bool Bit(const uint8_t* bitmap, uint32_t id) { return (bitmap[(id - 1) >> 3] & (0x80 >> ((id - 1) & 7))) != 0; }

// The value of a field as printed: a number, a text in quotes, or whether a
// secret is set.
std::string FieldText(const uint8_t* record, const HostStatusField& field) {
  if (field.kind != kHostFieldNumber) return HostShowStatusText(record, field);
  return std::to_string(HostReadStatusField(record, field));
}

// Stores FIELD=VALUE words into a record of the layout; false (with the
// reason printed) for a word that is not one or a value that does not fit.
bool ApplyWords(const HostStatusLayout& layout, const std::vector<const char*>& words, uint8_t* record,
                uint32_t* version, FILE* out) {
  for (const char* word : words) {
    const char* eq = word != nullptr ? std::strchr(word, '=') : nullptr;
    if (eq == nullptr) {
      std::fprintf(out, "not FIELD=NUMBER: %s\n", word != nullptr ? word : "(none)");
      return false;
    }
    const std::string name(word, eq);
    const HostStatusField* field = name == "version" ? nullptr : HostFindStatusField(layout, name.c_str());
    if (name != "version" && field == nullptr) {
      std::fprintf(out, "status %u has no field %s\n", layout.id, name.c_str());
      return false;
    }
    if (field != nullptr && field->kind != kHostFieldNumber) {
      if (!HostWriteStatusText(record, *field, eq + 1)) {
        std::fprintf(out, "too long for %s: %s\n", name.c_str(), eq + 1);
        return false;
      }
      continue;
    }
    uint32_t value = 0;
    if (!ParseNumber(eq + 1, &value)) {
      std::fprintf(out, "not FIELD=NUMBER: %s\n", word);
      return false;
    }
    if (field == nullptr) {
      if (version != nullptr) *version = value;
      continue;
    }
    HostWriteStatusField(record, *field, static_cast<int32_t>(value));
  }
  return true;
}

// The newest structure version of a status whose version-0 size is 0 (a
// versioned record answers the empty row of version 0 there, yet fills its
// first layout): the last version that answers a size, asked without a
// buffer. 0 and size unchanged for every other status.
constexpr uint32_t kNewestVersionAsked = 3;
uint32_t NewestVersion(uint32_t handle, uint32_t id, GetStatusFn getStatus, int32_t* size) {
  if (*size != 0) return 0;
  uint32_t newest = 0;
  for (uint32_t version = 1; version <= kNewestVersionAsked; ++version) {
    const int32_t s = getStatus(handle, id, nullptr, version);
    if (s <= 0) break;
    newest = version;
    *size = s;
  }
  return newest;
}

void ShowOne(uint32_t handle, uint32_t id, const std::vector<const char*>& inputs, GetStatusFn getStatus,
             int32_t (*lastError)(uint32_t), FILE* out) {
  const std::string label = "status " + HostStatusLabel(id);
  int32_t size = getStatus(handle, id, nullptr, 0);
  if (size < 0) {
    std::fprintf(out, "%s: failed, last error %d\n", label.c_str(), lastError(handle));
    return;
  }
  const uint32_t version = NewestVersion(handle, id, getStatus, &size);
  if (size == 0) {
    // No version has a layout here: a buffer would be filled past its size.
    std::fprintf(out, "%s: 0 bytes\n", label.c_str());
    return;
  }
  const HostStatusLayout* layout = HostFindStatusLayout(id);
  std::vector<uint8_t> record(size > 0 ? static_cast<size_t>(size) : 1, 0);
  if (layout != nullptr && !inputs.empty()) {
    if (record.size() < layout->size) record.resize(layout->size, 0);
    if (!ApplyWords(*layout, inputs, record.data(), nullptr, out)) return;
  }
  const int32_t got = getStatus(handle, id, record.data(), version);
  if (got != size) {
    std::fprintf(out, "%s: failed (%d), last error %d\n", label.c_str(), got, lastError(handle));
    return;
  }
  if (layout != nullptr && got >= static_cast<int32_t>(kRecordBytes)) {
    std::string line = label + ": version " + std::to_string(Field(record.data(), 0));
    for (const HostStatusField& field : layout->fields) {
      if (field.name == nullptr) break;
      // Fields of newer versions than the one answered are not shown.
      if (field.offset + field.width > got) continue;
      line += std::string(", ") + field.name + " " + FieldText(record.data(), field);
    }
    std::fprintf(out, "%s\n", line.c_str());
  } else if (IsPlain(id) && got >= static_cast<int32_t>(kRecordBytes)) {
    std::fprintf(out, "%s: version %u, value %u\n", label.c_str(), Field(record.data(), 0), Field(record.data(), 4));
  } else {
    std::fprintf(out, "%s: %d bytes\n", label.c_str(), got);
  }
}

// The status ids of the session's supported bitmap.
std::vector<uint32_t> SupportedIds(void* dll, uint32_t handle) {
  std::vector<uint32_t> ids;
  auto getCaps = reinterpret_cast<GetCapsFn>(GetProcAddress(static_cast<HMODULE>(dll), "ZELTDrvGetCaps"));
  if (getCaps == nullptr) return ids;
  uint8_t bits[kBitmapBytes] = {};
  const int32_t bytes = getCaps(handle, 0, bits);
  for (uint32_t id = 1; bytes > 0 && id <= static_cast<uint32_t>(bytes) * 8; ++id)
    if (Bit(bits, id)) ids.push_back(id);
  return ids;
}

// Sets the record and prints the answer (after what the caller printed),
// the marked ids and the last error. 0 when the set answered 0, else 1.
int SetAndReport(const HostApiSession& session, SetStatusFn setStatus, uint32_t id, uint8_t* record, FILE* out) {
  uint8_t changed[kBitmapBytes] = {};
  const int32_t answer = setStatus(session.handle, id, record, changed, 0);
  std::fprintf(out, "%d\n", answer);
  std::string marked = "changed:";
  const char* separator = " ";
  for (uint32_t bit = 1; bit <= kBitmapBytes * 8; ++bit) {
    if (!Bit(changed, bit)) continue;
    marked += separator + HostStatusLabel(bit);
    separator = ", ";
  }
  if (separator[0] == ' ') marked += " none";
  std::fprintf(out, "%s\nlast error: %d\n", marked.c_str(), session.lastError(session.handle));
  // What the set left lives in this session only: it is read back before
  // the session ends.
  auto getStatus = reinterpret_cast<GetStatusFn>(GetProcAddress(static_cast<HMODULE>(session.dll), "ZELTDrvGetStatus"));
  if (getStatus != nullptr) ShowOne(session.handle, id, {}, getStatus, session.lastError, out);
  return answer == 0 ? 0 : 1;
}

}  // namespace

int HostShowApiStatus(const std::vector<const char*>& words, FILE* out) {
  // Each id, with the FIELD=VALUE words after it as the input of its get.
  std::vector<std::pair<uint32_t, std::vector<const char*>>> ids;
  for (const char* word : words) {
    if (word != nullptr && std::strchr(word, '=') != nullptr && !ids.empty()) {
      ids.back().second.push_back(word);
      continue;
    }
    uint32_t id = 0;
    if (!ParseNumber(word, &id)) {
      std::fprintf(out, "not a status id: %s\n", word != nullptr ? word : "(none)");
      return 2;
    }
    ids.push_back({id, {}});
  }
  HostApiSession session;
  void* exported = nullptr;
  if (!HostApiOpenSession("ZELTDrvGetStatus", &exported, &session, out)) return 1;
  auto getStatus = reinterpret_cast<GetStatusFn>(exported);
  int rc = 1;
  if (session.handle != 0) {
    if (ids.empty())
      for (uint32_t id : SupportedIds(session.dll, session.handle)) ids.push_back({id, {}});
    for (const auto& [id, inputs] : ids) ShowOne(session.handle, id, inputs, getStatus, session.lastError, out);
    rc = 0;
  }
  HostApiCloseSession(&session, out);
  return rc;
}

int HostSetApiStatus(const char* idWord, const char* valueWord, const char* onOffWord, FILE* out) {
  uint32_t id = 0, value = 0, onOff = 0;
  if (!ParseNumber(idWord, &id) || !ParseNumber(valueWord, &value) ||
      (onOffWord != nullptr && !ParseNumber(onOffWord, &onOff))) {
    std::fprintf(out, "ID, VALUE and SWITCH are numbers, not '%s %s%s%s'\n", idWord != nullptr ? idWord : "",
                 valueWord != nullptr ? valueWord : "", onOffWord != nullptr ? " " : "", onOffWord != nullptr ? onOffWord : "");
    return 2;
  }
  HostApiSession session;
  void* exported = nullptr;
  if (!HostApiOpenSession("ZELTDrvSetStatus", &exported, &session, out)) return 1;
  auto setStatus = reinterpret_cast<SetStatusFn>(exported);
  int rc = 1;
  if (session.handle != 0) {
    uint8_t record[kRecordBytes] = {};
    const uint32_t version = 1;
    std::memcpy(record, &version, 4);
    std::memcpy(record + 4, &value, 4);
    if (onOffWord != nullptr) std::memcpy(record + 28, &onOff, 4);
    std::fprintf(out, "set %s to %u: ", HostStatusLabel(id).c_str(), value);
    rc = SetAndReport(session, setStatus, id, record, out);
  }
  HostApiCloseSession(&session, out);
  return rc;
}

int HostSetApiStatusFields(const char* idWord, const std::vector<const char*>& words, FILE* out) {
  uint32_t id = 0;
  const HostStatusLayout* layout = ParseNumber(idWord, &id) ? HostFindStatusLayout(id) : nullptr;
  if (layout == nullptr) {
    std::fprintf(out, "status %s has no named fields: set it as ID VALUE [SWITCH]\n", idWord != nullptr ? idWord : "");
    return 2;
  }
  std::vector<uint8_t> record(layout->size, 0);
  uint32_t version = 1;
  if (!ApplyWords(*layout, words, record.data(), &version, out)) return 2;
  std::memcpy(record.data(), &version, sizeof version);
  HostApiSession session;
  void* exported = nullptr;
  if (!HostApiOpenSession("ZELTDrvSetStatus", &exported, &session, out)) return 1;
  auto setStatus = reinterpret_cast<SetStatusFn>(exported);
  int rc = 1;
  if (session.handle != 0) {
    std::fprintf(out, "set %s: ", HostStatusLabel(id).c_str());
    rc = SetAndReport(session, setStatus, id, record.data(), out);
  }
  HostApiCloseSession(&session, out);
  return rc;
}

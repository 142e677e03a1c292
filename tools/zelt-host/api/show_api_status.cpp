#include "tools/zelt-host/api/show_api_status.h"

#include <cerrno>
#include <cstdio>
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
#include "tools/zelt-host/common/command_table.h"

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

// Reads one status and prints its line; false when the read failed.
bool ShowOne(uint32_t handle, uint32_t id, const std::vector<const char*>& inputs, GetStatusFn getStatus,
             int32_t (*lastError)(uint32_t), FILE* out) {
  const std::string label = "status " + HostStatusLabel(id);
  int32_t size = getStatus(handle, id, nullptr, 0);
  if (size < 0) {
    std::fprintf(out, "%s: failed, last error %s\n", label.c_str(), HostApiErrorLabel(lastError(handle)).c_str());
    return false;
  }
  const uint32_t version = NewestVersion(handle, id, getStatus, &size);
  if (size == 0) {
    // No version has a layout here: a buffer would be filled past its size.
    std::fprintf(out, "%s: 0 bytes\n", label.c_str());
    return true;
  }
  const HostStatusLayout* layout = HostFindStatusLayout(id);
  std::vector<uint8_t> record(size > 0 ? static_cast<size_t>(size) : 1, 0);
  if (layout != nullptr && !inputs.empty()) {
    if (record.size() < layout->size) record.resize(layout->size, 0);
    if (!ApplyWords(*layout, inputs, record.data(), nullptr, out)) return false;
  }
  const int32_t got = getStatus(handle, id, record.data(), version);
  if (got != size) {
    std::fprintf(out, "%s: failed (%d), last error %s\n", label.c_str(), got,
                 HostApiErrorLabel(lastError(handle)).c_str());
    return false;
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
  return true;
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
  std::fprintf(out, "%s\nlast error: %s\n", marked.c_str(), HostApiErrorLabel(session.lastError(session.handle)).c_str());
  // What the set left lives in this session only: it is read back before
  // the session ends.
  auto getStatus = reinterpret_cast<GetStatusFn>(GetProcAddress(static_cast<HMODULE>(session.dll), "ZELTDrvGetStatus"));
  if (getStatus != nullptr) ShowOne(session.handle, id, {}, getStatus, session.lastError, out);
  return answer == 0 ? 0 : 1;
}

// A set record ready to hand to ZELTDrvSetStatus, with what is printed
// before its answer.
struct SetRecord {
  uint32_t id = 0;
  std::vector<uint8_t> data;
  std::string title;
};

// ID VALUE [SWITCH] or ID FIELD=VALUE ... (the second form when the word
// after the id has an equals sign, or when asked for); false with the
// reason printed.
bool ParseSetRecord(const std::vector<const char*>& words, SetRecord* record, FILE* out, bool byFields = false) {
  const char* idWord = words.empty() ? nullptr : words[0];
  const bool fields = byFields || (words.size() >= 2 && std::strchr(words[1], '=') != nullptr);
  if (fields) {
    uint32_t id = 0;
    const HostStatusLayout* layout = ParseNumber(idWord, &id) ? HostFindStatusLayout(id) : nullptr;
    if (layout == nullptr) {
      std::fprintf(out, "status %s has no named fields: set it as ID VALUE [SWITCH]\n", idWord != nullptr ? idWord : "");
      return false;
    }
    record->id = id;
    record->data.assign(layout->size, 0);
    uint32_t version = 1;
    if (!ApplyWords(*layout, std::vector<const char*>(words.begin() + 1, words.end()), record->data.data(), &version,
                    out))
      return false;
    std::memcpy(record->data.data(), &version, sizeof version);
    record->title = "set " + HostStatusLabel(id);
    return true;
  }
  if (words.size() > 3) {
    std::fprintf(out, "unexpected argument '%s'\n", words[3]);
    return false;
  }
  const char* valueWord = words.size() > 1 ? words[1] : nullptr;
  const char* onOffWord = words.size() > 2 ? words[2] : nullptr;
  uint32_t id = 0, value = 0, onOff = 0;
  if (valueWord == nullptr) {
    std::fprintf(out, "missing argument VALUE after %s\n", idWord != nullptr ? idWord : "set");
    return false;
  }
  if (!ParseNumber(idWord, &id) || !ParseNumber(valueWord, &value) ||
      (onOffWord != nullptr && !ParseNumber(onOffWord, &onOff))) {
    std::fprintf(out, "ID, VALUE and SWITCH are numbers, not '%s %s%s%s'\n", idWord, valueWord,
                 onOffWord != nullptr ? " " : "", onOffWord != nullptr ? onOffWord : "");
    return false;
  }
  record->id = id;
  record->data.assign(kRecordBytes, 0);
  const uint32_t version = 1;
  std::memcpy(record->data.data(), &version, 4);
  std::memcpy(record->data.data() + 4, &value, 4);
  if (onOffWord != nullptr) std::memcpy(record->data.data() + 28, &onOff, 4);
  record->title = "set " + HostStatusLabel(id) + " to " + std::to_string(value);
  return true;
}

std::vector<const char*> Pointers(const std::vector<std::string>& words) {
  std::vector<const char*> out;
  for (const std::string& word : words) out.push_back(word.c_str());
  return out;
}

// Writes the devmode a step was handed and says so on the job's output.
bool WriteDevmode(const HostApiStep& step, const std::vector<uint8_t>& devmode, FILE* out) {
  std::string path;
  if (!HostResolveFileArgument(step.outFile, &path)) {
    std::fprintf(out, "cannot write %s: no path of the host root's machine\n", step.outFile.c_str());
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  const int opened = errno;
  const bool written = file != nullptr && std::fwrite(devmode.data(), 1, devmode.size(), file) == devmode.size();
  const int failed = file == nullptr ? opened : errno;
  if (file != nullptr && std::fclose(file) != 0 && written) {
    std::fprintf(out, "cannot write %s: %s\n", HostShownPath(step.outFile, path).c_str(), std::strerror(errno));
    return false;
  }
  if (!written) {
    std::fprintf(out, "cannot write %s: %s\n", HostShownPath(step.outFile, path).c_str(), std::strerror(failed));
    return false;
  }
  std::fprintf(out, "wrote %s (%zu bytes)\n", step.outFile.c_str(), devmode.size());
  return true;
}

// Splits a script line into words: blanks separate them, double quotes keep
// a word's blanks.
std::vector<std::string> ScriptWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

}  // namespace

bool HostParseApiSetWords(const std::vector<const char*>& words, const char* outFile, std::vector<HostApiStep>* steps,
                          FILE* out) {
  // Records are separated by a comma, as a word of its own or at the end of
  // a record's last word.
  std::vector<std::vector<std::string>> records(1);
  for (const char* w : words) {
    std::string word = w != nullptr ? w : "";
    const bool ends = !word.empty() && word.back() == ',';
    if (ends) word.pop_back();
    if (!word.empty()) records.back().push_back(word);
    if (ends) records.emplace_back();
  }
  for (const std::vector<std::string>& record : records) {
    if (record.empty()) {
      std::fprintf(out, "an empty record between commas\n");
      return false;
    }
    SetRecord parsed;
    if (!ParseSetRecord(Pointers(record), &parsed, out)) return false;
    steps->push_back({HostApiStep::kSet, record, ""});
  }
  if (outFile != nullptr) steps->push_back({HostApiStep::kDevmode, {"current"}, outFile});
  return true;
}

bool HostParseApiScript(const std::string& text, std::vector<HostApiStep>* steps, FILE* out) {
  size_t at = 0;
  for (int line = 1; at < text.size() || line == 1; ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> words = ScriptWords(text.substr(at, end - at));
    at = end + 1;
    if (words.empty() || words[0][0] == '#') {
      if (end >= text.size()) break;
      continue;
    }
    const std::string& step = words[0];
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    char where[32];
    std::snprintf(where, sizeof where, "line %d: ", line);
    FILE* said = std::tmpfile();
    bool ok = said != nullptr;
    if (!ok) {
      std::fprintf(out, "%sno room to check the step\n", where);
      return false;
    }
    if (step == "set") {
      SetRecord parsed;
      ok = ParseSetRecord(Pointers(rest), &parsed, said);
      if (ok) steps->push_back({HostApiStep::kSet, rest, ""});
    } else if (step == "status") {
      uint32_t id = 0;
      ok = !rest.empty() && ParseNumber(rest[0].c_str(), &id);
      for (size_t i = 1; ok && i < rest.size(); ++i) ok = rest[i].find('=') != std::string::npos;
      if (ok) steps->push_back({HostApiStep::kStatus, rest, ""});
      else std::fprintf(said, "status takes ID [FIELD=VALUE ...]\n");
    } else if (step == "devmode") {
      const bool withOut = rest.size() == 3 && rest[1] == "--out";
      ok = (rest.size() == 1 || withOut) && HostApiDevmodeFlags(rest[0].c_str()) != 0;
      if (ok) steps->push_back({HostApiStep::kDevmode, {rest[0]}, withOut ? rest[2] : ""});
      else std::fprintf(said, "devmode takes defaults|stored|current [--out FILE]\n");
    } else {
      ok = false;
      std::fprintf(said, "'%s' is no step (set, status or devmode)\n", step.c_str());
    }
    if (!ok) {
      std::rewind(said);
      char reason[512] = {};
      if (std::fgets(reason, sizeof reason, said) == nullptr) reason[0] = 0;
      std::fclose(said);
      std::fprintf(out, "%s%s", where, reason);
      if (reason[0] == 0 || reason[std::strlen(reason) - 1] != '\n') std::fputc('\n', out);
      return false;
    }
    std::fclose(said);
    if (end >= text.size()) break;
  }
  if (steps->empty()) {
    std::fprintf(out, "the script has no step\n");
    return false;
  }
  return true;
}

int HostRunApiSteps(const std::vector<HostApiStep>& steps, FILE* out) {
  HostApiSession session;
  void* exported = nullptr;
  if (!HostApiOpenSession("ZELTDrvSetStatus", &exported, &session, out)) return 1;
  auto setStatus = reinterpret_cast<SetStatusFn>(exported);
  auto getStatus = reinterpret_cast<GetStatusFn>(GetProcAddress(static_cast<HMODULE>(session.dll), "ZELTDrvGetStatus"));
  const int opened = session.handle != 0 && getStatus != nullptr ? 0 : 1;
  int rc = opened;
  for (const HostApiStep& step : opened == 0 ? steps : std::vector<HostApiStep>{}) {
    const std::vector<const char*> words = Pointers(step.words);
    bool ok = false;
    if (step.kind == HostApiStep::kSet) {
      SetRecord record;
      if (ParseSetRecord(words, &record, out)) {
        std::fprintf(out, "%s: ", record.title.c_str());
        ok = SetAndReport(session, setStatus, record.id, record.data.data(), out) == 0;
      }
    } else if (step.kind == HostApiStep::kStatus) {
      uint32_t id = 0;
      ok = ParseNumber(words[0], &id) &&
           ShowOne(session.handle, id, std::vector<const char*>(words.begin() + 1, words.end()), getStatus,
                   session.lastError, out);
    } else {
      std::vector<uint8_t> devmode;
      ok = HostApiSessionDevmode(session, words[0], out, &devmode) == 0 &&
           (step.outFile.empty() || WriteDevmode(step, devmode, out));
    }
    if (!ok) rc = 1;
  }
  HostApiCloseSession(&session, out);
  return rc;
}

int HostShowApiStatus(const std::vector<const char*>& words, FILE* out) {
  // Each id, with the FIELD=VALUE words after it as the input of its get.
  std::vector<HostApiStep> steps;
  for (const char* word : words) {
    if (word != nullptr && std::strchr(word, '=') != nullptr && !steps.empty()) {
      steps.back().words.push_back(word);
      continue;
    }
    uint32_t id = 0;
    if (!ParseNumber(word, &id)) {
      std::fprintf(out, "not a status id: %s\n", word != nullptr ? word : "(none)");
      return 2;
    }
    steps.push_back({HostApiStep::kStatus, {word}, ""});
  }
  if (!steps.empty()) return HostRunApiSteps(steps, out);
  // No ids: every id the session supports.
  HostApiSession session;
  void* exported = nullptr;
  if (!HostApiOpenSession("ZELTDrvGetStatus", &exported, &session, out)) return 1;
  auto getStatus = reinterpret_cast<GetStatusFn>(exported);
  int rc = 1;
  if (session.handle != 0) {
    // A survey of every id: a record that cannot be read now is reported
    // on its line, not a fault of the command.
    rc = 0;
    for (uint32_t id : SupportedIds(session.dll, session.handle))
      ShowOne(session.handle, id, {}, getStatus, session.lastError, out);
  }
  HostApiCloseSession(&session, out);
  return rc;
}

int HostSetApiStatus(const char* idWord, const char* valueWord, const char* onOffWord, FILE* out) {
  std::vector<const char*> words = {idWord, valueWord};
  if (onOffWord != nullptr) words.push_back(onOffWord);
  SetRecord record;
  if (!ParseSetRecord(words, &record, out)) return 2;
  std::vector<std::string> stepWords;
  for (const char* word : words) stepWords.push_back(word != nullptr ? word : "");
  return HostRunApiSteps({{HostApiStep::kSet, stepWords, ""}}, out);
}

int HostSetApiStatusFields(const char* idWord, const std::vector<const char*>& words, FILE* out) {
  std::vector<const char*> all = {idWord};
  all.insert(all.end(), words.begin(), words.end());
  SetRecord record;
  if (!ParseSetRecord(all, &record, out, true)) return 2;
  std::vector<std::string> stepWords;
  for (const char* word : all) stepWords.push_back(word != nullptr ? word : "");
  return HostRunApiSteps({{HostApiStep::kSet, stepWords, ""}}, out);
}

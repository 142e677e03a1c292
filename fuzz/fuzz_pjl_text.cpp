// "@PJL SET" texts of an outside program: a base text and update lines
// (separated by NUL bytes in the input) handed to an exclusive session on
// the sample printer, with the change lists, value lists and the rewritten
// base read back. Every text the session hands out must be made of lines of
// the grammar it accepts, and a reading call must never write past the
// size it reported.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/src/exc_engine.h"
#include "api/src/exc_session.h"
#include "fuzz/fuzz_host.h"
#include "settings/settings_flavour.h"

namespace {

constexpr char kPrinter[] = "Zelt Sample Printer";

// Every line of a text handed out parses, and the text ends with them.
void CheckLines(const std::vector<char>& text, const char* what) {
  if (text.empty()) return;
  if (text.back() != '\0') fuzz::Broken(what);
  char name[kExcTokenBytes];
  char value[kExcTokenBytes];
  const char* p = text.data();
  for (;;) {
    const int used = ExcParseSetLine(p, name, value);
    if (used < 0) fuzz::Broken(what);
    if (used == 0) break;
    p += used;
  }
  if (p != text.data() + text.size() - 1) fuzz::Broken(what);
}

// A reading call in two steps; the bytes past the reported size stay as
// they were.
template <class Call>
std::vector<char> Read(Call call) {
  int32_t size = 0;
  if (call(0, nullptr, &size) != 1 || size <= 0) return {};
  std::vector<char> buf(static_cast<size_t>(size) + 16, '#');
  if (call(size, buf.data(), &size) != 0) return {};
  for (size_t i = static_cast<size_t>(size); i < buf.size(); ++i)
    if (buf[i] != '#') fuzz::Broken("a reading call wrote past its size");
  buf.resize(static_cast<size_t>(size));
  return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshHost();
  SettingsSetFlavour(SettingsFlavour::Api);
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  ExcHandle* h = ExcGetExclusive(kPrinter);
  if (h == nullptr) fuzz::Broken("no exclusive session on the sample printer");
  int32_t change = 0;
  ExcSetCommandBase(h, parts[0].c_str(), &change);
  CheckLines(Read([&](int32_t cb, char* buf, int32_t* n) { return ExcGetCommandChange(h, cb, buf, n); }),
             "a change list line does not parse");
  for (size_t i = 1; i < parts.size() && i < 16; ++i) {
    ExcUpdateCommand(h, parts[i].c_str(), &change);
    CheckLines(Read([&](int32_t cb, char* buf, int32_t* n) { return ExcGetCommandChange(h, cb, buf, n); }),
               "a change list line does not parse");
    char name[kExcTokenBytes];
    char value[kExcTokenBytes];
    if (ExcParseSetLine(parts[i].c_str(), name, value) > 0) {
      Read([&](int32_t cb, char* buf, int32_t* n) { return ExcGetCommandValue(h, name, 1, cb, buf, n); });
      Read([&](int32_t cb, char* buf, int32_t* n) { return ExcGetPrinterOption(h, name, cb, buf, n); });
      Read([&](int32_t cb, char* buf, int32_t* n) { return ExcGetPrinterValue(h, name, cb, buf, n); });
    }
  }
  CheckLines(Read([&](int32_t cb, char* buf, int32_t* n) { return ExcGetCommandBase(h, cb, buf, n); }),
             "a rewritten base line does not parse");
  ExcFreeExclusive(h);
  fuzz::CloseAll();
  return 0;
}

// zelt-host exc FILE [LINE ...]: an exclusive session of the settings API
// DLL on the sample printer, as an outside program runs one.
#include "tools/zelt-host/api/show_exc.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/model/command_table.h"
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

using GetExclusiveFn = void* (*)(const char*);
using FreeExclusiveFn = void (*)(void*);
using SetBaseFn = int (*)(void*, const char*, int32_t*);
using UpdateFn = int (*)(void*, const char*, int32_t*);
using ReadFn = int (*)(void*, int32_t, char*, int32_t*);
using ValueFn = int (*)(void*, const char*, int32_t, int32_t, char*, int32_t*);
using OptionFn = int (*)(void*, const char*, int32_t, char*, int32_t*);
using IniFn = int (*)(const char*, int32_t, char*, int32_t*);
using DevmodeFn = int (*)(const char*, int32_t, int32_t, void*, int32_t*);

// The entry points of the loaded DLL, filled by Bind. They point into the module, so none may be
// called after FreeLibrary.
struct ExcExports {
  GetExclusiveFn getExclusive;
  FreeExclusiveFn freeExclusive;
  SetBaseFn setBase;
  ReadFn getBase;
  UpdateFn update;
  ReadFn getChange;
  ValueFn getValue;
  OptionFn getOption;
  IniFn getIni;
  DevmodeFn getDevmode;
};

// Looks up one export and stores it with the type of the field it is bound to. The cast is
// unchecked: the function type declared above must match the export's real signature. False when
// the DLL has no such name.
template <class Fn>
bool Bind(HMODULE dll, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(GetProcAddress(dll, name));
  return *fn != nullptr;
}

// A text with its line ends shown, one output line per command line.
void PrintText(FILE* out, const char* indent, const std::string& text) {
  // Splits at CR LF only; a lone LF stays inside its line. A last line without an end is printed
  // too: for "A\r\nB" the second search finds nothing, end becomes 4, and start moves to 6, past
  // the size, which ends the loop.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::fprintf(out, "%s%s\n", indent, text.substr(start, end - start).c_str());
    start = end + 2;
  }
}

// A NUL-separated list as "A, B, C".
std::string Joined(const std::vector<char>& list) {
  std::string out;
  // The bound leaves out the last byte, the NUL that closes the list. "ON\0OFF\0\0" has 8 bytes: i
  // goes 0, 3, 7 and stops there, giving "ON, OFF". An empty buffer, as TwoStep returns on
  // failure, gives "(none)". Each text must end with a NUL inside the buffer.
  for (size_t i = 0; i + 1 < list.size();) {
    const std::string text(list.data() + i);
    if (!out.empty()) out += ", ";
    out += text;
    i += text.size() + 1;
  }
  return out.empty() ? "(none)" : out;
}

// A reading call in two steps: the size, then the bytes. Empty on failure.
template <class Call>
std::vector<char> TwoStep(Call call, int* result) {
  // The size query has to answer 1 with a size above 0, and the filling call has to answer 0;
  // anything else gives an empty buffer. result keeps the answer of the last call made, so a
  // caller can't tell from an empty buffer alone which step failed.
  int32_t size = 0;
  *result = call(0, nullptr, &size);
  if (*result != 1 || size <= 0) return {};
  std::vector<char> buf(static_cast<size_t>(size));
  *result = call(size, buf.data(), &size);
  if (*result != 0) return {};
  return buf;
}

// What an Exc* answer means.
const char* ResultName(int result) {
  switch (result) {
    case 0: return "done";
    case 1: return "a change list waits";
    case -1: return "refused: a failure or a syntax error";
    case -2: return "refused: no text, or a required command missing";
    default: return "unknown answer";
  }
}

// Reports the answer of a base or update call. Only answer 1 means that a change list waits, so
// only then is it fetched from the session, before the next line is applied.
void PrintChange(FILE* out, const ExcExports& x, void* h, int result, int32_t changeSize) {
  std::fprintf(out, "  result %d (%s), change list %d bytes\n", result, ResultName(result), changeSize);
  if (result != 1) return;
  int r = 0;
  const std::vector<char> change = TwoStep([&](int32_t cb, char* buf, int32_t* n) { return x.getChange(h, cb, buf, n); }, &r);
  if (!change.empty()) PrintText(out, "    ", std::string(change.data()));
}

}  // namespace

// Up to the opening of the session each failure returns at once, releasing the DLL if it was
// loaded. From then on a refusal only sets rc to 1 and the run goes on, so the output still shows
// the state the session was left in.
int HostShowExc(const std::string& file, const std::vector<std::string>& lines, FILE* out, const std::string& outFile) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(out, "cannot read %s: %s\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  HMODULE dll = LoadLibraryW(u"ZELTEXC6.DLL");
  if (dll == nullptr) {
    std::fprintf(out, "ZELTEXC6.DLL cannot be loaded (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  ExcExports x{};
  // The chain stops at the first name that is missing. Nothing is called until all ten are bound,
  // so the code below needs no null checks.
  if (!Bind(dll, "ExcGetExclusive", &x.getExclusive) || !Bind(dll, "ExcFreeExclusive", &x.freeExclusive) ||
      !Bind(dll, "ExcSetCommandBase", &x.setBase) || !Bind(dll, "ExcGetCommandBase", &x.getBase) ||
      !Bind(dll, "ExcUpdateCommand", &x.update) || !Bind(dll, "ExcGetCommandChange", &x.getChange) ||
      !Bind(dll, "ExcGetCommandValue", &x.getValue) || !Bind(dll, "ExcGetPrinterOption", &x.getOption) ||
      !Bind(dll, "ExcGetIniFileName", &x.getIni) || !Bind(dll, "ExcGetDriverDevmode", &x.getDevmode)) {
    std::fprintf(out, "ZELTEXC6.DLL lacks an Exc* export\n");
    FreeLibrary(dll);
    return 1;
  }
  const std::string printer = HostToUtf8(kHostSamplePrinterName);
  std::fprintf(out, "printer: %s\n", printer.c_str());
  void* h = x.getExclusive(printer.c_str());
  if (h == nullptr) {
    std::fprintf(out, "no session\n");
    FreeLibrary(dll);
    return 1;
  }
  int32_t changeSize = 0;
  int rc = 0;
  std::fprintf(out, "base %s:\n", file.c_str());
  const int based = x.setBase(h, text.str().c_str(), &changeSize);
  // Only negative answers are refusals; 1, a waiting change list, counts as success.
  if (based < 0) rc = 1;
  PrintChange(out, x, h, based, changeSize);
  // Each line is taken by copy because the line end may be added to it. "@PJL SET NUP = 4IN1P2" is
  // sent with CR LF appended and printed without it, so the heading stays on one line.
  for (std::string line : lines) {
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
    std::fprintf(out, "update %s:\n", line.substr(0, line.size() - 2).c_str());
    const int updated = x.update(h, line.c_str(), &changeSize);
    if (updated < 0) rc = 1;
    PrintChange(out, x, h, updated, changeSize);
  }
  int r = 0;
  // Read after all updates, so it shows the base with every accepted line applied. r only receives
  // the call's answer and does not affect rc.
  const std::vector<char> base = TwoStep([&](int32_t cb, char* buf, int32_t* n) { return x.getBase(h, cb, buf, n); }, &r);
  std::fprintf(out, "rewritten base:\n");
  const std::string baseText = base.empty() ? std::string() : std::string(base.data());
  PrintText(out, "  ", baseText);
  if (!outFile.empty()) {
    std::string path;
    std::ofstream file;
    // Cleared first and copied right after the open, so that later stream calls can't replace the
    // reason for a failed open. When no reason was recorded, as when only the write fails, EIO is
    // named.
    errno = 0;
    if (HostResolveFileArgument(outFile, &path)) file.open(path, std::ios::binary | std::ios::trunc);
    const int reason = errno;
    if (file) file << baseText;
    // Closing flushes the buffered text, so a write that fails late is noticed before success is
    // printed. If the path was not resolved, the file was never opened; the write or the close
    // then fails and the same error branch is taken.
    if (file) file.close();
    if (!file) {
      std::fprintf(out, "cannot write %s: %s\n", HostShownPath(outFile, path).c_str(),
                   path.empty() ? "no path of the host root's machine" : std::strerror(reason != 0 ? reason : EIO));
      rc = 1;
    } else {
      std::fprintf(out, "wrote %s (%zu bytes)\n", outFile.c_str(), baseText.size());
    }
  }

  // The host carries the same compiled-in command table as the DLL.
  const CommandTable* table = ExcCompiledCommandTable();
  std::fprintf(out, "job command values (all / only enabled):\n");
  for (int32_t i = 0; i < table->count; ++i) {
    const CommandRow& row = table->rows[i];
    // The mask decides which loop a row belongs to; a row with both bits set is listed in both.
    if ((row.lookupMask & kLookupJob) == 0) continue;
    // Each command is asked twice, with 0 for all values and 1 for the enabled ones. A failed
    // query prints "(none)" and leaves rc as it is.
    int all = 0, enabled = 0;
    const std::vector<char> a =
        TwoStep([&](int32_t cb, char* buf, int32_t* n) { return x.getValue(h, row.name, 0, cb, buf, n); }, &all);
    const std::vector<char> e =
        TwoStep([&](int32_t cb, char* buf, int32_t* n) { return x.getValue(h, row.name, 1, cb, buf, n); }, &enabled);
    std::fprintf(out, "  %s: %s / %s\n", row.name, Joined(a).c_str(), Joined(e).c_str());
  }
  std::fprintf(out, "printer options:\n");
  for (int32_t i = 0; i < table->count; ++i) {
    const CommandRow& row = table->rows[i];
    if ((row.lookupMask & kLookupPrinterOption) == 0) continue;
    const std::vector<char> o =
        TwoStep([&](int32_t cb, char* buf, int32_t* n) { return x.getOption(h, row.name, cb, buf, n); }, &r);
    std::fprintf(out, "  %s: %s\n", row.name, Joined(o).c_str());
  }
  // The calls that take the session handle end here. The two below take the printer name instead,
  // so they work without a session.
  x.freeExclusive(h);

  const std::vector<char> ini =
      TwoStep([&](int32_t cb, char* buf, int32_t* n) { return x.getIni(printer.c_str(), cb, buf, n); }, &r);
  std::fprintf(out, "settings INI: %s\n", ini.empty() ? "(none)" : ini.data());
  int32_t devmodeSize = 0;
  // Size query only: with no buffer given, the answer 1 and the byte count are printed, and no
  // devmode is fetched.
  const int devmode = x.getDevmode(printer.c_str(), 1, 0, nullptr, &devmodeSize);
  std::fprintf(out, "default devmode: result %d, %d bytes\n", devmode, devmodeSize);
  // Last, since every pointer in x leads into this module.
  FreeLibrary(dll);
  return rc;
}

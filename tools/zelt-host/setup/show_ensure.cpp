#include "tools/zelt-host/setup/show_ensure.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "tools/zelt-host/common/ini_listing.h"
#include "ui/engine/entry_preamble.h"
#include "ui/services/driver_paths.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

std::set<std::string> FilesOf(const std::u16string& folder) {
  std::set<std::string> out;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + u"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return out;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) out.insert(HostToUtf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return out;
}

std::string Quoted(const std::map<std::string, std::string>& keys, const std::string& key) {
  const auto at = keys.find(key);
  return at == keys.end() ? "(none)" : "\"" + at->second + "\"";
}

// The changes between two readings of one INI file.
void PrintChanges(const char* title, const std::u16string& file, const HostIniSections& before,
                  const HostIniSections& after, FILE* out) {
  std::fprintf(out, "%s: %s\n", title, file.empty() ? "(none)" : HostToUtf8(file).c_str());
  bool any = false;
  static const std::map<std::string, std::string> kNone;
  std::set<std::string> sections;
  for (const auto& [name, keys] : before) sections.insert(name);
  for (const auto& [name, keys] : after) sections.insert(name);
  for (const std::string& name : sections) {
    const auto was = before.find(name);
    const auto now = after.find(name);
    if (now == after.end()) {
      std::fprintf(out, "  dropped [%s]\n", name.c_str());
      any = true;
      continue;
    }
    const auto& old = was == before.end() ? kNone : was->second;
    std::set<std::string> keys;
    for (const auto& [key, value] : old) keys.insert(key);
    for (const auto& [key, value] : now->second) keys.insert(key);
    for (const std::string& key : keys) {
      const std::string a = Quoted(old, key), b = Quoted(now->second, key);
      if (a == b) continue;
      std::fprintf(out, "  [%s] %s: %s -> %s\n", name.c_str(), key.c_str(), a.c_str(), b.c_str());
      any = true;
    }
  }
  if (!any) std::fprintf(out, "  (unchanged)\n");
}

std::u16string FolderOf(const std::u16string& path) { return path.substr(0, path.rfind(u'\\') + 1); }

}  // namespace

bool HostParseEnsureOptions(int argc, char** argv, int first, HostEnsureOptions* options) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--connection") {
      options->connection = true;
    } else if (arg == "--terminal-server") {
      options->terminalServer = true;
    } else if (arg == "--capability") {
      options->capability = true;
    } else {
      return false;
    }
  }
  return true;
}

int HostEnsureCommand(const HostEnsureOptions& options, FILE* out) {
  std::u16string name = kHostSamplePrinterName;
  if (options.connection) HostSetPrinterServer(name, u"\\\\SERVER");
  if (options.terminalServer) {
    // The terminal-server library of the driver folder says yes.
    HostSetFact("zeltts.answer", "1");
    EnvResetProcessAnswersForTest();
  }
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &printer, &defaults)) {
    std::fprintf(out, "ensure: the sample printer cannot be opened (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  // The user's profile folder, as every user of a real machine has one.
  WCHAR profile[MAX_PATH] = {};
  if (PathGetProfileDirNoFallback(printer, profile, MAX_PATH, nullptr)) {
    const std::u16string path(profile);
    for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
  }
  WCHAR common[MAX_PATH] = {}, user[MAX_PATH] = {};
  PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer, nullptr);
  PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer, nullptr);
  const HostIniSections commonBefore = HostReadIniSections(common), userBefore = HostReadIniSections(user);
  const std::set<std::string> filesBefore = FilesOf(FolderOf(user));

  std::fprintf(out, "printer: %s (%s), terminal server: %s, %s\n", HostToUtf8(name).c_str(),
               options.connection ? "connection of \\\\SERVER" : "local", options.terminalServer ? "yes" : "no",
               options.capability ? "as a capability query (no connection step)" : "as an entry");
  int answer = -1;
  {
    EntryPreamble pre(printer, options.capability ? EntryKind::Capability : EntryKind::Plain);
    answer = pre.CatchUpAnswer();
  }
  PrintChanges("common settings INI", common, commonBefore, HostReadIniSections(common), out);
  PrintChanges("per-user settings INI", user, userBefore, HostReadIniSections(user), out);
  bool copied = false;
  for (const std::string& file : FilesOf(FolderOf(user))) {
    if (filesBefore.count(file) != 0 || !common[0] || FolderOf(user) == FolderOf(common)) continue;
    std::fprintf(out, "per-user folder: + %s\n", file.c_str());
    copied = true;
  }
  if (!copied) std::fprintf(out, "per-user folder: no new files\n");
  std::fprintf(out, "answer: %d (%s)\n", answer, answer == 0 ? "the entry stops" : "the entry goes on");
  ClosePrinter(printer);
  return 0;
}

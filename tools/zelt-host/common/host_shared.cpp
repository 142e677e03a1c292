// What the host program's command groups share.
#include "tools/zelt-host/common/host_shared.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/model/settings_instance.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/settings/show_caps.h"

// Finds the build's folders from the running program, writes a returned devmode to disk, turns a
// step's complaint into a misuse message and prints the sample printer's settings. The modules
// folder and the interface DLL's installation both start from HostBuildDir. The writing, misuse
// and settings helpers answer an exit code, 0 for success, which a command can return as its own.
void HostShowSettings(SettingsInstance* inst, const char* title);
int HostMergeDevmodeFile(SettingsInstance* inst, const std::string& hostFile);

std::string HostBuildDir() {
  std::error_code ec;
  // The link names the program itself, so the working directory doesn't matter:
  // /b/tools/zelt-host/prog gives /b. If it can't be read, the current folder stands in.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().parent_path().parent_path().string();
}

std::string HostBuiltModulesDir() { return HostBuildDir() + "/modules"; }

std::string HostDefaultRoot() { return ZELT_SOURCE_DIR "/build/host-root"; }

bool HostNeedInterfaceDll() {
  if (HostInstallInterfaceDll(HostBuildDir())) return true;
  std::fprintf(stderr, "zelt-host: the printer-interface DLL is not built in %s\n", HostBuildDir().c_str());
  return false;
}

int HostWriteDevmodeFile(const std::string& file, const std::vector<uint8_t>& devmode, int rc) {
  // A failed command keeps its own code, and FILE is left untouched.
  if (file.empty() || rc != 0) return rc;
  if (devmode.empty()) {
    std::fprintf(stderr, "zelt-host: no devmode came back to write to %s\n", file.c_str());
    return 1;
  }
  // Cleared so that an older error isn't reported below; EIO stands in when the stream fails
  // without setting errno.
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
  // Closing flushes the buffer, so a full disk can show up only here, before the check.
  if (out) out.close();
  if (!out) {
    std::fprintf(stderr, "zelt-host: cannot write %s: %s\n", file.c_str(), std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  std::printf("wrote %s (%zu bytes)\n", file.c_str(), devmode.size());
  return rc;
}


int HostMisuseOnStderr(const HostCall& c, const std::function<int()>& step) {
  std::fflush(stderr);
  FILE* said = std::tmpfile();
  const int saved = said != nullptr ? dup(STDERR_FILENO) : -1;
  // Without a temporary file or a spare descriptor the step still runs, its messages going out
  // unchanged.
  if (saved < 0 || dup2(fileno(said), STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (said != nullptr) std::fclose(said);
    return step();
  }
  const int rc = step();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::rewind(said);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, said)) > 0;) text.append(chunk, n);
  std::fclose(said);
  // Text that already has a usage line after its first line isn't wrapped a second time.
  if (rc != kHostExitMisuse || text.empty() || text.find("\nusage: zelt-host ") != std::string::npos) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    return rc;
  }
  // The lines as one: "zelt-host: " or "zelt-host CMD: " before them goes.
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    for (const std::string& prefix : {std::string("zelt-host ") + c.command->name + ": ", std::string("zelt-host: ")})
      if (part.compare(0, prefix.size(), prefix) == 0) part.erase(0, prefix.size());
    // Empty lines drop out: "zelt-host: bad size\n\nzelt-host: use A4\n" becomes "bad size; use
    // A4".
    if (!part.empty()) line += (line.empty() ? "" : "; ") + part;
    at = end + 1;
  }
  return HostMisuse(*c.command, line);
}


int HostShowSampleSettings(const char* devmodeFile) {
  return HostWithSampleInstance([devmodeFile](SettingsInstance* inst) {
    if (devmodeFile == nullptr) {
      HostShowSettings(inst, "default settings");
    } else if (HostMergeDevmodeFile(inst, devmodeFile)) {
      HostShowSettings(inst, "settings after the merge");
    } else {
      return 1;
    }
    return 0;
  });
}

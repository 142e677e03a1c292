// A set-up program: appends "<its file name>|<working folder>" to
// host/setupprog.log of the host root, the folder as a Windows path. The
// host fact "setupprog.sleepMs" makes it sleep that long first.
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/host.h"

namespace {

// The Windows form of a host folder under the root ("<root>/drive_c/x" is
// "C:\x"); the host path itself when it lies elsewhere.
std::string WindowsFolder(const std::string& root, const std::string& folder) {
  const std::string prefix = root + "/drive_";
  if (folder.compare(0, prefix.size(), prefix) != 0 || folder.size() <= prefix.size()) return folder;
  std::string out(1, static_cast<char>(std::toupper(static_cast<unsigned char>(folder[prefix.size()]))));
  out += ":";
  std::string rest = folder.substr(prefix.size() + 1);
  for (char& c : rest)
    if (c == '/') c = '\\';
  return out + (rest.empty() ? "\\" : rest);
}

}  // namespace

int main(int, char** argv) {
  const std::string root = HostRootDir();
  if (root.empty()) return 2;
  const long sleepMs = HostGetFactInt("setupprog.sleepMs", 0);
  if (sleepMs > 0) {
    timespec pause{sleepMs / 1000, (sleepMs % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
  std::string name = argv[0] != nullptr ? argv[0] : "";
  const size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  char cwd[4096] = {};
  if (getcwd(cwd, sizeof(cwd)) == nullptr) return 3;
  FILE* log = std::fopen((root + "/host/setupprog.log").c_str(), "a");
  if (log == nullptr) return 4;
  std::fprintf(log, "%s|%s\n", name.c_str(), WindowsFolder(root, cwd).c_str());
  std::fclose(log);
  return 0;
}

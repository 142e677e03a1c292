// The host program: plays the machine, the spooler and the application
// around the driver. Its main job prints what the driver's environment
// answers for the sample printer of a host root.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"

int main(int argc, char** argv) {
  std::string root = HostRootDir();
  if (root.empty()) {
    root = "build/host-root";
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
  }
  if (!HostInitRoot(root)) {
    std::fprintf(stderr, "zelt-host: cannot lay out the host root %s\n", root.c_str());
    return 1;
  }
  std::printf("host root: %s\n", root.c_str());
  return 0;
}

#include "testsupport/host_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/security.h"
#include "platform/system.h"

TempHostRoot::TempHostRoot() {
  if (const char* prev = std::getenv("ZELT_HOST_ROOT")) {
    previous_ = prev;
    hadPrevious_ = true;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-host-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  if (made) path_ = made;
  ::setenv("ZELT_HOST_ROOT", path_.c_str(), 1);
  HostInitRoot(path_);
  ResetProcessState();
}

// The per-process parts of the host machine go back to their start, so that
// tests run one after another in one process do not see each other's.
void TempHostRoot::ResetProcessState() {
  HostFaultClear();
  RevertToSelf();
  HostResumeTickCount();
  HostResetEnvironment();
}

TempHostRoot::~TempHostRoot() {
  ResetProcessState();
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  if (hadPrevious_)
    ::setenv("ZELT_HOST_ROOT", previous_.c_str(), 1);
  else
    ::unsetenv("ZELT_HOST_ROOT");
}

std::string TempHostRoot::Host(const std::u16string& winPath) const {
  std::string out;
  HostMapPath(winPath, out);
  return out;
}

std::string TestBuildDir() {
  if (const char* dir = std::getenv("ZELT_BUILD_DIR")) return dir;
  // A test program run by hand lies somewhere below its build folder
  // (<build>/settings/, <build>/tools/zelt-host/): the nearest folder above
  // it that holds the CMake cache.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "CMakeCache.txt", ec)) return dir.string();
  }
  return exe.parent_path().parent_path().string();
}

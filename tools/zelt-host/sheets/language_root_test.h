// A host root of its own in a temporary folder, with the host program run
// in it as a user runs it, the sheets' language in the environment.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/host_fixture.h"

inline std::string ReadLanguageRootText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FreshLanguageRoot {
 public:
  explicit FreshLanguageRoot(std::string language) : language_(std::move(language)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelt-lang-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~FreshLanguageRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FreshLanguageRoot(const FreshLanguageRoot&) = delete;
  FreshLanguageRoot& operator=(const FreshLanguageRoot&) = delete;

  // Runs "zelt-host LINE" with the root and the language in the environment.
  int Run(const std::string& line, std::string* out) const {
    const std::string program = TestBuildDir() + "/tools/zelt-host/zelt-host";
    const std::string command = "cd '" + path_ + "' && ZELT_HOST_ROOT='" + path_ + "/root' ZELT_HOST_LANGUAGE=" +
                                language_ + " '" + program + "' " + line + " >'" + path_ + "/.out' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    *out = ReadLanguageRootText(path_ + "/.out");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A sheet run under a script; the report.
  int Sheet(const std::string& which, const std::string& script, std::string* out) const {
    const std::string file = path_ + "/script.txt";
    std::ofstream(file) << script;
    return Run("sheet " + which + " --script '" + file + "'", out);
  }
  const std::string& path() const { return path_; }

 private:
  std::string language_;
  std::string path_;
};

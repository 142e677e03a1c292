// The sample printer's model description replaced for one job of the host
// program, and the one it had put back when the job ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host.h"
#include "platform/spooler.h"

// The printer's model description for a job (none: the printer's own), and
// the one it had back afterwards.
class ModelSwap {
 public:
  explicit ModelSwap(const std::string& file) {
    if (file.empty()) return;
    swapped_ = true;
    if (!HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", target_)) return;
    std::ifstream kept(target_, std::ios::binary);
    old_.assign(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>());
    std::error_code ec;
    ok_ = std::filesystem::copy_file(file, target_, std::filesystem::copy_options::overwrite_existing, ec);
  }
  ~ModelSwap() {
    if (!swapped_ || target_.empty()) return;
    std::ofstream back(target_, std::ios::binary | std::ios::trunc);
    back.write(old_.data(), static_cast<std::streamsize>(old_.size()));
  }
  bool ok() const { return !swapped_ || ok_; }

 private:
  std::string target_;
  std::string old_;
  bool swapped_ = false;
  bool ok_ = false;
};


// For the host program's job tests: what a job printed, read back, and the
// sample printer with the sample model and its resource module in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/modules.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"

// The source tree's testdata folder.
inline std::filesystem::path HostTestDataDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata";
}

// Everything job (called with a stream) printed; rc (if given) gets its
// answer.
template <class Job>
std::string HostJobOutput(Job&& job, int* rc = nullptr) {
  FILE* out = std::tmpfile();
  const int answer = job(out);
  if (rc != nullptr) *rc = answer;
  std::string text;
  std::rewind(out);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
  std::fclose(out);
  return text;
}

// The sample printer whose model description is testdata/models/sample.zmd,
// with the US resource module installed.
class HostSampleModelTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    std::filesystem::copy_file(HostTestDataDir() / "models" / "sample.zmd",
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
  }
};

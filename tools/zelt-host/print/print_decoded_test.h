// For the print tests: the sample document printed with the given options,
// its job read back from the stand-in filter's file and decoded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_job.h"

inline JobDecoded HostPrintDecoded(const HostPrintOptions& options) {
  FILE* out = std::tmpfile();
  const int rc = HostPrintDocument(options, out);
  std::fclose(out);
  EXPECT_EQ(rc, 0);
  std::ifstream in(HostPrintJobPath(), std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  JobDecoded job = JobDecode(file);
  EXPECT_FALSE(job.Bad());
  return job;
}

// For the tests that print what a sheet left: one page of the sample
// document with a devmode, through the DLLs of this build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/print/print_job.h"

// One page of the sample document printed with this devmode through the
// graphics DLL and the stand-in modules of this build; rc gets the print's
// answer.
inline std::string HostPrintOnePage(const std::vector<uint8_t>& devmode, int* rc) {
  HostPrintOptions options;
  options.pages = 1;
  options.modulesDir = TestBuildDir() + "/modules";
  options.devmode = devmode;
  return HostJobOutput([&](FILE* out) { return HostPrintDocument(options, out); }, rc);
}

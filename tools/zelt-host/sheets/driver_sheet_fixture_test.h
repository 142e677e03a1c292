// For the sheet job's tests: the sample printer with the printer-interface
// DLL installed, and the sheet job run with a script and a picture folder.
#pragma once

#include <cstdio>
#include <string>

#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/sheets/show_driver_sheet.h"

class HostDriverSheetTest : public HostSampleModelTest {
 protected:
  void SetUp() override {
    HostSampleModelTest::SetUp();
    ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  }
  // The document (or device) sheet's report; rc gets the job's answer.
  std::string Run(bool device, const std::string& script, const std::string& png, int* rc) {
    return HostJobOutput([&](FILE* out) { return HostShowDriverSheet(device, script, png, out); }, rc);
  }
};

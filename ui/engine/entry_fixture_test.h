// The sample printer with the sample model and the resource modules, for
// the tests of the entry bodies that make their own settings instances.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "settings/instance/instance_cache.h"
#include "ui/services/install_probe_test.h"
#include "ui/services/library_hooks.h"
#include "ui/services/services_fixture_test.h"

class EntryBodyTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    UiInstallLibraryHooks();
    SetData(u"ZELTPrinterName", Text(kHostSamplePrinterName), REG_SZ);
  }
  void TearDown() override {
    HostFaultClear();
    MemFailAllocation(0);
    InstCachePurge(1);
    HostResumeTickCount();
    ServicesTest::TearDown();
  }
};

// The administrator's locks of the sample printer as its users meet them:
// a locked setting changed on the document sheet, seen in the job the
// document prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "settings/storage/env.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/print_one_page_test.h"
#include "tools/zelt-host/print/show_device.h"
#include "tools/zelt-host/sheets/feature_pages_test.h"

namespace {

// The sample's administrator locked the N-up kind (two pages a sheet). A
// user without administrator rights may switch N-up off on the document
// sheet, but the job made with the sheet's devmode still prints two pages
// on each sheet (for an administrator the full sample's script tests do the
// same).
TEST_F(HostFeaturePagesTest, ALockedSettingIsHeldForAUserWithoutAdministratorRights) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const std::string script = "page 2\nclick 2900\n";
  EXPECT_TRUE(HostSampleDocHasScript(script));
  HostSetFact("user.admin", "0");
  ASSERT_EQ(EnvIsAdministrator(), 0);
  {
    int rc = -1;
    std::vector<uint8_t> devmode;
    const std::string sheet = Sheet(script, &rc, &devmode);
    ASSERT_EQ(rc, 0) << sheet;
    EXPECT_NE(sheet.find("after `click 2900`:\n    change flags set 0x1030000\n    item 56 zdmFuncSelectNup := 0\n"),
              std::string::npos)
        << sheet;
    const std::string job = HostPrintOnePage(devmode, &rc);
    EXPECT_EQ(rc, 0) << job;
    EXPECT_NE(job.find("@PJL SET NUP=ON<0D0A>"), std::string::npos) << job;
    EXPECT_NE(job.find("@PJL SET NUPPAGES=2<0D0A>"), std::string::npos) << job;
    EXPECT_EQ(job.find("@PJL SET NUP=OFF"), std::string::npos) << job;
  }
}

}  // namespace

// The image page of zelt-host print through the built graphics DLL: its
// images, masks and brushes on the device surface, and its bands.
#include "tools/zelt-host/print/print_image_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "render/src/pdl_format.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_decoded_test.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/show_device.h"

namespace {

class HostImagePageTest : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  }
  // Prints the first three pages; the decoded job.
  JobDecoded Print(bool banding) {
    HostPrintOptions options;
    options.pages = 3;
    options.device.banding = banding;
    return HostPrintDecoded(options);
  }
};

TEST_F(HostImagePageTest, ImagesMasksAndBrushesReachTheDisplayList) {
  const JobDecoded job = Print(false);
  ASSERT_EQ(job.pages.size(), 3u);
  const JobPage& page = job.pages[2];
  std::map<uint8_t, int> byte2;
  int brushes1 = 0, brushes24 = 0, solid = 0;
  std::vector<uint8_t> rops;
  for (const PdlCommandView& c : page.commands) {
    const uint8_t* at = page.list.data() + c.offset;
    if (c.opcode == PDL_IMAGE) ++byte2[at[2]];
    if (c.opcode == PDL_ROP) rops.push_back(at[1]);
    if (c.opcode == PDL_BRUSH) {
      if (c.size == 8 + 128) ++brushes1;
      if (c.size == 8 + 3072) ++brushes24;
      if (c.size == 8) ++solid;
    }
  }
  // Copies of every depth in both row orders: 1 bit and 4 and 8 bits with
  // palettes, 24-bit sources (16, 24, 32 bits) as grey in this monochrome
  // job, and the grey ramp without a palette.
  EXPECT_EQ(byte2[0x00], 2);
  EXPECT_EQ(byte2[0x01], 2);
  EXPECT_GE(byte2[0x02], 3);
  EXPECT_GE(byte2[0x22], 2);
  EXPECT_GE(byte2[0x32], 10);
  // The masks of the three masked transfers, and their sources.
  EXPECT_EQ(byte2[0x20], 3);
  EXPECT_EQ(byte2[0xA4], 2);
  EXPECT_NE(std::find(rops.begin(), rops.end(), 0xEE), rops.end());
  EXPECT_NE(std::find(rops.begin(), rops.end(), 0x88), rops.end());
  // Six hatches, the 1-bit and the two-colour pattern as 1-bit brushes, two colour
  // patterns, a solid brush.
  EXPECT_EQ(brushes1, 6 + 2);
  EXPECT_EQ(brushes24, 2);
  EXPECT_GE(solid, 1);
}

TEST_F(HostImagePageTest, InBandingModeEveryBandIsAnImage) {
  const JobDecoded job = Print(true);
  ASSERT_EQ(job.pages.size(), 3u);
  for (const JobPage& page : job.pages) {
    int images = 0;
    for (const PdlCommandView& c : page.commands) {
      EXPECT_NE(c.opcode, PDL_BRUSH) << page.number;
      if (c.opcode != PDL_IMAGE) continue;
      ++images;
      EXPECT_EQ(page.list[c.offset + 3] & 0x04, 0x04) << page.number;
    }
    EXPECT_GE(images, 2) << page.number;
  }
}

}  // namespace

// The vector page of zelt-host print through the built graphics DLL: what
// its display list holds, in vector and in banding mode.
#include "tools/zelt-host/print/print_vector_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/gdi/engine_objects.h"
#include "render/src/pdl_format.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_decoded_test.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/show_device.h"

namespace {

class HostVectorPageTest : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  }
  // Prints the blank and the vector page; the decoded job.
  JobDecoded Print(bool banding, int pages = 2) {
    HostPrintOptions options;
    options.pages = pages;
    options.device.banding = banding;
    return HostPrintDecoded(options);
  }
};

TEST_F(HostVectorPageTest, EveryKindOfPathReachesTheDisplayList) {
  HostClearEnginePathCalls();
  const JobDecoded job = Print(false);
  // The wide dashed line went back to the engine.
  EXPECT_EQ(HostEnginePathCalls(), std::vector<std::string>{"EngStrokePath"});
  ASSERT_EQ(job.pages.size(), 2u);
  const JobPage& page = job.pages[1];
  EXPECT_TRUE(page.error.empty()) << page.error;
  std::set<uint32_t> dashes;
  std::set<uint8_t> operations, caps, joins;
  size_t clipRects = 0, clipPaths = 0, clipOffs = 0, beziers = 0;
  uint32_t mostWords = 0;
  for (const PdlCommandView& c : page.commands) {
    const uint8_t* at = page.list.data() + c.offset;
    switch (c.opcode) {
      case PDL_LINE_STYLE:
        dashes.insert(PdlGet32(at + 4));
        break;
      case PDL_LINE_CAP:
        caps.insert(at[1]);
        break;
      case PDL_LINE_JOIN:
        joins.insert(at[1]);
        break;
      case PDL_RECT:
        if ((at[2] & 7) == kPdlOpClip) ++clipRects;
        break;
      case PDL_CLIP_OFF:
        ++clipOffs;
        break;
      case PDL_PATH_BEZIER:
      case PDL_PATH_LINES:
        if (c.opcode == PDL_PATH_BEZIER) ++beziers;
        if ((at[2] & 7) == kPdlOpClip)
          ++clipPaths;
        else
          operations.insert(at[2] & 7);
        mostWords = std::max(mostWords, PdlGet32(at + 24));
        break;
    }
  }
  // Solid, and one pattern per dashed style.
  EXPECT_GE(dashes.size(), 6u);
  EXPECT_TRUE(dashes.count(0xFFFFFF00));
  EXPECT_EQ(caps, (std::set<uint8_t>{0, 1, 2}));
  EXPECT_EQ(joins, (std::set<uint8_t>{0, 1, 2}));
  // Strokes, fills of each rule, and stroke-and-fill of each rule.
  EXPECT_EQ(operations, (std::set<uint8_t>{0, 1, 3, 4}));
  EXPECT_EQ(clipRects, 1u);
  EXPECT_EQ(clipPaths, 1u);
  // The clip goes once, after the region clip that replaced the rectangle.
  EXPECT_EQ(clipOffs, 1u);
  EXPECT_GE(beziers, 2u);
  // The spiral's 5400 lines in one command.
  EXPECT_EQ(mostWords, 3u * 5400 + 3);
}

TEST_F(HostVectorPageTest, EveryPageStartsFromAFreshDrawingState) {
  // Pages 2 and 6 draw the same (the page table has four pages): the line
  // state, brush, pen, mix, ROP and clip are all sent again after the page
  // start (the image and text pages between them set their own), so the
  // lists are equal.
  const JobDecoded job = Print(false, 6);
  ASSERT_EQ(job.pages.size(), 6u);
  EXPECT_FALSE(job.pages[1].list.empty());
  EXPECT_EQ(job.pages[1].list, job.pages[5].list);
  // The blank page after the text page carries no clip-off and no font:
  // page 4 ended unclipped.
  EXPECT_EQ(job.pages[4].list, job.pages[0].list);
}

TEST_F(HostVectorPageTest, InBandingModeTheEngineDrawsIntoTheBands) {
  HostClearEnginePathCalls();
  const JobDecoded job = Print(true);
  ASSERT_EQ(job.pages.size(), 2u);
  for (const PdlCommandView& c : job.pages[1].commands) {
    EXPECT_NE(c.opcode, PDL_PATH_BEZIER);
    EXPECT_NE(c.opcode, PDL_PATH_LINES);
  }
  const std::vector<std::string> calls = HostEnginePathCalls();
  const std::set<std::string> kinds(calls.begin(), calls.end());
  EXPECT_EQ(kinds, (std::set<std::string>{"EngStrokePath", "EngFillPath", "EngStrokeAndFillPath"}));
}

}  // namespace

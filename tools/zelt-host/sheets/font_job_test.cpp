// The TrueType substitution table of the sample printer as a user sets it
// on the device sheet's font page, seen in the job the document prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/print_one_page_test.h"
#include "tools/zelt-host/print/show_device.h"
#include "tools/zelt-host/sheets/feature_pages_test.h"
#include "ui/services/font_substitution.h"

namespace {

// The TrueType faces' substitutes reach the job: while the document prints
// TrueType text through the substitution table (the sample's default on the
// user font page 4004), the job header sends the printer's table after the
// device fonts, pair by pair as the font page of the device sheet left it;
// printed as bitmaps, or with no pair left, it sends none.
TEST_F(HostFeaturePagesTest, TheJobSendsTheSubstitutionPairsTheFontPageLeft) {
  const auto deviceFont = [](uint32_t index) {
    std::string name;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      const WCHAR* found = FontDeviceFontName(inst, index);
      name = found != nullptr ? HostToUtf8(found) : "";
      return 0;
    });
    return name;
  };
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const std::string table = "@PJL SET TTFONT=TABLE<0D0A>";
  const std::string pairs = "@PJL SET SUBFONTTABLE = \"";
  struct Case {
    const char* what;
    std::string device;    // the device sheet's script, run first
    std::string document;  // the document sheet's, whose devmode prints
    std::vector<std::string> lines;
    std::string absent;
  } const cases[] = {
      {"a pair added", "page 2\nclick 20943\nselect 2385 0\nselect 2384 2\nclick 1\n", "",
       {table, pairs + "DejaVu Sans+" + deviceFont(2) + "\" <0D0A>"}, pairs + "DejaVu Sans+" + deviceFont(1)},
      {"the pair changed", "page 2\nclick 20943\nselect 2385 0\nselect 2384 1\nclick 1\n", "",
       {table, pairs + "DejaVu Sans+" + deviceFont(1) + "\" <0D0A>"}, pairs + "DejaVu Sans+" + deviceFont(2)},
      {"TrueType printed as bitmaps", "", "page 5\nclick 2133\npage 2\nclick 20931\nclick 2285\nclick 1\npress ok\n",
       {"@PJL SET TTFONT=BITMAP<0D0A>"}, "SUBFONTTABLE"},
      {"the pair removed", "page 2\nclick 20943\nselect 2385 0\nselect 2384 0\nclick 1\n", "", {table},
       "SUBFONTTABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = -1;
    if (!c.device.empty()) {
      const std::string device =
          HostJobOutput([&](FILE* out) { return HostShowDriverSheet(true, c.device, "", out); }, &rc);
      ASSERT_EQ(rc, 0) << device;
      EXPECT_NE(device.find("script errors: 0\n"), std::string::npos) << device;
      EXPECT_TRUE(HostSampleDocHasScript(c.device)) << "docs/sample-printer.md lacks " << c.device;
    }
    // Without a document script the job prints with the printer's own
    // settings.
    std::vector<uint8_t> devmode;
    if (!c.document.empty()) {
      const std::string sheet = Sheet(c.document, &rc, &devmode);
      ASSERT_EQ(rc, 0) << sheet;
      EXPECT_NE(sheet.find("script errors: 0\n"), std::string::npos) << sheet;
    }
    const std::string job = HostPrintOnePage(devmode, &rc);
    EXPECT_EQ(rc, 0) << job;
    // After the device fonts, the lines in their order.
    size_t at = job.find("@PJL SET DEVFONTID = ");
    EXPECT_NE(at, std::string::npos) << job;
    for (const std::string& line : c.lines) {
      at = job.find(line, at == std::string::npos ? 0 : at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << job;
    }
    EXPECT_EQ(job.find(c.absent), std::string::npos) << c.absent << "\n" << job;
    if (!c.document.empty()) EXPECT_TRUE(HostSampleDocHasScript(c.document)) << "docs/sample-printer.md lacks " << c.document;
  }
}


}  // namespace

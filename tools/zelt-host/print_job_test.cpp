// The host program's print job: the sample document through the driver
// host and the built graphics DLL into the stand-in filter's job file, and
// the listing of that file.
#include "tools/zelt-host/print_job.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

// Each test installs the built graphics DLL into the fixture's sample set-up, prints through Print
// and checks the returned listing text.
class HostPrint : public SampleInstanceTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the driver is installed into what it sets up. A failed
    // install is a fatal assertion, so the test body does not run.
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  }
  static std::string Print(const HostPrintOptions& options, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostPrintDocument(options, out);
    std::string text;
    // The stream was only written so far; C requires a reposition before reading from it, and the
    // listing has to be read from its start.
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST(HostPrintOptions, Arguments) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    int pages;
    bool banding, raw, named;
    std::string name;
  };
  // Rows that expect failure give only the arguments and false; their other members stay zero and
  // are not compared.
  const Case cases[] = {
      {{}, true, 2, false, false, true, "Zelt sample document"},
      {{"--pages", "5", "--banding"}, true, 5, true, false, true, "Zelt sample document"},
      {{"--raw", "--name", "Memo"}, true, 2, false, true, true, "Memo"},
      {{"--name", ""}, true, 2, false, false, false, ""},
      {{"--pages", "0"}, false},
      {{"--pages", "1000"}, false},
      {{"--pages", "3x"}, false},
      {{"--pages"}, false},
      {{"--mono"}, false},
  };
  for (const Case& c : cases) {
    // The two words before the options stand in for a real command line, which is why parsing
    // starts at index 2.
    std::vector<char*> argv = {const_cast<char*>("zelt-host"), const_cast<char*>("print")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    HostPrintOptions options;
    const bool ok = HostParsePrintOptions(static_cast<int>(argv.size()), argv.data(), 2, &options);
    EXPECT_EQ(ok, c.ok) << argv.size();
    if (!ok || !c.ok) continue;
    EXPECT_EQ(options.pages, c.pages);
    EXPECT_EQ(options.device.banding, c.banding);
    EXPECT_EQ(options.device.raw, c.raw);
    EXPECT_EQ(options.named, c.named);
    EXPECT_EQ(options.name, c.name);
  }
}

TEST_F(HostPrint, ThreeNamedPagesOnTheDeviceSurface) {
  HostPrintOptions options;
  options.pages = 3;
  options.name = "Quarterly \"report\"";
  int rc = -1;
  const std::string text = Print(options, &rc);
  EXPECT_EQ(rc, 0) << text;
  // Double quotes in the document name become single quotes in the JOBNAME line, where they would
  // otherwise end the PJL string early. At 600 dpi, 4724 x 6778 pixels are about 200 x 287 mm,
  // which is A4 less 5 mm at each edge.
  for (const char* line : {"document: \"Quarterly \"report\"\", 3 pages, vector", "page 3: blank frame",
                           "F3 job header, 41 bytes", "    @PJL SET JOBNAME = \"Quarterly 'report'\"<0D0A>",
                           "    @PJL SET PAPER=A4<0D0A>", "page 3: display list of 20 bytes, 2 commands",
                           "BEGIN_PAGE        16  4724 x 6778 pixels at 600 x 600 dpi"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(Count(text, "F4 page header"), 3u);
  EXPECT_EQ(Count(text, "F1 page trailer"), 3u);
  EXPECT_TRUE(std::filesystem::exists(HostPrintJobPath()));
}

TEST_F(HostPrint, BandsAndARawFirstPage) {
  HostPrintOptions options;
  options.pages = 1;
  options.named = false;
  options.device.banding = true;
  int rc = -1;
  std::string text = Print(options, &rc);
  EXPECT_EQ(rc, 0) << text;
  // Bands advance by 544 rows: 6528 is 12 x 544, so the last one shown is the thirteenth. The pair
  // (-1, -1) is the graphics engine's sign that no band is left.
  for (const char* line : {"document: unnamed, 1 page, banding", "  bands: (0, 0) (0, 544) ", " (0, 6528) (-1, -1)",
                           "ROP                4  rop 0xCC"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("JOBNAME"), std::string::npos);

  // Fresh options bring back two pages, a name and no banding, so only the raw setting differs
  // from a default print.
  options = HostPrintOptions{};
  options.device.raw = true;
  text = Print(options, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("vector, raw first page"), std::string::npos) << text;
  // Page 1 is the application's own: only page 2 is framed.
  EXPECT_EQ(Count(text, "F4 page header"), 1u) << text;
  EXPECT_EQ(Count(text, "F5 display list"), 1u) << text;
}

}  // namespace

// The host program's print job: the sample document through the driver
// host and the built graphics DLL into the stand-in filter's job file, and
// the listing of that file.
#include "tools/zelt-host/print/print_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.h"
#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

class HostPrint : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  }
  static std::string Print(const HostPrintOptions& options, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostPrintDocument(options, out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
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
  // Five pages: the page table of four comes round to the blank frame.
  HostPrintOptions options;
  options.pages = 5;
  options.name = "Quarterly \"report\"";
  int rc = -1;
  const std::string text = Print(options, &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"document: \"Quarterly \"report\"\", 5 pages, vector", "page 5: blank frame",
                           "page 3: images and brushes", "page 4: text",
                           "F3 job header, 41 bytes", "    @PJL SET JOBNAME = \"Quarterly 'report'\"<0D0A>",
                           "    @PJL SET PAPER=A4<0D0A>", "page 5: display list of 20 bytes, 2 commands",
                           "BEGIN_PAGE        16  4724 x 6778 pixels at 600 x 600 dpi"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(Count(text, "F4 page header"), 5u);
  EXPECT_EQ(Count(text, "F1 page trailer"), 5u);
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
  for (const char* line : {"document: unnamed, 1 page, banding", "  bands: (0, 0) (0, 544) ", " (0, 6528) (-1, -1)",
                           "ROP                4  rop 0xCC"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("JOBNAME"), std::string::npos);

  options = HostPrintOptions{};
  options.device.raw = true;
  text = Print(options, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("vector, raw first page"), std::string::npos) << text;
  // Page 1 is the application's own: only page 2 is framed. Page 2 is the
  // vector page, whose display list takes several records.
  EXPECT_EQ(Count(text, "F4 page header"), 1u) << text;
  EXPECT_EQ(Count(text, "F1 page trailer"), 1u) << text;
  EXPECT_GE(Count(text, "F5 display list"), 1u) << text;
}

TEST(HostPrintOptions, JobOptions) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    std::string model, code, owner, rawPage;
    int resetPage;
    bool plugin;
  };
  const Case cases[] = {
      {{"--model", "m.zmd", "--plugin"}, true, "m.zmd", "", "", "", 0, true},
      {{"--account", "C1,Ann"}, true, "", "C1", "Ann", "", 0, false},
      {{"--account", "C2"}, true, "", "C2", "", "", 0, false},
      {{"--raw-page", "r.bin", "--reset-landscape", "2"}, true, "", "", "", "r.bin", 2, false},
      {{"--reset-landscape", "1"}, false},
      {{"--reset-landscape", "3"}, false},  // past the two pages
      {{"--pages", "4", "--reset-landscape", "4"}, true, "", "", "", "", 4, false},
      {{"--account"}, false},
      {{"--model"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("zelt-host"), const_cast<char*>("print")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    HostPrintOptions options;
    const bool ok = HostParsePrintOptions(static_cast<int>(argv.size()), argv.data(), 2, &options);
    EXPECT_EQ(ok, c.ok) << c.args[0];
    if (!ok || !c.ok) continue;
    EXPECT_EQ(options.modelFile, c.model);
    EXPECT_EQ(options.account, !c.code.empty());
    EXPECT_EQ(options.accountCode, c.code);
    EXPECT_EQ(options.accountOwner, c.owner);
    EXPECT_EQ(options.rawPageFile, c.rawPage);
    EXPECT_EQ(options.device.raw, !c.rawPage.empty());
    EXPECT_EQ(options.resetLandscapePage, c.resetPage);
    EXPECT_EQ(options.plugin, c.plugin);
  }
}

TEST_F(HostPrint, AccountValuesARawFirstPageAndAReset) {
  const std::string sampleModel = root_.Host(HostDriverFolder() + u"ZELTC770.ZDF");
  const auto before = std::filesystem::file_size(sampleModel);
  const std::string rawFile = root_.Host(u"C:\\raw.bin");
  {
    std::FILE* raw = std::fopen(rawFile.c_str(), "wb");
    ASSERT_NE(raw, nullptr);
    std::fputs("RAW-PAGE-BYTES\r\n", raw);
    std::fclose(raw);
  }
  struct Row {
    bool plugin;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  };
  const Row rows[] = {
      {false,
       {"account: user code \"AC12345678\", owner \"alice\"", "    @PJL SET USERCODE=AC123456<0D0A>",
        "    @PJL SET OWNER=alice<0D0A>", "raw 16 bytes\n    RAW-PAGE-BYTES<0D0A>\n",
        "page 1: raw bytes of the application", "reset: landscape before page 3"},
       {"PLUGIN01"}},
      {true,
       {"job-control plug-in: the stand-in with sample values", "    @PJL SET USERCODE=PLUGIN01<0D0A>",
        "    @PJL SET OWNER=plugin owner<0D0A>", "    @PJL SET AUTHUSER=plugin-auth-user<0D0A>"},
       {"plugin-password", "plugin-key", "jobpw"}},
  };
  for (const Row& row : rows) {
    HostPrintOptions options;
    options.pages = 3;
    options.modelFile = (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "models" / "job_account.zmd").string();
    options.account = true;
    options.accountCode = "AC12345678";
    options.accountOwner = "alice";
    options.rawPageFile = rawFile;
    options.device.raw = true;
    options.resetLandscapePage = 3;
    options.plugin = row.plugin;
    options.modulesDir = TestBuildDir() + "/modules";
    int rc = -1;
    const std::string text = Print(options, &rc);
    EXPECT_EQ(rc, 0) << text;
    for (const std::string& line : row.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string& what : row.absent) EXPECT_EQ(text.find(what), std::string::npos) << what;
    // The job header again after the reset; pages 2 and 3 are framed.
    EXPECT_EQ(Count(text, "    @PJL JOB<0D0A>"), 2u) << text;
    EXPECT_EQ(Count(text, "F4 page header"), 2u) << text;
    // The sample printer keeps its own model and no plug-in.
    EXPECT_EQ(std::filesystem::file_size(sampleModel), before);
    EXPECT_FALSE(std::filesystem::exists(root_.Host(HostDriverFolder() + u"VRKJC64.DLL")));
  }
}

// The bytes of the sample document's job, recorded from the engine and the
// DLL before their drawing paths were made faster: the same pages must give
// the same job, byte for byte, on the device surface (text as device text and
// as glyph bitmaps) and in bands. A changed rasteriser, band loop, image
// encoder or stream shows here as a changed size or digest (FNV-1a, 64 bits).
struct RecordedJob {
  const char* what;
  bool banding, textBitmap;
  uintmax_t size;
  uint64_t digest;
};

void ExpectRecordedJobs(const std::vector<RecordedJob>& cases, std::string (*print)(const HostPrintOptions&, int*)) {
  for (const RecordedJob& c : cases) {
    HostPrintOptions options;
    options.pages = 4;
    options.device.banding = c.banding;
    options.device.textBitmap = c.textBitmap;
    int rc = -1;
    const std::string text = print(options, &rc);
    ASSERT_EQ(rc, 0) << c.what << "\n" << text.substr(0, 2000);
    std::FILE* job = std::fopen(HostPrintJobPath().c_str(), "rb");
    ASSERT_NE(job, nullptr) << c.what;
    uint64_t digest = 0xcbf29ce484222325u;
    uintmax_t size = 0;
    std::vector<unsigned char> chunk(1 << 16);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), job)) > 0) {
      for (size_t i = 0; i < n; ++i) digest = (digest ^ chunk[i]) * 0x100000001b3u;
      size += n;
    }
    std::fclose(job);
    EXPECT_EQ(size, c.size) << c.what;
    EXPECT_EQ(digest, c.digest) << c.what << std::hex << " digest 0x" << digest;
  }
}

// The vector drawing's wide styled line is dashed (a run of rectangles per
// dash), simulated bold glyphs are thickened outlines, and the fixed-pitch
// string's glyphs are whole increments apart (its box ends a pixel sooner).
// Each print writes the job file over the last one: the shorter job after
// the longer is the same job alone.
TEST_F(HostPrint, SampleDocumentJobAsRecorded) {
  ExpectRecordedJobs({{"vector", false, false, 236027, 0x92cbc62acf5f4ab4u},
                      {"vector, text as glyph bitmaps", false, true, 349583, 0x3beffbb254aeadfdu},
                      {"vector over the longer job", false, false, 236027, 0x92cbc62acf5f4ab4u}},
                     &Print);
}

// A root whose filter keeps documents in memory (a fact a benchmark or a
// test left) still gets this print's job in the file, not the last one's.
TEST_F(HostPrint, AJobKeptInMemoryByTheRootsFilterIsWrittenToTheFileAllTheSame) {
  ExpectRecordedJobs({{"vector, text as glyph bitmaps", false, true, 349583, 0x3beffbb254aeadfdu}}, &Print);
  ASSERT_TRUE(HostSetFact("zeltflt.sink", "memory"));
  ExpectRecordedJobs({{"vector, the root's filter into memory", false, false, 236027, 0x92cbc62acf5f4ab4u}}, &Print);
  EXPECT_EQ(HostGetFact("zeltflt.sink"), "memory");
}

// In bands every page is a picture: the blank frame, the vector drawing, the
// images and the text decode to the same rows as before, the fixed-pitch
// string with its glyphs whole increments apart.
TEST_F(HostPrint, SampleDocumentBandsAsRecorded) {
  ExpectRecordedJobs({{"banding", true, false, 133638175, 0x7165febf9ec6e591u}}, &Print);
}

}  // namespace

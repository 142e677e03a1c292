// The host program's caps, devcaps and devquery jobs against the built
// ZELTUI.DLL in the sample printer's driver folder.
#include "tools/zelt-host/settings/show_caps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"

namespace {

class HostCaps : public SamplePrinterTest {
 protected:
  // The base set-up comes first, as the copies below go into its driver folder. The model file and
  // the resource module have to be there before a job asks the interface DLL for lists and names.
  void SetUp() override {
    SamplePrinterTest::SetUp();
    // Four steps up from this source file (settings, zelt-host, tools, root) reach the folder that
    // holds testdata; moving the file to another depth breaks this.
    const std::filesystem::path models =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "models";
    std::filesystem::copy_file(models / "sample.zmd", root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  }
  // Hands the job a temporary stream, stores its return code in rc and gives back what it printed.
  template <class F>
  std::string Run(F job, int* rc) {
    FILE* out = std::tmpfile();
    *rc = job(out);
    std::string text;
    // The stream was just written, so it must go back to the start before it can be read.
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
  // Each call overwrites the same job.devmode. The temporary stream closes at the end of the
  // statement, so the bytes are on disk before a job opens the file.
  std::string WriteDevmode(const std::vector<uint8_t>& bytes) {
    const std::string path = root_.path() + "/job.devmode";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // A bare public devmode without driver bytes: dmDriverExtra stays 0, and only the two flagged
  // size fields are set, in tenths of a millimetre. No paper code or form name is given.
  static std::vector<uint8_t> Job(short width, short length) {
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dmPaperWidth = width;
    dm.dmPaperLength = length;
    std::vector<uint8_t> bytes(sizeof dm);
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
  }
};

TEST_F(HostCaps, EveryCapability) {
  int rc = -1;
  const std::string text = Run([](FILE* out) { return HostShowDriverCaps(nullptr, out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  // A string of several lines also checks that they follow each other: the count of DC_PAPERS must
  // be followed at once by 9 and then 8.
  for (const char* line :
       {"ZELTUI.DLL exports: 12 of 12\n", " 2 DC_PAPERS: 7\n    9\n    8\n", " 6 DC_BINS: 4\n", " 8 DC_SIZE: 220\n",
        " 9 DC_EXTRA: 1016\n", "12 DC_BINNAMES: 4\n    Auto\n    Tray 1\n", "16 DC_PAPERNAMES: 7\n    A4\n",
        "18 DC_COPIES: 9999\n", "19 DC_BINADJUST: -1\n", "25 DC_PERSONALITY: 1\n    ZELT\n", "27 DC_PRINTRATEUNIT: 1\n",
        "33 DC_NUP: 5\n    1\n    2\n    4\n    9\n    16\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HostCaps, TheSamplePrintersLists) {
  int rc = -1;
  const std::string text = Run([](FILE* out) { return HostShowDriverCapLists(out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"bins: 4\n", "  bin 7: Auto\n", "  bin 1: Tray 1\n", "  paper 9: A4, 2100 x 2970\n",
                           "  paper 256: Custom paper, ", "smallest extent: 700 x 1480 (0.1 mm)\n",
                           "largest extent: 2969 x 4319 (0.1 mm)\n", "copies: at most 9999\n",
                           "orientation angle: 90\n", "resolutions: 300x300 600x600 1200x1200\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HostCaps, DevQueryWritesTheFormBack) {
  int rc = -1;
  // The machine's forms: Letter, Legal, Executive, A3, A4, A5.
  const std::string file = WriteDevmode(Job(2105, 2975));
  const std::string text = Run([&](FILE* out) { return HostShowDevQuery(file.c_str(), out); }, &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"DevQueryPrintEx: TRUE (print)\n", "(form name set)", "dmPaperSize: 5\n",
                           "dmPaperWidth: 2100\n", "dmPaperLength: 2970\n", "dmFormName: A4\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HostCaps, RefusedDevmodeFiles) {
  // Two ways to fail: a file shorter than a DEVMODEW, and a full one whose header counts more
  // bytes than follow.
  std::vector<uint8_t> shortFile(100, 0);
  std::vector<uint8_t> overclaims = Job(2100, 2970);
  overclaims[offsetof(DEVMODEW, dmDriverExtra)] = 0x10;  // 16 bytes the file lacks
  for (const auto& bytes : {shortFile, overclaims}) {
    const std::string file = WriteDevmode(bytes);
    int rc = -1;
    const std::string query = Run([&](FILE* out) { return HostShowDevQuery(file.c_str(), out); }, &rc);
    EXPECT_EQ(rc, 1) << query;
    const std::string caps = Run([&](FILE* out) { return HostShowDriverCaps(file.c_str(), out); }, &rc);
    EXPECT_EQ(rc, 1) << caps;
    // A refused file must stop the job before any capability is printed, not only change its
    // return code.
    EXPECT_EQ(caps.find("DC_"), std::string::npos) << caps;
  }
}

}  // namespace

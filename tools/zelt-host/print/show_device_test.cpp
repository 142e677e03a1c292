// The host program's device job: the built graphics DLL and the stand-in
// model filter installed for the sample printer, a device state enabled
// through the driver host, and what it prints.
#include "tools/zelt-host/print/show_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/registry.h"
#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

// Checks the text HostShowDevice prints and the way HostParseDeviceOptions reads its arguments.
// SetUp first lets the base class prepare the sample instance, then selects the interface flavour
// and installs the graphics DLL and model filter, so a fixture test starts with the driver folder
// filled. Show runs the job into a temporary file and hands back the text with the result code.
// The tests then look for fragments of lines in that text, while the argument test parses only and
// needs no fixture.
class HostDevice : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  }
  static std::string Show(const HostDeviceOptions& options, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowDevice(options, out);
    std::string text;
    // The job leaves the position at the end of the file; without going back the loop below would
    // read nothing.
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST(HostDeviceOptions, Arguments) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    int dpi;
    bool banding, mono;
  };
  const Case cases[] = {
      {{}, true, 0, false, false},
      {{"1200"}, true, 1200, false, false},
      {{"300", "--banding", "--mono"}, true, 300, true, true},
      {{"--mono", "600"}, true, 600, false, true},
      {{"12x"}, false, 0, false, false},
      {{"0"}, false, 0, false, false},
      {{"600", "600"}, false, 0, false, false},
      {{"99999"}, false, 0, false, false},
      {{"--color"}, false, 0, false, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("zelt-host"), const_cast<char*>("device")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    HostDeviceOptions options;
    // Parsing starts at index 2, past the program name and the job name. For 300 --banding --mono
    // argc is 5 and indexes 2 to 4 are read.
    const bool ok = HostParseDeviceOptions(static_cast<int>(argv.size()), argv.data(), 2, &options);
    EXPECT_EQ(ok, c.ok) << argv.size();
    // The fields are compared only for accepted arguments; what a refused parse leaves in the
    // options is not checked.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(options.dpi, c.dpi);
    EXPECT_EQ(options.banding, c.banding);
    EXPECT_EQ(options.mono, c.mono);
  }
}

// The expected 848 is the diagonal of 600 by 600, about 848.5, without its fraction. The table has
// 30 rows counted from 0, so row 29 is the last one, and its index 23 shows that row and index are
// separate numbers.
TEST_F(HostDevice, TheSamplePrinterAtItsDefaults) {
  int rc = -1;
  const std::string text = Show(HostDeviceOptions{}, &rc);
  EXPECT_EQ(rc, 0) << text;
  for (const char* line : {"driver table: version 0x30101, 30 entries", "   0  index  0  DrvEnablePDEV",
                           "  29  index 23  DrvTextOut", "  ulLogPixelsX/Y     600 600", "  ulAspectX/Y/XY     600 600 848",
                           "  ciDevice red       6380 3350 0", "  ulHTPatternSize    7", "  hpalDefault        BGR",
                           "  registered filters: none",
                           "  bound: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZELTFLT6.DLL (exported form: "
                           "DrvSplStartDocEx DrvSplStartDoc DrvSplWritePrinter"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HostDevice, OneBitBandingAt1200Dpi) {
  int rc = -1;
  HostDeviceOptions options;
  options.dpi = 1200;
  options.banding = true;
  options.mono = true;
  const std::string text = Show(options, &rc);
  EXPECT_EQ(rc, 0) << text;
  // The line break after the 1 keeps a depth such as 16 from matching.
  for (const char* line : {"  cBitsPixel         1\n", "  ulHTPatternSize    11", "  ulHTOutputFormat   0",
                           "  cx/cyDither        12 12", "FORCEDITHER", "  hpalDefault        indexed, 000000 FFFFFF"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The test registers a path but creates no file for it. The path must still be listed ahead of the
// one under C:\Windows, while the model's filter is reported as serving.
TEST_F(HostDevice, ARegisteredFilterWouldBeBoundFirst) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\VARKO\\ZeltPlugins\\iZELTFilter\\Gone", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char path[] = "C:\\filters\\GONE.DLL";
  // For an array sizeof counts the closing zero, which REG_SZ data should include.
  RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
  RegCloseKey(key);
  int rc = -1;
  const std::string text = Show(HostDeviceOptions{}, &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("  registered filters: C:\\filters\\GONE.DLL | C:\\Windows"), std::string::npos) << text;
  EXPECT_NE(text.find("the model's filter serves"), std::string::npos) << text;
}

}  // namespace

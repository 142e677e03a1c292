// The host program's set-up job: a set-up of each kind on the sample
// printer, through ZELTUI.DLL where an export starts it.
#include "tools/zelt-host/setup/show_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/storage/shared_lock.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"

namespace {

class HostSetup : public HostSampleModelTest {
 protected:
  void SetUp() override {
    HostSampleModelTest::SetUp();
    LockInitialize();
  }
  void TearDown() override {
    LockTerminate();
    HostSampleModelTest::TearDown();
  }
  std::string Show(int kind, int* rc) {
    return HostJobOutput([&](FILE* out) { return HostShowSetup(kind, HostDriverFolder() + u"ZELTUI.DLL", out); }, rc);
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// The initialisation event sets the printer up as its own; a connection
// event then adds only the connection's install version.
TEST_F(HostSetup, EachKindShowsWhatItChanged) {
  ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  int rc = -1;
  std::string text = Show(1, &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_TRUE(Has(text, "DrvPrinterEvent PRINTER_EVENT_INITIALIZE: TRUE")) << text;
  EXPECT_TRUE(Has(text, "printer data:\n")) << text;
  for (const char* line : {"  + HelpFileName = \"ZELTHPEN.CHM\"\n", "  + ZELTPrinterName = \"Zelt Sample Printer\"\n",
                           "  + BidiFlag = 4 bytes 00.00.00.00\n",
                           "registry:\n  + HKLM\\SOFTWARE\\VARKO\\PrintLog : LogFileDirectory = "})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  EXPECT_FALSE(Has(text, "DrvInstVersion")) << text;
  EXPECT_LT(text.find("printer data:"), text.find("registry:"));
  EXPECT_LT(text.find("registry:"), text.find("INI keys:"));
  EXPECT_LT(text.find("INI keys:"), text.find("files of the shared root:"));

  text = Show(2, &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_TRUE(Has(text, "DrvPrinterEvent PRINTER_EVENT_ADD_CONNECTION: TRUE")) << text;
  const size_t version = text.find("  + settings [Zelt Sample Printer] DrvInstVersion = \"7.70\"\n");
  ASSERT_NE(version, std::string::npos) << text;
  EXPECT_LT(text.find("INI keys:"), version) << text;
  EXPECT_LT(version, text.find("files of the shared root:")) << text;
  EXPECT_FALSE(Has(text, "HelpFileName")) << text;

  // A migration, which no export starts, runs the operation and leaves the
  // install version alone.
  text = Show(6, &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_TRUE(Has(text, "InstallSetupPrinter: TRUE\n")) << text;
  EXPECT_FALSE(Has(text, "DrvInstVersion")) << text;
}

// A model whose list feature lies on a text item hands that item an option
// code for a value: the driver makes no image of it, so a printer on it is
// never set up. Both exports that set a printer up answer FALSE, leave
// no install mark and write none of the settings, and a second call does
// the same (nothing of the refused model was kept).
TEST_F(HostSetup, AModelWithOptionsOnATextItemIsRefusedBySetUp) {
  ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  std::filesystem::copy_file(HostTestDataDir() / "models" / "options_on_a_text_item.zmd",
                             root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                             std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path cache = root_.Host(HostDriverFolder() + u"ZELTC770.BCS");
  std::filesystem::remove(cache);
  const struct {
    int kind;
    const char* answer;
  } cases[] = {
      {1, "DrvPrinterEvent PRINTER_EVENT_INITIALIZE: FALSE"},
      {0, "DrvConvertDevMode CDM_DRIVER_DEFAULT: FALSE"},
      {1, "DrvPrinterEvent PRINTER_EVENT_INITIALIZE: FALSE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    int rc = -1;
    const std::string text = Show(c.kind, &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_TRUE(Has(text, c.answer)) << text;
    for (const char* unwritten : {"BatchInstallDone", "HelpFileName", "ZELTPrinterName", "StampCount"})
      EXPECT_FALSE(Has(text, unwritten)) << unwritten << "\n" << text;
  }
  EXPECT_FALSE(std::filesystem::exists(cache));
}

// A batch-install INI that names itself as the settings package, with a
// stamp count in its language section: the printer's first set-up (its
// default devmode) saves no more stamps than the watermark list holds,
// whatever the count says.
TEST_F(HostSetup, APackagesStampCountIsHeldToTheWatermarkList) {
  ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  const struct {
    const char* count;
    size_t stamps;
  } cases[] = {{"2", 2}, {"400", 32}, {"2000000", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    {
      std::ofstream batch(root_.Host(u"C:\\Windows\\System32\\ZELT.ini"), std::ios::binary | std::ios::trunc);
      batch << "[Zelt Sample Printer]\r\nDefaultYst=C:\\Windows\\System32\\ZELT.ini\r\n[us]\r\nStampCount="
            << c.count << "\r\n";
    }
    int rc = -1;
    const std::string text = Show(0, &rc);
    ASSERT_EQ(rc, 0) << text;
    ASSERT_TRUE(Has(text, "DrvConvertDevMode CDM_DRIVER_DEFAULT: TRUE")) << text;
    // The stamp sections of the settings INI.
    std::ifstream ini(root_.Host(u"C:\\_zelt\\ZELTSETS.ini"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    std::string narrow;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != 0) narrow.push_back(bytes[i]);
    }
    size_t sections = 0;
    for (size_t at = narrow.find("[Stamp"); at != std::string::npos; at = narrow.find("[Stamp", at + 1)) ++sections;
    EXPECT_EQ(sections, c.stamps) << narrow.substr(0, 400);
    EXPECT_NE(narrow.find("StampCount=" + std::to_string(c.stamps) + "\r\n"), std::string::npos);
  }
}

// A batch-install INI that names itself as the settings package and lists
// twelve quality files of the driver folder under a quality-file count: the
// first set-up copies no more of them than the quality list holds, whatever
// the count says.
TEST_F(HostSetup, APackagesQualityFileCountIsHeldToTheQualityList) {
  ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  const std::filesystem::path driver = root_.Host(HostDriverFolder());
  for (int n = 1; n <= 12; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "ZELTQA%02d.ysr", n);
    std::filesystem::copy_file(HostTestDataDir() / "full_sample_package" / "ZELTQ1.ysr", driver / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const struct {
    const char* count;
    size_t copies;
  } cases[] = {{"3", 3}, {"12", 8}, {"65534", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::filesystem::path shared = root_.Host(u"C:\\_zelt");
    for (int n = 1; n <= 12; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "ZELTQA%02d.ysr", n);
      for (auto it = std::filesystem::recursive_directory_iterator(shared, std::filesystem::directory_options::none);
           std::filesystem::exists(shared) && it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == name) std::filesystem::remove(it->path());
      }
    }
    {
      std::ofstream batch(root_.Host(u"C:\\Windows\\System32\\ZELT.ini"), std::ios::binary | std::ios::trunc);
      batch << "[Zelt Sample Printer]\r\nDefaultYst=C:\\Windows\\System32\\ZELT.ini\r\n[us]\r\nNumDefqualityfiles="
            << c.count << "\r\n";
      for (int n = 1; n <= 12; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "Defqualityfiles%d=ZELTQA%02d.ysr\r\n", n, n);
        batch << line;
      }
    }
    int rc = -1;
    const std::string text = Show(0, &rc);
    ASSERT_EQ(rc, 0) << text;
    ASSERT_TRUE(Has(text, "DrvConvertDevMode CDM_DRIVER_DEFAULT: TRUE")) << text;
    std::vector<std::string> copied;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("ZELTQA", 0) == 0) copied.push_back(name);
    }
    std::sort(copied.begin(), copied.end());
    ASSERT_EQ(copied.size(), c.copies) << text;
    EXPECT_EQ(copied.back(), "ZELTQA0" + std::to_string(c.copies) + ".ysr");
  }
}

TEST_F(HostSetup, AKindOutsideTheTableOrAMissingDllIsRefused) {
  int rc = -1;
  EXPECT_TRUE(Has(Show(8, &rc), "the kind must be 0 to 7")) << rc;
  EXPECT_EQ(rc, 2);
  EXPECT_EQ(Show(-1, &rc).find("set-up kind"), std::string::npos);
  EXPECT_EQ(rc, 2);
  EXPECT_TRUE(Has(Show(1, &rc), "cannot load ZELTUI.DLL"));
  EXPECT_EQ(rc, 1);
}

// The command line's kind: a number beyond int is no kind, not the kind
// it wraps to.
TEST(HostSetupKindWord, OnlyADecimalZeroToSevenIsAKind) {
  const struct {
    const char* word;
    int kind;
  } cases[] = {
      {"0", 0}, {"2", 2}, {"7", 7}, {"8", -1}, {"-1", -1}, {"", -1}, {"1x", -1}, {"x", -1},
      {"4294967297", -1}, {"99999999999999999999", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(HostParseSetupKind(c.word), c.kind) << c.word;
}

}  // namespace

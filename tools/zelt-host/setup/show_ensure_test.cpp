// The host program's ensure job.
#include "tools/zelt-host/setup/show_ensure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/profile.h"
#include "platform/spooler.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "ui/services/driver_paths.h"

namespace {

class HostEnsureJob : public SamplePrinterTest {
 protected:
  std::string Run(const HostEnsureOptions& options, int* rc) {
    return HostJobOutput([&](FILE* out) { return HostEnsureCommand(options, out); }, rc);
  }
};

TEST_F(HostEnsureJob, PrintsWhatTheStepBroughtUpToDateAndItsAnswer) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = kHostSamplePrinterName;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
  WCHAR common[MAX_PATH] = {}, section[MAX_PATH] = {};
  ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer, nullptr));
  IniGetPrinterSectionByHandle(printer, section, MAX_PATH);
  ClosePrinter(printer);
  // A connection installed by an older driver, with a copy's section left.
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"BatchInstallDone", u"1", common));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"DrvInstVersion", u"7.00", common));
  ASSERT_TRUE(WritePrivateProfileStringW(u"\\\\CSR|Zelt Sample Printer", u"x", u"1", common));
  HostEnsureOptions options;
  options.connection = true;
  int rc = -1;
  const std::string text = Run(options, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(text.find("printer: Zelt Sample Printer (connection of \\\\SERVER), terminal server: no, as an entry\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  dropped [\\\\CSR|Zelt Sample Printer]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  [Zelt Sample Printer] DrvInstVersion: \"7.00\" -> \"7.70\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("answer: 1 (the entry goes on)\n"), std::string::npos) << text;

  // Once current, a capability query changes nothing.
  options.capability = true;
  const std::string again = Run(options, &rc);
  EXPECT_NE(again.find("common settings INI: "), std::string::npos);
  EXPECT_NE(again.find("  (unchanged)\n"), std::string::npos) << again;
  EXPECT_EQ(again.find(" -> "), std::string::npos) << again;
}

TEST_F(HostEnsureJob, OptionsAreTheThreeFlagsOnly) {
  const char* good[] = {"zelt-host", "ensure", "--terminal-server", "--capability"};
  HostEnsureOptions options;
  EXPECT_TRUE(HostParseEnsureOptions(4, const_cast<char**>(good), 2, &options));
  EXPECT_TRUE(options.terminalServer);
  EXPECT_TRUE(options.capability);
  EXPECT_FALSE(options.connection);
  const char* bad[] = {"zelt-host", "ensure", "--fast"};
  EXPECT_FALSE(HostParseEnsureOptions(3, const_cast<char**>(bad), 2, &options));
}

}  // namespace

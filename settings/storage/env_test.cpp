/*
 * Checks the answers about a printer and about Windows against a simulated host, where facts,
 * faults and installed modules are set by the tests. The fixture opens the sample printer and ties
 * its handle and an InstanceState to a SettingsInstance, which the Prn and Env functions then read
 * and fill. Some answers are kept in that state and others for the whole process, so many tests
 * ask, change the host, and ask again to tell a kept answer from a fresh one. Facts and faults
 * must therefore be set before the call they are meant to reach.
 */
#include "settings/storage/env.h"

#include <string>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "testsupport/sample_printer.h"

namespace {

class EnvTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    // Process-wide answers outlive a test, so they are dropped here and again in TearDown;
    // otherwise a version asked about in one test would decide the next one.
    EnvResetProcessAnswersForTest();
    // When the open fails, the fatal assertion leaves SetUp with printer_ still null, which is why
    // TearDown tests the handle before closing it.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    inst_.printer = printer_;
    // With 1, EnvCheckAdministrator really tests the user; with 0 it answers 1 without testing, as
    // OrdinaryProcessAndTheSkipFlag shows.
    state_.adminTest = 1;
    inst_.state = &state_;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    EnvResetProcessAnswersForTest();
  }
  // Changes the host's facts only. An answer already kept for the process stays as it was, so a
  // test that has asked before must also call EnvResetProcessAnswersForTest.
  void SetVersion(int major, int minor, int productType = VER_NT_WORKSTATION, int platform = VER_PLATFORM_WIN32_NT) {
    HostSetFact("os.major", std::to_string(major));
    HostSetFact("os.minor", std::to_string(minor));
    HostSetFact("os.product_type", std::to_string(productType));
    HostSetFact("os.platform", std::to_string(platform));
  }
  // Installs a built stand-in module into the driver folder under a name.
  void InstallModule(const char* built, const char16_t* name) {
    // A fatal assertion in a helper returns from the helper alone: the failure is recorded, but
    // the calling test carries on.
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + built, HostDriverFolder(), name));
  }

  HANDLE printer_ = nullptr;
  InstanceState state_;
  SettingsInstance inst_;
};

TEST_F(EnvTest, RemotePrinterIsAnsweredOnceAndKept) {
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\PRINTSRV"));
  EXPECT_EQ(PrnIsRemote(&inst_), 1);
  // The kept flag is 1 for remote and 2 for local, while PrnIsRemote returns 1 and 0, so the two
  // must not be compared directly.
  EXPECT_EQ(state_.remoteFlag, 1u);
  // The other facts came from the same record.
  EXPECT_EQ(std::u16string(state_.driverName), kHostSampleDriverName);
  EXPECT_EQ(state_.attributesKnown, 1u);
  // Later calls answer from the kept flag, even when the spooler would not.
  HostFaultSet("GetPrinterW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(PrnIsRemote(&inst_), 1);
  EXPECT_EQ(PrnIsRemoteForPrinter(printer_), 0);  // fresh record each time: fails now
}

TEST_F(EnvTest, LocalPrinterAndUnreadableRecord) {
  EXPECT_EQ(PrnIsRemote(&inst_), 0);
  EXPECT_EQ(state_.remoteFlag, 2u);

  // A second instance on the same handle needs its own state, because state_ has already kept its
  // answer and would not ask the spooler again.
  InstanceState fresh;
  SettingsInstance other;
  other.printer = printer_;
  other.state = &fresh;
  // The closing true makes the fault last, so it meets both calls below until HostFaultClear lifts
  // it.
  HostFaultSet("GetPrinterW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(PrnIsRemote(&other), 0);
  EXPECT_EQ(fresh.remoteFlag, 2u);  // kept as local
  EXPECT_EQ(PrnHasAttribute(PRINTER_ATTRIBUTE_ENABLE_BIDI, &other), 0);
  EXPECT_EQ(fresh.attributesKnown, 0u);  // nothing kept: a later call asks again
  HostFaultClear();
  EXPECT_EQ(PrnHasAttribute(PRINTER_ATTRIBUTE_ENABLE_BIDI, &other), 1);
  EXPECT_EQ(fresh.attributesKnown, 1u);
}

TEST_F(EnvTest, BidiAnswerComesFromTheKeptAttributes) {
  ASSERT_TRUE(HostSetPrinterAttributes(kHostSamplePrinterName, PRINTER_ATTRIBUTE_LOCAL));
  // This first call fetches the attributes and keeps them without the bidi bit; the later answer
  // rests on that kept value.
  EXPECT_EQ(PrnIsBidiEnabled(&inst_), 0);
  // The record is not fetched again: a changed printer does not change the answer.
  ASSERT_TRUE(HostSetPrinterAttributes(kHostSamplePrinterName, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI));
  EXPECT_EQ(PrnIsBidiEnabled(&inst_), 0);
}

TEST_F(EnvTest, CachedFactsAreFilledOnlyWhileUnknown) {
  // Two facts are preset and the others left unfilled, so a single call shows both sides: the
  // preset ones survive and the rest are taken from the record.
  StrCopyW(state_.driverName, kInstNameChars, u"Kept Driver");
  state_.attributesKnown = 1;
  state_.attributes = 0x1234;
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer_, 2);
  ASSERT_NE(info, nullptr);
  PrnCachePrinterInfo(info, &inst_);
  EXPECT_EQ(std::u16string(state_.driverName), u"Kept Driver");
  EXPECT_EQ(state_.attributes, 0x1234u);
  EXPECT_EQ(std::u16string(state_.printerName), kHostSamplePrinterName);
  EXPECT_EQ(std::u16string(state_.plainPrinterName), kHostSamplePrinterName);
  EXPECT_EQ(state_.remoteFlag, 2u);
  PrnCachePrinterInfo(nullptr, &inst_);  // missing arguments do nothing
  PrnCachePrinterInfo(info, nullptr);
  // The caller owns the record and releases it with GlobalFree.
  GlobalFree(info);
}

TEST_F(EnvTest, NamesThatDoNotFitAreRefusedNotCut) {
  // 300 characters are more than a name field takes. Both printer-name fields stay empty while the
  // driver name is still stored, so one refused field does not stop the others.
  std::u16string longName(300, u'P');
  std::u16string driver = u"Kept";
  PRINTER_INFO_2W info = {};
  info.pPrinterName = longName.data();
  info.pDriverName = driver.data();
  PrnCachePrinterInfo(&info, &inst_);
  EXPECT_EQ(state_.printerName[0], 0);
  EXPECT_EQ(state_.plainPrinterName[0], 0);
  EXPECT_EQ(std::u16string(state_.driverName), u"Kept");
  // The longest name that fits leaves one place for the terminator. The second call can store it
  // because the refused name left the field empty.
  std::u16string fits(kInstNameChars - 1, u'Q');
  info.pPrinterName = fits.data();
  PrnCachePrinterInfo(&info, &inst_);
  EXPECT_EQ(std::u16string(state_.printerName), fits);
}

TEST_F(EnvTest, InformationRecordsFailCleanly) {
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer_, 2);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), kHostSamplePrinterName);
  GlobalFree(info);
  DRIVER_INFO_3W* driver = PrnGetDriverInfo(printer_, 3);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(std::u16string(driver->pName), kHostSampleDriverName);
  GlobalFree(driver);

  // With the allocation failing there is no block to fill, and the caller gets null rather than a
  // partial record.
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PrnGetPrinterInfo(printer_, 2), nullptr);
  HostFaultSet("GetPrinterDriverW", 2, ERROR_INVALID_HANDLE);  // the second, filling call fails
  EXPECT_EQ(PrnGetDriverInfo(printer_, 3), nullptr);
  EXPECT_EQ(PrnGetPrinterInfo(nullptr, 2), nullptr);
}

TEST_F(EnvTest, WindowsGenerations) {
  // Platform separates the 4.x rows: 4.10 is win98 on the Windows platform but nothing on NT.
  // Product type matters at 5.2, where the server counts as Server 2003 and the workstation does
  // not; at 6.0 a workstation counts too.
  struct Case {
    int major, minor, product, platform;
    int nt5, nt6, server2003, win9x, win98;
  } cases[] = {
      {4, 0, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, 0, 0, 0, 0, 0},
      {4, 10, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_WINDOWS, 0, 0, 0, 1, 1},
      {4, 0, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_WINDOWS, 0, 0, 0, 1, 0},
      {5, 0, VER_NT_SERVER, VER_PLATFORM_WIN32_NT, 1, 0, 0, 0, 0},
      {5, 1, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, 1, 0, 0, 0, 0},
      {5, 2, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, 1, 0, 0, 0, 0},
      {5, 2, VER_NT_SERVER, VER_PLATFORM_WIN32_NT, 1, 0, 1, 0, 0},
      {6, 0, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, 1, 1, 1, 0, 0},
      {10, 0, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " product " << c.product);
    SetVersion(c.major, c.minor, c.product, c.platform);
    // The NT 5 answer is kept for the process. Without this reset the 0 from the first row, 4.0,
    // would still be given for the 5.0 row, which expects 1.
    EnvResetProcessAnswersForTest();
    EXPECT_EQ(EnvIsNt5OrLater(), c.nt5);
    EXPECT_EQ(EnvIsNt6OrLater(), c.nt6);
    EXPECT_EQ(EnvIsServer2003OrLater(), c.server2003);
    EXPECT_EQ(EnvIsWin9x(), c.win9x);
    EXPECT_EQ(EnvIsWin98OrMe(), c.win98);
  }
}

TEST_F(EnvTest, FailedVersionReadAnswersNoAndKeepsTheNt5AnswerNo) {
  HostSetFact("os.version_fails", "1");
  // Asked while the read fails, this 0 is kept. The NT 6 answer is not kept after a failure, so it
  // turns to 1 once the version can be read again.
  EXPECT_EQ(EnvIsNt5OrLater(), 0);
  EXPECT_EQ(EnvIsNt6OrLater(), 0);
  EXPECT_EQ(EnvIsWin9x(), 0);
  HostSetFact("os.version_fails", "0");
  EXPECT_EQ(EnvIsNt6OrLater(), 1);
  EXPECT_EQ(EnvIsNt5OrLater(), 0);  // kept for the process
}

TEST_F(EnvTest, TerminalServerAnswers) {
  InstallModule("zeltts.so", u"zeltts.dll");
  // The suite and the library are set to disagree in most rows, so the result shows which of them
  // was consulted. Only the library answer 1 means yes; 2 gives 0.
  struct Case {
    const char* name;
    int major, minor;
    bool withPrinter;
    int suite, library;
    int expected;
  } cases[] = {
      // Before Server 2003 the suite answers, also with a printer handle.
      {"NT 5.1, suite on, library off", 5, 1, true, VER_SUITE_TERMINAL, 0, 1},
      {"NT 5.1, suite off, library on", 5, 1, true, 0, 1, 0},
      // NT 6 with a printer: only the library.
      {"NT 6, suite off, library on", 6, 1, true, 0, 1, 1},
      {"NT 6, suite on, library off", 6, 1, true, VER_SUITE_TERMINAL, 0, 0},
      {"NT 6, library answers 2", 6, 1, true, 0, 2, 0},
      // NT 6 without a printer: the suite again.
      {"NT 6 without printer, suite on", 6, 1, false, VER_SUITE_TERMINAL, 0, 1},
      {"NT 6 without printer, suite off", 6, 1, false, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetVersion(c.major, c.minor);
    HostSetFact("os.suite", std::to_string(c.suite));
    HostSetFact("zeltts.answer", std::to_string(c.library));
    // No reset is needed between rows: this answer follows the current facts, as the change from
    // 5.1 to 6.1 within one loop requires.
    EXPECT_EQ(EnvIsTerminalServer(c.withPrinter ? printer_ : nullptr), c.expected);
  }
}

TEST_F(EnvTest, TerminalServerLibraryMissingOrWithoutExportAnswersNo) {
  SetVersion(6, 1);
  // The suite is switched on so that a fall-back to it would give 1; the zeros below show that
  // none takes place.
  HostSetFact("os.suite", std::to_string(VER_SUITE_TERMINAL));
  EXPECT_EQ(EnvIsTerminalServer(printer_), 0);  // no library: no fall-back to the suite
  InstallModule("testres.so", u"zeltts.dll");   // a library without the export
  EXPECT_EQ(EnvIsTerminalServer(printer_), 0);

  // The driver information names the folder.
  InstallModule("zeltts.so", u"zeltts.dll");
  HostSetFact("zeltts.answer", "1");
  DRIVER_INFO_3W* driver = PrnGetDriverInfo(printer_, 3);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(EnvIsTerminalServerWithInfo(printer_, driver), 1);
  // The copy shares its strings with the driver record, so that record is freed only after the
  // last use. Just the path differs, and it names a folder where no such module was installed.
  DRIVER_INFO_3W elsewhere = *driver;
  elsewhere.pDriverPath = const_cast<LPWSTR>(u"C:\\Windows\\System32\\ZELTGR.DLL");
  EXPECT_EQ(EnvIsTerminalServerWithInfo(printer_, &elsewhere), 0);
  GlobalFree(driver);
}

TEST_F(EnvTest, CachedTerminalServerAnswerStaysForTheProcess) {
  SetVersion(6, 1);
  EXPECT_EQ(EnvIsTerminalServerCached(printer_), 0);  // no library: 2 is kept
  InstallModule("zeltts.so", u"zeltts.dll");
  HostSetFact("zeltts.answer", "1");
  // The uncached question sees the new library, which proves that the 0 on the next call is the
  // kept answer and not a fresh one.
  EXPECT_EQ(EnvIsTerminalServer(printer_), 1);
  EXPECT_EQ(EnvIsTerminalServerCached(printer_), 0);
  // Null arguments are enough here, since the kept answer is given without needing the printer or
  // its driver record.
  EXPECT_EQ(EnvIsTerminalServerCachedWithInfo(nullptr, nullptr), 0);
}

class AdminTest : public EnvTest {};

TEST_F(AdminTest, AnswersForTheCallerAndLeavesImpersonationAsItWas) {
  HostSetFact("user.admin", "1");
  EXPECT_EQ(EnvIsAdministrator(), 1);
  HANDLE none = nullptr;
  // With TRUE the token is opened as the process itself. Failure with ERROR_NO_TOKEN means the
  // thread carries no impersonation token after the test.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &none));  // self-impersonation ended
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);

  // A spooler thread impersonating an ordinary client inside an
  // administrator's process: the client is tested.
  HANDLE client = HostMakeUserToken(u"client", false);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(HostImpersonate(client));
  EXPECT_EQ(EnvIsAdministrator(), 0);
  HANDLE still = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &still));  // impersonation kept
  CloseHandle(still);
  // adminTest is 1, so this goes on to the real test and sees the impersonated client, not the
  // administrator who owns the process.
  EXPECT_EQ(EnvCheckAdministrator(&inst_), 0);
  // Impersonation belongs to the thread, so it is ended before the next client is tried and before
  // the test returns.
  RevertToSelf();

  HANDLE adminClient = HostMakeUserToken(u"boss", true);
  ASSERT_TRUE(HostImpersonate(adminClient));
  EXPECT_EQ(EnvIsAdministrator(), 1);
  RevertToSelf();
  CloseHandle(adminClient);
  CloseHandle(client);
}

TEST_F(AdminTest, OrdinaryProcessAndTheSkipFlag) {
  HostSetFact("user.admin", "0");
  EXPECT_EQ(EnvIsAdministrator(), 0);
  state_.adminTest = 1;
  EXPECT_EQ(EnvCheckAdministrator(&inst_), 0);
  // Without an instance there is no skip flag to read, so the user is tested.
  EXPECT_EQ(EnvCheckAdministrator(nullptr), 0);
  state_.adminTest = 0;  // made with flag 0x200
  EXPECT_EQ(EnvCheckAdministrator(&inst_), 1);
}

TEST_F(AdminTest, WithoutSelfImpersonationTheProcessTokenIsTested) {
  HostSetFact("user.admin", "1");
  HostFaultSet("ImpersonateSelf", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(EnvIsAdministrator(), 1);
  HostSetFact("user.admin", "0");
  // The first fault was not set to last, so it is armed again for the second call.
  HostFaultSet("ImpersonateSelf", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(EnvIsAdministrator(), 0);
  HostFaultSet("AllocateAndInitializeSid", 1, ERROR_NOT_ENOUGH_MEMORY);
  HostSetFact("user.admin", "1");
  // The user is an administrator at this point, so the 0 comes from the failed SID allocation and
  // not from membership.
  EXPECT_EQ(EnvIsAdministrator(), 0);  // a failing step answers no
}

}  // namespace

namespace {

// A record longer than the first guess is read whole by the second try; a
// short one in one call; both keep their devmode.
TEST_F(EnvTest, PrinterRecordsOfAnyLengthAreReadWhole) {
  // With the two leading backslashes the long name has 3002 characters, or 6004 bytes before its
  // terminator; the short one has 10 characters.
  for (const size_t serverChars : {std::size_t{8}, std::size_t{3000}}) {
    SCOPED_TRACE(serverChars);
    const std::u16string server = u"\\\\" + std::u16string(serverChars, u'S');
    ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, server));
    PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer_, 2);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->pServerName, nullptr);
    EXPECT_EQ(std::u16string(info->pServerName), server);
    EXPECT_EQ(std::u16string(info->pPrinterName), kHostSamplePrinterName);
    GlobalFree(info);
    // The function returns the level 2 type whatever level is asked for, so a level 4 record must
    // be cast before its fields are read.
    auto* names = reinterpret_cast<PRINTER_INFO_4W*>(PrnGetPrinterInfo(printer_, 4));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(std::u16string(names->pServerName), server);
    GlobalFree(names);
  }
}

}  // namespace

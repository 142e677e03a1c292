/*
 * Registers printers with chosen names, server names and DsSpooler values, opens each one into an
 * instance of its own, and compares the section, server and model names derived from it with the
 * expected text. The system version is set before the printer is made, because it decides whether
 * a connection's name is rebuilt. Names are kept in the instance state once derived, so a test
 * that needs another version or another name takes a further instance instead of asking the first
 * one again. Cases without a printer build a bare instance and hand in the printer record or leave
 * it out.
 */
#include "settings/storage/printer_names.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "testsupport/sample_printer.h"

namespace {

class PrinterNamesTest : public SamplePrinterTest {
 protected:
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    EnvResetProcessAnswersForTest();
  }
  // The reset comes after both facts are set, so that an answer worked out under an earlier
  // version is not used again when a test moves from 6 to 5.
  void SetVersion(int major) {
    HostSetFact("os.major", std::to_string(major));
    HostSetFact("os.minor", "1");
    EnvResetProcessAnswersForTest();
  }
  void SetDs(const std::u16string& printer, const char16_t* value, const std::u16string& text) {
    // The size is in bytes and counts the terminator: "host" is stored as (4 + 1) * 2 = 10 bytes.
    ASSERT_TRUE(HostSetPrinterData(printer, u"DsSpooler", value, REG_SZ,
                                   {reinterpret_cast<const BYTE*>(text.c_str()), (text.size() + 1) * 2}));
  }
  // A connection or copy named name, with the given DsSpooler values.
  SettingsInstance* Printer(const std::u16string& name, const std::u16string& server, const char16_t* shortServer,
                            const char16_t* printerName) {
    HostPrinterSpec spec;
    spec.name = name;
    spec.serverName = server;
    spec.driverName = kHostSampleDriverName;
    EXPECT_TRUE(HostAddPrinter(spec));
    // A null argument leaves the value out altogether, which is a different case from storing an
    // empty text.
    if (shortServer) SetDs(name, u"shortServerName", shortServer);
    if (printerName) SetDs(name, u"printerName", printerName);
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr));
    opened_.push_back(h);
    states_.emplace_back();
    insts_.emplace_back();
    insts_.back().printer = h;
    insts_.back().state = &states_.back();
    return &insts_.back();
  }
  std::vector<HANDLE> opened_;
  // A deque keeps its elements in place when it grows at the end. The instance points at its state
  // and tests hold pointers to earlier instances, so a vector here would leave them dangling after
  // the next printer.
  std::deque<InstanceState> states_;
  std::deque<SettingsInstance> insts_;
};

TEST_F(PrinterNamesTest, ConnectionSectionIsRebuiltOnNt6Only) {
  SetVersion(6);
  SettingsInstance* a = Printer(u"\\\\host.example\\share", u"\\\\host.example", u"host", u"Laser");
  EXPECT_EQ(std::u16string(IniGetPrinterSection(a)), u"\\\\host\\Laser");
  EXPECT_EQ(std::u16string(PrnGetPlainPrinterName(a)), u"\\\\host.example\\share");
  SetVersion(5);
  // A second printer is needed here: the section of the first is already in its state and would
  // come back rebuilt whatever the version.
  SettingsInstance* b = Printer(u"\\\\host.example\\share2", u"\\\\host.example", u"host", u"Laser");
  EXPECT_EQ(std::u16string(IniGetPrinterSection(b)), u"\\\\host.example\\share2");
}

// DsSpooler values are stored with or without a terminator; one of more
// than 129 characters is not used at all, never cut.
TEST_F(PrinterNamesTest, DsSpoolerValueLongerThan129CharactersIsNotUsed) {
  SetVersion(6);
  struct Case {
    size_t serverLength;
    bool terminated;
    bool rebuilt;
  } cases[] = {{129, true, true}, {129, false, true}, {130, false, false}, {130, true, false}, {131, true, false}};
  int n = 0;
  for (const Case& c : cases) {
    // The letter, "a" to "e", gives each case its own printer, so that no DsSpooler value carries
    // over from the case before.
    const std::u16string name = u"\\\\host.example\\share" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
    SettingsInstance* p = Printer(name, u"\\\\host.example", nullptr, u"Laser");
    const std::u16string server(c.serverLength, u's');
    const size_t bytes = (server.size() + (c.terminated ? 1 : 0)) * 2;
    // Stored directly and not through SetDs, which always adds the terminator that two of the
    // cases must lack.
    ASSERT_TRUE(HostSetPrinterData(name, u"DsSpooler", u"shortServerName", REG_SZ,
                                   {reinterpret_cast<const BYTE*>(server.c_str()), bytes}));
    const std::u16string want = c.rebuilt ? u"\\\\" + server + u"\\Laser" : name;
    EXPECT_EQ(std::u16string(IniGetPrinterSection(p)), want) << c.serverLength << " terminated " << c.terminated;
  }
}

TEST_F(PrinterNamesTest, LocalPrinterKeepsItsNameEverywhere) {
  SetVersion(6);
  // Both DsSpooler values are present, so what keeps the name from becoming "\\srv\Other" is that
  // it does not begin with "\\".
  SettingsInstance* p = Printer(u"Laser", u"", u"srv", u"Other");
  EXPECT_EQ(std::u16string(IniGetPrinterSection(p)), u"Laser");
  EXPECT_EQ(std::u16string(PrnGetPlainPrinterName(p)), u"Laser");
  EXPECT_EQ(std::u16string(PrnGetServerPrinterName(p)), u"Laser");
}

TEST_F(PrinterNamesTest, ClientSideRenderingCopyGetsTheServersName) {
  SetVersion(6);
  // shortServerName differs from the server in the copy's name, which shows that the two names use
  // different sources: the server name keeps "host", while the section takes "shorthost".
  SettingsInstance* p = Printer(u"\\\\CSR|host\\share", u"\\\\host", u"shorthost", u"Laser");
  EXPECT_EQ(std::u16string(PrnGetServerPrinterName(p)), u"\\\\host\\Laser");
  EXPECT_EQ(std::u16string(IniGetPrinterSection(p)), u"\\\\shorthost\\Laser");
  SetVersion(5);
  SettingsInstance* q = Printer(u"\\\\csr|host\\share5", u"\\\\host", nullptr, u"Laser");
  EXPECT_EQ(std::u16string(PrnGetServerPrinterName(q)), u"\\\\csr|host\\share5");
}

TEST_F(PrinterNamesTest, ServerNameWithoutRecordFails) {
  SettingsInstance inst;
  InstanceState state;
  inst.state = &state;
  WCHAR buf[32];
  EXPECT_EQ(PrnRebuildCsrName(nullptr, buf, 32, nullptr), nullptr);
  EXPECT_EQ(PrnRebuildCsrName(nullptr, nullptr, 32, nullptr), nullptr);
  EXPECT_EQ(std::u16string(PrnGetServerPrinterName(&inst)), u"");
  PRINTER_INFO_2W info = {};
  // A record handed in is enough by itself; the null handle does not matter because the name comes
  // from the record.
  info.pPrinterName = const_cast<LPWSTR>(u"Given");
  EXPECT_EQ(std::u16string(PrnGetServerPrinterNameWithInfo(nullptr, buf, 32, &info)), u"Given");
}

TEST_F(PrinterNamesTest, BracketedNameIsAddressedNormalised) {
  SettingsInstance* p = Printer(u"Printer [2]", u"", nullptr, nullptr);
  std::u16string section(IniGetPrinterSection(p));
  EXPECT_EQ(section, u"Printer [2]");
  WCHAR* ini = PathGetSettingsIni(p);
  ASSERT_NE(ini[0], 0);
  ASSERT_EQ(IniWriteString(section.c_str(), u"zdmAction", u"1", ini), 1);
  WCHAR buf[8];
  // Read with the plain profile call under ",2," to show where the value really went. A "]" inside
  // a section name would end the section header early, so the brackets are replaced when the file
  // is addressed, while the section name itself keeps them.
  GetPrivateProfileStringW(u"Printer ,2,", u"zdmAction", u"", buf, 8, ini);
  EXPECT_EQ(std::u16string(buf), u"1");
}

TEST_F(PrinterNamesTest, NameTooLongForTheBufferLeavesTheSectionEmpty) {
  PRINTER_INFO_2W info = {};
  std::u16string name(300, u'p');
  info.pPrinterName = name.data();
  SettingsInstance inst;
  InstanceState state;
  inst.state = &state;
  EXPECT_EQ(std::u16string(IniGetPrinterSectionWithInfo(&inst, &info)), u"");
}

TEST_F(PrinterNamesTest, DriverSectionFallsBackToTheModelsDefault) {
  SettingsInstance* p = Printer(u"Laser", u"", nullptr, nullptr);
  EXPECT_EQ(std::u16string(IniGetDriverSection(p)), kHostSampleDriverName);
  SettingsInstance none;
  InstanceState state;
  none.state = &state;
  EXPECT_EQ(std::u16string(IniGetDriverSection(&none)), std::u16string(ModelGetRecord()->regionCode));
}

TEST_F(PrinterNamesTest, DriverModelNameFromTheModelInfoIni) {
  SettingsInstance* p = Printer(u"Laser", u"", nullptr, nullptr);
  WCHAR* file = PathGetModelInfoIni(p);
  // An empty answer is not remembered: the same instance finds the name below once the key has
  // been written.
  EXPECT_EQ(IniReadDriverModelName(p), nullptr);
  std::u16string longName(40, u'M');
  ASSERT_TRUE(WritePrivateProfileStringW(kHostSampleDriverName, u"Models", longName.c_str(), file));
  WCHAR* model = IniReadDriverModelName(p);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(std::u16string(model), std::u16string(32, u'M'));
}

}  // namespace

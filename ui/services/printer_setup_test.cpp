#include "ui/services/printer_setup.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/services/services_fixture_test.h"

namespace {

constexpr char16_t kOffice[] = u"Office [2]";

// A second printer of the sample driver whose name holds brackets, with an
// instance made as the printer-interface DLL makes it.
class PrinterSetupTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    HostPrinterSpec spec;
    spec.name = kOffice;
    spec.driverName = kHostSampleDriverName;
    ASSERT_TRUE(HostAddPrinter(spec));
    std::u16string name(kOffice);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &office_, &defaults));
    office_inst_ = InstCreateEx(office_, office_, nullptr, 1, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(office_inst_, nullptr);
    PathBuildSettingsFile(bidi_, MAX_PATH, u"zeltbidi.ini", office_inst_);
    ASSERT_NE(bidi_[0], 0);
  }
  void TearDown() override {
    if (office_inst_ != nullptr) InstDestroy(office_inst_, kInstReleaseDestroy);
    InstCachePurge(1);
    if (office_ != nullptr) ClosePrinter(office_);
    ServicesTest::TearDown();
  }
  void SetOfficeText(const char16_t* value, const std::u16string& text) {
    ASSERT_TRUE(HostSetPrinterData(kOffice, u"PrinterDriverData", value, REG_SZ, Text(text)));
  }
  std::u16string OfficeText(const char16_t* value) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    if (!HostGetPrinterData(kOffice, u"PrinterDriverData", value, &type, bytes)) return u"<absent>";
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    while (!text.empty() && text.back() == 0) text.pop_back();
    return text;
  }
  std::u16string Bidi(const char16_t* section) {
    WCHAR out[64] = {};
    GetPrivateProfileStringW(section, u"BidiFlag", u"<absent>", out, 64, bidi_);
    return out;
  }

  HANDLE office_ = nullptr;
  SettingsInstance* office_inst_ = nullptr;
  WCHAR bidi_[MAX_PATH] = {};
};

TEST_F(PrinterSetupTest, ARenamedPrinterCarriesItsBidiSectionOverOnce) {
  SetOfficeText(u"ZELTPrinterName", u"Office");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"BidiFlag", u"7", bidi_));
  EXPECT_TRUE(InstallSyncRenamedPrinter(office_inst_));
  EXPECT_EQ(Bidi(u"Office ,2,"), u"7");
  EXPECT_EQ(OfficeText(u"ZELTPrinterName"), kOffice);
  EXPECT_EQ(office_inst_->state->callerKind & kInstKindInterfaceMark, 0u);
  // The stored name now matches: nothing more to do.
  EXPECT_FALSE(InstallSyncRenamedPrinter(office_inst_));
}

TEST_F(PrinterSetupTest, AMissingStoredNameCountsAsRenamedWithoutABidiSection) {
  ASSERT_EQ(OfficeText(u"ZELTPrinterName"), u"<absent>");
  ASSERT_TRUE(WritePrivateProfileStringW(u"", u"BidiFlag", u"9", bidi_));
  EXPECT_TRUE(InstallSyncRenamedPrinter(office_inst_));
  EXPECT_EQ(Bidi(u"Office ,2,"), u"<absent>");
  EXPECT_EQ(OfficeText(u"ZELTPrinterName"), kOffice);
  EXPECT_EQ(OfficeText(u"DriverName"), kHostSampleDriverName);
}

TEST_F(PrinterSetupTest, ClientCopiesAndConnectionsAreNeverSynced) {
  SetOfficeText(u"ZELTPrinterName", u"Office");
  SetOfficeText(u"ClientName", u"WS01");
  EXPECT_TRUE(InstHasClientName(office_inst_));
  EXPECT_TRUE(PrnHasClientName(office_));
  EXPECT_FALSE(InstallSyncRenamedPrinter(office_inst_));
  SetOfficeText(u"ClientName", u"");
  EXPECT_FALSE(PrnHasClientName(office_));
  // A connection to a print server.
  ASSERT_TRUE(HostSetPrinterServer(kOffice, u"\\\\SERVER"));
  InstDestroy(office_inst_, kInstReleaseDestroy);
  office_inst_ = InstCreateEx(office_, office_, nullptr, 1, kInstKindInterface, 0, nullptr, nullptr);
  ASSERT_NE(office_inst_, nullptr);
  EXPECT_FALSE(InstallSyncRenamedPrinter(office_inst_));
  EXPECT_EQ(OfficeText(u"ZELTPrinterName"), u"Office");
  EXPECT_FALSE(SyncIsServerType17(office_, u"Office ,2,"));
}

}  // namespace

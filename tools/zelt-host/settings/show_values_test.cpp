// The host program's value view on a full instance of the sample printer.
#include "tools/zelt-host/settings/show_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"

namespace {

// Opens an interface-kind instance on the fixture's printer for each test.
class HostValues : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    // The host program runs as the printer-interface DLL does.
    SettingsSetFlavour(SettingsFlavour::Interface);
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  // Fetches the raw bytes from the host's own printer-data store, so a size can be checked without
  // the code that prints it.
  std::vector<BYTE> Data(const char16_t* value) {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", value, &type, bytes);
    return bytes;
  }
};

TEST(HostValueText, Descriptions) {
  // Ten characters and the terminator make 11 units of two bytes, the 22 bytes expected below.
  // Cutting at 6 bytes leaves three characters and no terminator.
  const char16_t text[] = u"ZELTGR.log";
  EXPECT_EQ(HostDescribeValue(REG_SZ, reinterpret_cast<const uint8_t*>(text), sizeof(text)),
            "REG_SZ, 22 bytes: ZELTGR.log");
  EXPECT_EQ(HostDescribeValue(REG_SZ, reinterpret_cast<const uint8_t*>(text), 6),
            "REG_SZ, 6 bytes: ZEL (no terminator)");
  // The low byte comes first, so this is 64. The same bytes as REG_BINARY, which is type 3, show
  // the 64 as hex 40 and keep the space after the last byte.
  const uint8_t dword[4] = {64, 0, 0, 0};
  EXPECT_EQ(HostDescribeValue(REG_DWORD, dword, 4), "REG_DWORD, 4 bytes: 64");
  EXPECT_EQ(HostDescribeValue(REG_BINARY, dword, 2), "type 3, 2 bytes: 40 00 ");
}

TEST_F(HostValues, WritesTheDriverValues) {
  // The function prints to stdout and has no stream argument. The capture ends before the checks,
  // so that their failure messages are not swallowed.
  testing::internal::CaptureStdout();
  const int rc = HostWriteDriverValues(inst_);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("DriverGRFileName: REG_SZ, 22 bytes: ZELTGR.DLL"), std::string::npos) << out;
  EXPECT_NE(out.find("LogFileName: REG_SZ, 22 bytes: ZELTGR.log"), std::string::npos) << out;
  EXPECT_NE(out.find("MaxLogFileSize: REG_DWORD, 4 bytes: 64"), std::string::npos) << out;
  // 26 bytes are 13 UTF-16 units: 12 characters and the terminator.
  EXPECT_EQ(Data(u"HelpFileName").size(), 26u);
}

TEST_F(HostValues, ListsEveryFeatureOfTheModel) {
  testing::internal::CaptureStdout();
  HostShowValueTexts(inst_);
  const std::string out = testing::internal::GetCapturedStdout();
  // The names are looked for anywhere in the output, so this check does not depend on columns,
  // codes or the order of the features.
  for (const char* keyword : {"KVD_IDC_PRESET_CHOICE_PAPERSIZE", "KVD_IDC_EDIT_CHOICE_DUPLEX",
                              "KVD_IDC_PRESET_EDIT_COPIES", "KVD_StampKind"}) {
    EXPECT_NE(out.find(keyword), std::string::npos) << keyword;
  }
  // Without the resource modules of the DLL, a list shows its string id.
  EXPECT_NE(out.find("41 is not string-ID | 41 is not string-ID"), std::string::npos) << out;
}

}  // namespace

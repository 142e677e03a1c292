// A printer device context of the display graphics, as zeltui makes one
// for its document events: its escapes reach the installed graphics DLL.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"

namespace {

class PrinterDcTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    const auto source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    std::filesystem::copy_file(source / "testdata" / "models" / "sample.zmd",
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void InstallDll() {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/render/libzeltgr.so", HostDriverFolder(), u"ZELTGR.DLL"));
  }
};

TEST_F(PrinterDcTest, EscapesReachTheGraphicsDll) {
  InstallDll();
  HDC dc = CreateDCW(nullptr, kHostSamplePrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HostPrinterDcReset();
  struct Row {
    uint16_t asked;
    int answer;
  };
  for (const Row& row : {Row{17, 999}, Row{122, 1}, Row{127, 0}}) {
    EXPECT_EQ(ExtEscape(dc, 8, 2, reinterpret_cast<LPCSTR>(&row.asked), 0, nullptr), row.answer) << row.asked;
  }
  // The custom text rows zeltui sends at a document start.
  std::vector<char> rows(2104, 0);
  EXPECT_EQ(ExtEscape(dc, 122, static_cast<int>(rows.size()), rows.data(), 0, nullptr), 1);
  char technology[5] = {};
  EXPECT_EQ(ExtEscape(dc, 20, 0, nullptr, sizeof technology, technology), 1);
  EXPECT_STREQ(technology, "ZELT");
  // A size without its buffer never reaches the driver.
  EXPECT_EQ(ExtEscape(dc, 20, 0, nullptr, 4, nullptr), -1);
  // Every escape is still journalled.
  const std::vector<HostPrinterDcRecord> journal = HostPrinterDcJournal();
  ASSERT_EQ(journal.size(), 5u);
  EXPECT_EQ(journal[3].escape, 122);
  EXPECT_EQ(journal[3].input.size(), 2104u);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDcTest, WithoutTheDllEscapesAreOnlyJournalled) {
  HDC dc = CreateDCW(nullptr, kHostSamplePrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HostPrinterDcReset();
  const uint16_t asked = 17;
  EXPECT_EQ(ExtEscape(dc, 8, 2, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 0);
  EXPECT_EQ(HostPrinterDcJournal().size(), 1u);
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace

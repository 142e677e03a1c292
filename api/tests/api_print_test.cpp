// From the settings API to the printed job: an outside program sets paper,
// duplex and copies through a session, takes the session's devmode with
// ZELTDrvGetDevmode and prints one page with it through the graphics DLL
// and the stand-in spool filter; the job's PJL lines carry the settings.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/src/drv_devmode.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/tests/api_fixture_test.h"
#include "platform/gdi/driver_host.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"

namespace {

class ApiPrintTest : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    // The sample model with a duplex binding, whose job header names paper,
    // duplex and copies.
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "exc_session.zmd"));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/render/libzeltgr.so", HostDriverFolder(), u"ZELTGR.DLL"));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltflt6.so", HostDriverFolder(), u"ZELTFLT6.DLL"));
    HostSetFact("zeltflt.job", kJobFile);
    SetApiVersion(u"16");
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    const int32_t record[2] = {8, 16};
    ASSERT_EQ(ZELTDrvInit(1, record), 1);
  }
  void TearDown() override {
    ZELTDrvDisable(handle_);
    ApiPrinterTest::TearDown();
  }

  // A 32-byte status record: the version, then (offset, value) fields.
  int32_t Set(uint32_t id, std::initializer_list<std::pair<size_t, uint32_t>> fields, uint32_t version = 1) {
    std::array<uint8_t, 32> r{};
    std::memcpy(r.data(), &version, 4);
    for (const auto& [offset, value] : fields) std::memcpy(r.data() + offset, &value, 4);
    return ZELTDrvSetStatus(handle_, id, r.data(), nullptr, 0);
  }

  // Prints one empty page with the devmode; the job file's bytes.
  std::string PrintOnePage(const std::vector<uint8_t>& devmode) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Zelt Sample Printer"), &printer, nullptr)) {
      ADD_FAILURE() << "the printer does not open";
      return {};
    }
    {
      std::unique_ptr<GdiDriver> driver = GdiDriver::Load(printer);
      EXPECT_NE(driver, nullptr) << "error " << GetLastError();
      std::unique_ptr<GdiDevice> device;
      if (driver != nullptr)
        device = GdiDevice::Enable(*driver, printer, reinterpret_cast<const DEVMODEW*>(devmode.data()),
                                   u"Zelt Sample Printer");
      EXPECT_NE(device, nullptr);
      if (device != nullptr) {
        EXPECT_TRUE(device->StartDoc(u"settings API page"));
        EXPECT_TRUE(device->StartPage());
        EXPECT_TRUE(device->EndPage({}));
        EXPECT_TRUE(device->EndDoc(0));
      }
    }
    ClosePrinter(printer);
    std::ifstream in(HostRootDir() + "/" + kJobFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The job's PJL lines, each up to its CR LF.
  static std::vector<std::string> PjlLines(const std::string& job) {
    std::vector<std::string> lines;
    for (size_t at = job.find("@PJL"); at != std::string::npos; at = job.find("@PJL", at + 1)) {
      const size_t end = job.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(job.substr(at, end - at));
    }
    return lines;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }

  static constexpr char kJobFile[] = "api-print.zjob";
  uint32_t handle_ = 0;
};

TEST_F(ApiPrintTest, TheSettingsOfTheSessionReachTheJobHeader) {
  constexpr uint32_t kPaperA3 = 8;
  constexpr uint32_t kDuplexLongEdge = 3;
  ASSERT_EQ(Set(7, {{4, kPaperA3}}), 0) << "paper: error " << ZELTDrvGetLastError(handle_);
  ASSERT_EQ(Set(15, {{4, kDuplexLongEdge}, {28, 1}}), 0) << "duplex: error " << ZELTDrvGetLastError(handle_);
  ASSERT_EQ(Set(9, {{4, 3}}), 0) << "copies: error " << ZELTDrvGetLastError(handle_);

  std::vector<uint8_t> devmode(static_cast<size_t>(ZELTDrvGetDevmode(handle_, 4, nullptr)));
  ASSERT_EQ(devmode.size(), 1236u);
  ASSERT_EQ(ZELTDrvGetDevmode(handle_, 4, devmode.data()), 1236);
  DEVMODEW dm{};
  std::memcpy(&dm, devmode.data(), sizeof dm);
  EXPECT_EQ(dm.dmPaperSize, kPaperA3);
  EXPECT_EQ(dm.dmCopies, 3);
  EXPECT_NE(dm.dmDuplex, 1) << "simplex";

  const std::vector<std::string> lines = PjlLines(PrintOnePage(devmode));
  ASSERT_FALSE(lines.empty()) << "no job";
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  EXPECT_TRUE(Has(lines, "@PJL SET COPIES = 3 ")) << all;
  EXPECT_TRUE(Has(lines, "@PJL SET DUPLEX=ON")) << all;
  EXPECT_TRUE(Has(lines, "@PJL SET PAPER=A3")) << all;
}

}  // namespace

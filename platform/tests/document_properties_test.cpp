// DocumentPropertiesW: the configuration module of the printer's driver,
// loaded for the call and asked through DrvDocumentPropertySheets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "testsupport/sample_printer.h"

namespace {

// Opens the sample printer for each test. The configuration module is installed by the test
// itself, because the tests put different builds, or none, under the one file name the driver
// expects.
class DocumentProperties : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
  }
  void TearDown() override {
    // The handle is still null when SetUp stopped before the printer was opened.
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  void InstallConfigModule(const char* built) {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + built, HostDriverFolder(), u"ZELTUI.DLL"));
  }
  // Passes no window and no input DEVMODEW. Mode 0 asks for the size in bytes; DM_OUT_BUFFER fills
  // out, which must have that size.
  LONG Call(DEVMODEW* out, DWORD mode) {
    return DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kHostSamplePrinterName), out, nullptr, mode);
  }
  HANDLE printer_ = nullptr;
};

TEST_F(DocumentProperties, TheModuleAnswersTheSizeAndFillsTheOutput) {
  InstallConfigModule("testui.so");
  EXPECT_EQ(Call(nullptr, 0), 1236);
  HostSetFact("testui.size", "2000");
  EXPECT_EQ(Call(nullptr, 0), 2000);
  // Filled with a pattern, so fields the module leaves unwritten do not read as zero.
  std::vector<BYTE> buffer(2000, 0xCC);
  auto* dm = reinterpret_cast<DEVMODEW*>(buffer.data());
  EXPECT_EQ(Call(dm, DM_OUT_BUFFER), 1);
  DEVMODEW head;
  std::memcpy(&head, buffer.data(), sizeof head);
  EXPECT_EQ(head.dmSize, sizeof(DEVMODEW));
  // The 220 bytes of DEVMODEW and 1016 of driver data make the 1236 of the first answer; the
  // larger size set above does not change this field.
  EXPECT_EQ(head.dmDriverExtra, 1016);
  EXPECT_EQ(std::u16string(head.dmDeviceName), kHostSamplePrinterName);
  // The module is loaded only for the call.
  EXPECT_EQ(GetModuleHandleW((HostDriverFolder() + u"ZELTUI.DLL").c_str()), nullptr);
  // A size query, then the size query and the fill.
  EXPECT_EQ(HostGetFactInt("testui.calls", 0), 4);
}

TEST_F(DocumentProperties, FailuresAnswerMinusOneWithTheirError) {
  struct Case {
    const char* module;  // null: none installed
    bool badHandle;
    bool fail;
    DWORD error;
  };
  // Each row breaks one thing. The bad handle is reported even with a working module in place, and
  // testres.so is a module that loads but lacks the entry point.
  const Case cases[] = {
      {"testui.so", true, false, ERROR_INVALID_HANDLE},
      {nullptr, false, false, ERROR_MOD_NOT_FOUND},
      {"testres.so", false, false, ERROR_PROC_NOT_FOUND},
      {"testui.so", false, true, ERROR_INVALID_DATA},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    // The module of the previous row must go, or the row without one would find it. The error code
    // overload keeps a file that is already absent from throwing.
    std::filesystem::remove(root_.Host(HostDriverFolder() + u"ZELTUI.DLL"), ec);
    if (c.module != nullptr) InstallConfigModule(c.module);
    HostSetFact("testui.fail", c.fail ? "1" : "0");
    SetLastError(0);
    HANDLE handle = c.badHandle ? reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7777)) : printer_;
    EXPECT_EQ(DocumentPropertiesW(nullptr, handle, nullptr, nullptr, nullptr, 0), -1) << c.error;
    EXPECT_EQ(GetLastError(), c.error);
    std::vector<BYTE> buffer(1236);
    // Asking for the output fails like asking for the size, although the buffer is large enough.
    EXPECT_EQ(DocumentPropertiesW(nullptr, handle, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                  DM_OUT_BUFFER),
              -1);
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(DocumentProperties, OpenPrinterHandlesAreCounted) {
  // The fixture already holds a printer open, so the counts are compared with this start and not
  // with 0.
  const int open = HostOpenPrinterCount();
  HANDLE second = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &second, nullptr));
  EXPECT_EQ(HostOpenPrinterCount(), open + 1);
  HANDLE none = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"No Such Printer"), &none, nullptr));
  // A failed open is not counted.
  EXPECT_EQ(HostOpenPrinterCount(), open + 1);
  EXPECT_TRUE(ClosePrinter(second));
  // A closed handle is refused and does not lower the count again.
  EXPECT_FALSE(ClosePrinter(second));
  EXPECT_EQ(HostOpenPrinterCount(), open);
}

}  // namespace

// ZELTUI.DLL installed in the sample printer's driver folder, loaded with
// LoadLibraryW and called through GetProcAddress as the spooler calls it,
// with the sample model and the resource modules beside it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "testsupport/sample_printer.h"
#include "ui/exports.h"

// Prepares the driver folder, loads the DLL from it and keeps the resolved entry points and one
// full-access printer handle for the tests to call through. SetUp puts the model data, the
// resource modules and the DLL in place before LoadLibraryW, and the exports are resolved from the
// module that call returns. Tests add printer data with the setters and open further handles with
// Open, which they close themselves; TearDown releases the shared handle and module.
class UiDllTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    // Three parent_path steps climb from ui/tests/ui_dll_fixture_test.h to ui/tests, then ui, then
    // the root that holds testdata.
    const std::filesystem::path models =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
    const std::filesystem::path data = root_.Host(HostDriverFolder() + u"ZELTC770.ZDF");
    std::filesystem::copy_file(models / "sample.zmd", data, std::filesystem::copy_options::overwrite_existing);
    for (const char* code : {"US", "GM", "JP"}) {
      const std::string module = std::string("ZELTRS") + code;
      ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + module + ".so", HostDriverFolder(),
                                    std::u16string(module.begin(), module.end()) + u".DLL"));
    }
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/ui/libzeltui.so", HostDriverFolder(), u"ZELTUI.DLL"));
    SetText(u"ZELTPrinterName", kHostSamplePrinterName);
    HostComPropSheetReset();
    module_ = LoadLibraryW((HostDriverFolder() + u"ZELTUI.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    Resolve(docProps_, "DrvDocumentProperties");
    Resolve(advProps_, "DrvAdvancedDocumentProperties");
    Resolve(printerProps_, "PrinterProperties");
    Resolve(caps_, "DrvDeviceCapabilities");
    Resolve(query_, "DevQueryPrintEx");
    ASSERT_TRUE(Open(PRINTER_ALL_ACCESS, &printer_));
  }
  // Runs even when an assertion ended SetUp early, hence the null checks. Armed faults are cleared
  // first so that none is left for ClosePrinter, and the printer is closed while the DLL is still
  // loaded.
  void TearDown() override {
    HostFaultClear();
    HostResumeTickCount();
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (module_ != nullptr) FreeLibrary(module_);
  }

  template <class F>
  void Resolve(F*& out, const char* name) {
    out = reinterpret_cast<F*>(GetProcAddress(module_, name));
    ASSERT_NE(out, nullptr) << name;
  }
  bool Open(ACCESS_MASK access, HANDLE* out, const char16_t* name = kHostSamplePrinterName) {
    // OpenPrinterW takes a non-const name, so it gets a local copy.
    std::u16string n(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    return OpenPrinterW(n.data(), out, &defaults);
  }
  void SetText(const char16_t* value, std::u16string_view text, const char16_t* printer = kHostSamplePrinterName) {
    // Two bytes for each UTF-16 unit plus a zeroed terminator that the copy leaves alone: four
    // characters give 10 bytes.
    std::vector<BYTE> bytes((text.size() + 1) * 2);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    ASSERT_TRUE(HostSetPrinterData(printer, u"PrinterDriverData", value, REG_SZ, bytes));
  }
  void SetData(const char16_t* value, std::vector<BYTE> bytes, DWORD type = REG_BINARY) {
    ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", value, type, bytes));
  }

  // A driver devmode as the DLL makes it (DM_OUT_BUFFER without a sheet is
  // the stand-in merge here, so start from the public part only).
  static std::vector<BYTE> PublicDevmode(DWORD fields) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW), 0);
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = fields;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
  }

  HMODULE module_ = nullptr;
  HANDLE printer_ = nullptr;
  decltype(&DrvDocumentProperties) docProps_ = nullptr;
  decltype(&DrvAdvancedDocumentProperties) advProps_ = nullptr;
  decltype(&PrinterProperties) printerProps_ = nullptr;
  decltype(&DrvDeviceCapabilities) caps_ = nullptr;
  decltype(&DevQueryPrintEx) query_ = nullptr;
};

// Device states for the graphics DLL's tests: a bare one (pool and zeroed
// record, no settings) for the parts that only read its fields, and real
// ones made by DrvEnablePDEV on the sample printer with the sample model.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/engine.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "plugins/zeltflt/zeltflt_log.h"
#include "render/src/driver_entry.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_store.h"
#include "settings/storage/model_cache.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/shared_lock.h"
#include "testsupport/sample_printer.h"

// A zeroed device state with its pool and a reset channel.
class BarePdev {
 public:
  BarePdev() {
    pool_ = PdevPoolCreate();
    pdev_ = static_cast<Pdev*>(PdevPoolAlloc(pool_, sizeof(Pdev)));
    std::memset(pdev_, 0, sizeof *pdev_);
    pdev_->headMagic = pdev_->tailMagic = kPdevMagic;
    pdev_->pool = pool_;
    pdev_->channel.pdev = pdev_;
    StreamResetDisplayList(&pdev_->channel);
  }
  ~BarePdev() { PdevPoolFreeAll(pool_); }
  BarePdev(const BarePdev&) = delete;
  BarePdev& operator=(const BarePdev&) = delete;
  Pdev* operator->() const { return pdev_; }
  Pdev* get() const { return pdev_; }

 private:
  PdevPool* pool_ = nullptr;
  Pdev* pdev_ = nullptr;
};

// The sample printer with the sample model; device states made as the
// engine makes them, with the module handle of a loaded DLL.
class PdevTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Graphics);
    ModelCacheFreeAll();
    LockTerminate();
    LockInitialize();
    std::filesystem::copy_file(SourceDir() / "testdata" / "models" / "sample.zmd",
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    zeltflt::ClearLog();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, &defaults));
    // The test program stands in for the loaded DLL.
    GrSetModuleHandle(HostModuleFromAddress(reinterpret_cast<const void*>(&GrModuleHandle)));
    ASSERT_NE(GrModuleHandle(), nullptr);
  }
  void TearDown() override {
    for (Pdev* pdev : live_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    live_.clear();
    if (printer_ != nullptr) ClosePrinter(printer_);
    InstCachePurge(1);
    ModelCacheFreeAll();
    GrSetModuleHandle(nullptr);
  }

  static std::filesystem::path SourceDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  }

  // A device state for the devmode (none: the printer's settings); null
  // when DrvEnablePDEV fails. It is disabled at the end of the test unless
  // Disable is called first.
  Pdev* Enable(DEVMODEW* devmode = nullptr) {
    gdiInfo_ = GDIINFO{};
    devInfo_ = DEVINFO{};
    HSURF patterns[HS_DDI_MAX];
    std::memset(patterns, 0xCD, sizeof patterns);
    DHPDEV dhpdev = DrvEnablePDEV(devmode, nullptr, HS_DDI_MAX, patterns, sizeof gdiInfo_,
                                  reinterpret_cast<ULONG*>(&gdiInfo_), sizeof devInfo_, &devInfo_, nullptr,
                                  const_cast<LPWSTR>(kHostSamplePrinterName), printer_);
    if (dhpdev == nullptr) return nullptr;
    for (HSURF pattern : patterns) EXPECT_EQ(pattern, nullptr);
    Pdev* pdev = PdevOfHandle(dhpdev);
    live_.push_back(pdev);
    return pdev;
  }
  void Disable(Pdev* pdev) {
    std::erase(live_, pdev);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }

  // The printer's default devmode with settings changed by the caller, as an
  // application would hand it over.
  std::vector<uint8_t> Devmode(const std::function<void(SettingsInstance*)>& change) {
    SettingsInstance* inst = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    EXPECT_NE(inst, nullptr);
    if (inst == nullptr) return {};
    if (change) change(inst);
    DEVMODEW head;
    std::memcpy(&head, inst->buffer, sizeof head);
    std::vector<uint8_t> bytes(inst->buffer, inst->buffer + head.dmSize + head.dmDriverExtra);
    InstDestroy(inst, kInstReleaseDestroy);
    return bytes;
  }
  static DEVMODEW* AsDevmode(std::vector<uint8_t>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

  // Installs a built stand-in module into the driver folder under a name.
  void InstallModule(const std::string& built, const std::u16string& winName) {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + built + ".so", HostDriverFolder(), winName));
  }

  HANDLE printer_ = nullptr;
  GDIINFO gdiInfo_{};
  DEVINFO devInfo_{};
  std::vector<Pdev*> live_;
};

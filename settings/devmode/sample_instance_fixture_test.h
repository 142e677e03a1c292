// Instances of the sample printer built as the DLLs build them
// (InstCreateEx), on a model description of testdata/models.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/spooler.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/storage/model_cache.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/shared_lock.h"
#include "testsupport/sample_printer.h"

// Keeps one printer handle and one instance for a test. A test stores what Create returns in
// inst_, so that TearDown destroys it. The model file must be in place before Create is called,
// which SetUp takes care of.
class SampleInstanceTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Api);
    ModelCacheFreeAll();
    // Ending the lock before starting it gives each test a fresh one, even if an earlier test left
    // it initialised.
    LockTerminate();
    LockInitialize();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // A failure here leaves SetUp before the model is installed, but TearDown still runs, hence
    // its null checks.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, &defaults));
    InstallModel("sample.zmd");
  }
  void TearDown() override {
    // The instance was created on printer_, so it is destroyed before that handle is closed.
    if (inst_ != nullptr) InstDestroy(inst_, kInstReleaseDestroy);
    inst_ = nullptr;
    SettingsSetFlavour(SettingsFlavour::Api);
    ModelCacheFreeAll();
    if (printer_) ClosePrinter(printer_);
  }
  static std::filesystem::path ModelsDirectory() {
    // Climbs from this header through settings/devmode to the root of the tree. The path recorded
    // by the compiler must therefore still be reachable when the tests run.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
  }
  std::filesystem::path DataFile() const { return root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"); }
  void InstallModel(const char* name) {
    // Overwriting lets a test replace the sample model from SetUp with another one; a plain copy
    // would fail on the existing file.
    std::filesystem::copy_file(ModelsDirectory() / name, DataFile(), std::filesystem::copy_options::overwrite_existing);
  }
  SettingsInstance* Create(uint16_t mode) {
    return InstCreateEx(printer_, printer_, nullptr, mode, kInstKindApiHandle, 0, nullptr, nullptr);
  }

  HANDLE printer_ = nullptr;
  SettingsInstance* inst_ = nullptr;
};

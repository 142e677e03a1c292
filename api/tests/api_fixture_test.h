// The sample printer as a settings-API caller finds it: the model
// description of testdata/models, the printer-interface DLL as its
// configuration module, the resource modules, and the model-information INI
// "ZELTINFO.ini" beside the driver with its section "ZELTAPI". A second
// printer has a driver folder and model of its own. A test that needs the
// document properties to fail puts the stand-in printer-interface DLL in the
// real one's place.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "api/src/api_levels.h"
#include "settings/instance/instance_create.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/storage/model_cache.h"
#include "settings/settings_flavour.h"
#include "settings/storage/shared_lock.h"
#include "testsupport/sample_printer.h"

class ApiPrinterTest : public SamplePrinterTest {
 protected:
  static constexpr char kPrinter[] = "Zelt Sample Printer";
  static constexpr char kSecondPrinter[] = "Zelt Second Printer";
  static constexpr char16_t kSecondPrinterW[] = u"Zelt Second Printer";
  static constexpr char16_t kSecondDriver[] = u"ZELT Second Driver";

  void SetUp() override {
    SamplePrinterTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Api);
    ModelCacheFreeAll();
    LockTerminate();
    LockInitialize();
    ApiResetProcessState();
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "sample.zmd"));
  }
  void TearDown() override {
    ModelCacheFreeAll();
    ApiResetProcessState();
    LockTerminate();
  }

  static std::filesystem::path ModelsDirectory() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
  }
  // The model description, the configuration module and the resource
  // modules in a driver folder.
  bool InstallDriverFiles(const std::u16string& folder, const char* model) {
    const std::filesystem::path data = root_.Host(folder + u"ZELTC770.ZDF");
    std::error_code ec;
    std::filesystem::create_directories(data.parent_path(), ec);
    std::filesystem::copy_file(ModelsDirectory() / model, data, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      ADD_FAILURE() << data << ": " << ec.message();
      return false;
    }
    std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(100));
    if (!InstallInterfaceDll(TestBuildDir() + "/ui/libzeltui.so", folder)) return false;
    for (const char* code : {"US", "GM", "JP"}) {
      const std::string module = std::string("ZELTRS") + code;
      if (!HostInstallModule(TestBuildDir() + "/modules/" + module + ".so", folder,
                             std::u16string(module.begin(), module.end()) + u".DLL"))
        return false;
    }
    return true;
  }
  // The stand-in printer-interface DLL, whose document properties fail or
  // answer a size as the host facts "testui.fail" and "testui.size" say.
  bool InstallStandInInterfaceDll() {
    return InstallInterfaceDll(TestBuildDir() + "/modules/testui.so", HostDriverFolder());
  }
  // A printer-interface DLL as the folder's ZELTUI.DLL. The file is written
  // under another name and renamed into place: a copy already loaded in this
  // process keeps its own file, which writing over it would corrupt.
  bool InstallInterfaceDll(const std::string& built, const std::u16string& folder) {
    if (!HostInstallModule(built, folder, u"ZELTUI.NEW")) return false;
    std::error_code ec;
    std::filesystem::rename(root_.Host(folder + u"ZELTUI.NEW"), root_.Host(folder + u"ZELTUI.DLL"), ec);
    if (ec) ADD_FAILURE() << "ZELTUI.DLL: " << ec.message();
    return !ec;
  }
  // Writes a key of section "ZELTAPI" of the model-information INI in the
  // folder (a null value removes the key).
  static void SetApiKey(const std::u16string& folder, const char16_t* key, const char16_t* value) {
    const std::u16string ini = folder + u"ZELTINFO.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZELTAPI", key, value, ini.c_str()) || value == nullptr);
  }
  static void SetApiVersion(const char16_t* value) { SetApiKey(HostDriverFolder(), u"ZELTAPIVer", value); }
  static void SetApiFunctions(const char16_t* value) { SetApiKey(HostDriverFolder(), u"ZELTAPIFunc1", value); }

  // Writes a key of the sample printer's section of its settings INI, as an
  // administrator's set-up leaves it (the chapter limits, for example).
  static void SetPrinterSetting(const char16_t* key, const char16_t* value) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Zelt Sample Printer"), &printer, nullptr));
    SettingsInstance* inst = InstCreate(printer, printer, nullptr, 0);
    ASSERT_NE(inst, nullptr);
    const std::u16string ini(PathGetSettingsIni(inst));
    const std::u16string section(IniGetPrinterSection(inst));
    InstDestroy(inst, kInstReleaseDestroy);
    ClosePrinter(printer);
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, ini.c_str()));
  }

  // The second printer's driver lives in a folder below the driver folder.
  static std::u16string SecondFolder() { return HostDriverFolder() + u"second\\"; }
  void AddSecondPrinter(const char* model) {
    ASSERT_TRUE(InstallDriverFiles(SecondFolder(), model));
    HostDriverSpec driver;
    driver.name = kSecondDriver;
    driver.driverPath = SecondFolder() + u"ZELTGR.DLL";
    driver.configFile = SecondFolder() + u"ZELTUI.DLL";
    driver.dataFile = SecondFolder() + u"ZELTC770.ZDF";
    driver.helpFile = SecondFolder() + u"ZELTHPEN.CHM";
    ASSERT_TRUE(HostAddPrinterDriver(driver));
    HostPrinterSpec printer;
    printer.name = kSecondPrinterW;
    printer.driverName = kSecondDriver;
    ASSERT_TRUE(HostAddPrinter(printer));
  }
};

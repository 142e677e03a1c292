// Device states of the sample printer with the stand-in spool filters:
// the model's filter in exported form and registered filters in interface
// form, the filter's call log and the lengths of its writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "render/src/pdev_fixture_test.h"

constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr char kModelFilter[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZELTFLT6.DLL";
constexpr char16_t kFilterFolder[] = u"C:\\filters";

class FilterTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    HostResetEnvironment();
  }
  // A registered spool filter; a null path is left out.
  static void Register(const std::string& id, const char* installPath, uint32_t forceRaw = 0) {
    HKEY key = nullptr;
    const std::string sub = "Software\\VARKO\\ZeltPlugins\\iZELTFilter\\" + id;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    if (installPath != nullptr) {
      RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath),
                     static_cast<DWORD>(std::strlen(installPath) + 1));
    }
    RegSetValueExA(key, "ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), sizeof forceRaw);
    RegCloseKey(key);
  }
  void InstallFilter(const std::string& built, const std::u16string& winName) {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + built + ".so", kFilterFolder, winName));
  }
  static std::u16string Path() {
    WCHAR value[8192] = {};
    const DWORD length = GetEnvironmentVariableW(u"PATH", value, 8192);
    return std::u16string(value, length < 8192 ? length : 0);
  }
  static std::vector<std::string> Log() { return zeltflt::ReadLog(); }
  static bool Logged(const std::string& line) {
    const std::vector<std::string> log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  static std::string LogText() {
    std::string text;
    for (const std::string& line : Log()) text += line + "\n";
    return text;
  }
  // The lengths of the writes the filter logged.
  static std::vector<uint32_t> Writes() {
    std::vector<uint32_t> lengths;
    for (const std::string& line : Log()) {
      const size_t at = line.find(" write ");
      if (at != std::string::npos) lengths.push_back(std::stoul(line.substr(line.rfind(' ') + 1)));
    }
    return lengths;
  }
  // Points the sample driver's DLL at another path.
  static void SetDriverPath(const std::u16string& path) {
    HostDriverSpec driver;
    driver.name = kHostSampleDriverName;
    driver.driverPath = path;
    driver.configFile = u"ZELTUI.DLL";
    driver.dataFile = u"ZELTC770.ZDF";
    driver.helpFile = u"ZELTHPEN.CHM";
    ASSERT_TRUE(HostAddPrinterDriver(driver));
  }
};


// The settings API DLL as an outside program meets it: ZELTEXC6.DLL in the
// system folder, loaded with LoadLibraryW and reached through its exports
// only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "api/tests/api_fixture_test.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"

namespace {

class DriverApiDll : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/api/libzeltexc.so", system, u"ZELTEXC6.DLL"));
    dll_ = LoadLibraryW(u"ZELTEXC6.DLL");
    ASSERT_NE(dll_, nullptr) << GetLastError();
    checkApiVer_ = Export<int32_t (*)(const char*)>("ZELTDrvCheckAPIVer");
    init_ = Export<int32_t (*)(int32_t, const void*)>("ZELTDrvInit");
    enable_ = Export<uint32_t (*)(const char*)>("ZELTDrvEnable");
    disable_ = Export<int32_t (*)(uint32_t)>("ZELTDrvDisable");
    lastError_ = Export<int32_t (*)(uint32_t)>("ZELTDrvGetLastError");
    getCaps_ = Export<int32_t (*)(uint32_t, int32_t, void*)>("ZELTDrvGetCaps");
    ASSERT_TRUE(checkApiVer_ && init_ && enable_ && disable_ && lastError_ && getCaps_);
  }
  void TearDown() override {
    if (dll_ != nullptr) FreeLibrary(dll_);
    ApiPrinterTest::TearDown();
  }
  template <class Fn>
  Fn Export(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(dll_, name));
  }
  int32_t Init(int32_t level) {
    const int32_t record[2] = {8, level};
    return init_(1, record);
  }

  HMODULE dll_ = nullptr;
  int32_t (*checkApiVer_)(const char*) = nullptr;
  int32_t (*init_)(int32_t, const void*) = nullptr;
  uint32_t (*enable_)(const char*) = nullptr;
  int32_t (*disable_)(uint32_t) = nullptr;
  int32_t (*lastError_)(uint32_t) = nullptr;
  int32_t (*getCaps_)(uint32_t, int32_t, void*) = nullptr;
};

TEST_F(DriverApiDll, OnlyTheEntryPointsAreExported) {
  EXPECT_NE(GetProcAddress(dll_, "DllMain"), nullptr);
  for (const char* internal : {"ApiDispatchGetCaps", "ApiCallCapsGetter", "ApiSetLastError", "InstCreate",
                               "ItemGetValue", "CapsGetAll", "StatusCollectChanges", "StatusPlainSet"})
    EXPECT_EQ(GetProcAddress(dll_, internal), nullptr) << internal;
}

TEST_F(DriverApiDll, ACallerNegotiatesOpensReadsAndCloses) {
  SetApiVersion(u"40");
  const int printers = HostOpenPrinterCount();
  EXPECT_EQ(checkApiVer_(nullptr), 0);
  EXPECT_EQ(checkApiVer_(kPrinter), 16);
  EXPECT_EQ(init_(0, nullptr), 0);
  EXPECT_EQ(Init(16), 1);
  const uint32_t h = enable_(kPrinter);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
  uint8_t bits[64];
  EXPECT_EQ(getCaps_(h, 0, nullptr), 64);
  EXPECT_EQ(getCaps_(h, 0, bits), 64);
  EXPECT_EQ(bits[0], 0xFF);       // 1-8
  EXPECT_EQ(bits[4], 0xF7);       // 33-40 without 37
  EXPECT_EQ(bits[5], 0xEF);       // 41-48 without 44
  EXPECT_EQ(bits[9], 0xFE);       // 73-79
  EXPECT_EQ(bits[32], 0xFD);      // 257-264 without 263
  EXPECT_EQ(bits[33], 0xF8);      // 265-269
  EXPECT_EQ(lastError_(h), 0);
  // Id 1 always answers 1; the print methods of a model without them fail
  // as a list that cannot be had.
  EXPECT_EQ(getCaps_(h, 1, nullptr), 1);
  EXPECT_EQ(getCaps_(h, 18, nullptr), -1);
  EXPECT_EQ(lastError_(h), 100);
  EXPECT_EQ(disable_(h), 1);
  EXPECT_EQ(lastError_(h), -1);
  EXPECT_EQ(getCaps_(h, 0, bits), -1);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
}

TEST_F(DriverApiDll, TheSecondModelsLevelDecidesForTheFirstSession) {
  SetApiVersion(u"16");
  AddSecondPrinter("sample.zmd");
  SetApiKey(SecondFolder(), u"ZELTAPIVer", u"10");
  const uint32_t first = enable_(kPrinter);
  ASSERT_NE(first, 0u);
  ASSERT_EQ(Init(16), 1);
  uint8_t bits[64] = {};
  ASSERT_EQ(getCaps_(first, 0, bits), 64);
  EXPECT_NE(bits[6] & 0x02, 0);  // 55
  const uint32_t second = enable_(kSecondPrinter);
  ASSERT_NE(second, 0u);
  ASSERT_EQ(getCaps_(first, 0, bits), 64);
  EXPECT_EQ(bits[6] & 0x02, 0);
  EXPECT_NE(bits[6] & 0x04, 0);  // 54
  EXPECT_EQ(disable_(second), 1);
  EXPECT_EQ(disable_(first), 1);
}

TEST_F(DriverApiDll, AFailingInterfaceDllLeavesNoHandleOpen) {
  ASSERT_TRUE(InstallStandInInterfaceDll());
  SetApiVersion(u"16");
  ASSERT_EQ(checkApiVer_(kPrinter), 16);
  ASSERT_EQ(Init(9), 1);
  const int printers = HostOpenPrinterCount();
  HostSetFact("testui.fail", "1");
  EXPECT_EQ(enable_(kPrinter), 0u);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
  HostSetFact("testui.fail", "0");
  const uint32_t h = enable_(kPrinter);
  ASSERT_NE(h, 0u);
  // The level the caller chose stays.
  EXPECT_EQ(getCaps_(h, 0, nullptr), 64);
  EXPECT_EQ(lastError_(h), 0);
  EXPECT_EQ(disable_(h), 1);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
}

TEST_F(DriverApiDll, TheDevmodeExportsWorkThroughTheLoadedDll) {
  for (const char* internal : {"ApiRevalidateSettings", "ApiTakeAdminDefaults", "ApiReadItemFromBuffer"})
    EXPECT_EQ(GetProcAddress(dll_, internal), nullptr) << internal;
  auto getDevmode = Export<int32_t (*)(uint32_t, int32_t, void*)>("ZELTDrvGetDevmode");
  auto getDevmodeEx = Export<int32_t (*)(uint32_t, int32_t, void*, const void*)>("ZELTDrvGetDevmodeEx");
  auto save = Export<int32_t (*)(uint32_t)>("ZELTDrvSaveQualityData");
  auto restore = Export<int32_t (*)(uint32_t)>("ZELTDrvRestoreQualityData");
  ASSERT_TRUE(getDevmode && getDevmodeEx && save && restore);
  SetApiVersion(u"16");
  ASSERT_EQ(checkApiVer_(kPrinter), 16);
  ASSERT_EQ(Init(16), 1);
  const uint32_t h = enable_(kPrinter);
  ASSERT_NE(h, 0u);
  const int printers = HostOpenPrinterCount();
  std::vector<uint8_t> devmode(1236, 0);
  for (int32_t flags : {1, 2, 4}) {
    EXPECT_EQ(getDevmode(h, flags, devmode.data()), 1236) << flags;
    uint16_t size = 0, extra = 0;
    std::memcpy(&size, devmode.data() + 68, 2);
    std::memcpy(&extra, devmode.data() + 70, 2);
    EXPECT_EQ(size, 220);
    EXPECT_EQ(extra, 1016);
    EXPECT_EQ(std::memcmp(devmode.data() + 220, "ZELT", 4), 0);  // the private part's signature
  }
  std::vector<uint8_t> merged(1236, 0);
  EXPECT_EQ(getDevmodeEx(h, 8, merged.data(), devmode.data()), 1236);
  EXPECT_EQ(getDevmodeEx(h, 8, merged.data(), nullptr), -1);
  EXPECT_EQ(lastError_(h), 5);
  EXPECT_EQ(getDevmode(h, 0, nullptr), -1);
  EXPECT_EQ(lastError_(h), 1);
  EXPECT_EQ(save(h), 1);
  EXPECT_EQ(restore(h), 1);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
  EXPECT_EQ(disable_(h), 1);
  EXPECT_EQ(getDevmode(h, 4, nullptr), -1);
  EXPECT_EQ(save(h), 0);
}

}  // namespace

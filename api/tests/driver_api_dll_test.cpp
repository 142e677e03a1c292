// The settings API DLL as an outside program meets it: ZELTEXC6.DLL in the
// system folder, loaded with LoadLibraryW and reached through its exports
// only.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <cstring>
#include <vector>

#include "api/tests/api_fixture_test.h"
#include "platform/files.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"

namespace {

// Installs the built shared library into the system folder as a module, loads it by name and
// resolves its exports into typed pointers, so the tests call the API across the same boundary as
// an outside program. A session runs from the handle enable_ returns to disable_ on that handle,
// and the calls between pass the handle along. The free helpers below build and read the raw byte
// records and devmodes that cross this boundary. Several tests also compare the count of open
// printers before and after, to show that calls leave none open.
class DriverApiDll : public ApiPrinterTest {
 protected:
  void SetUp() override {
    ApiPrinterTest::SetUp();
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // Must come before LoadLibraryW, which is given a bare name and finds the module in the system
    // folder.
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/api/libzeltexc.so", system, u"ZELTEXC6.DLL"));
    dll_ = LoadLibraryW(u"ZELTEXC6.DLL");
    ASSERT_NE(dll_, nullptr) << GetLastError();
    checkApiVer_ = Export<int32_t (*)(const char*)>("ZELTDrvCheckAPIVer");
    init_ = Export<int32_t (*)(int32_t, const void*)>("ZELTDrvInit");
    enable_ = Export<uint32_t (*)(const char*)>("ZELTDrvEnable");
    disable_ = Export<int32_t (*)(uint32_t)>("ZELTDrvDisable");
    lastError_ = Export<int32_t (*)(uint32_t)>("ZELTDrvGetLastError");
    getCaps_ = Export<int32_t (*)(uint32_t, int32_t, void*)>("ZELTDrvGetCaps");
    setStatus_ = Export<int32_t (*)(uint32_t, uint32_t, void*, uint8_t*, int32_t)>("ZELTDrvSetStatus");
    getStatus_ = Export<int32_t (*)(uint32_t, uint32_t, void*, uint32_t)>("ZELTDrvGetStatus");
    getDevmode_ = Export<int32_t (*)(uint32_t, int32_t, void*)>("ZELTDrvGetDevmode");
    // A fatal failure here keeps googletest from running the test body, so the tests call these
    // pointers without checking them for null.
    ASSERT_TRUE(checkApiVer_ && init_ && enable_ && disable_ && lastError_ && getCaps_ && setStatus_ && getStatus_ &&
                getDevmode_);
  }
  void TearDown() override {
    // googletest runs TearDown even when SetUp failed, so the module may never have been loaded.
    // It is released before the base fixture is torn down.
    if (dll_ != nullptr) FreeLibrary(dll_);
    ApiPrinterTest::TearDown();
  }
  template <class Fn>
  Fn Export(const char* name) {
    // The cast checks nothing: Fn must match the export's real signature. A name that is not
    // exported comes back as a null pointer.
    return reinterpret_cast<Fn>(GetProcAddress(dll_, name));
  }
  int32_t Init(int32_t level) {
    // Two 32-bit words: the first holds 8, which is also the record's size in bytes, the second
    // the level asked for.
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
  int32_t (*setStatus_)(uint32_t, uint32_t, void*, uint8_t*, int32_t) = nullptr;
  int32_t (*getStatus_)(uint32_t, uint32_t, void*, uint32_t) = nullptr;
  int32_t (*getDevmode_)(uint32_t, int32_t, void*) = nullptr;
};

// A status record of 40 bytes: the version, then (offset, value) fields.
using Record = std::array<uint8_t, 40>;
// Bytes not named by a field stay zero. Offsets are not checked, so each must be 36 or less for
// its four bytes to fit in the 40.
Record MakeRecord(uint32_t version, std::initializer_list<std::pair<size_t, uint32_t>> fields) {
  Record r{};
  std::memcpy(r.data(), &version, 4);
  for (const auto& [offset, value] : fields) std::memcpy(r.data() + offset, &value, 4);
  return r;
}
uint32_t FieldOf(const Record& r, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, r.data() + offset, 4);
  return v;
}
// A bit item of the private part, read from a devmode as the table places it.
uint32_t DevmodeBit(const std::vector<uint8_t>& devmode, uint32_t id) {
  // Item ids count from 1 and table rows from 0.
  const SettingItemRow& row = SettingItemTableRows()[id - 1];
  // The item's type encodes its bit number, so the id must be that of a bit item. Bit 10, for
  // example, is read from the byte after row.offset, at mask 0x04.
  const uint32_t bit = ItemAttrType(row.attributes) - kItemTypeBitFirst;
  const size_t at = row.offset + bit / 8;
  // An item placed beyond the end of the devmode reads as 0 instead of running past the buffer.
  return at < devmode.size() ? (devmode[at] >> (bit % 8)) & 1u : 0u;
}

TEST_F(DriverApiDll, OnlyTheEntryPointsAreExported) {
  EXPECT_NE(GetProcAddress(dll_, "DllMain"), nullptr);
  for (const char* internal : {"ApiDispatchGetCaps", "ApiCallCapsGetter", "ApiSetLastError", "InstCreate",
                               "ItemGetValue", "CapsGetAll", "StatusCollectChanges", "StatusPlainSet"})
    EXPECT_EQ(GetProcAddress(dll_, internal), nullptr) << internal;
}

TEST_F(DriverApiDll, ACallerNegotiatesOpensReadsAndCloses) {
  // The configured level is 40, yet the version check below answers 16.
  SetApiVersion(u"40");
  const int printers = HostOpenPrinterCount();
  EXPECT_EQ(checkApiVer_(nullptr), 0);
  EXPECT_EQ(checkApiVer_(kPrinter), 16);
  EXPECT_EQ(init_(0, nullptr), 0);
  EXPECT_EQ(Init(16), 1);
  const uint32_t h = enable_(kPrinter);
  ASSERT_NE(h, 0u);
  // The session holds no printer handle between calls: the count is back to what it was before
  // enable_.
  EXPECT_EQ(HostOpenPrinterCount(), printers);
  uint8_t bits[64];
  // A null buffer asks only for the size: 64 bytes, room for 512 ids.
  EXPECT_EQ(getCaps_(h, 0, nullptr), 64);
  EXPECT_EQ(getCaps_(h, 0, bits), 64);
  EXPECT_EQ(bits[0], 0xFF);       // 1-8
  // Ids run from the high bit down: id 37 is the fifth of its byte, mask 0x80 >> 4 = 0x08, and
  // 0xFF without it is 0xF7.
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
  // Once closed, the handle is refused even by the error query, which answers -1 rather than a
  // stored code.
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
  // The level is chosen after the first session is open and still applies to it, as the bitmap
  // shows.
  ASSERT_EQ(Init(16), 1);
  uint8_t bits[64] = {};
  ASSERT_EQ(getCaps_(first, 0, bits), 64);
  // Id 55 lies in byte (55 - 1) / 8 = 6 at mask 0x80 >> 6 = 0x02; id 54 is the bit above it, 0x04.
  EXPECT_NE(bits[6] & 0x02, 0);  // 55
  const uint32_t second = enable_(kSecondPrinter);
  ASSERT_NE(second, 0u);
  // Same handle and same question as before; only the opening of the second printer, whose level
  // is 10, lies between the two answers. The level in force is therefore shared by the sessions,
  // not kept per handle.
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
  // Switched on only after the version check and Init have passed, so the failure falls inside
  // enable_.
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
  // Counted with the session already open, so the later comparison covers only the devmode, save
  // and restore calls.
  const int printers = HostOpenPrinterCount();
  // 1236 is the public part of 220 bytes plus the private part of 1016, the two sizes checked in
  // the loop.
  std::vector<uint8_t> devmode(1236, 0);
  for (int32_t flags : {1, 2, 4}) {
    EXPECT_EQ(getDevmode(h, flags, devmode.data()), 1236) << flags;
    uint16_t size = 0, extra = 0;
    // Offsets 68 and 70 are dmSize and dmDriverExtra of a DEVMODEW.
    std::memcpy(&size, devmode.data() + 68, 2);
    std::memcpy(&extra, devmode.data() + 70, 2);
    EXPECT_EQ(size, 220);
    EXPECT_EQ(extra, 1016);
    EXPECT_EQ(std::memcmp(devmode.data() + 220, "ZELT", 4), 0);  // the private part's signature
  }
  std::vector<uint8_t> merged(1236, 0);
  EXPECT_EQ(getDevmodeEx(h, 8, merged.data(), devmode.data()), 1236);
  // With flag 8 the input devmode is required: without it the call fails and leaves error 5, while
  // flags of 0 leave error 1.
  EXPECT_EQ(getDevmodeEx(h, 8, merged.data(), nullptr), -1);
  EXPECT_EQ(lastError_(h), 5);
  EXPECT_EQ(getDevmode(h, 0, nullptr), -1);
  EXPECT_EQ(lastError_(h), 1);
  EXPECT_EQ(save(h), 1);
  EXPECT_EQ(restore(h), 1);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
  EXPECT_EQ(disable_(h), 1);
  EXPECT_EQ(getDevmode(h, 4, nullptr), -1);
  // Save reports failure as 0, where the devmode exports answer -1.
  EXPECT_EQ(save(h), 0);
}

// A caller adds a chapter, then changes other settings and takes the
// devmode to print with: the chapter and its switch stay through every set
// and devmode read of the session, and the devmode carries the switch.
TEST_F(DriverApiDll, AChapterAddedThroughTheExportSurvivesLaterSetsAndDevmodeReads) {
  SetApiVersion(u"16");
  ASSERT_EQ(checkApiVer_(kPrinter), 16);
  ASSERT_EQ(Init(16), 1);
  SetPrinterSetting(u"wdmChapterMax", u"10");
  SetPrinterSetting(u"wdmChapterTrayMax", u"4");
  const uint32_t h = enable_(kPrinter);
  ASSERT_NE(h, 0u);
  // The values set here at offsets 4 and 20, the switch and first page 5, are those read back
  // after every step. A status set answers 0 on success, unlike Init and disable_, which answer 1.
  Record add = MakeRecord(2, {{4, 1}, {8, 1}, {20, 5}, {24, 1}});
  ASSERT_EQ(setStatus_(h, 67, add.data(), nullptr, 0), 0) << lastError_(h);
  std::vector<uint8_t> devmode(1236);
  struct Step {
    const char* name;
    uint32_t status;  // 0: a devmode read
    uint32_t value;
  } const steps[] = {
      {"copies 2", 9, 2}, {"paper A4", 7, 9}, {"the current devmode", 0, 0}, {"copies 3", 9, 3},
      {"the current devmode again", 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.status != 0) {
      Record r = MakeRecord(1, {{4, step.value}});
      uint8_t changed[64] = {};
      EXPECT_EQ(setStatus_(h, step.status, r.data(), changed, 0), 0) << lastError_(h);
      // The changed map uses the same high-bit-first order as the capability bitmap: status 67 is
      // byte 66 / 8 = 8, mask 0x80 >> 2 = 0x20.
      EXPECT_EQ(changed[(67 - 1) / 8] & (0x80 >> ((67 - 1) % 8)), 0) << "status 67 marked changed";
    } else {
      ASSERT_EQ(getDevmode_(h, 4, devmode.data()), 1236) << lastError_(h);
      EXPECT_EQ(DevmodeBit(devmode, Item::zdmFuncSelectChapter), 1u) << "the devmode's chapter switch";
    }
    // Built afresh for each step with offsets 4, 12 and 20 at zero, so the values checked below
    // can only come from this read.
    Record out = MakeRecord(2, {{16, 1}});
    ASSERT_EQ(getStatus_(h, 67, out.data(), 2), 40) << lastError_(h);
    EXPECT_EQ(FieldOf(out, 4), 1u) << "the switch";
    EXPECT_EQ(FieldOf(out, 12), 1u) << "the count";
    EXPECT_EQ(FieldOf(out, 20), 5u) << "the first page";
  }
  EXPECT_EQ(disable_(h), 1);
}

}  // namespace

// Driver-API sessions in this process: level negotiation, enable and
// disable, the per-call printer, the capability entry and the last error.
#include "api/src/drv_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/src/api_levels.h"
#include "api/src/api_records.h"
#include "api/src/api_tables.h"
#include "api/src/drv_caps.h"
#include "api/tests/api_fixture_test.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "settings/instance/instance_create.h"
#include "settings/model/dialog_table.h"
#include "settings/instance/instance_cache.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// A getter of a test for the time of a test.
class TestGetter {
 public:
  TestGetter(uint32_t id, CapsGetter getter) : id_(id), previous_(ApiSetCapsGetterForTest(id, getter)) {}
  ~TestGetter() { ApiSetCapsGetterForTest(id_, previous_); }

 private:
  uint32_t id_;
  CapsGetter previous_;
};

int32_t AnswerFive(SettingsInstance*, int32_t, void*, size_t) { return 5; }
int32_t AnswerSeven(SettingsInstance*, int32_t, void*, size_t) { return 7; }
int32_t FailWithOwnCode(SettingsInstance* session, int32_t, void*, size_t) {
  ApiSetLastError(session, 3);
  return -1;
}
int32_t FailPlainly(SettingsInstance*, int32_t, void*, size_t) { return -1; }
// Answers whether the printer is open as the instance's handle for the call.
int32_t AnswerPrinterOpen(SettingsInstance* session, int32_t, void*, size_t) {
  return session->printer != nullptr && session->printer == session->printer2 ? 1 : 0;
}

class DrvSessionTest : public ApiPrinterTest {
 protected:
  void TearDown() override {
    for (uint32_t h : handles_) ZELTDrvDisable(h);
    ApiPrinterTest::TearDown();
  }
  uint32_t Enable(const char* name = kPrinter) {
    const uint32_t h = ZELTDrvEnable(name);
    if (h != 0) handles_.push_back(h);
    return h;
  }
  void Disable(uint32_t h) {
    EXPECT_EQ(ZELTDrvDisable(h), 1);
    std::erase(handles_, h);
  }
  struct InitRecord {
    int32_t size;
    int32_t level;
  };
  static int32_t Init(int32_t level) {
    InitRecord r{8, level};
    return ZELTDrvInit(1, &r);
  }
  // The settings INI and the printer's section of a session.
  void SettingsPlace(uint32_t h, std::u16string& file, std::u16string& section) {
    SettingsInstance* session = ApiSessionFromHandle(h);
    ASSERT_NE(session, nullptr);
    file = PathGetSettingsIni(session);
    section = IniGetPrinterSectionCached(session);
  }
  static std::u16string Read(const std::u16string& file, const std::u16string& section, const char16_t* key) {
    WCHAR value[300] = {};
    GetPrivateProfileStringW(section.c_str(), key, u"<absent>", value, 300, file.c_str());
    return value;
  }
  // The status ids of a bitmap as ranges ("1-36 38-43").
  static std::string Ranges(const uint8_t* bits, int bytes) {
    std::string out;
    int first = 0, last = 0;
    auto flush = [&] {
      if (first == 0) return;
      if (!out.empty()) out += ' ';
      out += std::to_string(first);
      if (last != first) out += "-" + std::to_string(last);
    };
    for (int id = 1; id <= bytes * 8; ++id) {
      if (!ApiBitmapTest(bits, static_cast<uint32_t>(id))) continue;
      if (first != 0 && id == last + 1) {
        last = id;
        continue;
      }
      flush();
      first = last = id;
    }
    flush();
    return out;
  }
  std::vector<uint32_t> handles_;
};

// ---- Level negotiation ------------------------------------------------------------

TEST_F(DrvSessionTest, CheckApiVersionReadsTheModelsLevel) {
  struct Case {
    const char16_t* key;  // null: no key
    int32_t answer, requested, current;
  };
  const Case cases[] = {
      {nullptr, 3, 3, 3}, {u"40", 16, 16, 7}, {u"-5", 0, 0, 0}, {u"10", 10, 10, 7}, {u"2", 2, 2, 2}, {u"16", 16, 16, 7},
  };
  for (const Case& c : cases) {
    SetApiVersion(c.key);
    ApiSetLevel(7);
    ApiSetRequestedLevel(12);
    EXPECT_EQ(ZELTDrvCheckAPIVer(kPrinter), c.answer) << (c.key ? HostToUtf8(c.key) : "none");
    EXPECT_EQ(ApiGetRequestedLevel(), c.requested);
    EXPECT_EQ(ApiGetLevel(), c.current);
  }
}

TEST_F(DrvSessionTest, NegativeModelLevelsAreLevelZeroExceptAMissingKey) {
  // Every number the INI can hold is a level: -1 is what a missing key reads
  // as (level 3), each other negative number is level 0, also in the session
  // that an enable opens.
  struct Case {
    const char16_t* key;
    int32_t answer;
  };
  const Case cases[] = {{u"-1", 3}, {u"-2", 0}, {u"-3", 0}, {u"-4", 0}, {u"-5", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.key));
    SetApiVersion(c.key);
    ApiSetLevel(7);
    ApiSetRequestedLevel(12);
    EXPECT_EQ(ZELTDrvCheckAPIVer(kPrinter), c.answer);
    EXPECT_EQ(ApiGetRequestedLevel(), c.answer);
    EXPECT_EQ(ApiGetLevel(), c.answer);
    ApiSetRequestedLevel(16);
    const uint32_t handle = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ApiGetRequestedLevel(), c.answer);
    EXPECT_EQ(ApiGetLevel(), c.answer);
    ZELTDrvDisable(handle);
  }
}

TEST_F(DrvSessionTest, CheckApiVersionWithoutANameChangesNothing) {
  SetApiVersion(u"2");
  ApiSetLevel(7);
  ApiSetRequestedLevel(12);
  EXPECT_EQ(ZELTDrvCheckAPIVer(nullptr), 0);
  EXPECT_EQ(ZELTDrvCheckAPIVer(""), 0);
  // A name that does not fit is refused, never cut.
  EXPECT_EQ(ZELTDrvCheckAPIVer(std::string(300, 'Z').c_str()), 0);
  EXPECT_EQ(ApiGetLevel(), 7);
  EXPECT_EQ(ApiGetRequestedLevel(), 12);
}

TEST_F(DrvSessionTest, AnUnknownPrinterReadsTheBareIniName) {
  EXPECT_EQ(ZELTDrvCheckAPIVer("No Such Printer"), 3);
  const std::u16string windowsIni = u"C:\\Windows\\ZELTINFO.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"ZELTAPI", u"ZELTAPIVer", u"12", windowsIni.c_str()));
  EXPECT_EQ(ZELTDrvCheckAPIVer("No Such Printer"), 12);
}

TEST_F(DrvSessionTest, InitTakesTheLowerOfTheTwoLevels) {
  struct Case {
    int32_t enable;
    bool record;
    int32_t level;
    int32_t answer, current;
  };
  const Case cases[] = {
      {0, true, 5, 0, 7},  {1, false, 5, 0, 7}, {1, true, 20, 1, 16},
      {1, true, 5, 1, 5},  {1, true, 16, 1, 16}, {1, true, -3, 1, 0},
  };
  for (const Case& c : cases) {
    ApiSetLevel(7);
    ApiSetRequestedLevel(16);
    InitRecord r{8, c.level};
    EXPECT_EQ(ZELTDrvInit(c.enable, c.record ? &r : nullptr), c.answer) << c.level;
    EXPECT_EQ(ApiGetLevel(), c.current) << c.level;
    EXPECT_EQ(ApiGetRequestedLevel(), 16);
  }
}

// ---- Sessions -------------------------------------------------------------------------

TEST_F(DrvSessionTest, EnableOpensASessionAndDisableEndsIt) {
  const int printers = HostOpenPrinterCount();
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
  SettingsInstance* session = ApiSessionFromHandle(h);
  ASSERT_NE(session, nullptr);
  DrvApiState* st = ApiSessionState(session);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->lastError, 0);
  EXPECT_NE(st->flagSnapshot, nullptr);
  ASSERT_NE(st->qualitySnapshot, nullptr);
  EXPECT_EQ(std::memcmp(st->qualitySnapshot, InstGetSettingsBuffer(session), kSettingsBufferSize), 0);
  EXPECT_EQ(std::u16string(st->printerName), kHostSamplePrinterName);
  EXPECT_NE(session->state->chapterList, nullptr);
  EXPECT_EQ(session->printer, nullptr);
  EXPECT_EQ(ItemGetValue(session, Item::zdmOSKind), 2u);
  EXPECT_EQ(ApiSessionCount(), 1);
  // An instance parked by someone else goes with the session: disable
  // empties the whole cache.
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr));
  SettingsInstance* parked = InstCreate(printer, printer, nullptr, kInstKindApiExclusive);
  ASSERT_NE(parked, nullptr);
  InstRelease(parked);
  bool anyParked = false;
  for (int half = 1; half <= kInstCacheHalves; ++half)
    for (int slot = 0; slot < kInstCacheSlots; ++slot) anyParked |= InstCacheHalf(half)[slot].instance != nullptr;
  EXPECT_TRUE(anyParked);
  Disable(h);
  for (int half = 1; half <= kInstCacheHalves; ++half)
    for (int slot = 0; slot < kInstCacheSlots; ++slot) EXPECT_EQ(InstCacheHalf(half)[slot].instance, nullptr);
  ClosePrinter(printer);
  EXPECT_EQ(ApiSessionFromHandle(h), nullptr);
  EXPECT_EQ(ApiSessionCount(), 0);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
}

TEST_F(DrvSessionTest, HandlesAreNotReusedAndForgedOnesAreNoSession) {
  const uint32_t a = Enable();
  const uint32_t b = Enable();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  Disable(a);
  const uint32_t c = Enable();
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  uint8_t buffer[64];
  std::memset(buffer, 0xAB, sizeof buffer);
  for (uint32_t forged : {a, a + 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ZELTDrvGetCaps(forged, 0, buffer), -1);
    EXPECT_EQ(ZELTDrvGetLastError(forged), -1);
    EXPECT_EQ(ZELTDrvDisable(forged), 1);
  }
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_NE(ApiSessionFromHandle(b), nullptr);
}

TEST_F(DrvSessionTest, EnableRefusesWhatItCannotOpen) {
  const int printers = HostOpenPrinterCount();
  EXPECT_EQ(ZELTDrvEnable(nullptr), 0u);
  EXPECT_EQ(ZELTDrvEnable(""), 0u);
  EXPECT_EQ(ZELTDrvEnable("No Such Printer"), 0u);
  // 261 characters with the terminator fit; one more is refused, not cut.
  EXPECT_EQ(ZELTDrvEnable(std::string(261, 'Z').c_str()), 0u);
  EXPECT_EQ(ApiSessionCount(), 0);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
}

TEST_F(DrvSessionTest, EnableFailsWithTheInterfaceDllAndLeavesTheLevel) {
  ASSERT_TRUE(InstallStandInInterfaceDll());
  SetApiVersion(u"16");
  ASSERT_EQ(ZELTDrvCheckAPIVer(kPrinter), 16);
  ASSERT_EQ(Init(12), 1);
  const int printers = HostOpenPrinterCount();
  struct Case {
    const char* fact;
    const char* value;
    bool enabled;
  };
  const Case cases[] = {
      {"testui.fail", "1", false}, {"testui.size", "0", false},      {"testui.size", "-4", false},
      {"testui.size", "131071", false}, {"testui.size", "131070", true}, {"testui.size", "1236", true},
  };
  for (const Case& c : cases) {
    HostSetFact("testui.fail", "0");
    HostSetFact(c.fact, c.value);
    const uint32_t h = Enable();
    EXPECT_EQ(h != 0, c.enabled) << c.fact << "=" << c.value;
    if (h != 0) Disable(h);
    EXPECT_EQ(ApiGetLevel(), 12);
    EXPECT_EQ(ApiSessionCount(), 0);
    EXPECT_EQ(HostOpenPrinterCount(), printers);
  }
}

TEST_F(DrvSessionTest, EnableWithoutTheInterfaceDllFails) {
  std::error_code ec;
  std::filesystem::remove(root_.Host(HostDriverFolder() + u"ZELTUI.DLL"), ec);
  EXPECT_EQ(ZELTDrvEnable(kPrinter), 0u);
  EXPECT_EQ(ApiSessionCount(), 0);
}

TEST_F(DrvSessionTest, AFailedAllocationTakesTheSessionDown) {
  const int printers = HostOpenPrinterCount();
  int failures = 0;
  // Every allocation of an enable in turn, until enables stop failing.
  for (int n = 1, successes = 0; n <= 400 && successes < 3; ++n) {
    MemFailAllocation(n);
    const uint32_t h = ZELTDrvEnable(kPrinter);
    MemFailAllocation(0);
    if (h == 0) {
      ++failures;
      successes = 0;
    } else {
      ++successes;
      EXPECT_EQ(ZELTDrvDisable(h), 1);
    }
    ASSERT_EQ(ApiSessionCount(), 0) << n;
    ASSERT_EQ(HostOpenPrinterCount(), printers) << n;
  }
  EXPECT_GT(failures, 3) << failures;
}

TEST_F(DrvSessionTest, PerCallOpensNestAndGiveTheOuterHandleBack) {
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  SettingsInstance* session = ApiSessionFromHandle(h);
  HANDLE outer = nullptr, inner = nullptr;
  ASSERT_EQ(ApiOpenPrinter(session, &outer, nullptr), 1);
  EXPECT_EQ(session->printer, outer);
  ASSERT_EQ(ApiOpenPrinter(session, &inner, nullptr), 1);
  EXPECT_EQ(session->printer, inner);
  EXPECT_NE(inner, outer);
  ApiClosePrinter(session, inner);
  EXPECT_EQ(session->printer, outer);
  EXPECT_EQ(session->printer2, outer);
  ApiClosePrinter(session, outer);
  EXPECT_EQ(session->printer, nullptr);
  HANDLE none = nullptr;
  EXPECT_EQ(ApiOpenPrinter(nullptr, &none, nullptr), 0);
}

// ---- Enable's settings-INI entries --------------------------------------------------------

TEST_F(DrvSessionTest, EnableWritesQualityEntry128BesideEntry0) {
  std::u16string file, section;
  const uint32_t first = Enable();
  ASSERT_NE(first, 0u);
  SettingsPlace(first, file, section);
  ASSERT_FALSE(file.empty());
  Disable(first);
  WCHAR name922[200] = {};
  {
    SettingsInstance* probe = ApiSessionFromHandle(Enable());
    ASSERT_NE(probe, nullptr);
    ResLoadString(probe, 922, name922, 200, 0);
  }
  ASSERT_NE(name922[0], 0);
  struct Case {
    const char16_t* entry0;
    const char16_t* entry128;  // null: neither key written
  };
  const Case cases[] = {
      {u"q0.ysq", u"qy.ysq"},
      {u"C:\\sets\\a.b\\best0.ysq", u"C:\\sets\\a.b\\besty.ysq"},
      {u"noextension", nullptr},
      {u".ysq", nullptr},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringW(section.c_str(), u"QualityList128", nullptr, file.c_str());
    WritePrivateProfileStringW(section.c_str(), u"QualityList128Name", nullptr, file.c_str());
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityList0", c.entry0, file.c_str()));
    const uint32_t h = Enable();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Read(file, section, u"QualityList128"), c.entry128 ? c.entry128 : u"<absent>") << HostToUtf8(c.entry0);
    EXPECT_EQ(Read(file, section, u"QualityList128Name"), c.entry128 ? std::u16string(name922) : u"<absent>");
    Disable(h);
  }
}

TEST_F(DrvSessionTest, EnableMakesTheEditedWatermarkOnceAndKeepsTheSettings) {
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  SettingsInstance* session = ApiSessionFromHandle(h);
  std::u16string file, section;
  SettingsPlace(h, file, section);
  WCHAR stamp[kInstNameChars];
  ListFormatStampSection(stamp, kInstNameChars, 256, session);
  const WCHAR* kindKey = ItemKeyName(session, Item::zdmWmKind);
  ASSERT_NE(kindKey, nullptr);
  EXPECT_NE(Read(file, stamp, kindKey), u"<absent>");
  // The settings are those of a fresh session.
  EXPECT_EQ(std::memcmp(ApiSessionState(session)->qualitySnapshot, InstGetSettingsBuffer(session),
                        kSettingsBufferSize),
            0);
  // A later enable finds the slot and leaves it.
  ASSERT_TRUE(WritePrivateProfileStringW(stamp, kindKey, u"1", file.c_str()));
  const uint32_t again = Enable();
  ASSERT_NE(again, 0u);
  EXPECT_EQ(Read(file, stamp, kindKey), u"1");
}

// ---- Bitmaps and capabilities -----------------------------------------------------------------

TEST_F(DrvSessionTest, SupportedStatusBitmapFollowsTheCurrentLevel) {
  SetApiVersion(u"40");
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  struct Case {
    int32_t level;
    int32_t size;
    const char* ranges;
  };
  const Case cases[] = {
      {16, 64, "1-36 38-43 45-79 257-262 264-269"},
      {10, 64, "1-36 38-43 45-54 257-262 264-269"},
      {6, 64, "1-36 38-43 45 257-262 264"},
      {5, 32, "1-36"},
      {3, 32, "1-35"},
      {0, 32, ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Init(c.level), 1);
    EXPECT_EQ(ZELTDrvGetCaps(h, 0, nullptr), c.size) << c.level;
    uint8_t bits[64];
    std::memset(bits, 0xEE, sizeof bits);
    EXPECT_EQ(ZELTDrvGetCaps(h, 0, bits), c.size);
    EXPECT_EQ(Ranges(bits, c.size), c.ranges) << c.level;
    if (c.size == 32) {
      EXPECT_EQ(bits[32], 0xEE) << "written past 32 bytes";
    }
  }
  ASSERT_EQ(Init(16), 1);
  uint8_t bits[64];
  ASSERT_EQ(ZELTDrvGetCaps(h, 0, bits), 64);
  EXPECT_EQ(bits[0] & 0x80, 0x80);  // 1
  EXPECT_EQ(bits[4] & 0x08, 0);     // 37
  EXPECT_EQ(bits[5] & 0x10, 0);     // 44
  EXPECT_EQ(bits[32] & 0x80, 0x80); // 257
  EXPECT_EQ(bits[32] & 0x02, 0);    // 263
}

TEST_F(DrvSessionTest, ARequestedLevelOf10LeavesTheCurrentLevel) {
  SetApiVersion(u"10");
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(ApiGetRequestedLevel(), 10);
  EXPECT_EQ(ApiGetLevel(), 3);
  EXPECT_EQ(ZELTDrvGetCaps(h, 0, nullptr), 32);
}

TEST_F(DrvSessionTest, TheLastEnableDecidesTheBitmapsOfEverySession) {
  SetApiVersion(u"16");
  AddSecondPrinter("sample.zmd");
  SetApiKey(SecondFolder(), u"ZELTAPIVer", u"10");
  const uint32_t first = Enable();
  ASSERT_NE(first, 0u);
  ASSERT_EQ(Init(16), 1);
  uint8_t bits[64];
  ASSERT_EQ(ZELTDrvGetCaps(first, 0, bits), 64);
  EXPECT_TRUE(ApiBitmapTest(bits, 55));
  const uint32_t second = Enable(kSecondPrinter);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(ApiGetRequestedLevel(), 10);
  ASSERT_EQ(ZELTDrvGetCaps(first, 0, bits), 64);
  EXPECT_FALSE(ApiBitmapTest(bits, 55));
  EXPECT_TRUE(ApiBitmapTest(bits, 54));
}

TEST_F(DrvSessionTest, CapabilitiesExistByLevelAndBuild) {
  SetApiVersion(u"16");
  TestGetter always(kCapsIdAlways, AnswerSeven);
  TestGetter one(1, AnswerFive);
  TestGetter fiftyEight(58, AnswerFive);
  TestGetter twoSeventyThree(273, AnswerFive);
  TestGetter twoEightTwo(282, AnswerFive);
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  struct Case {
    int32_t level;
    int32_t id;
    int32_t answer;
  };
  const Case cases[] = {
      {16, 1, 5},  {16, 0x30000, 7}, {16, 58, 0}, {16, 273, 0}, {16, 282, 5},   {16, 283, 0},
      {16, -1, 0}, {9, 282, 0},       {0, 1, 0},   {0, 0x30000, 7}, {16, 18, -1}, {16, 0x70000, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Init(c.level), 1);
    EXPECT_EQ(ZELTDrvGetCaps(h, c.id, nullptr), c.answer) << c.level << " " << c.id;
  }
  ASSERT_EQ(Init(16), 1);
  // The all-capabilities record skips the supported-id check. On this model
  // id 16 counts output papers that its fill cannot name, which fails the
  // whole record; freeing no record answers 1.
  EXPECT_EQ(ZELTDrvGetCaps(h, static_cast<int32_t>(kCapsIdGetAll), nullptr), 0);
  EXPECT_EQ(ZELTDrvGetLastError(h), 100);
  EXPECT_EQ(ZELTDrvGetCaps(h, static_cast<int32_t>(kCapsIdFreeAll), nullptr), 1);
}

// A session opened after the printer's model description was replaced
// answers from the new model, in either order, also when the new file got
// the old one's time (written within the same clock tick) and the session
// before it ended within the same tick: nothing made from the first model
// is handed out again. The all-capabilities record builds on the full
// sample model and fails on the smaller one.
TEST_F(DrvSessionTest, ASessionAfterTheModelWasReplacedAnswersFromTheNewModel) {
  SetApiVersion(u"16");
  HostSetTickCount(100000);
  auto recordBuilds = [](uint32_t h) {
    const int32_t record = ZELTDrvGetCaps(h, static_cast<int32_t>(kCapsIdGetAll), nullptr);
    if (record == 0) return false;
    EXPECT_EQ(ZELTDrvGetCaps(h, static_cast<int32_t>(kCapsIdFreeAll),
                             reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(record)))),
              1);
    return true;
  };
  struct Case {
    const char* first;
    const char* then;
  } const cases[] = {{"sample.zmd", "full_sample.zmd"}, {"full_sample.zmd", "sample.zmd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.then);
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), c.first));
    const uint32_t h = Enable();
    ASSERT_NE(h, 0u);
    ASSERT_EQ(Init(16), 1);
    EXPECT_EQ(recordBuilds(h), std::string(c.first) == "full_sample.zmd");
    Disable(h);

    const std::filesystem::path data = root_.Host(HostDriverFolder() + u"ZELTC770.ZDF");
    const auto written = std::filesystem::last_write_time(data);
    std::filesystem::copy_file(ModelsDirectory() / c.then, data, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(data, written);
    const uint32_t again = Enable();
    ASSERT_NE(again, 0u);
    ASSERT_EQ(Init(16), 1);
    EXPECT_EQ(recordBuilds(again), std::string(c.then) == "full_sample.zmd");
    Disable(again);
  }
  HostResumeTickCount();
}

TEST_F(DrvSessionTest, GettersRunWithThePrinterOpen) {
  SetApiVersion(u"16");
  TestGetter one(1, AnswerPrinterOpen);
  const int printers = HostOpenPrinterCount();
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  ASSERT_EQ(Init(16), 1);
  EXPECT_EQ(ZELTDrvGetCaps(h, 1, nullptr), 1);
  EXPECT_EQ(ApiSessionFromHandle(h)->printer, nullptr);
  EXPECT_EQ(HostOpenPrinterCount(), printers);
}

TEST_F(DrvSessionTest, LastErrorsAreKeptAboveLevel8) {
  SetApiVersion(u"16");
  TestGetter one(1, AnswerFive);
  TestGetter two(2, FailWithOwnCode);
  TestGetter three(3, FailPlainly);
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  // At level 8 and below no code is kept.
  ASSERT_EQ(Init(8), 1);
  HostFaultSet("OpenPrinterW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(ZELTDrvGetCaps(h, 1, nullptr), -1);
  EXPECT_EQ(ZELTDrvGetLastError(h), -1);
  ASSERT_EQ(Init(9), 1);
  EXPECT_EQ(ZELTDrvGetLastError(h), 0);
  HostFaultSet("OpenPrinterW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(ZELTDrvGetCaps(h, 1, nullptr), -1);
  EXPECT_EQ(ZELTDrvGetLastError(h), 100);
  // A later success leaves the code of the failure.
  EXPECT_EQ(ZELTDrvGetCaps(h, 1, nullptr), 5);
  EXPECT_EQ(ZELTDrvGetLastError(h), 100);
  EXPECT_EQ(ZELTDrvGetCaps(h, 2, nullptr), -1);
  EXPECT_EQ(ZELTDrvGetLastError(h), 3);
  EXPECT_EQ(ZELTDrvGetCaps(h, 1, nullptr), 5);
  EXPECT_EQ(ZELTDrvGetLastError(h), 3);
  EXPECT_EQ(ZELTDrvGetCaps(h, 3, nullptr), -1);
  EXPECT_EQ(ZELTDrvGetLastError(h), 100);
  EXPECT_EQ(ZELTDrvGetLastError(0), -1);
}

TEST_F(DrvSessionTest, GatesAnswer0WithoutAskingTheGetter) {
  SetApiVersion(u"16");
  TestGetter colour(8, AnswerFive);      // gated by dmColor, which the model offers
  TestGetter cyan(55, AnswerFive);       // gated by zdmPlaneUseCMYKCyan, which it does not
  TestGetter terminal(49, AnswerFive);   // not in terminal-server mode
  TestGetter terminal2(122, AnswerFive);
  TestGetter plain(54, AnswerFive);
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  ASSERT_EQ(Init(16), 1);
  SettingsInstance* session = ApiSessionFromHandle(h);
  struct Case {
    int32_t id;
    int terminalServer;
    int32_t answer;
  };
  const Case cases[] = {
      {8, 0, 5}, {55, 0, 0}, {49, 0, 5}, {49, 1, 0}, {122, 1, 0}, {122, 0, 5}, {54, 1, 5}, {8, 1, 5},
  };
  for (const Case& c : cases) {
    ItemSetValue(session, Item::zdmTSE, static_cast<uint64_t>(c.terminalServer));
    EXPECT_EQ(ZELTDrvGetCaps(h, c.id, nullptr), c.answer) << c.id << " " << c.terminalServer;
  }
}

TEST_F(DrvSessionTest, EnableBindsThePresetControlAndMarksTheLoadShareOptions) {
  ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "api_preset_page.zmd"));
  AddSecondPrinter("sample.zmd");
  LoadShareRow rows[kLoadShareRows];
  ApiGetLoadShareTable(rows);
  for (const LoadShareRow& row : rows) EXPECT_EQ(row.available, 0u);
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  SettingsInstance* session = ApiSessionFromHandle(h);
  ControlDescriptor* control = DialogFindControlById(session, DialogFindById(session, 1001), 2001);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->node, ModelFeatureByKeyword(control->keywordId, session));
  EXPECT_NE(control->node, nullptr);
  const uint32_t expected[kLoadShareRows] = {1, 0, 0, 0, 0, 1};
  ApiGetLoadShareTable(rows);
  for (int i = 0; i < kLoadShareRows; ++i) EXPECT_EQ(rows[i].available, expected[i]) << i;
  // A printer without the options takes none of the marks back.
  ASSERT_NE(Enable(kSecondPrinter), 0u);
  ApiGetLoadShareTable(rows);
  for (int i = 0; i < kLoadShareRows; ++i) EXPECT_EQ(rows[i].available, expected[i]) << i;
}

TEST_F(DrvSessionTest, CapabilitiesAreNotAskedWithoutTheSettingsMutex) {
  SetApiVersion(u"16");
  TestGetter one(1, AnswerFive);
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  ASSERT_EQ(Init(16), 1);
  LockTerminate();
  LockInitialize();
  HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED, true);
  HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(ZELTDrvGetCaps(h, 1, nullptr), -1);
  EXPECT_EQ(ZELTDrvGetLastError(h), 100);
  HostFaultClear();
  EXPECT_EQ(ZELTDrvGetCaps(h, 1, nullptr), 5);
}

TEST_F(DrvSessionTest, HandleZeroIsNoSession) {
  uint8_t buffer[64];
  std::memset(buffer, 0x5A, sizeof buffer);
  EXPECT_EQ(ZELTDrvGetCaps(0, 0, buffer), -1);
  for (uint8_t b : buffer) ASSERT_EQ(b, 0x5A);
  EXPECT_EQ(ZELTDrvDisable(0), 1);
  EXPECT_EQ(ZELTDrvGetLastError(0), -1);
}

TEST_F(DrvSessionTest, FunctionBitsAreReadAnewEachTime) {
  const uint32_t h = Enable();
  ASSERT_NE(h, 0u);
  SettingsInstance* session = ApiSessionFromHandle(h);
  EXPECT_EQ(ApiHasFuncBits(session, 0xFFFFFFFF), 0);
  struct Case {
    const char16_t* value;
    int text, bit1, bit2, bit9;
  };
  const Case cases[] = {
      {u"0", 0, 0, 0, 0}, {u"1", 1, 0, 0, 0}, {u"2", 0, 1, 0, 0}, {u"4", 0, 0, 1, 0}, {u"512", 0, 0, 0, 1}, {u"519", 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SetApiFunctions(c.value);
    EXPECT_EQ(ApiHasTextPattern(session), c.text) << HostToUtf8(c.value);
    EXPECT_EQ(ApiHasFuncBit1(session), c.bit1);
    EXPECT_EQ(ApiHasFuncBit2(session), c.bit2);
    EXPECT_EQ(ApiHasFuncBits(session, 512), c.bit9);
  }
}

}  // namespace

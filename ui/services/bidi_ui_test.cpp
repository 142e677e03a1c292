/*
 * Runs the bidirectional query calls against a scripted device and checks what they leave in
 * items, printer data and INI files. The fixtures install a sample model, its resource module and
 * a full set of device answers, then a test seeds stored state, makes the call and compares.
 * BidiTestModuleEvent stands in for a feature module: it takes its replies from g_module and
 * records there what it was asked, so a test sets g_module before the call and reads it after. The
 * later tests cover the one-time take-over of default trays, and the contents and access list of
 * the prepared INI file.
 */
#include "ui/services/bidi_ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/security.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "settings/model/item_names.h"
#include "settings/model/module_codes.h"
#include "settings/settings_flavour.h"
#include "settings/storage/bidi_fixture_test.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/model_cache.h"
#include "settings/storage/resource_strings.h"
#include "ui/services/bidi_flags.h"

// What the test's feature module answers and saw.
struct BidiUiModule {
  uint64_t ask = 0;      // event 17
  // Non-zero turns down a flag stored in printer data, so that the modules are asked instead.
  uint64_t refuse = 0;   // event 65
  int asked = 0;
  // The owner window as the number the module received; it is not reset between the cases of a
  // test.
  uint64_t askedOwner = 0;
  int refuseAsked = 0;
  // The status window's text while the library reads (event 22).
  std::vector<std::u16string> waitSeen;
  // The wait window is found by this title, so it has to be filled in before a query runs.
  std::u16string waitTitle;
};
// The event handler gets nothing from the fixture, so its replies and counters go through this
// global; SetUp replaces it for each test.
BidiUiModule g_module;

// Replies go back through data, whose layout depends on the event: one 32-bit value, one 64-bit
// value, or a pair of 64-bit values. The return value is 0 for every event.
int BidiTestModuleEvent(SettingsInstance*, uint32_t event, void* data, void*) {
  switch (event) {
    case kUcfEventBidiDetails: *static_cast<uint32_t*>(data) = 1; break;
    case kUcfEventBidiAsk: {
      auto* record = static_cast<uint64_t*>(data);
      ++g_module.asked;
      // Slot 0 comes in with the owner window and slot 1 carries the reply out.
      g_module.askedOwner = record[0];
      record[1] = g_module.ask;
      break;
    }
    case kUcfEventBidiRefuseStored:
      ++g_module.refuseAsked;
      *static_cast<uint64_t*>(data) = g_module.refuse;
      break;
    case kUcfEventBidiReadDone: {
      HWND wait = FindWindowW(nullptr, g_module.waitTitle.c_str());
      WCHAR text[200] = {};
      if (wait != nullptr) GetDlgItemTextW(wait, 5005, text, 200);
      g_module.waitSeen.push_back(wait != nullptr ? std::u16string(text) : u"<none>");
      break;
    }
    default: break;
  }
  return 0;
}

namespace {

class BidiUiTest : public BidiTest {
 protected:
  void SetUp() override {
    BidiTest::SetUp();
    // This also empties waitTitle, so it has to come before the title is filled in further down.
    g_module = BidiUiModule{};
    SettingsSetFlavour(SettingsFlavour::Interface);
    // The sample model and the English resource module: the wait window and
    // the message come from it.
    const auto models = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
    const auto data = root_.Host(HostDriverFolder() + u"ZELTC770.ZDF");
    std::filesystem::copy_file(models / "sample.zmd", data, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(200));
    // Cached models are dropped so that the load takes the file just copied.
    ModelCacheFreeAll();
    inst_.image = ModelLoadImage(&inst_);
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
    ASSERT_NE(inst_.image, nullptr);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    ItemSetValue(&inst_, Item::zdmLanguageID, 1);
    // The printer's INI section name doubles as the title of the wait window and the caption of
    // the failure message.
    g_module.waitTitle = IniGetPrinterSection(&inst_);
    HostUiScriptReset();
    FullDevice();
  }
  void TearDown() override {
    ResFreeLibrary(&inst_);
    ModelCacheFreeAll();
    // The image pointer is cleared once the cached models are gone, so the base TearDown does not
    // meet a stale one.
    inst_.image = nullptr;
    HostUiScriptReset();
    BidiTest::TearDown();
  }
  // The two version texts are the ones the partial query is expected to store in its items.
  void FullDevice() {
    Device("Trays", "3,4");
    Device("Memory", "8192");
    Device("SystemVersion", "SYS 1.0");
    Device("EmulationVersion", "EMU 2.0");
  }
  std::u16string String(uint32_t id) {
    WCHAR text[1025] = {};
    ResLoadString(&inst_, id, text, 1025, 0);
    return text;
  }
  bool HasData(const char16_t* value) {
    std::vector<BYTE> data;
    return PrinterData(value, data);
  }
  // The ASSERT leaves just this helper when it fails; the calling test carries on with a recorded
  // failure.
  void SetIni(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(IniGetPrinterSection(&inst_), key, value, BidiIni().c_str()));
  }
};

// Both queries reach the read event, but the quiet one does so without a window.
TEST_F(BidiUiTest, TheWaitWindowIsUpWhileTheLibraryRuns) {
  EXPECT_EQ(BidiQueryDeviceWithWait(&inst_, nullptr), 1);
  EXPECT_EQ(g_module.waitSeen, std::vector<std::u16string>{String(kBidiWaitText)});
  EXPECT_EQ(FindWindowW(nullptr, g_module.waitTitle.c_str()), nullptr) << "closed again";
  EXPECT_EQ(BiDirect(), 1);
  // Emptied so that the next comparison sees the quiet query's entry alone.
  g_module.waitSeen.clear();
  EXPECT_EQ(BidiQueryDeviceQuiet(&inst_), 1);
  EXPECT_EQ(g_module.waitSeen, std::vector<std::u16string>{u"<none>"});
}

// A partial query updates the two version items and nothing else: flag, function byte and INI
// section stay as seeded, whether or not the device answers.
TEST_F(BidiUiTest, APartialQueryWritesNoStoredResult) {
  struct Case {
    const char* what;
    const char* fault;
    int answer;
  };
  const Case cases[] = {
      {"device answers", nullptr, 1},
      {"begin fails", "BeginQueryError", 0},
      {"open fails", "OpenError", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Device entries outlive a pass of the loop, so both fault entries are rewritten before the
    // case sets its own.
    Device("BeginQueryError", "");
    Device("OpenError", "");
    if (c.fault != nullptr) Device(c.fault, "5");
    // Known bytes are seeded here and below, so that any write by the query would show.
    SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
    SetPrinterData(u"BidiFunc", {7});
    // Old texts make both outcomes visible: success replaces them, a failure empties them.
    ItemSetValue(&inst_, Item::zdmSystemVersion, reinterpret_cast<uint64_t>("OLD SYS"));
    ItemSetValue(&inst_, Item::zdmEmulationVersion, reinterpret_cast<uint64_t>("OLD EMU"));
    EXPECT_EQ(BidiQueryPartialWithWait(&inst_, nullptr), c.answer);
    std::vector<BYTE> flag, func;
    ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
    ASSERT_TRUE(PrinterData(u"BidiFunc", func));
    EXPECT_EQ(flag, (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(func, std::vector<BYTE>{7});
    EXPECT_EQ(Section().size(), 0u) << "no INI key";
    EXPECT_EQ(Text(Item::zdmSystemVersion), c.answer ? "SYS 1.0" : "");
    EXPECT_EQ(Text(Item::zdmEmulationVersion), c.answer ? "EMU 2.0" : "");
  }
  // With the support key off nothing is asked and the answer is 1.
  SetSupportKey(u"bIsBIDISupportForZELT", u"0");
  // The last case left "OpenError" at 5, so a query that did reach the device would return 0 and
  // empty this text.
  ItemSetValue(&inst_, Item::zdmSystemVersion, reinterpret_cast<uint64_t>("KEPT"));
  EXPECT_EQ(BidiQueryPartialWithWait(&inst_, nullptr), 1);
  EXPECT_EQ(Text(Item::zdmSystemVersion), "KEPT");
}

// The cases pin down the order of the decision: the support key first, then the INI flag if its
// key exists, then the printer data flag unless a module refuses it, and last the question to the
// modules. Server-client mode skips the INI step.
TEST_F(BidiUiTest, SheetStartUsesTheStoredAnswersOrAsksTheModules) {
  struct Case {
    const char* what;
    const char16_t* supportKey;
    uint8_t serverClient;
    const char16_t* iniFlag;  // null: no key
    std::vector<BYTE> printerFlag;
    uint64_t refuse;
    // 1 comes from a stored answer or from switched-off support; 9 is the module's own reply
    // handed back.
    int answer;
    bool asked;
    uint8_t biDirect;
    // 0x25 shows up just where the printer data flag was used. The INI section has no function key
    // here, so the INI case leaves 0.
    uint8_t func;
  };
  // A key that exists decides even when it is clear: INI "0" beats a printer data flag of 1 and
  // leads to the question.
  const Case cases[] = {
      {"support off", u"0", 0, u"1", {1, 0, 0, 0}, 0, 1, false, 0, 0},
      {"INI flag set", u"1", 0, u"1", {0, 0, 0, 0}, 0, 1, false, 1, 0},
      {"INI flag clear", u"1", 0, u"0", {1, 0, 0, 0}, 0, 9, true, 0, 0},
      {"printer data flag", u"1", 0, nullptr, {1, 0, 0, 0}, 0, 1, false, 1, 0x25},
      {"printer data flag refused", u"1", 0, nullptr, {1, 0, 0, 0}, 1, 9, true, 0, 0},
      {"nothing stored", u"1", 0, nullptr, {0, 0, 0, 0}, 0, 9, true, 0, 0},
      {"server-client mode reads printer data", u"1", 1, u"1", {0, 0, 0, 0}, 0, 9, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSupportKey(u"bIsBIDISupportForZELT", c.supportKey);
    InstSetServerClientMode(&inst_, c.serverClient);
    // A null key name deletes the whole section, so no key of the case before survives.
    WritePrivateProfileStringW(IniGetPrinterSection(&inst_), nullptr, nullptr, BidiIni().c_str());
    if (c.iniFlag != nullptr) SetIni(u"BidiFlag", c.iniFlag);
    SetPrinterData(u"BidiFlag", c.printerFlag);
    SetPrinterData(u"BidiFunc", {0x25});
    // Both start at 0, so a non-zero value afterwards was set by this call.
    InstSetBiDirect(&inst_, 0);
    InstSetBidiFunc(&inst_, 0);
    g_module.asked = 0;
    g_module.ask = 9;
    g_module.refuse = c.refuse;
    // Not a real window; the number is merely compared with what the module received.
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(BidiSetupAtOpen(&inst_, owner), c.answer);
    EXPECT_EQ(g_module.asked != 0, c.asked);
    if (c.asked) EXPECT_EQ(g_module.askedOwner, 0x1234u);
    EXPECT_EQ(InstGetBiDirect(&inst_), c.biDirect);
    EXPECT_EQ(InstGetBidiFunc(&inst_), c.func);
  }
}

TEST_F(BidiUiTest, TheFailureMessageIsString7002) {
  // The reply has to be queued before the call, since the host answers the box from this script.
  HostUiScriptSet({HostUiStep::Answer(IDOK)});
  EXPECT_EQ(BidiShowMessage(&inst_, nullptr), IDOK);
  const auto boxes = HostMessageBoxJournal();
  // ASSERT rather than EXPECT, because the next lines index the first entry.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, String(kBidiFailedText));
  EXPECT_EQ(boxes[0].caption, g_module.waitTitle);
}

// ---- the take-over record and the default trays ----

class BidiFlagsTest : public BidiUiTest {
 protected:
  // Each default has its own number, so every input tray shows which default it was filled from.
  // The cover default feeds both the cover and the back cover.
  void SetTrays() {
    // The high half must be dropped on take-over: 0x30004 & 0xFFFF is 4.
    ItemSetValue(&inst_, Item::zdmCoverDefTray, 0x30004);
    ItemSetValue(&inst_, Item::zdmMPDefTray, 5);
    ItemSetValue(&inst_, Item::zdmReverseCoverDefTray, 6);
    ItemSetValue(&inst_, Item::zdmChapterDefTray1, 7);
    // The input trays start at 1, which is none of the defaults, so an untouched tray can be told
    // from a filled one.
    for (uint32_t id : {Item::zdmCoverInputTray, Item::zdmBackCoverInputTray, Item::zdmMPInputTray,
                        Item::zdmReverseCoverInputTray, Item::wdmChapterTray})
      ItemSetValue(&inst_, id, 1);
  }
  std::u16string SettingsIniValue(const char16_t* key) {
    WCHAR text[64] = {};
    GetPrivateProfileStringW(IniCopyLanguageCode(&inst_), key, u"<none>", text, 64, PathGetSettingsIni(&inst_));
    return text;
  }
};

TEST_F(BidiFlagsTest, TraysAreTakenOverOnceAndRecorded) {
  SetPrinterData(u"BidiFlag", {1, 0, 0, 0});
  SetTrays();
  EXPECT_EQ(BidiExFlagSet(&inst_), 0);
  BidiApplyDefaultTraysUi(&inst_);
  EXPECT_EQ(Get(Item::zdmCoverInputTray), 4u) << "the low 16 bits";
  EXPECT_EQ(Get(Item::zdmBackCoverInputTray), 4u);
  EXPECT_EQ(Get(Item::zdmMPInputTray), 5u);
  EXPECT_EQ(Get(Item::zdmReverseCoverInputTray), 6u);
  EXPECT_EQ(Get(Item::wdmChapterTray), 7u);
  // A tray taken over is also written to the settings INI, as decimal text.
  EXPECT_EQ(SettingsIniValue(ItemKeyName(&inst_, Item::wdmChapterTray)), u"7");
  BidiSetExFlagDone(&inst_);
  std::vector<BYTE> record;
  ASSERT_TRUE(PrinterData(u"BidiExFlag", record));
  EXPECT_EQ(record, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(BidiExFlagSet(&inst_), 1);
  // The inputs are back at 1; a second take-over would turn the cover tray into 4 again.
  SetTrays();
  BidiApplyDefaultTraysUi(&inst_);
  EXPECT_EQ(Get(Item::zdmCoverInputTray), 1u) << "once only";
}

// An existing INI record wins over printer data, set or clear; printer data counts when the key is
// missing or in server-client mode.
TEST_F(BidiFlagsTest, WhereTheRecordIsRead) {
  struct Case {
    const char* what;
    uint8_t serverClient;
    const char16_t* iniRecord;
    std::vector<BYTE> printerRecord;
    int set;
  };
  const Case cases[] = {
      {"INI set, printer data clear", 0, u"1", {0, 0, 0, 0}, 1},
      {"INI clear, printer data set", 0, u"0", {1, 0, 0, 0}, 0},
      {"no INI key, printer data set", 0, nullptr, {1, 0, 0, 0}, 1},
      {"server-client mode: printer data", 1, u"1", {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The device flag is on in every case, so the record alone makes the difference.
    SetPrinterData(u"BidiFlag", {1, 0, 0, 0});
    InstSetServerClientMode(&inst_, c.serverClient);
    WritePrivateProfileStringW(IniGetPrinterSection(&inst_), nullptr, nullptr, BidiIni().c_str());
    if (c.iniRecord != nullptr) SetIni(u"BidiExFlag", c.iniRecord);
    SetPrinterData(u"BidiExFlag", c.printerRecord);
    EXPECT_EQ(BidiExFlagSet(&inst_), c.set);
  }
  // The record is written where it is read.
  InstSetServerClientMode(&inst_, 0);
  // Both places start clear and the INI key exists, so the write has to land in the INI and leave
  // printer data at 0.
  SetIni(u"BidiExFlag", u"0");
  SetPrinterData(u"BidiExFlag", {0, 0, 0, 0});
  BidiSetExFlagDone(&inst_);
  EXPECT_EQ(BidiIniExFlagIsSet(&inst_), 1);
  EXPECT_EQ(BidiPrinterExFlagIsSet(inst_.printer, &inst_), 0);
}

TEST_F(BidiFlagsTest, ACallerWhoCannotWritePrinterDataTakesNoTrays) {
  // Printer data opened for use only: "BidiFlag" cannot be written back.
  SetPrinterData(u"BidiFlag", {1, 0, 0, 0});
  // A second instance on the same printer, with its own state and buffer; it borrows the fixture's
  // model image and gives it up again at the end.
  SettingsInstance reader;
  InstanceState state;
  std::vector<uint8_t> buffer;
  MakeInstance(reader, state, buffer, false);
  reader.image = inst_.image;
  state.modules = &modules_;
  ItemSetValue(&reader, Item::zdmCoverDefTray, 4);
  ItemSetValue(&reader, Item::zdmCoverInputTray, 1);
  // No record was written in this test, yet the answer is 1, and that is what keeps the trays from
  // being taken.
  EXPECT_EQ(BidiExFlagSet(&reader), 1);
  BidiApplyDefaultTraysUi(&reader);
  EXPECT_EQ(ItemGetValue(&reader, Item::zdmCoverInputTray), 1u);
  reader.image = nullptr;
}

TEST_F(BidiFlagsTest, ABatchPackageKeepsItsTrays) {
  SetPrinterData(u"BidiFlag", {1, 0, 0, 0});
  SetTrays();
  // The presence of this key under the printer's section in the settings INI holds back the whole
  // take-over; without it the cover tray would become 4.
  ASSERT_TRUE(WritePrivateProfileStringW(IniGetPrinterSection(&inst_), u"BatchInstYst", u"C:\\pkg\\batch.ysp",
                                         PathGetSettingsIni(&inst_)));
  BidiApplyDefaultTraysUi(&inst_);
  EXPECT_EQ(Get(Item::zdmCoverInputTray), 1u);
  EXPECT_EQ(Get(Item::wdmChapterTray), 1u);
}

// The access list of a descriptor as {SID text, mask} pairs.
std::vector<std::pair<std::string, DWORD>> Grants(const std::vector<uint8_t>& sd) {
  std::vector<std::pair<std::string, DWORD>> out;
  DWORD daclAt = 0;
  // In a self-relative descriptor the DACL offset sits at byte 16, after revision, control, owner,
  // group and SACL; sd must hold at least 20 bytes.
  std::memcpy(&daclAt, sd.data() + 16, 4);
  // Offset 0 means that there is no DACL. The second test makes sure the 8-byte ACL header lies
  // inside the buffer.
  if (daclAt == 0 || daclAt + 8 > sd.size()) return out;
  const uint8_t* acl = sd.data() + daclAt;
  WORD count = 0;
  std::memcpy(&count, acl + 4, 2);
  const uint8_t* ace = acl + 8;
  for (WORD i = 0; i < count; ++i) {
    WORD size = 0;
    DWORD mask = 0;
    // An entry holds type and flags in bytes 0 and 1, its size at 2, the mask at 4 and the SID
    // from 8 on.
    std::memcpy(&size, ace + 2, 2);
    std::memcpy(&mask, ace + 4, 4);
    const uint8_t* sid = ace + 8;
    // The authority is a 6-byte big-endian number in bytes 2 to 7 of the SID; its last byte is
    // enough for values below 256.
    std::string text = "S-1-" + std::to_string(sid[7]);
    // Byte 1 is the number of sub-authorities. S-1-5-32-544 has two, 32 and 544.
    for (int s = 0; s < sid[1]; ++s) {
      DWORD sub = 0;
      std::memcpy(&sub, sid + 8 + 4 * s, 4);
      text += "-" + std::to_string(sub);
    }
    out.emplace_back(text, mask);
    // Entries differ in length with their SIDs: 20 bytes for one sub-authority, 24 for two.
    ace += size;
  }
  return out;
}

TEST_F(BidiFlagsTest, PreparedIniIsOpenToEveryUser) {
  const std::u16string ini = BidiIni();
  DeleteFileW(ini.c_str());
  BidiIniCreateSecured(&inst_);
  std::vector<char> bytes;
  {
    HANDLE f = CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Larger than the two bytes expected, so that surplus content would show up in the comparison.
    char b[8] = {};
    DWORD got = 0;
    ReadFile(f, b, sizeof b, &got, nullptr);
    CloseHandle(f);
    bytes.assign(b, b + got);
  }
  EXPECT_EQ(bytes, (std::vector<char>{'\r', '\n'}));
  // Everyone, the Administrators group and the local system account. The order counts, since the
  // lists are compared entry by entry.
  const std::vector<std::pair<std::string, DWORD>> expected = {
      {"S-1-1-0", GENERIC_READ | GENERIC_WRITE}, {"S-1-5-32-544", GENERIC_ALL}, {"S-1-5-18", GENERIC_ALL}};
  DWORD needed = 0;
  // The call with no buffer is meant to fail; it reports the size to allocate.
  EXPECT_FALSE(GetFileSecurityW(ini.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  ASSERT_GT(needed, 0u);
  std::vector<uint8_t> sd(needed);
  ASSERT_TRUE(GetFileSecurityW(ini.c_str(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
  EXPECT_EQ(Grants(sd), expected);
  // An existing file gets the same list and keeps its contents.
  DeleteFileW(ini.c_str());
  SetIni(u"BidiFlag", u"1");
  BidiIniCreateSecured(&inst_);
  // The size from the first pass still fits, because the same list is expected.
  ASSERT_TRUE(GetFileSecurityW(ini.c_str(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
  EXPECT_EQ(Grants(sd), expected);
  // The flag written before the call still reads as set, which shows that the contents were kept.
  EXPECT_EQ(BidiIniFlagIsSet(&inst_), 1);
}

}  // namespace

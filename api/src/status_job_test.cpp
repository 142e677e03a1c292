// The job, account and list status records through the status engine on
// the job fixture (status_job.zmd): user ID, the extended values of status
// 50, authentication mode, user and key, presets and the load share.
#include "api/src/status_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/src/status_fixture_test.h"
#include "platform/host.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/stored_items.h"

namespace {

using Big = std::vector<uint8_t>;

class StatusJobTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_job.zmd"; }

  static Big Make(size_t size, uint32_t version = 1) {
    Big r(size + 16, 0);
    std::memcpy(r.data(), &version, 4);
    return r;
  }
  static void PutU32(Big& r, size_t offset, uint32_t v) { std::memcpy(r.data() + offset, &v, 4); }
  static uint32_t U32(const Big& r, size_t offset) {
    uint32_t v;
    std::memcpy(&v, r.data() + offset, 4);
    return v;
  }
  static void PutText(Big& r, size_t offset, const std::string& text) {
    std::memcpy(r.data() + offset, text.data(), text.size());
  }
  static std::string TextAt(const Big& r, size_t offset) { return reinterpret_cast<const char*>(r.data() + offset); }
  int32_t SetBig(uint32_t id, Big& r, uint8_t* changed = nullptr) {
    return ZELTDrvSetStatus(handle_, id, r.data(), changed, 0);
  }
  // A value of the printer's data, read through a handle of its own.
  DWORD PrinterData(const char16_t* name, DWORD* type, void* value, DWORD size, DWORD* needed) const {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Zelt Sample Printer"), &printer, nullptr)) return ERROR_INVALID_HANDLE;
    const DWORD answer = GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<BYTE*>(value), size, needed);
    ClosePrinter(printer);
    return answer;
  }
  // The authentication mode through status 60, stored as a set stores it.
  void SetAuthMode(uint32_t mode) {
    Big r = Make(kStatusAuthKeySize);
    PutU32(r, 4, mode);
    PutText(r, 8, "key");
    ASSERT_EQ(SetBig(60, r), 0) << LastError();
  }
  std::string ItemString(uint16_t id) const {
    const SettingItem* item = ItemFind(session_, id);
    std::u16string wide(ItemLength(item) + 1, u'\0');
    ItemGetString(session_, item, wide.data());
    return std::string(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(wide.find(u'\0')));
  }
};

TEST_F(StatusJobTest, TheUserIdIsLettersAndDigitsOfAtMostEight) {
  struct Case {
    std::string id;
    uint32_t method;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {"ab-1", 0, false, "a hyphen"},
      {"123456789", 0, false, "nine characters leave no NUL"},
      {"", 0, true, "empty for a normal print"},
      {"", 1, false, "empty for a secure print"},
      {"", 2, false, "empty for a proof print"},
      {"Ab12", 1, true, "letters and digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The set starts from the stored settings.
    SetIniValue(u"PrnMethod", std::u16string(1, static_cast<char16_t>(u'0' + c.method)).c_str());
    const std::vector<uint8_t> before = Settings();
    Big r = Make(kStatusUserIdSize);
    PutText(r, 12, c.id);
    EXPECT_EQ(SetBig(26, r), c.accepted ? 0 : -1);
    if (c.accepted) EXPECT_EQ(ItemString(Item::zdmUserID), c.id);
  }
  Big out = Make(kStatusUserIdSize);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 26, out.data(), 1), kStatusUserIdSize);
  EXPECT_EQ(U32(out, 8), 1u);
  EXPECT_EQ(TextAt(out, 12), "Ab12");
}

TEST_F(StatusJobTest, TheUserCodeNeedsItsLevelDigitsAndAnAdministrator) {
  struct Case {
    int32_t level;
    const char* admin;
    std::string code;
    int32_t answer, error;
    const char* why;
  };
  const Case cases[] = {
      {12, "1", "1234", 0, 0, "below its level: nothing happens"},
      {13, "1", "12a4", -1, 11, "a letter among the digits"},
      {13, "1", "123456789", -1, 7, "nine digits"},
      {13, "0", "1234", -1, 14, "a plain user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(Init(c.level));
    ASSERT_TRUE(HostSetFact("user.admin", c.admin));
    Big r = Make(kStatusExtendedSize);
    PutU32(r, 4, 246);
    PutText(r, 40, c.code);
    EXPECT_EQ(SetBig(50, r), c.answer);
    if (c.answer != 0) EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(ItemString(Item::zdmUserCode), "") << "nothing stored";
  }
  ASSERT_TRUE(HostSetFact("user.admin", "1"));
}

// With the job-control plug-in answering, the code goes to printer data as
// a REG_SZ text with its NUL.
TEST_F(StatusJobTest, AnAnsweringPlugInGetsTheUserCodeThroughPrinterData) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  vrkjc::MakeFolder();
  vrkjc::Store store;
  store[1] = vrkjc::TextValue(u"000");
  vrkjc::WriteStore(store);
  Big r = Make(kStatusExtendedSize);
  PutU32(r, 4, 246);
  PutText(r, 40, "24680");
  ASSERT_EQ(SetBig(50, r), 0) << LastError();
  EXPECT_EQ(ItemString(Item::zdmUserCode), "24680");
  DWORD type = 0, needed = 0;
  WCHAR value[32] = {};
  ASSERT_EQ(PrinterData(u"JCUserCode", &type, value, sizeof value, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(needed, 12u) << "(5 + 1) x 2 bytes";
  EXPECT_EQ(std::u16string(value), u"24680");
}

TEST_F(StatusJobTest, TheExtendedReadsAnswerByTheirSubCode) {
  Big versions = Make(kStatusExtendedSize);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 50, versions.data(), 1), kStatusExtendedSize);
  EXPECT_EQ(TextAt(versions, 8), "7.70");
  EXPECT_EQ(TextAt(versions, 40), "6.654");

  Big set = Make(kStatusExtendedSize);
  PutU32(set, 4, 256);
  PutText(set, 40, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ASSERT_EQ(SetBig(50, set), 0) << LastError();
  Big track = Make(kStatusExtendedSize);
  PutU32(track, 4, 256);
  std::memset(track.data() + 40, 'x', 260);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 50, track.data(), 1), kStatusExtendedSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(track.data() + 40), 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(track[60], 0) << "a NUL after the 20 characters";

  struct Case {
    uint32_t subCode;
    int32_t setAnswer, setError, getAnswer, getError;
  };
  const Case cases[] = {
      {247, -1, 7, -1, 13},   // set only; with 256 refused
      {248, -1, 12, kStatusExtendedSize, 0},
      {253, -1, 12, kStatusExtendedSize, 0},
      {300, 0, 0, kStatusExtendedSize, 0},  // not listed: nothing happens
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subCode);
    Big r = Make(kStatusExtendedSize);
    PutU32(r, 4, c.subCode);
    PutU32(r, 24, 256);
    EXPECT_EQ(SetBig(50, r), c.setAnswer);
    if (c.setAnswer != 0) EXPECT_EQ(LastError(), c.setError);
    Big g = Make(kStatusExtendedSize);
    PutU32(g, 4, c.subCode);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, 50, g.data(), 1), c.getAnswer);
    if (c.getAnswer == -1) EXPECT_EQ(LastError(), c.getError);
  }
}

TEST_F(StatusJobTest, TheAuthenticationKeyStoresTheModeInPrinterData) {
  SetAuthMode(0);
  Big one = Make(kStatusAuthKeySize);
  PutU32(one, 4, 1);
  ASSERT_EQ(SetBig(60, one), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmPrnFuncAuthenticationMode), 1u);
  Big mode = Make(kStatusAuthModeSize);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 54, mode.data(), 1), kStatusAuthModeSize);
  EXPECT_EQ(U32(mode, 4), 1u);

  // The first store, then the second store, fails: the items and the
  // printer data stay as they were.
  SetAuthMode(0);
  for (unsigned failing : {1u, 2u}) {
    SCOPED_TRACE(failing);
    Big two = Make(kStatusAuthKeySize);
    PutU32(two, 4, 2);
    PutText(two, 8, "net key");
    HostFaultSet("SetPrinterDataW", failing, ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetBig(60, two), -1);
    HostFaultClear();
    EXPECT_EQ(Get(Item::zdmPrnFuncAuthenticationMode), 0u);
    EXPECT_EQ(Get(Item::zdmPrnFuncAuthenticationSecureMode), 0u);
    DWORD type = 0, needed = 0, value = 99;
    ASSERT_EQ(PrinterData(u"AuthenticationMode", &type, &value, sizeof value, &needed), ERROR_SUCCESS);
    EXPECT_EQ(value, 0u) << "the first value is back in printer data";
  }
  Big badKey = Make(kStatusAuthKeySize);
  PutU32(badKey, 4, 2);
  PutText(badKey, 8, "tab\there");
  EXPECT_EQ(SetBig(60, badKey), -1);
  EXPECT_EQ(LastError(), 11);
  ASSERT_TRUE(HostSetFact("user.admin", "0"));
  EXPECT_EQ(SetBig(60, one), -1);
  EXPECT_EQ(LastError(), 14);
  ASSERT_TRUE(HostSetFact("user.admin", "1"));
}

TEST_F(StatusJobTest, TheAuthenticationUserNeedsAuthenticationOn) {
  Big r = Make(kStatusAuthUserSize);
  PutText(r, 8, "alice");
  PutText(r, 265, "");
  SetAuthMode(0);
  EXPECT_EQ(SetBig(59, r), -1) << "authentication off";
  SetAuthMode(2);
  struct Case {
    int32_t level;
    std::string name;
    int32_t answer;
    const char* why;
  };
  const Case cases[] = {
      {12, "alice", -1, "level 12, secure mode and no password"},
      {13, "alice", 0, "level 13 takes an empty password"},
      {13, std::string(33, 'n'), -1, "longer than the model's 32"},
      {13, "", -1, "no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(Init(c.level));
    Big rec = Make(kStatusAuthUserSize);
    PutText(rec, 8, c.name);
    EXPECT_EQ(SetBig(59, rec), c.answer) << LastError();
  }
  EXPECT_EQ(ItemString(Item::wdmAuthenticationUserName), "alice");
  // The slot asks the dispatcher and ZELTDrvGetStatus for its own handle;
  // the instance's printer handle is the same afterwards.
  HANDLE printer = nullptr;
  ASSERT_TRUE(ApiOpenPrinter(session_, &printer, nullptr));
  Big rec = Make(kStatusAuthUserSize);
  PutText(rec, 8, "bob");
  EXPECT_EQ(StatusJobSet(session_, 59, rec.data(), nullptr, 0), 1);
  EXPECT_EQ(session_->printer, printer);
  ApiClosePrinter(session_, printer);
}

TEST_F(StatusJobTest, PresetsAreChosenAndReadByNumber) {
  const std::u16string section(IniGetPrinterSectionCached(session_));
  const std::u16string file(PathGetSettingsIni(session_));
  ASSERT_TRUE(IniWriteInt(file.c_str(), section.c_str(), 2, u"Count"));
  ASSERT_TRUE(IniWriteString(section.c_str(), u"PresetList1Name", u"Draft", file.c_str()));
  ASSERT_TRUE(IniWriteString(section.c_str(), u"PresetList1Comment", u"one\\ntwo", file.c_str()));
  Big v1 = Make(kStatusPresetSize, 1);
  PutU32(v1, 816, 2);
  EXPECT_EQ(SetBig(56, v1), -1) << "version 1 is not taken";
  Big three = Make(kStatusPresetSize, 2);
  PutU32(three, 816, 3);
  EXPECT_EQ(SetBig(56, three), -1) << "only two presets";
  Big two = Make(kStatusPresetSize, 2);
  PutU32(two, 816, 2);
  ASSERT_EQ(SetBig(56, two), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmPresetNo), 1u) << "preset 2 is index 1";
  struct Case {
    int32_t level;
    uint32_t number;
    int32_t answer;
    const char* name;
  };
  const Case cases[] = {{13, 0, -1, ""}, {14, 0, kStatusPresetSize, "Draft"}, {14, 2, kStatusPresetSize, "Draft"},
                        {14, 3, -1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.number);
    ASSERT_TRUE(Init(c.level));
    Big out = Make(kStatusPresetSize, 2);
    PutU32(out, 816, c.number);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, 56, out.data(), 2), c.answer);
    if (c.answer == -1) {
      EXPECT_EQ(LastError(), 7);
      continue;
    }
    EXPECT_EQ(TextAt(out, 264), c.name);
    EXPECT_EQ(TextAt(out, 301), "one\r\ntwo");
  }
}

TEST_F(StatusJobTest, TheLoadShareTakesOnlyWhatAnEnabledPrinterOffers) {
  Big three = Make(kStatusPlainSize);
  PutU32(three, 4, 3);
  EXPECT_EQ(SetBig(61, three), -1) << "option kind 18 is offered by no printer";
  Big one = Make(kStatusPlainSize);
  PutU32(one, 4, 1);
  ASSERT_EQ(SetBig(61, one), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmLoadShare), 1u) << "the printer choice, 32-bit";
  Big out = Make(kStatusPlainSize);
  PutU32(out, 4, 77);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 61, out.data(), 1), kStatusPlainSize);
  EXPECT_EQ(U32(out, 4), 1u);
}

TEST_F(StatusJobTest, TrayInformationOfAListedSource) {
  Big missing = Make(kStatusTrayInfoSize);
  PutU32(missing, 4, 9999);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 63, missing.data(), 1), -1) << "a source capability 2 does not list";
  EXPECT_EQ(LastError(), 7);
  Put(Item::zdmTray1Paper, 9);
  Put(Item::zdmTrayOrient0, 1);
  Put(Item::zdmTray1Media, 3);
  Put(Item::zdmTrayLock0, 1);
  Big out = Make(kStatusTrayInfoSize);
  PutU32(out, 4, 1);
  std::memset(out.data() + 8, 0xEE, kStatusTrayInfoSize - 8);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 63, out.data(), 1), kStatusTrayInfoSize) << LastError();
  EXPECT_EQ(U32(out, 8), 9u);
  EXPECT_EQ(U32(out, 12), 1u);
  EXPECT_EQ(U32(out, 16), 3u);
  EXPECT_EQ(U32(out, 20), 1u);
  for (size_t at = 24; at < 56; at += 4) EXPECT_EQ(U32(out, at), 0u) << "no range rows for source 1: " << at;
}

// Chapters added one after the other through the export, then read back:
// each set and get reads the list again from the printer, so a chapter added
// by an earlier set must have been stored for the next, and the switch the
// set turned on must survive the re-validation that follows the handler
// (the chapter switch has no model feature; every merge keeps it as the
// devmode holds it). A chapter past the maximum is refused
// with code 15 and leaves the stored ones as they were.
TEST_F(StatusJobTest, ChaptersAddedThroughTheExportAreReadBack) {
  struct Case {
    const char* name;
    const char16_t* max;
    std::vector<uint32_t> pages;  // added in this order, kind 1
    std::vector<uint32_t> stored;  // read back in this order
    uint32_t refusedAt;            // 1-based add that is refused, 0 none
    bool bitmap;                   // the adds pass a changed-status bitmap
  } const cases[] = {
      {"one chapter", u"10", {5}, {5}, 0, true},
      {"two chapters", u"10", {5, 9}, {5, 9}, 0, true},
      {"two chapters added out of order", u"10", {9, 5}, {5, 9}, 0, true},
      {"two chapters added without a bitmap", u"10", {5, 9}, {5, 9}, 0, false},
      {"a chapter beyond the maximum", u"2", {5, 9, 12}, {5, 9}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetIniValue(u"wdmChapterMax", c.max);
    SetIniValue(u"wdmChapterTrayMax", u"4");
    // The list is stored by a set that collects its changes: the clear
    // passes a bitmap so that the next set does not read the old list back.
    uint8_t cleared[64] = {};
    Big clear = Make(40, 2);
    PutU32(clear, 8, 3);
    ASSERT_EQ(ZELTDrvSetStatus(handle_, 67, clear.data(), cleared, 0), 0) << LastError();
    Big empty = Make(40, 2);
    ASSERT_EQ(ZELTDrvGetStatus(handle_, 67, empty.data(), 2), 40) << LastError();
    ASSERT_EQ(U32(empty, 12), 0u) << "the count after the clear";
    for (size_t i = 0; i < c.pages.size(); ++i) {
      uint8_t changed[64] = {};
      Big add = Make(40, 2);
      PutU32(add, 4, 1);
      PutU32(add, 8, 1);
      PutU32(add, 20, c.pages[i]);
      PutU32(add, 24, 1);
      const bool refused = c.refusedAt == i + 1;
      ASSERT_EQ(ZELTDrvSetStatus(handle_, 67, add.data(), c.bitmap ? changed : nullptr, 0), refused ? -1 : 0)
          << c.pages[i] << ": " << LastError();
      if (refused) EXPECT_EQ(LastError(), 15);
    }
    for (uint32_t number = 1; number <= c.stored.size(); ++number) {
      SCOPED_TRACE(number);
      Big out = Make(40, 2);
      PutU32(out, 16, number);
      ASSERT_EQ(ZELTDrvGetStatus(handle_, 67, out.data(), 2), 40) << LastError();
      EXPECT_EQ(U32(out, 4), 1u) << "the switch";
      EXPECT_EQ(U32(out, 12), c.stored.size()) << "the count";
      EXPECT_EQ(U32(out, 20), c.stored[number - 1]) << "the first page";
      EXPECT_EQ(U32(out, 24), 1u) << "the kind";
    }
    Big past = Make(40, 2);
    PutU32(past, 16, static_cast<uint32_t>(c.stored.size() + 1));
    EXPECT_EQ(ZELTDrvGetStatus(handle_, 67, past.data(), 2), -1);
    EXPECT_EQ(LastError(), 7);
  }
}

// The chapter maximum of the settings INI is held to the chapter page
// table's 511 entries when the settings API's session reads the chapter
// list, and a chapter list stored under a count past the entries stored
// gives the entries read.
TEST_F(StatusJobTest, TheStoredChapterMaximumIsHeldToTheChapterList) {
  const struct {
    const char16_t* max;
    int32_t answered;
  } cases[] = {{u"10", 10}, {u"511", 511}, {u"512", 511}, {u"65535", 511}, {u"4294967295", 511}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.max, c.max + std::char_traits<char16_t>::length(c.max)));
    SetIniValue(u"wdmChapterMax", c.max);
    SetIniValue(u"wdmChapterTrayMax", u"4");
    SetIniValue(u"wdmChapterNum", u"65535");
    SetIniValue(u"wdmChapterPage1", u"5");
    SetIniValue(u"wdmChapterKind1", u"1");
    Big out = Make(40, 2);
    PutU32(out, 16, 1);
    ASSERT_EQ(ZELTDrvGetStatus(handle_, 67, out.data(), 2), 40) << LastError();
    EXPECT_EQ(U32(out, 12), 1u) << "the count";
    EXPECT_EQ(U32(out, 20), 5u) << "the first page";
    EXPECT_EQ(ItemGetValue(session_, Item::wdmChapterMax), static_cast<uint64_t>(c.answered));
  }
}

TEST_F(StatusJobTest, ChaptersAreAddedAndDeletedThroughTheList) {
  // The printer keeps up to 10 chapters with 4 trays.
  SetIniValue(u"wdmChapterMax", u"10");
  SetIniValue(u"wdmChapterTrayMax", u"4");
  struct Refusal {
    int32_t level;
    uint32_t version, kind, first;
    const char* why;
  };
  const Refusal refused[] = {
      {14, 1, 3, 5, "page ranges from level 15"},
      {16, 2, 1, 30001, "a first page past 30000"},
      {16, 2, 7, 5, "no such kind"},
  };
  for (const Refusal& c : refused) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(Init(c.level));
    Big r = Make(40, c.version);
    PutU32(r, 4, 1);
    PutU32(r, 8, 1);
    PutU32(r, 20, c.first);
    PutU32(r, 24, c.kind);
    EXPECT_EQ(SetBig(67, r), -1);
  }
  // The fixture has no chapter feature, so the re-validation after a set
  // turns item 69 off again: the list operations are called on the slots.
  ASSERT_TRUE(Init(16));
  Big on = Make(40, 2);
  PutU32(on, 4, 1);
  ASSERT_EQ(StatusJobSet(session_, 67, on.data(), nullptr, 0), 1);
  EXPECT_EQ(Get(Item::zdmFuncSelectChapter), 0u) << "switched on without a chapter: off";
  EXPECT_EQ(StatusJobVerify(session_, 67, on.data(), nullptr, 0), 1);

  Big add = Make(40, 2);
  PutU32(add, 4, 1);
  PutU32(add, 8, 1);
  PutU32(add, 20, 5);
  PutU32(add, 24, 1);
  ASSERT_EQ(StatusJobSet(session_, 67, add.data(), nullptr, 0), 1) << LastError();
  EXPECT_EQ(StatusJobVerify(session_, 67, add.data(), nullptr, 0), 1);
  EXPECT_EQ(Get(Item::zdmFuncSelectChapter), 1u);
  EXPECT_EQ(Get(Item::wdmChapterNum), 1u);
  // Each set and get reads the list again from the printer: store it there,
  // as a get does.
  ASSERT_EQ(ItemSaveLockItems(session_), 1);
  Big out = Make(40, 2);
  PutU32(out, 16, 1);
  ASSERT_EQ(StatusJobGet(session_, 67, out.data(), 2), 40) << LastError();
  EXPECT_EQ(U32(out, 12), 1u);
  EXPECT_EQ(U32(out, 20), 5u);
  EXPECT_EQ(U32(out, 24), 1u);

  Big remove = Make(40, 2);
  PutU32(remove, 4, 1);
  PutU32(remove, 8, 2);
  PutU32(remove, 16, 1);
  ASSERT_EQ(StatusJobSet(session_, 67, remove.data(), nullptr, 0), 1) << LastError();
  EXPECT_EQ(Get(Item::zdmFuncSelectChapter), 0u) << "the only chapter deleted";
  EXPECT_EQ(Get(Item::wdmChapterNum), 0u);
  ASSERT_EQ(ItemSaveLockItems(session_), 1);
  Big past = Make(40, 2);
  PutU32(past, 16, 1);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 67, past.data(), 2), -1) << "no chapter 1 any more";
  EXPECT_EQ(LastError(), 7);
}

}  // namespace

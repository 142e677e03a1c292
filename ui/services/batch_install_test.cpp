#include "ui/services/batch_install.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/services/job_glue.h"
#include "ui/services/services_fixture_test.h"

namespace {

using Log = std::vector<std::string>;

// The sample printer's instance with the stand-in job-control plug-in and
// its section of the batch-install INI, which each test fills.
class BatchInstallTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    // Placed in the driver folder under the file name of the real plug-in, before any test opens a
    // session.
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
    // Log and store are emptied so that a test sees only calls and values of its own.
    vrkjc::ClearLog();
    vrkjc::WriteStore({});
    BatchInstallIni(ini_, MAX_PATH);
    ASSERT_NE(ini_[0], 0);
    const WCHAR* section = IniGetPrinterSection(&inst_);
    ASSERT_NE(section, nullptr);
    // Kept as a copy, so the tests do not depend on how long the returned pointer stays valid.
    section_ = section;
  }
  void TearDown() override {
    // The session is closed while the instance and the host still exist; the cache is purged next,
    // and the base class goes last.
    PluginJobClose(&inst_);
    InstCachePurge(1);
    ServicesTest::TearDown();
  }
  // A failed assertion here ends only this helper, but the test is still reported as failed.
  void Put(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key, value, ini_));
  }
  // A missing key comes back as "<absent>", which keeps a deleted key apart from one left empty.
  std::u16string Get(const char16_t* key) { return IniValue(ini_, section_.c_str(), key); }
  std::u16string Text(uint32_t id) {
    // 1025 characters, the same size as the text buffers in ApplyBatchInstall.
    std::vector<WCHAR> out(1025);
    ItemGetString(&inst_, ItemFind(&inst_, id), out.data());
    return out.data();
  }
  void SetText(uint32_t id, const std::u16string& text) { ItemSetString(&inst_, ItemFind(&inst_, id), text.c_str()); }
  uint64_t Value(uint32_t id) { return ItemGetValue(&inst_, id); }
  static Log CallsOf(const std::string& prefix) {
    Log out;
    for (const std::string& line : vrkjc::ReadLog()) {
      // Matches at the start of a line only. Callers end the prefix with a space, so "SetItem 1 "
      // does not also match "SetItem 11 ".
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // A job code as the plug-in holds it (UTF-16), or "<none>".
  static std::u16string Held(uint32_t jobItem) {
    vrkjc::Store store = vrkjc::ReadStore();
    auto it = store.find(jobItem);
    return it != store.end() ? vrkjc::ValueText(it->second) : u"<none>";
  }
  bool HasJobCodeData(uint32_t id) {
    const WCHAR* key = ItemKeyName(&inst_, id);
    return key != nullptr && HasData(key);
  }
  uint32_t PrinterDataDone() {
    std::vector<BYTE> bytes;
    // A missing value or a wrong size gives 0xFFFFFFFF, which cannot be mistaken for a mark of 0
    // or 1. The four bytes are joined lowest first.
    if (!Data(u"BatchInstallDone", bytes) || bytes.size() != 4) return 0xFFFFFFFF;
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  }

  WCHAR ini_[MAX_PATH] = {};
  std::u16string section_;
};

TEST_F(BatchInstallTest, ThePathNeedsAFullBufferAndNamesZeltIniOfTheSystemDirectory) {
  EXPECT_EQ(std::u16string(ini_), u"C:\\Windows\\system32\\ZELT.ini");
  // One character short of MAX_PATH. The first and last characters are checked to show that
  // nothing was written, not even an end.
  WCHAR small[259];
  std::fill(std::begin(small), std::end(small), u'x');
  BatchInstallIni(small, 259);
  EXPECT_EQ(small[0], u'x');
  EXPECT_EQ(small[258], u'x');
  EXPECT_EQ(std::u16string(PathGetBatchIni(&inst_)), std::u16string(ini_));
  EXPECT_EQ(std::u16string(BatchInstallIniName()), u"ZELT.ini");
}

TEST_F(BatchInstallTest, ThePackageNameIsReadOnlyFromABatchIniOnADrive) {
  Put(u"DefaultYst", u"office.ysb");
  WCHAR name[MAX_PATH];
  EXPECT_TRUE(BatchReadDefaultYst(name, &inst_));
  EXPECT_EQ(std::u16string(name), u"office.ysb");
  // A key that is present but empty gives FALSE, just like a missing one.
  Put(u"DefaultYst", u"");
  EXPECT_FALSE(BatchReadDefaultYst(name, &inst_));
  // A system directory that is no drive path.
  Put(u"DefaultYst", u"office.ysb");
  // The path is built anew on each call, so the instance sees the network directory at once. The
  // name buffer still holds "office.ysb" from the first read, and the last check shows that it was
  // emptied.
  ASSERT_TRUE(HostSetFact("dir.system", "\\\\server\\system32"));
  EXPECT_FALSE(BatchReadDefaultYst(name, &inst_));
  EXPECT_EQ(name[0], 0);
}

TEST_F(BatchInstallTest, SpoolKeysDoNotCountAndANullSectionIsNeverEmpty) {
  struct Case {
    const char16_t* key;
    const char16_t* value;
    // The expected BatchInstallIsEmpty answer; the three other queries must each give the
    // opposite.
    BOOL empty;
  } const cases[] = {
      {nullptr, nullptr, TRUE},
      {u"SpoolDirectory", u"C:\\Spool", TRUE},
      {u"SpoolDirectoryAll", u"ON", TRUE},
      {u"SetUserCode", u"*", TRUE},
      {u"SetAuthenticationMode", u"*", TRUE},
      {u"SetUserCode", u"", FALSE},
      {u"DefaultYst", u"pkg.ysb", FALSE},
      {u"SetUserID", u"u1", FALSE},
      {u"SetOwnerID", u"o", FALSE},
      {u"SetAuthenticationMode", u"1", FALSE},
      {u"SetAuthenticationSecureMode", u"", FALSE},
      {u"SetAuthenticationNetworkKey", u"k", FALSE},
      {u"SetAuthenticationUserName", u"n", FALSE},
      {u"ZELTDirectory", u"", FALSE},
      {u"ZELTDirectoryClient", u"C:\\x", FALSE},
  };
  for (const Case& c : cases) {
    // Each row starts without a file, so exactly one key is tested at a time. In the first row the
    // file does not exist at all and still counts as empty.
    DeleteFileW(ini_);
    if (c.key != nullptr) Put(c.key, c.value);
    const std::string what = c.key != nullptr ? HostToUtf8(c.key) : "nothing";
    EXPECT_EQ(BatchInstallIsEmpty(ini_, section_.c_str()), c.empty) << what;
    EXPECT_EQ(InstallBatchIniHasSettings(section_.c_str()), !c.empty) << what;
    EXPECT_EQ(InstallBatchSectionHasSettings(&inst_), !c.empty) << what;
    // A null record sends the section lookup through the printer handle. With only
    // "SpoolDirectory" set, the section does hold text, yet nothing is pending.
    EXPECT_EQ(InstallBatchSectionPending(printer_, nullptr), !c.empty) << what;
  }
  // The file here still holds the last row's key; the section is null, and the answer is "not
  // empty".
  EXPECT_FALSE(BatchInstallIsEmpty(ini_, nullptr));
  DeleteFileW(ini_);
  EXPECT_FALSE(InstallBatchIniHasSettings(section_.c_str()));
}

TEST_F(BatchInstallTest, UserCodeKeysAreTakenOverDroppedOrLeftAndAlwaysDeleted) {
  struct Case {
    const char16_t* value;  // null: no key
    uint64_t use;
    const char16_t* code;
    uint64_t printLog;
    BOOL taken;
    // 1 only for an accepted code or a removal. "12a4" is reported as taken but leaves the mark 0,
    // so a package's code may still apply.
    uint32_t mark;
    bool exported;
  } const cases[] = {
      {u"1234", 1, u"1234", 1, TRUE, 1, true},
      {u"", 0, u"", 0, TRUE, 1, true},
      {u"*", 1, u"5555", 0, FALSE, 0, false},
      {nullptr, 1, u"5555", 0, FALSE, 0, false},
      {u"12a4", 1, u"5555", 0, TRUE, 0, false},
  };
  for (const Case& c : cases) {
    const std::string what = c.value != nullptr ? HostToUtf8(c.value) : "absent";
    DeleteFileW(ini_);
    if (c.value != nullptr) Put(u"SetUserCode", c.value);
    // Starting values that each outcome must visibly change or keep: the use flag and print log
    // are on and the code is "5555". The rows that decide no new code must show "5555" again.
    ItemSetValue(&inst_, Item::zdmLogCodeUse, 1);
    SetText(Item::zdmLogCode, u"5555");
    SetText(Item::zdmUserCode, u"5555");
    ItemSetValue(&inst_, Item::zdmPrintLog, 1);
    vrkjc::ClearLog();
    // Neither TRUE nor FALSE, so the comparison fails if the function does not write its answer.
    BOOL taken = 2;
    EXPECT_TRUE(ApplyBatchUserCode(ini_, section_.c_str(), &taken, &inst_)) << what;
    EXPECT_EQ(taken, c.taken) << what;
    EXPECT_EQ(state_->batchUserCodeMark, c.mark) << what;
    EXPECT_EQ(Value(Item::zdmLogCodeUse), c.use) << what;
    EXPECT_EQ(Text(Item::zdmLogCode), c.code) << what;
    EXPECT_EQ(Text(Item::zdmUserCode), c.code) << what;
    EXPECT_EQ(Value(Item::zdmPrintLog), c.printLog) << what;
    // "*" is deleted as well, because the user code step removes its key without looking at the
    // value.
    EXPECT_EQ(Get(u"SetUserCode"), u"<absent>") << what;
    // The user code reaches the plug-in (job item 1) only when decided.
    EXPECT_EQ(!CallsOf("SetItem 1 ").empty(), c.exported) << what;
    if (c.exported) EXPECT_EQ(Held(1), c.code) << what;
  }
}

TEST_F(BatchInstallTest, ATakenUserCodeIsKeptInPrinterDataAndItsDefaultsAreCleared) {
  Put(u"SetUserCode", u"1234");
  // The taken argument may be null; the result then comes through the items and the state alone.
  ASSERT_TRUE(ApplyBatchUserCode(ini_, section_.c_str(), nullptr, &inst_));
  EXPECT_TRUE(HasJobCodeData(Item::zdmUserCode));

  // Removing it also clears the user code kept in "zeltdefs.ini".
  WCHAR defs[MAX_PATH] = {};
  PathBuildSettingsFile(defs, MAX_PATH, u"zeltdefs.ini", &inst_);
  // Set to 1 beforehand, so the "0" found afterwards must have been written by the removal.
  ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), u"UserCode", u"1", defs));
  Put(u"SetUserCode", u"");
  ASSERT_TRUE(ApplyBatchUserCode(ini_, section_.c_str(), nullptr, &inst_));
  EXPECT_EQ(IniValue(defs, section_.c_str(), u"UserCode"), u"0");
  EXPECT_EQ(Value(Item::zdmUserCodeFIX), 0u);
}

TEST_F(BatchInstallTest, IdentityKeysInTheirOrder) {
  struct Key {
    const char16_t* key;
    const char16_t* value;
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    const char16_t* userId;
    const char16_t* owner;
    const char16_t* networkKey;
    const char16_t* authName;
    uint64_t mode, secure;
    // Expected batchIdentityMask. An accepted network key gives mode, secure mode and key given:
    // 0x01 + 0x02 + 0x04 = 0x07, and a removal adds 0x08 for 0x0F. A user name gives 0x01 + 0x10 =
    // 0x11, and its removal adds 0x20 for 0x31. The user ID and owner set no bit.
    uint8_t identity;
    // "1" only if a value was accepted. The refused network key turns both modes on and still
    // leaves no mark.
    const char16_t* drvInstSet;
  } const cases[] = {
      {"nine-character user id is ignored", {{u"SetUserID", u"ABCDEFGHI"}}, u"old", u"old", u"old", u"old", 0, 0, 0,
       u"<absent>"},
      {"user id of eight letters and digits", {{u"SetUserID", u"Abc12345"}}, u"Abc12345", u"old", u"old", u"old", 0,
       0, 0, u"1"},
      {"user id with a dot is ignored", {{u"SetUserID", u"a.b"}}, u"old", u"old", u"old", u"old", 0, 0, 0, u"<absent>"},
      {"owner of sixteen characters", {{u"SetOwnerID", u"Owner name 16chr"}}, u"old", u"Owner name 16chr", u"old",
       u"old", 0, 0, 0, u"1"},
      {"owner of seventeen is ignored", {{u"SetOwnerID", u"Owner name 17char"}}, u"old", u"old", u"old", u"old", 0, 0,
       0, u"<absent>"},
      {"network key wins over the secure mode",
       {{u"SetAuthenticationNetworkKey", u"Key123"}, {u"SetAuthenticationSecureMode", u"0"}}, u"old", u"old",
       u"Key123", u"old", 1, 1, 0x07, u"1"},
      {"removed network key", {{u"SetAuthenticationNetworkKey", u""}}, u"old", u"old", u"", u"old", 1, 1, 0x0F, u"1"},
      {"invalid network key still turns both modes on", {{u"SetAuthenticationNetworkKey", u"bad key!"}}, u"old",
       u"old", u"old", u"old", 1, 1, 0, u"<absent>"},
      {"user name wins over the mode",
       {{u"SetAuthenticationUserName", u"user1"}, {u"SetAuthenticationMode", u"0"}}, u"old", u"old", u"old", u"user1",
       1, 0, 0x11, u"1"},
      {"removed user name", {{u"SetAuthenticationUserName", u""}}, u"old", u"old", u"old", u"", 1, 0, 0x31, u"1"},
      {"secure mode 1", {{u"SetAuthenticationSecureMode", u"1"}}, u"old", u"old", u"old", u"old", 1, 1, 0x03, u"1"},
      {"empty secure mode is 0", {{u"SetAuthenticationSecureMode", u""}}, u"old", u"old", u"old", u"old", 1, 0, 0x03,
       u"1"},
      {"secure mode 7 is ignored", {{u"SetAuthenticationSecureMode", u"7"}}, u"old", u"old", u"old", u"old", 0, 0, 0,
       u"<absent>"},
      {"mode 1", {{u"SetAuthenticationMode", u"1"}}, u"old", u"old", u"old", u"old", 1, 0, 0x01, u"1"},
      {"mode x is ignored", {{u"SetAuthenticationMode", u"x"}}, u"old", u"old", u"old", u"old", 0, 0, 0, u"<absent>"},
  };
  for (const Case& c : cases) {
    DeleteFileW(ini_);
    for (const Key& k : c.keys) Put(k.key, k.value);
    for (uint32_t id : {Item::zdmUserID, Item::zdmOwnerName, Item::wdmAuthenticationNetworkKey,
                        Item::wdmAuthenticationUserName})
      SetText(id, u"old");
    // Both modes start at 0, so a 1 in a row's result was set by the keys of that row.
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, 0);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode, 0);
    // The answer says that a key was present, not that it was valid, so refused values expect TRUE
    // as well.
    EXPECT_TRUE(ApplyBatchIdentity(ini_, section_.c_str(), &inst_)) << c.what;
    EXPECT_EQ(Text(Item::zdmUserID), c.userId) << c.what;
    EXPECT_EQ(Text(Item::zdmOwnerName), c.owner) << c.what;
    EXPECT_EQ(Text(Item::wdmAuthenticationNetworkKey), c.networkKey) << c.what;
    EXPECT_EQ(Text(Item::wdmAuthenticationUserName), c.authName) << c.what;
    EXPECT_EQ(Value(Item::zdmPrnFuncAuthenticationMode), c.mode) << c.what;
    EXPECT_EQ(Value(Item::zdmPrnFuncAuthenticationSecureMode), c.secure) << c.what;
    EXPECT_EQ(state_->batchIdentityMask, c.identity) << c.what;
    EXPECT_EQ(Get(u"DrvInstSet"), c.drvInstSet) << c.what;
    // Every identity key is gone, read or not.
    for (const char16_t* key : {u"SetUserID", u"SetOwnerID", u"SetAuthenticationMode", u"SetAuthenticationSecureMode",
                                u"SetAuthenticationNetworkKey", u"SetAuthenticationUserName"})
      EXPECT_EQ(Get(key), u"<absent>") << c.what << " " << HostToUtf8(key);
  }
  // With no file there are no keys, and this is the one case here that answers FALSE.
  DeleteFileW(ini_);
  EXPECT_FALSE(ApplyBatchIdentity(ini_, section_.c_str(), &inst_));
}

TEST_F(BatchInstallTest, TheNetworkKeyNeverStaysInTheFile) {
  Put(u"SetAuthenticationNetworkKey", u"Secret99");
  ASSERT_TRUE(ApplyBatchIdentity(ini_, section_.c_str(), &inst_));
  // Reads the raw file and not the key, because a deleted key could still leave its text in the
  // bytes.
  HANDLE file = CreateFileW(ini_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<char> bytes(65536);
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  const std::string text(bytes.data(), read);
  EXPECT_EQ(text.find("Secret99"), std::string::npos);
  // Looks for the UTF-16 form. The length is given because the text contains zero bytes: six
  // letters and the five zeros between them make 11.
  EXPECT_EQ(text.find("S\0e\0c\0r\0e\0t", 0, 11), std::string::npos);
  // The key is gone from the file but did reach the plug-in, as job item 11.
  EXPECT_EQ(Held(11), u"Secret99");
}

TEST_F(BatchInstallTest, RemovedIdentityValuesDoNotComeBackFromPrinterData) {
  // A network key and a user name that an earlier batch stored.
  Put(u"SetAuthenticationNetworkKey", u"OldKey1");
  Put(u"SetAuthenticationUserName", u"olduser");
  ASSERT_TRUE(ApplyBatchIdentity(ini_, section_.c_str(), &inst_));
  Put(u"SetAuthenticationNetworkKey", u"");
  Put(u"SetAuthenticationUserName", u"");
  // Set-up opens the plug-in's session before the batch steps.
  ASSERT_EQ(PluginJobOpen(&inst_), 0u);
  // Cleared here so that the "DeleteItem 9" found below can only come from the second batch.
  vrkjc::ClearLog();
  ASSERT_TRUE(ApplyBatchIdentity(ini_, section_.c_str(), &inst_));
  EXPECT_EQ(Held(11), u"");
  // The user name's removal is a notification of its own.
  EXPECT_FALSE(CallsOf("DeleteItem 9").empty());

  // The next mode-0 instance hands on what printer data holds.
  Put(u"DrvInstSet", u"1");
  vrkjc::ClearLog();
  // With an empty store, anything held afterwards was handed on by the new instance from what had
  // been saved.
  vrkjc::WriteStore({});
  SettingsInstance* next = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Get(u"DrvInstSet"), u"0");
  // Only the old values are ruled out; an empty item and a missing one both pass.
  EXPECT_NE(Held(11), u"OldKey1");
  EXPECT_NE(Held(9), u"olduser");
  InstDestroy(next, kInstReleaseDestroy);
}

TEST_F(BatchInstallTest, AfterIdentityChangesTheNextModeZeroInstanceHandsTheJobCodesOn) {
  Put(u"SetOwnerID", u"BatchOwner");
  ASSERT_TRUE(ApplyBatchIdentity(ini_, section_.c_str(), &inst_));
  ASSERT_EQ(Get(u"DrvInstSet"), u"1");
  vrkjc::ClearLog();
  vrkjc::WriteStore({});
  SettingsInstance* next = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
  ASSERT_NE(next, nullptr);
  // Creating the instance consumes the mark, so the hand-on does not repeat for each later
  // instance.
  EXPECT_EQ(Get(u"DrvInstSet"), u"0");
  EXPECT_EQ(Held(2), u"BatchOwner");
  // Job item 11 goes out although the batch gave only an owner, so the new instance hands on more
  // than the changed value.
  EXPECT_FALSE(CallsOf("SetItem 11 ").empty());
  InstDestroy(next, kInstReleaseDestroy);
}

TEST_F(BatchInstallTest, OnlySpoolKeysGiveNoPackageAndNoMarks) {
  Put(u"SpoolDirectory", u"C:\\Spool");
  // Spool keys do not count as settings, so the call returns before it writes any mark, as the
  // next three checks confirm.
  EXPECT_FALSE(ApplyBatchInstall(0, &inst_, FALSE));
  EXPECT_EQ(Get(u"BatchInstallDone"), u"<absent>");
  EXPECT_EQ(Get(u"DefaultYstName"), u"<absent>");
  EXPECT_FALSE(HasData(u"BatchInstallDone"));
  // Set-up's first step leaves it for the default package (answer 1) and
  // consumes the spool keys.
  EXPECT_TRUE(ApplyBatchInstallOnInit(&inst_));
  EXPECT_EQ(Get(u"BatchInstallDone"), u"<absent>");
  EXPECT_EQ(Get(u"SpoolDirectory"), u"<absent>");
}

TEST_F(BatchInstallTest, KeysWithoutAPackageMarkTheSectionDoneAtOnce) {
  Put(u"SetOwnerID", u"Owner");
  // FALSE means that no package is left to load; the owner is still applied, as checked further
  // down.
  EXPECT_FALSE(ApplyBatchInstallOnInit(&inst_));
  EXPECT_EQ(Get(u"BatchInstallDone"), u"1");
  EXPECT_EQ(IniValue(SettingsIni(), section_.c_str(), u"BatchInstallDone"), u"1");
  // The third place of the mark, after the batch INI and the settings INI; all three are written
  // by the same step.
  EXPECT_EQ(PrinterDataDone(), 1u);
  EXPECT_EQ(Text(Item::zdmOwnerName), u"Owner");
  EXPECT_EQ(state_->userCodeFromBatch, Value(Item::zdmPrintLog) == 1 ? 1u : 0u);
  EXPECT_EQ(PrnBatchInstallDone(printer_), 1);
}

TEST_F(BatchInstallTest, AMissingPackageIsStillMarkedDone) {
  Put(u"DefaultYst", u"C:\\Packages\\missing.ysb");
  // The file does not exist, so the load is skipped, but the name is moved to "DefaultYstName" and
  // the section is marked done all the same.
  EXPECT_FALSE(ApplyBatchInstall(0, &inst_, FALSE));
  EXPECT_EQ(Get(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Get(u"DefaultYstName"), u"C:\\Packages\\missing.ysb");
  EXPECT_EQ(Get(u"DefaultYst"), u"<absent>");
  // No job codes were handed on, so the mark that asks the next instance to repeat the hand-on
  // must be missing.
  EXPECT_EQ(Get(u"DrvInstSet"), u"<absent>");
  EXPECT_EQ(PrinterDataDone(), 1u);
}

TEST_F(BatchInstallTest, ALoadedPackageKeepsTheBatchIdentityAndHandsTheJobCodesOn) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Packages", nullptr));
  // The package sets its own user id and authentication user name; the
  // batch's ones stay.
  for (uint32_t id : {Item::zdmUserID, Item::wdmAuthenticationUserName}) {
    // The key name comes from the item table, so the package file uses the same names the loader
    // looks for.
    const WCHAR* keyName = ItemKeyName(&inst_, id);
    ASSERT_NE(keyName, nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", keyName, u"Package9", u"C:\\Packages\\office.ysb"));
  }
  Put(u"SetUserID", u"Batch2");
  Put(u"SetAuthenticationUserName", u"Batch3");
  Put(u"DefaultYst", u"C:\\Packages\\office.ysb");
  Put(u"SetAuthenticationNetworkKey", u"Batch1");
  // Has to run before the load: it fills the items and sets the mask bits that ApplyBatchInstall
  // uses to put the name and key back over "Package9".
  ASSERT_TRUE(ApplyBatchIdentity(ini_, section_.c_str(), &inst_));
  // Drops the calls of the identity step, so the "SetItem" lines checked below belong to the
  // package load.
  vrkjc::ClearLog();
  EXPECT_TRUE(ApplyBatchInstall(0, &inst_, FALSE));
  EXPECT_EQ(Text(Item::wdmAuthenticationNetworkKey), u"Batch1");
  EXPECT_EQ(Text(Item::zdmUserID), u"Batch2");
  EXPECT_EQ(Text(Item::wdmAuthenticationUserName), u"Batch3");
  // Turned on by the network key and kept through the load by its own mask bit.
  EXPECT_EQ(Value(Item::zdmPrnFuncAuthenticationSecureMode), 1u);
  EXPECT_EQ(Get(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Get(u"DefaultYstName"), u"C:\\Packages\\office.ysb");
  EXPECT_EQ(Get(u"DefaultYst"), u"<absent>");
  EXPECT_EQ(Get(u"DrvInstSet"), u"1");
  EXPECT_EQ(IniValue(SettingsIni(), section_.c_str(), u"BatchInstYst"), u"C:\\Packages\\office.ysb");
  // The mask's job codes go out; the user code only with a package code.
  EXPECT_FALSE(CallsOf("SetItem 2 ").empty());
  EXPECT_FALSE(CallsOf("SetItem 11 ").empty());
  EXPECT_TRUE(CallsOf("SetItem 1 ").empty());
}

TEST_F(BatchInstallTest, APackageUserCodeTurnsThePrintLogOffAndIsHandedOn) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Packages", nullptr));
  const WCHAR* key = ItemKeyName(&inst_, Item::zdmUserCode);
  ASSERT_NE(key, nullptr);
  // Written under "us", the language section from which ApplyBatchInstall reads the package's user
  // code.
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", key, u"4711", u"C:\\Packages\\codes.ysb"));
  Put(u"DefaultYst", u"C:\\Packages\\codes.ysb");
  // Starts at 1 so that the 0 below proves the package's code turned it off. No batch user code
  // was applied, so the package may decide.
  ItemSetValue(&inst_, Item::zdmPrintLog, 1);
  vrkjc::ClearLog();
  EXPECT_TRUE(ApplyBatchInstall(0, &inst_, FALSE));
  EXPECT_EQ(Value(Item::zdmPrintLog), 0u);
  // Job item 1 goes out here but not in the test before, because only this package holds an
  // all-digit user code.
  EXPECT_FALSE(CallsOf("SetItem 1 ").empty());
  EXPECT_EQ(Get(u"DrvInstSet"), u"1");
}

}  // namespace

#include "render/src/job_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "render/src/pdev_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"

namespace {

// The graphics DLL's reads of the stand-in job-control plug-in for a device
// state of the sample printer.
class JobPluginTest : public PdevTest {
 protected:
  // The base set-up runs first, and the log is cleared before the device is enabled. The job gets
  // a real owner, so the logged-on user is not needed by default.
  void SetUp() override {
    PdevTest::SetUp();
    vrkjc::ClearLog();
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    inst_ = pdev_->instance;
    job_ = HostAddJob(kHostSamplePrinterName, u"carol", u"doc");
  }
  // The built module may vary, but it is installed under the file name the client loads.
  void Install(const char* built = "vrkjc64") { InstallModule(built, u"VRKJC64.DLL"); }
  static std::u16string DllPath() {
    std::u16string folder = HostDriverFolder();
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder + u"VRKJC64.DLL";
  }
  // Asks for the full path, so a module of the same name from another folder would not count.
  static bool DllLoaded() { return GetModuleHandleW(DllPath().c_str()) != nullptr; }
  static void Store(uint32_t code, const std::u16string& text) {
    vrkjc::Store store = vrkjc::ReadStore();
    // The whole store is read, changed and written back, which keeps the values of the other
    // codes.
    store[code] = vrkjc::TextValue(text);
    vrkjc::WriteStore(store);
  }
  // Every value of the mask, each naming its code.
  static void StoreAll() {
    // Codes 6 and 7 are stored as well although kJobPluginMask leaves them out, so reading them by
    // mistake would change a setting.
    for (uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
      Store(code, u"c" + HostToUtf16(std::to_string(code)));
    }
  }
  std::string Text(uint32_t id) const {
    SettingItem* item = nullptr;
    const auto* at = reinterpret_cast<const char*>(ItemGetValue(inst_, id, &item));
    if (at == nullptr || item == nullptr) return "<none>";
    // The length is bounded by the item, so a value without a zero cannot run on into its
    // neighbour.
    return std::string(at, strnlen(at, ItemLength(item)));
  }
  void SetText(uint32_t id, const std::string& text) {
    SettingItem* item = ItemFind(inst_, id);
    // The value spans the item's whole length with zeros behind the text, as in StoreItem.
    std::vector<char> value(ItemLength(item), 0);
    std::memcpy(value.data(), text.data(), std::min(text.size(), value.size() - 1));
    ItemSetValue(inst_, id, reinterpret_cast<uintptr_t>(value.data()));
  }
  static std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : vrkjc::ReadLog()) {
      // Matches by prefix: "JCDisposeInterface" also finds the line that ends in "convert".
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The codes asked for with a buffer.
  static std::vector<uint32_t> CodesRead() {
    std::vector<uint32_t> codes;
    for (const std::string& line : Calls("GetItem ")) {
      // Size probes lack the " buf" ending and are skipped. The number starts at index 8, right
      // after "GetItem ".
      if (line.size() > 4 && line.compare(line.size() - 4, 4, " buf") == 0) codes.push_back(std::stoul(line.substr(8)));
    }
    // The password is fetched twice in a row, once as an item and once for its conversion. Only
    // neighbouring repeats are merged, so a code read again later would still show.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
  }
  void SetSecureMode(DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AuthenticationSecureMode"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  uint32_t Read() { return JobReadPluginValues(inst_, printer_, job_, kJobPluginMask); }

  Pdev* pdev_ = nullptr;
  SettingsInstance* inst_ = nullptr;
  DWORD job_ = 0;
};

// Covers the whole path of a successful read: the codes asked for, the cut of a long value, the
// converted password and the release of handle, tables and library.
TEST_F(JobPluginTest, TheMaskedItemsAreReadIntoTheirSettings) {
  Install();
  StoreAll();
  Store(1, u"ABCDEFGHIJKLMNOPQRST");  // 20 characters into 8
  SetText(Item::zdmTelNo, "untouched");
  ASSERT_EQ(Read(), 1u);
  EXPECT_EQ(CodesRead(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 8, 9, 10, 11}));
  struct Row {
    uint32_t item;
    std::string value;
  };
  const Row rows[] = {
      {Item::zdmUserCode, "ABCDEFGH"},
      {Item::zdmOwnerName, "c2"},
      {Item::zdmJOBPassword, "c3"},
      {Item::zdmUserID, "c4"},
      {Item::zdmDocumentName, "c5"},
      {Item::zdmTelNo, "untouched"},
      {Item::zdmStoredPassword, "c8"},
      {Item::wdmAuthenticationUserName, "c9"},
      {Item::wdmAuthenticationNetworkKey, "c11"},
      {Item::wdmAuthenticationPassword, "[k1][k4]c10"},
  };
  for (const Row& row : rows) EXPECT_EQ(Text(row.item), row.value) << row.item;
  EXPECT_EQ(Calls("Open").size(), 1u);
  EXPECT_EQ(Calls("Close").size(), 1u);
  // The order is part of the expectation: the conversion table goes back before the item table.
  EXPECT_EQ(Calls("JCDisposeInterface"), (std::vector<std::string>{"JCDisposeInterface convert",
                                                                    "JCDisposeInterface"}));
  EXPECT_FALSE(DllLoaded());
  // The log holds sizes, never a value.
  for (const std::string& line : vrkjc::ReadLog()) EXPECT_EQ(line.find("c1"), std::string::npos) << line;
}

TEST_F(JobPluginTest, ThePasswordKindFollowsTheSecureMode) {
  Install();
  StoreAll();
  Store(9, u"alice");
  Store(11, u"key12");
  struct Row {
    int secureMode;  // -1: no printer data
    std::string stored;
    std::vector<std::string> creates;
    size_t sets;
  };
  // The row without printer data has to come first, because the value set by a later row stays for
  // the rows after it. 2 has bit 0 clear and behaves like no data; 1 and 3 have it set.
  const Row rows[] = {
      {-1, "[k1][k4]c10", {"Create 4", "Create 1"}, 0},
      {2, "[k1][k4]c10", {"Create 4", "Create 1"}, 0},
      {1, "[k1][k2+]c10", {"Create 2", "Create 1"}, 1},
      {3, "[k1][k2+]c10", {"Create 2", "Create 1"}, 1},
  };
  for (const Row& row : rows) {
    if (row.secureMode >= 0) SetSecureMode(static_cast<DWORD>(row.secureMode));
    vrkjc::ClearLog();
    ASSERT_EQ(Read(), 1u);
    EXPECT_EQ(Text(Item::wdmAuthenticationPassword), row.stored) << row.secureMode;
    EXPECT_EQ(Calls("Create"), row.creates) << row.secureMode;
    EXPECT_EQ(Calls("Free").size(), 2u) << row.secureMode;
    const std::vector<std::string> sets = Calls("SetParameter");
    ASSERT_EQ(sets.size(), row.sets) << row.secureMode;
    // 16 is the size of the two pointers, and the fives are the lengths of "alice" and "key12".
    if (!sets.empty()) EXPECT_EQ(sets[0], "SetParameter 256 16 5 5");
  }
  EXPECT_EQ(JobIsSecureAuthMode(printer_), TRUE);
}

TEST_F(JobPluginTest, FailedOrLongConversions) {
  Install();
  StoreAll();
  struct Row {
    const char* fact;
    const char* value;
    std::string stored;
  };
  // The first two rows make a conversion or its creation fail, which stores an empty password over
  // "before". The last row produces too much: 11 characters of marked text and 181 of padding fill
  // the 192 that are kept.
  const Row rows[] = {
      {"vrkjc.convert_result", "31", ""},
      {"vrkjc.create_result", "8", ""},
      {"vrkjc.convert_pad", "300", "[k1][k4]c10" + std::string(192 - 11, 'x')},
  };
  for (const Row& row : rows) {
    SetText(Item::wdmAuthenticationPassword, "before");
    ASSERT_TRUE(HostSetFact(row.fact, row.value));
    ASSERT_EQ(Read(), 1u) << row.fact;
    EXPECT_EQ(Text(Item::wdmAuthenticationPassword), row.stored) << row.fact;
    // The other items are still stored when the password fails.
    EXPECT_EQ(Text(Item::zdmUserCode), "c1") << row.fact;
    ASSERT_TRUE(HostSetFact(row.fact, ""));
    EXPECT_FALSE(DllLoaded());
  }
}

// Each row stops the read at a later step. The disposal count follows: 0 while no table was handed
// out, 1 when only the item table was, 2 when Open fails with both held.
TEST_F(JobPluginTest, FailuresLeaveTheSettingsUntouched) {
  StoreAll();
  struct Row {
    const char* what;
    const char* built;  // null: no plug-in
    const char* fact;
    const char* value;
    size_t disposed;
  };
  // The row without a plug-in comes first, before an Install has put one in the folder.
  const Row rows[] = {
      {"no plug-in", nullptr, nullptr, nullptr, 0},
      {"no dispose export", "vrkjc64_nodispose", nullptr, nullptr, 0},
      {"517 refused", "vrkjc64", "vrkjc.version", "518", 0},
      {"642 refused", "vrkjc64", "vrkjc.convert_refused", "50", 1},
      {"open fails", "vrkjc64", "vrkjc.open_result", "5", 2},
  };
  for (const Row& row : rows) {
    if (row.built != nullptr) Install(row.built);
    if (row.fact != nullptr) ASSERT_TRUE(HostSetFact(row.fact, row.value));
    SetText(Item::zdmUserCode, "KEEP");
    vrkjc::ClearLog();
    EXPECT_EQ(Read(), 0u) << row.what;
    EXPECT_EQ(Text(Item::zdmUserCode), "KEEP") << row.what;
    EXPECT_TRUE(Calls("GetItem").empty()) << row.what;
    EXPECT_EQ(Calls("JCDisposeInterface").size(), row.disposed) << row.what;
    EXPECT_FALSE(DllLoaded()) << row.what;
    // The fact is cleared so that it does not affect the next row.
    if (row.fact != nullptr) ASSERT_TRUE(HostSetFact(row.fact, ""));
  }
}

// An owner that is empty or "UNKNOWN" sends the client to the logged-on user, and the read fails
// when that fails too. The first row makes GetUserNameW fail and still succeeds, which shows that
// a usable owner is enough.
TEST_F(JobPluginTest, TheUserNameComesFromTheJobOrTheLoggedOnUser) {
  Install();
  StoreAll();
  struct Row {
    const char16_t* owner;
    bool userFails;
    uint32_t result;
  };
  const Row rows[] = {
      {u"carol", true, 1},  // the owner is enough
      {u"UNKNOWN", false, 1},
      {u"", false, 1},
      {u"UNKNOWN", true, 0},
      {u"", true, 0},
  };
  for (const Row& row : rows) {
    const DWORD job = HostAddJob(kHostSamplePrinterName, row.owner, u"doc");
    SetText(Item::zdmOwnerName, "KEEP");
    if (row.userFails) HostFaultSet("GetUserNameW", 1, ERROR_ACCESS_DENIED, true);
    EXPECT_EQ(JobReadPluginValues(inst_, printer_, job, kJobPluginMask), row.result);
    // The fault is lifted before the checks, so it applies to the read alone.
    HostFaultClear();
    EXPECT_EQ(Text(Item::zdmOwnerName), row.result ? "c2" : "KEEP");
    EXPECT_FALSE(DllLoaded());
  }
}

// The read as a whole succeeds with 1 while three items are refused; their settings keep the text
// placed there beforehand.
TEST_F(JobPluginTest, UnsupportedEmptyOrOversizedItemsKeepTheirValues) {
  Install();
  Store(1, u"new1");
  vrkjc::Store store = vrkjc::ReadStore();
  store[2] = vrkjc::TextValue(u"", false);                          // empty
  // 40000 characters take 80000 bytes, which exceeds the size the client accepts.
  store[3] = vrkjc::TextValue(std::u16string(40000, u'a'), true);  // over 64 KiB
  vrkjc::WriteStore(store);
  SetText(Item::zdmOwnerName, "own");
  SetText(Item::zdmJOBPassword, "pw");
  SetText(Item::zdmUserID, "uid");  // code 4 answers 13
  ASSERT_EQ(Read(), 1u);
  EXPECT_EQ(Text(Item::zdmUserCode), "new1");
  EXPECT_EQ(Text(Item::zdmOwnerName), "own");
  EXPECT_EQ(Text(Item::zdmJOBPassword), "pw");
  EXPECT_EQ(Text(Item::zdmUserID), "uid");
}

// Both ways of fetching are covered. The 16 bytes of code 1 fit into 18 and are read directly. The
// 200 bytes of code 11 exceed 66 and are cut to 33 characters, the last of which becomes the zero,
// leaving 32.
TEST_F(JobPluginTest, AnUnterminatedValueEndsWithinItsItem) {
  Install();
  vrkjc::Store store = vrkjc::ReadStore();
  store[1] = vrkjc::TextValue(u"12345678", false);  // 16 bytes, no zero
  store[11] = vrkjc::TextValue(std::u16string(100, u'k'), false);
  vrkjc::WriteStore(store);
  ASSERT_EQ(Read(), 1u);
  EXPECT_EQ(Text(Item::zdmUserCode), "12345678");
  EXPECT_EQ(Text(Item::wdmAuthenticationNetworkKey), std::string(32, 'k'));
}

TEST_F(JobPluginTest, DocumentStartRunsThePlugin) {
  Install();
  StoreAll();
  EXPECT_EQ(JobRunPlugin(inst_, printer_, job_), 1u);
  EXPECT_EQ(Text(Item::zdmDocumentName), "c5");
  vrkjc::ClearLog();
  ASSERT_TRUE(HostSetFact("vrkjc.open_result", "5"));
  // Open now fails, yet the result is still 1: document start does not depend on the plug-in.
  EXPECT_EQ(JobRunPlugin(inst_, printer_, job_), 1u);
  ASSERT_TRUE(HostSetFact("vrkjc.open_result", ""));
}

}  // namespace

#include "ui/services/tint_block.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/tint_block_plugin.h"
#include "ui/services/services_fixture_test.h"
#include "ui/services/tint_block_interface.h"

namespace {

constexpr char16_t kPluginFolder[] = u"C:\\Program Files\\Zelt\\TintBlock";
// Must equal kPluginFolder plus the file name used by InstallPlugin, since it serves both as the
// registered path and as the name by which PluginLoaded looks for the module.
constexpr char kPluginPath[] = "C:\\Program Files\\Zelt\\TintBlock\\TINTBLK.DLL";
constexpr uintptr_t kPageToken = 0x7B10C;  // the stand-in's page

// What the sheet's callback was handed.
struct SheetCall {
  HANDLE sheet;
  UINT function;
  LPARAM page;
  uint32_t second;  // the word the second argument points to
};
// A global, because the callback is a plain function with no context argument to carry the
// fixture.
std::vector<SheetCall> g_sheetCalls;

LONG_PTR RecordSheetCall(HANDLE sheet, UINT function, LPARAM arg1, LPARAM arg2) {
  // The word is read during the call, because PluginTintBlockAddPage passes the address of a
  // local. The all-ones value marks a null argument, so it cannot be mistaken for the expected 0.
  const uint32_t second = arg2 != 0 ? *reinterpret_cast<const uint32_t*>(arg2) : 0xFFFFFFFFu;
  g_sheetCalls.push_back({sheet, function, arg1, second});
  return 1;
}

class TintBlockTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    g_sheetCalls.clear();
    state_->pfnComPropSheet = &RecordSheetCall;
    // An arbitrary value that is compared and not used as a real handle; it has to be non-null or
    // no page would be added.
    state_->hComPropSheet = reinterpret_cast<HANDLE>(0x5EE7);
  }
  void TearDown() override {
    // Runs before the base teardown because it still needs the instance and its state. When the
    // test already released the plug-in, it does nothing.
    PluginTintBlockRelease(&inst_);
    ServicesTest::TearDown();
  }
  // Installs a build of the stand-in at an absolute path and registers it.
  void InstallPlugin(const char* built = "tintblock.so") {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + built, kPluginFolder, u"TINTBLK.DLL"));
    Register();
  }
  // Registers the plug-in's path under "VederUI", whether a module is there or not.
  void Register() {
    HKEY key = nullptr;
    const std::string sub = std::string("Software\\VARKO\\ZeltPlugins\\") + kTintBlockCategory + "\\TintBlock";
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size includes the terminating zero, as a REG_SZ value requires.
    RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kPluginPath),
                   static_cast<DWORD>(std::strlen(kPluginPath) + 1));
    RegCloseKey(key);
  }
  void ListIds(std::initializer_list<std::u16string> ids) {
    SetData(u"PluginIDCount", Le32(static_cast<uint32_t>(ids.size())));
    int n = 0;
    for (const std::u16string& id : ids) {
      // Names are numbered from PluginID0 with a single digit, so a list may hold at most ten ids.
      const std::u16string name = u"PluginID" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
      SetData(name.c_str(), Text(id), REG_SZ);
    }
  }
  static bool PluginLoaded() {
    // GetModuleHandleW takes no reference, so asking does not itself keep the module loaded.
    return GetModuleHandleW(HostToUtf16(kPluginPath).c_str()) != nullptr;
  }
  static std::string Calls() { return HostGetFact("tintblock.calls"); }
  // The page record CreatePage received, as bytes.
  static std::vector<uint8_t> Params() {
    const std::string hex = HostGetFact("tintblock.params");
    std::vector<uint8_t> bytes;
    // Two hex digits make one byte, so "28" becomes 40. The bound i + 1 keeps a lone last digit
    // from being read as a byte.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  }
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian: bytes 28 00 00 00 (hex) give 40. The top byte is widened to unsigned before
    // the shift, so a value of 0x80 or more does not reach the sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  }
  static uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
  void ExpectFieldsClear() {
    EXPECT_EQ(state_->tintBlockModule, nullptr);
    EXPECT_EQ(state_->tintBlockGetInterface, nullptr);
    EXPECT_EQ(state_->tintBlockDisposeInterface, nullptr);
    EXPECT_EQ(state_->tintBlockInterface, nullptr);
    EXPECT_EQ(state_->tintBlockPage, 0u);
  }
};

TEST_F(TintBlockTest, APrinterThatDoesNotListThePluginLoadsNothing) {
  InstallPlugin();
  EXPECT_EQ(PluginTintBlockAddPage(&inst_), 0);  // no id list
  // The second case has a list, but one that names a different plug-in.
  ListIds({u"Other"});
  EXPECT_EQ(PluginTintBlockAddPage(&inst_), 0);
  EXPECT_EQ(state_->tintBlockEnabled, 0u);
  EXPECT_EQ(Calls(), "");
  EXPECT_FALSE(PluginLoaded());
  EXPECT_TRUE(g_sheetCalls.empty());
}

TEST_F(TintBlockTest, APluginWithoutDisposeIsFreedAndAddsNoPage) {
  InstallPlugin("tintblock_nodispose.so");
  ListIds({u"TintBlock"});
  EXPECT_EQ(PluginTintBlockAddPage(&inst_), 0);
  EXPECT_EQ(Calls(), "");  // not even asked for its interface
  EXPECT_FALSE(PluginLoaded());
  EXPECT_TRUE(g_sheetCalls.empty());
  ExpectFieldsClear();
}

TEST_F(TintBlockTest, ThePageIsHandedToTheSheetAndReleasedWithIt) {
  InstallPlugin();
  // The id is in lower case and in second place, so the match must ignore case and look past the
  // first entry.
  ListIds({u"Other", u"tintblock"});
  ASSERT_EQ(PluginTintBlockAddPage(&inst_), 1);
  // The log prints the handle in decimal: 81 is the 0x51 expected in tintBlockPage below.
  EXPECT_EQ(Calls(), "TBUIGetInterface 256;Create;CreatePage 81;");
  ASSERT_EQ(g_sheetCalls.size(), 1u);
  EXPECT_EQ(g_sheetCalls[0].sheet, reinterpret_cast<HANDLE>(0x5EE7));
  EXPECT_EQ(g_sheetCalls[0].function, 0u);
  EXPECT_EQ(g_sheetCalls[0].page, static_cast<LPARAM>(kPageToken));
  EXPECT_EQ(g_sheetCalls[0].second, 0u);
  EXPECT_TRUE(PluginLoaded());
  EXPECT_EQ(state_->tintBlockPage, 0x51u);
  EXPECT_EQ(HostGetFact("tintblock.name"), HostToUtf8(IniGetPrinterSection(&inst_)));

  PluginTintBlockRelease(&inst_);
  EXPECT_EQ(Calls(), "TBUIGetInterface 256;Create;CreatePage 81;Destroy 81;TBUIDisposeInterface;");
  EXPECT_FALSE(PluginLoaded());
  ExpectFieldsClear();
  PluginTintBlockRelease(&inst_);  // nothing left to release
  EXPECT_EQ(Calls(), "TBUIGetInterface 256;Create;CreatePage 81;Destroy 81;TBUIDisposeInterface;");
}

TEST_F(TintBlockTest, ThePageRecordAtItsOffsets) {
  InstallPlugin();
  ListIds({u"TintBlock"});
  struct Case {
    uint8_t noPermission;
    uint8_t color;
    uint32_t authMode;
    // Expected to be the inverse of noPermission, while colour and authentication mode pass
    // through unchanged.
    uint32_t editable;
  } cases[] = {{0, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.noPermission) << "/" << int(c.color) << "/" << c.authMode);
    ItemSetValue(&inst_, Item::zdmNoPermission, c.noPermission);
    ItemSetValue(&inst_, Item::zdmMachineTypeColor, c.color);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, c.authMode);
    ASSERT_EQ(PluginTintBlockAddPage(&inst_), 1);
    const std::vector<uint8_t> p = Params();
    ASSERT_EQ(p.size(), 40u);
    EXPECT_EQ(U32(p, 0), 40u);
    uint64_t name = 0;
    std::memcpy(&name, p.data() + 8, sizeof name);
    // The record holds just a pointer, so it is checked for being set; the text behind it is
    // compared in ThePageIsHandedToTheSheetAndReleasedWithIt.
    EXPECT_NE(name, 0u);
    EXPECT_EQ(U32(p, 16), c.editable);
    EXPECT_EQ(U32(p, 20), c.color);
    EXPECT_EQ(U32(p, 24), c.authMode);
    EXPECT_EQ(U16(p, 28), 0u);
    EXPECT_EQ(U16(p, 30), 0u);
    EXPECT_EQ(U16(p, 32), 0u);
    EXPECT_EQ(U16(p, 34), 17u);
    EXPECT_EQ(U16(p, 36), 1u);
    // Released within the loop, so that the next case loads and creates everything afresh.
    PluginTintBlockRelease(&inst_);
  }
}

TEST_F(TintBlockTest, EveryFailureAfterTheLoadReleasesWhatWasObtained) {
  InstallPlugin();
  ListIds({u"TintBlock"});
  // The expected log shows how far each attempt got. A failed interface request leaves no table to
  // dispose of, a zero handle leaves no page to destroy, and a failed CreatePage needs both
  // undone.
  struct Case {
    const char* fact;
    const char* value;
    std::string calls;
  } cases[] = {
      {"tintblock.interface_result", "5", "TBUIGetInterface 256;"},
      {"tintblock.create_handle", "0", "TBUIGetInterface 256;Create;TBUIDisposeInterface;"},
      {"tintblock.createpage_result", "1",
       "TBUIGetInterface 256;Create;CreatePage 81;Destroy 81;TBUIDisposeInterface;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fact);
    HostSetFact("tintblock.calls", "");
    HostSetFact(c.fact, c.value);
    EXPECT_EQ(PluginTintBlockAddPage(&inst_), 0);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_FALSE(PluginLoaded());
    EXPECT_TRUE(g_sheetCalls.empty());
    ExpectFieldsClear();
    HostSetFact(c.fact, "");
  }

  // Without a sheet to take it no page is made.
  HostSetFact("tintblock.calls", "");
  // The sheet is checked after Create, so the page object exists by then and the log must show it
  // destroyed.
  state_->pfnComPropSheet = nullptr;
  EXPECT_EQ(PluginTintBlockAddPage(&inst_), 0);
  EXPECT_EQ(Calls(), "TBUIGetInterface 256;Create;Destroy 81;TBUIDisposeInterface;");
  EXPECT_FALSE(PluginLoaded());
}

TEST_F(TintBlockTest, ARegisteredPathThatLoadsNothing) {
  Register();
  ListIds({u"TintBlock"});
  EXPECT_EQ(PluginTintBlockAddPage(&inst_), 0);
  // The two flags stay 1 although the load failed, because the release clears just the module,
  // interface and page fields.
  EXPECT_EQ(state_->tintBlockEnabled, 1u);
  EXPECT_EQ(state_->tintBlockPathFound, 1u);
  ExpectFieldsClear();
}

}  // namespace

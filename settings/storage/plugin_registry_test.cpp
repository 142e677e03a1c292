#include "settings/storage/plugin_registry.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "settings/model/settings_instance.h"
#include "testsupport/host_fixture.h"

namespace {

constexpr char kDir[] = "C:\\drv";
constexpr char kIni[] = "C:\\drv\\ZELTPLUG.ini";
constexpr char kCategory[] = "iZELTFilter";

class PluginRegistryTest : public HostTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.Host(u"C:\\drv")); }
  void TearDown() override {
    PluginFreeList(list_);
    MemFailAllocation(0);
  }

  // Registers a plug-in in the registry; a value of null is left out.
  void Register(const std::string& id, const char* name, const char* path, int forceRaw = -1,
                const std::string& category = kCategory) {
    HKEY key = nullptr;
    const std::string sub = "Software\\VARKO\\ZeltPlugins\\" + category + "\\" + id;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    auto text = [&](const char* value, const char* data) {
      if (data) {
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                       static_cast<DWORD>(std::strlen(data) + 1));
      }
    };
    text("Name", name);
    text("InstallPath", path);
    if (forceRaw >= 0) {
      DWORD v = static_cast<DWORD>(forceRaw);
      RegSetValueExA(key, "ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    RegCloseKey(key);
  }
  static void Ini(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, kIni));
  }
  PluginList* Enumerate() {
    PluginFreeList(list_);
    list_ = PluginEnumerate(kCategory, kDir);
    return list_;
  }
  static std::string Str(const char* s) { return s ? s : "(null)"; }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (uint32_t i = 0; list_ && i < list_->count; ++i) ids.push_back(list_->entries[i]->id);
    return ids;
  }

  PluginList* list_ = nullptr;
};

TEST_F(PluginRegistryTest, NeitherSourceGivesNoList) {
  EXPECT_EQ(Enumerate(), nullptr);
  // An INI without the category, and a registry key of another category.
  Ini("Other", "Count", "1");
  Register("x", "X", "C:\\x.dll", -1, "VederUI");
  EXPECT_EQ(Enumerate(), nullptr);
  EXPECT_EQ(PluginEnumerate(nullptr, kDir), nullptr);
  EXPECT_EQ(PluginEnumerate(kCategory, nullptr), nullptr);
  EXPECT_EQ(PluginFreeList(nullptr), 1);
  EXPECT_EQ(PluginFreeNameList(nullptr), 1);
}

TEST_F(PluginRegistryTest, RegistryFirstAndOnceForAnIdentifierInBoth) {
  Register("FilterB", "Registry B", "D:\\plug\\b.dll", 1);
  Register("FilterA", "Registry A", "C:\\plug\\a.dll");
  Ini(kCategory, "Count", "3");
  Ini(kCategory, "PluginID0", "filtera");  // the registry's, ignoring case
  Ini(kCategory, "PluginID1", "IniOnly");
  Ini(kCategory, "PluginID2", "FILTERB");
  Ini("filtera", "Name", "INI A");
  Ini("filtera", "InstallPath", "ini_a.dll");
  Ini("IniOnly", "Name", "INI only");
  Ini("IniOnly", "InstallPath", "flt.dll");
  Ini("IniOnly", "ForceRAW", "1");
  Ini("IniOnly", "PerPrinter", "2");

  ASSERT_NE(Enumerate(), nullptr);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"FilterA", "FilterB", "IniOnly"}));  // subkeys in name order
  const PluginEntry* a = list_->entries[0];
  EXPECT_EQ(Str(a->name), "Registry A");
  EXPECT_EQ(Str(a->installPath), "C:\\plug\\a.dll");
  EXPECT_EQ(a->forceRaw, 0u);
  EXPECT_EQ(a->perPrinter, 0u);
  EXPECT_EQ(list_->entries[1]->forceRaw, 1u);
  EXPECT_EQ(Str(list_->entries[1]->installPath), "D:\\plug\\b.dll");
  const PluginEntry* ini = list_->entries[2];
  EXPECT_EQ(Str(ini->name), "INI only");
  EXPECT_EQ(Str(ini->installPath), "C:\\drv\\flt.dll");
  EXPECT_EQ(ini->forceRaw, 1u);
  EXPECT_EQ(ini->perPrinter, 2u);
}

TEST_F(PluginRegistryTest, IniIdentifiersInKeyOrderSkippingMissingAndTooLong) {
  Ini(kCategory, "Count", "4");
  Ini(kCategory, "PluginID0", "First");
  Ini(kCategory, "PluginID2", "Third");
  Ini(kCategory, "PluginID3", std::string(251, 'L').c_str());
  Ini(kCategory, "PluginID4", "BeyondCount");
  Ini("First", "Name", std::string(251, 'n').c_str());  // too long: no name
  ASSERT_NE(Enumerate(), nullptr);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"First", "Third"}));
  EXPECT_EQ(list_->entries[0]->name, nullptr);
  // Missing keys read as empty text, and an empty path is no path.
  EXPECT_EQ(Str(list_->entries[1]->name), "");
  EXPECT_EQ(list_->entries[1]->installPath, nullptr);

  Ini(kCategory, "PluginID3", std::string(250, 'L').c_str());
  ASSERT_NE(Enumerate(), nullptr);
  EXPECT_EQ(Ids().size(), 3u);
}

TEST_F(PluginRegistryTest, RegistryNamesAndValuesAtTheirLimits) {
  Register(std::string(251, 'k'), "Long key", "C:\\k.dll");
  Register(std::string(250, 'j'), std::string(251, 'N').c_str(), "C:\\j.dll");  // 252 bytes: no name
  Register("Short", std::string(250, 'N').c_str(), nullptr);
  ASSERT_NE(Enumerate(), nullptr);
  EXPECT_EQ(Ids(), (std::vector<std::string>{std::string(250, 'j'), "Short"}));
  EXPECT_EQ(list_->entries[0]->name, nullptr);
  EXPECT_EQ(Str(list_->entries[0]->installPath), "C:\\j.dll");
  EXPECT_EQ(Str(list_->entries[1]->name), std::string(250, 'N'));
  EXPECT_EQ(list_->entries[1]->installPath, nullptr);
}

TEST_F(PluginRegistryTest, InstallPathsThatAreNotSafeAreDropped) {
  struct Case {
    const char* name;
    bool registry;
    const char* value;
    const char* expected;  // null: no path
  } cases[] = {
      {"registry absolute", true, "C:\\Plug\\x.dll", "C:\\Plug\\x.dll"},
      {"registry relative", true, "x.dll", nullptr},
      {"registry UNC", true, "\\\\srv\\share\\x.dll", nullptr},
      {"registry climbing", true, "C:\\drv\\..\\Windows\\x.dll", nullptr},
      {"INI relative", false, "sub\\x.dll", "C:\\drv\\sub\\x.dll"},
      {"INI climbing", false, "..\\x.dll", nullptr},
      {"INI climbing with slashes", false, "sub/../../x.dll", nullptr},
      {"INI dots in a name", false, "x..dll", "C:\\drv\\x..dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.registry) {
      Register("P", "P", c.value);
    } else {
      Ini(kCategory, "Count", "1");
      Ini(kCategory, "PluginID0", "Q");
      Ini("Q", "InstallPath", c.value);
    }
    ASSERT_NE(Enumerate(), nullptr);
    ASSERT_EQ(list_->count, 1u);
    EXPECT_EQ(Str(list_->entries[0]->installPath), Str(c.expected));
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\ZeltPlugins\\iZELTFilter\\P");
    Ini(kCategory, nullptr, nullptr);
  }
}

TEST_F(PluginRegistryTest, RegistryValuesOfTheWrongTypeAreAbsent) {
  Register("P", nullptr, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\VARKO\\ZeltPlugins\\iZELTFilter\\P", 0, KEY_ALL_ACCESS,
                          &key),
            ERROR_SUCCESS);
  const BYTE bytes[] = {'C', ':', '\\', 'x'};  // unterminated, binary
  RegSetValueExA(key, "InstallPath", 0, REG_BINARY, bytes, sizeof bytes);
  DWORD two = 2;
  RegSetValueExA(key, "Name", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
  const BYTE shortNumber[] = {1, 0};
  RegSetValueExA(key, "PerPrinter", 0, REG_BINARY, shortNumber, sizeof shortNumber);
  RegCloseKey(key);
  ASSERT_NE(Enumerate(), nullptr);
  EXPECT_EQ(list_->entries[0]->name, nullptr);
  EXPECT_EQ(list_->entries[0]->installPath, nullptr);
  EXPECT_EQ(list_->entries[0]->perPrinter, 0u);
}

TEST_F(PluginRegistryTest, MemoryFailures) {
  Register("A", "A", "C:\\a.dll");
  Ini(kCategory, "Count", "1");
  Ini(kCategory, "PluginID0", "B");
  ASSERT_NE(Enumerate(), nullptr);
  // The identifier lists: list, copy, array for the registry, the same for
  // the INI; then the entry list. A failing list or array makes no list, a
  // failing copy leaves one identifier out.
  MemFailAllocation(1);  // the registry identifier list
  EXPECT_EQ(Enumerate(), nullptr);
  MemFailAllocation(2);  // the copy of "A"
  ASSERT_NE(Enumerate(), nullptr);
  EXPECT_EQ(Ids(), std::vector<std::string>{"B"});
  MemFailAllocation(3);  // the array of the registry list
  EXPECT_EQ(Enumerate(), nullptr);
  for (int n = 1; n < 40; ++n) {  // no failure crashes or leaks
    MemFailAllocation(n);
    PluginFreeList(PluginEnumerate(kCategory, kDir));
  }
}

}  // namespace

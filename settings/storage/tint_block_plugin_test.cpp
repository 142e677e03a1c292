/*
 * Drives the two lookup calls against plug-in keys in the registry and an identifier list in the
 * printer data. Register and Enable build these two sides separately, so a test can leave one out
 * or make them disagree; Path then asks for the install path and hands back both the text and the
 * answer. The tests go from no match, through a match and a match without a path, to stored data
 * that does not bear out its own count or text.
 */
#include "settings/storage/tint_block_plugin.h"

#include <cstring>
#include <string>

#include "platform/profile.h"
#include "platform/registry.h"
#include "settings/storage/prn_store_fixture_test.h"

namespace {

class TintBlockPluginTest : public PrnStoreTest {
 protected:
  // A null path leaves the key without an InstallPath value: registered, but with no path to give.
  void Register(const std::string& id, const char* path) {
    HKEY key = nullptr;
    const std::string sub = std::string("Software\\VARKO\\ZeltPlugins\\") + kTintBlockCategory + "\\" + id;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (path != nullptr) {
      RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                     static_cast<DWORD>(std::strlen(path) + 1));
    }
    RegCloseKey(key);
  }
  // The count fills just the low byte of the little-endian 4-byte value, and the index is a single
  // digit, so a list can hold at most ten identifiers.
  void Enable(std::initializer_list<std::u16string> ids) {
    SetData(u"PluginIDCount", {static_cast<BYTE>(ids.size()), 0, 0, 0});
    int n = 0;
    for (const std::u16string& id : ids) {
      std::vector<BYTE> text((id.size() + 1) * 2);
      std::memcpy(text.data(), id.c_str(), text.size());
      SetData((u"PluginID" + std::u16string(1, static_cast<char16_t>(u'0' + n++))).c_str(), text, REG_SZ);
    }
  }
  std::string Path(int size = MAX_PATH, int* answer = nullptr) {
    // Filled with '#', so an empty result shows that the call itself wrote the terminator.
    std::vector<char> out(static_cast<size_t>(size) + 1, '#');
    const int found = PluginGetTintBlockPath(&inst_, out.data(), size);
    if (answer != nullptr) *answer = found;
    return out.data();
  }
};

TEST_F(TintBlockPluginTest, NoRegistrationOrNoListedIdGivesNothing) {
  EXPECT_EQ(PluginIsTintBlockEnabled(&inst_), 0);
  int found = -1;
  EXPECT_EQ(Path(MAX_PATH, &found), "");
  EXPECT_EQ(found, 0);

  Register("TintBlock", "C:\\Plugins\\tint.dll");
  EXPECT_EQ(PluginIsTintBlockEnabled(&inst_), 0);  // the printer lists no id
  Enable({u"Other"});
  EXPECT_EQ(PluginIsTintBlockEnabled(&inst_), 0);
  EXPECT_EQ(Path(MAX_PATH, &found), "");
  EXPECT_EQ(found, 0);
}

TEST_F(TintBlockPluginTest, AListedIdEnablesItsPlugin) {
  Register("Alpha", "C:\\Plugins\\alpha.dll");
  Register("TintBlock", "C:\\Plugins\\tint.dll");
  // The match is second in the list and differs in case; "Alpha" is registered but not listed, so
  // its path must not come back.
  Enable({u"Other", u"tintblock"});
  EXPECT_EQ(PluginIsTintBlockEnabled(&inst_), 1);
  int found = 0;
  EXPECT_EQ(Path(MAX_PATH, &found), "C:\\Plugins\\tint.dll");
  EXPECT_EQ(found, 1);
  // A path that does not fit is not cut.
  EXPECT_EQ(Path(10, &found), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(PluginGetTintBlockPath(&inst_, nullptr, MAX_PATH), 0);
}

TEST_F(TintBlockPluginTest, AnEnabledPluginWithoutAPath) {
  Register("TintBlock", nullptr);
  Enable({u"TintBlock"});
  EXPECT_EQ(PluginIsTintBlockEnabled(&inst_), 1);
  int found = -1;
  EXPECT_EQ(Path(MAX_PATH, &found), "");
  EXPECT_EQ(found, 0);
}

TEST_F(TintBlockPluginTest, TheIdListIsBounded) {
  Register("TintBlock", "C:\\Plugins\\tint.dll");
  // A count far beyond the values present reads only what is there.
  SetData(u"PluginIDCount", {0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_EQ(PluginIsTintBlockEnabled(&inst_), 0);
  // Six bytes hold "Tin" alone, a prefix of the registered "TintBlock" that must not count as a
  // match.
  std::vector<BYTE> text(2 * 3);
  std::memcpy(text.data(), u"Tin", 6);  // no terminator
  SetData(u"PluginID0", text, REG_SZ);
  EXPECT_EQ(PluginIsTintBlockEnabled(&inst_), 0);
}

}  // namespace

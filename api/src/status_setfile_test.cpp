// The setting-file status record through the status engine on the basic
// fixture: a file saved from the session, given a preset name and a
// comment, is loaded back by a set and read by a get; bad paths, refused
// methods, unreadable files and locked values are refused.
#include "api/src/status_setfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/src/status_fixture_test.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"

namespace {

class StatusSetFileTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_basic.zmd"; }
  void SetUp() override {
    StatusSessionTest::SetUp();
    std::filesystem::create_directories(root_.Host(u"C:\\sets"));
    // The good file: the session's settings with input tray 3.
    Put(Item::dmDefaultSource, 3);
    ASSERT_EQ(SetFileSave(session_->printer, kGood, kSetFileWrite, session_), 1);
    const std::u16string section = IniGetPrinterSection(session_);
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmPresetName", u"Office", kGood));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmPresetComment", u"a\\nb", kGood));
    // A file without this model's settings section.
    std::ofstream(root_.Host(u"C:\\sets\\other.yst")) << "[Someone Else]\r\nYstVersion=1\r\n";
    Put(Item::dmDefaultSource, 1);
  }

  static std::vector<uint8_t> Record(const std::string& path) {
    std::vector<uint8_t> r(kStatusSetFileSize + 8, 0);
    r[0] = 1;
    std::memcpy(r.data() + kStatusSetFilePathAt, path.data(), std::min<size_t>(path.size(), 260));
    return r;
  }
  static constexpr char16_t kGood[] = u"C:\\sets\\good.yst";
};

struct SetCase {
  std::string path;
  uint32_t method;
  uint32_t trayLock;  // 1: the tray is locked (at tray 1, the file has 3)
  int32_t code;       // last error; 0: accepted
  const char* why;
};

TEST_F(StatusSetFileTest, ASetLoadsTheFileOrSaysWhyNot) {
  const SetCase cases[] = {
      {"good.yst", 0, 0, 10, "a relative path"},
      {"C:\\sets\\missing.yst", 0, 0, 10, "no such file"},
      {"C:\\sets\\good.yst", 5, 0, 7, "a merge job keeps its settings"},
      {"C:\\sets\\other.yst", 0, 0, 1001, "no settings section of this model"},
      {"C:\\sets\\good.yst", 0, 1, 7, "the file's tray disagrees with the locked tray"},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The method as the printer's settings INI stores it too: a set reloads
    // the stored items before it runs.
    Put(Item::zdmPrnMethod, c.method);
    SetIniValue(u"PrnMethod", c.method == 5 ? u"5" : u"0");
    Put(Item::zdmLock000InfoBitTray, c.trayLock);
    const std::vector<uint8_t> before = Settings();
    std::vector<uint8_t> r = Record(c.path);
    EXPECT_EQ(ZELTDrvSetStatus(handle_, 1, r.data(), nullptr, 0), -1);
    EXPECT_EQ(LastError(), c.code);
    EXPECT_EQ(Get(Item::dmDefaultSource), 1u);
    EXPECT_EQ(Settings(), before) << "rolled back";
  }
  Put(Item::zdmPrnMethod, 0);
  SetIniValue(u"PrnMethod", u"0");
  Put(Item::zdmLock000InfoBitTray, 0);
  std::vector<uint8_t> r = Record("C:\\sets\\good.yst");
  ASSERT_EQ(ZELTDrvSetStatus(handle_, 1, r.data(), nullptr, 0), 0) << LastError();
  EXPECT_EQ(Get(Item::dmDefaultSource), 3u) << "the file's tray";
}

TEST_F(StatusSetFileTest, AGetReadsNameAndCommentAndLeavesTheSettings) {
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 1, nullptr, 1), kStatusSetFileSize);
  const std::vector<uint8_t> before = WholeBuffer();
  std::vector<uint8_t> r = Record("C:\\sets\\good.yst");
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 1, r.data(), 1), kStatusSetFileSize) << LastError();
  EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + kStatusSetFileNameAt), "Office");
  EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + kStatusSetFileCommentAt), "a\r\nb");
  EXPECT_EQ(WholeBuffer(), before);
  EXPECT_EQ(Get(Item::dmDefaultSource), 1u);

  std::vector<uint8_t> other = Record("C:\\sets\\other.yst");
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 1, other.data(), 1), -1);
  EXPECT_EQ(LastError(), 1001);
  std::vector<uint8_t> relative = Record("good.yst");
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 1, relative.data(), 1), -1);
  EXPECT_EQ(LastError(), 10);
  std::vector<uint8_t> unended = Record(std::string(260, 'C'));
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 1, unended.data(), 1), -1) << "a path without its NUL";
  EXPECT_EQ(LastError(), 10);
}

}  // namespace

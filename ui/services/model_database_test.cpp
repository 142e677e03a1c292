/*
 * Tests registration in the model database and its re-check, on INI files below a temporary root.
 * Each test configures models in the model-info INI, gives them installer values, calls the write
 * or update function and reads the database back. Whether the re-check rewrote anything is judged
 * by the file's last-write time, since equal contents would not show it.
 */
#include "ui/services/model_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "settings/model/model_tables.h"
#include "settings/settings_flavour.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "ui/services/driver_paths.h"

namespace {

class ModelDatabaseTest : public SettingFileTest {
 protected:
  void SetUp() override {
    SettingFileTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    info_ = PathGetModelInfoIni(&inst_);
    installer_ = PathGetInstallerIni(&inst_);
    WCHAR db[MAX_PATH];
    PathBuildSystemFile(db, MAX_PATH, u"vrkdb.ini");
    db_ = db;
    // The tests write through these paths, so an empty one stops the test here and not in some
    // later comparison.
    ASSERT_FALSE(info_.empty());
    ASSERT_FALSE(installer_.empty());
  }
  void Installer(const std::u16string& model, const std::u16string& load, const std::u16string& version) {
    Put(installer_, model, u"LoadDll32", load);
    Put(installer_, model, u"Version32", version);
  }
  std::u16string Db(const std::u16string& model, const char16_t* key) { return IniValue(db_, model.c_str(), key); }
  bool DbExists() { return std::filesystem::exists(root_.Host(db_)); }
  // Sets the database's time back an hour and reports whether a call left it.
  template <typename F>
  bool KeepsTime(F call) {
    // The database must already exist, because reading the time of a missing file throws. Moving
    // it back an hour makes a rewrite visible even where file times are coarse.
    const auto path = root_.Host(db_);
    const auto old = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, old);
    call();
    return std::filesystem::last_write_time(path) == old;
  }
  std::u16string info_, installer_, db_;
};

TEST_F(ModelDatabaseTest, TheListRegistersEachListedModel) {
  // The leading blank must not become part of the section name; the values are expected under
  // "ModelA".
  Put(info_, driver_, u"Models1", u" ModelA");
  Put(info_, u"ModelA", u"ResDll", u"ZELTRSA.DLL");
  Put(info_, u"ModelB", u"ResDll", u"ZELTRSB.DLL");
  Put(info_, driver_, u"Models3", u"ModelB");  // after a gap: not reached
  Installer(u"ModelA", u"ZELTUI.DLL", u"1.00");
  Installer(u"ModelB", u"ZELTUI.DLL", u"1.00");
  ASSERT_EQ(InstallWriteModelDatabase(&inst_), 1);
  EXPECT_EQ(Db(u"ModelA", u"LoadDll"), u"ZELTUI.DLL");
  EXPECT_EQ(Db(u"ModelA", u"ResDll"), u"ZELTRSA.DLL");
  EXPECT_EQ(Db(u"ModelA", u"Version"), u"1.00");
  WCHAR names[200] = {};
  const DWORD n = GetPrivateProfileSectionNamesW(names, 200, db_.c_str());
  // Each section name ends with a null character and the returned length leaves out the list's
  // final one, so "ModelA" alone gives 6 + 1 = 7. Comparing the whole list shows that no other
  // model was registered.
  EXPECT_EQ(std::u16string(names, n), std::u16string(u"ModelA\0", 7));
  EXPECT_EQ(Db(u"ModelB", u"ResDll"), u"<absent>");
}

TEST_F(ModelDatabaseTest, TheSingleModelGetsTheRecordsResourceDll) {
  ASSERT_NE(model_.resourceDllName, nullptr);
  const std::u16string resDll = model_.resourceDllName;
  EXPECT_EQ(InstallWriteModelDatabase(&inst_), 0);  // no model configured
  Put(info_, driver_, u"Models", u"  Solo");
  // A decoy: a listed model would take this name, but a single one gets the model record's.
  Put(info_, u"Solo", u"ResDll", u"OTHER.DLL");
  Installer(u"Solo", u"ZELTUI.DLL", u"");
  ASSERT_EQ(InstallWriteModelDatabase(&inst_), 1);
  EXPECT_EQ(Db(u"Solo", u"ResDll"), resDll);
  EXPECT_EQ(Db(u"Solo", u"LoadDll"), u"ZELTUI.DLL");
  EXPECT_EQ(Db(u"Solo", u"Version"), u"<absent>");  // empty values are not written
}

TEST_F(ModelDatabaseTest, AnEmptyResourceDllNameRegistersAndComparesNothing) {
  model_.resourceDllName = u"";
  // "Models" takes the single-model route. The second round adds "Models1", which wins over the
  // "Models" entry still in place, so both routes are covered.
  for (const char16_t* key : {u"Models", u"Models1"}) {
    SCOPED_TRACE(Narrow(key));
    Put(info_, driver_, key, u"ModelA");
    Installer(u"ModelA", u"ZELTUI.DLL", u"1.00");
    EXPECT_EQ(InstallWriteModelDatabase(&inst_), 1);
    EXPECT_EQ(InstallUpdateModelDatabase(&inst_), 1);
    // The calls report success, yet the database file has not even been created.
    EXPECT_FALSE(DbExists());
  }
}

TEST_F(ModelDatabaseTest, TheCheckRewritesOnlyOnADifference) {
  struct Case {
    const char* what;
    const char16_t* key;  // "Models" or "Models1"
    const char16_t* installed;
    bool rewritten;
  } cases[] = {
      {"list, equal", u"Models1", u"1.00", false},
      {"list, equal but for case", u"Models1", u"1.00", false},
      {"list, newer installer", u"Models1", u"1.10", true},
      {"single, equal", u"Models", u"1.00", false},
      {"single, newer installer", u"Models", u"1.10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With all names null this call makes Windows flush its cached copy of the INI, so that old
    // contents do not reappear after the file is deleted.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, info_.c_str());
    std::filesystem::remove(root_.Host(info_));
    std::filesystem::remove(root_.Host(db_));
    Put(info_, driver_, c.key, u"ModelA");
    // The same name as in the model record, so the list and the single route both find the
    // resource DLL equal and only the installer's values can differ.
    Put(info_, u"ModelA", u"ResDll", model_.resourceDllName);
    Installer(u"ModelA", u"zeltui.dll", u"1.00");
    ASSERT_EQ(InstallWriteModelDatabase(&inst_), 1);
    // The registration above used lower case. The case whose description contains "case" now gets
    // the same DLL name in capitals, which must not count as a difference.
    Installer(u"ModelA", std::string(c.what).find("case") != std::string::npos ? u"ZELTUI.DLL" : u"zeltui.dll",
              c.installed);
    // KeepsTime is true when the file was left alone, hence the negation.
    EXPECT_EQ(KeepsTime([&] { EXPECT_EQ(InstallUpdateModelDatabase(&inst_), 1); }), !c.rewritten);
    EXPECT_EQ(Db(u"ModelA", u"Version"), c.installed);
  }
}

// A tab is not skipped, and text of nothing but spaces yields the empty string at its end.
TEST(StrSkipBlanksTest, SkipsSpacesOnly) {
  // Checked apart from the table, because a string cannot be built from a null pointer.
  EXPECT_EQ(StrSkipBlanks(nullptr), nullptr);
  struct Case {
    const char16_t* text;
    const char16_t* rest;
  } cases[] = {{u"  A B", u"A B"}, {u"\tA", u"\tA"}, {u"   ", u""}, {u"", u""}};
  for (const Case& c : cases) EXPECT_EQ(std::u16string(StrSkipBlanks(c.text)), c.rest);
}

}  // namespace

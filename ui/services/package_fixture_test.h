// The sample printer's hand-made instance with the sample model, the English
// resource module, its own dialog table and the default package of
// testdata/packages in the driver folder, for the tests of set-up's package,
// list and job-merge services.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "settings/model/dialog_table.h"
#include "settings/settings_flavour.h"
#include "settings/storage/env.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "ui/services/library_hooks.h"

// Gives set-up service tests a complete driver instance and short ways to read what a service left
// behind. SetUp builds on the base fixture in a fixed order: flavour, hooks, resource module,
// model, then the dialog table, and TearDown undoes this before the base fixture goes. Tests ship
// the default package or swap the model, call a service, and read INI values, printer data or
// message boxes through the helpers. The instance inst_ and the folder root_ are shared by them
// all, and seenBoxes_ remembers how much of the message journal was already handed out.
class PackageTest : public SettingFileTest {
 protected:
  void SetUp() override {
    SettingFileTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    UiInstallLibraryHooks();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    ASSERT_TRUE(UseModel("sample.zmd"));
    inst_.dialogs = DialogTableCopy(&inst_.dialogCount);
    ASSERT_NE(inst_.dialogs, nullptr);
    HostUiScriptReset();
  }
  // The table and its count are cleared before the base TearDown runs, so it finds no pointer to a
  // freed table.
  void TearDown() override {
    HostUiScriptReset();
    EnvResetProcessAnswersForTest();
    UiRemoveLibraryHooks();
    ResFreeLibrary(&inst_);
    DialogTableFree(inst_.dialogs);
    inst_.dialogs = nullptr;
    inst_.dialogCount = 0;
    SettingFileTest::TearDown();
  }

  // Another model of testdata/models, newer than the compiled cache of the
  // one loaded before.
  bool UseFreshModel(const char* name) {
    const std::string data = root_.Host(HostDriverFolder() + u"ZELTC770.ZDF");
    std::error_code ec;
    std::filesystem::copy_file(ModelsDirectory() / name, data, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(100));
    // Loaded models are dropped before the load, so that the replaced data file is read and not an
    // image held in memory.
    ModelCacheFreeAll();
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }
  // Three parent steps lead from this header through ui/services and ui to the source root, so the
  // source tree must be present at run time.
  static std::filesystem::path ModelsDirectory() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
  }
  static std::filesystem::path PackagesDirectory() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "packages";
  }
  // Copies the package's files (the model-info INI too unless told) into
  // the driver folder.
  void ShipPackage(bool withModelInfo = true) {
    for (const auto& entry : std::filesystem::directory_iterator(PackagesDirectory())) {
      const std::string name = entry.path().filename().string();
      if (!withModelInfo && name == "ZELTINFO.ini") continue;
      // The name is widened character by character, which holds for ASCII file names only.
      std::filesystem::copy_file(entry.path(), root_.Host(HostDriverFolder() + std::u16string(name.begin(), name.end())),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  std::u16string ModelInfoIni() { return HostDriverFolder() + u"ZELTINFO.ini"; }
  std::u16string Package() { return HostDriverFolder() + u"ZELTDEF.ysb"; }
  std::u16string Get(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    return IniValue(file, section.c_str(), key.c_str());
  }
  std::u16string Printer(const char16_t* key) { return Get(SettingsIni(), printerSection_, key); }
  void Remove(const std::u16string& file, const std::u16string& section, const char16_t* key) {
    // A null value makes the profile call delete the key instead of writing an empty one.
    WritePrivateProfileStringW(section.c_str(), key, nullptr, file.c_str());
  }
  // The message boxes shown since the last call.
  std::vector<std::u16string> Boxes() {
    const auto all = HostMessageBoxJournal();
    std::vector<std::u16string> texts;
    // With two boxes seen and three in the journal, only the third is returned.
    for (size_t i = seenBoxes_; i < all.size(); ++i) texts.push_back(all[i].text);
    seenBoxes_ = all.size();
    return texts;
  }
  std::u16string Text(uint32_t id) {
    WCHAR text[1025] = {};
    ResLoadString(&inst_, id, text, 1025, 0);
    return text;
  }
  // Printer data as 32-bit value; -1 when missing.
  int64_t DataValue(const char16_t* name) {
    std::vector<BYTE> bytes;
    if (!Data(name, bytes) || bytes.size() != 4) return -1;
    // The bytes are little-endian. The top byte is widened first, so FF FF FF FF gives 4294967295
    // and stays distinct from the -1 for missing data.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<int64_t>(bytes[3]) << 24);
  }
  void TerminalServer() {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll"));
    HostSetFact("zeltts.answer", "1");
    // The reset comes last, when module and fact are both in place, so that later questions are
    // not answered from before.
    EnvResetProcessAnswersForTest();
  }

  size_t seenBoxes_ = 0;
};

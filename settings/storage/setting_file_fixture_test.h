// The sample printer's hand-made instance of the printer-data store tests,
// with undo copies, a condition stack and the language "us", for the tests
// of setting files, the user lists of the settings INI and the list filter.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/model_cache.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/prn_store_fixture_test.h"

inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(static_cast<char>(c));
  return out;
}

class SettingFileTest : public PrnStoreTest {
 protected:
  void SetUp() override {
    PrnStoreTest::SetUp();
    for (int i = 0; i < kInstUndoCopies; ++i) state_->undo[i] = undo_[i].data();
    ItemSetValue(&inst_, Item::zdmLanguageID, 1);  // language "us"
    ItemSetValue(&inst_, Item::zdmOSKind, 2);
    WCHAR folder[MAX_PATH];
    ASSERT_GT(PathGetSettingsFolder(&inst_, folder, MAX_PATH), 0);
    folder_ = folder;
    file_ = folder_ + u"\\user.yst";
    driver_ = IniGetDriverSection(&inst_);
    printerSection_ = IniGetPrinterSection(&inst_);
    state_->condStack = stack_.data();
  }
  void TearDown() override {
    if (inst_.image != nullptr) ModelCacheFreeAll();
    inst_.image = nullptr;
    PrnStoreTest::TearDown();
  }
  // Makes a model description of testdata/models the sample printer's model
  // and loads its image into the instance.
  bool UseModel(const char* name) {
    const auto models = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
    std::error_code ec;
    std::filesystem::copy_file(models / name, root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    ModelCacheFreeAll();
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }
  std::string FileText(const std::u16string& path) {
    char* text = IniReadWholeFile(0, path.c_str());
    std::string out = text != nullptr ? text : "";
    IniTextFree(text);
    return out;
  }
  // The body of a section as it is in the file.
  std::string SectionBody(const std::u16string& path, const std::u16string& section) {
    const std::string all = FileText(path);
    const std::string header = "[" + Narrow(section) + "]\r\n";
    const size_t at = all.find(header);
    if (at == std::string::npos) return "";
    const size_t start = at + header.size();
    const size_t end = all.find("\r\n[", start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
  }
  const WCHAR* Key(uint32_t id) { return ItemKeyName(&inst_, id); }
  void Put(const std::u16string& file, const std::u16string& section, const std::u16string& key,
           const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
  }
  // A section with a header for this model, and one key.
  void WriteHeadedSection(const std::u16string& section, int version, int language, const std::u16string& key,
                          const std::u16string& value) {
    Put(file_, section, u"YstVersion", std::u16string(u"") + Digits(version));
    Put(file_, section, u"YstMachine", u"18");
    Put(file_, section, u"YstLanguage", Digits(language));
    Put(file_, section, u"YstOSKind", u"2");
    Put(file_, section, key, value);
  }
  static std::u16string Digits(int v) {
    std::u16string s;
    std::string n = std::to_string(v);
    for (char c : n) s.push_back(static_cast<char16_t>(c));
    return s;
  }

  std::u16string folder_, file_, driver_, printerSection_;
  std::vector<int32_t> stack_ = std::vector<int32_t>(kInstCondStackSlots);
  std::vector<uint8_t> undo_[kInstUndoCopies] = {std::vector<uint8_t>(kSettingsBufferSize),
                                                 std::vector<uint8_t>(kSettingsBufferSize),
                                                 std::vector<uint8_t>(kSettingsBufferSize)};
};


// A hand-made instance of the sample printer for the tests of the settings
// services: own item table and buffers, the library's feature-module table,
// the printer opened with full access, the resource modules in the driver
// folder and a model description of testdata/models when a test loads one.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/model/item_names.h"
#include "settings/model/undo_copies.h"
#include "settings/storage/model_cache.h"
#include "settings/settings_flavour.h"
#include "settings/storage/env.h"
#include "settings/storage/prn_store_fixture_test.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/library_hooks.h"

class ServicesTest : public PrnStoreTest {
 protected:
  void SetUp() override {
    PrnStoreTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ModelCacheFreeAll();
    LockTerminate();
    LockInitialize();
    state_->condStack = stack_.data();
    for (const char* code : {"US", "GM", "JP"}) {
      const std::string module = std::string("ZELTRS") + code;
      ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + module + ".so", HostDriverFolder(),
                                    std::u16string(module.begin(), module.end()) + u".DLL"));
    }
    ItemSetValue(&inst_, Item::zdmLanguageID, kEnglish);
  }
  void TearDown() override {
    // Binding a page opens the sheet's undo bracket, which the sheet closes
    // and a made instance's end forgets. The hand-made state ends here, and
    // a later test's state made at its address must not inherit its depth.
    InstFreeUndoCopies(&inst_);
    UiRemoveLibraryHooks();
    ResFreeLibrary(&inst_);
    inst_.image = nullptr;
    ModelCacheFreeAll();
    PrnStoreTest::TearDown();
    LockTerminate();
  }

  static std::filesystem::path ModelsDirectory() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
  }
  // Makes a model description of testdata/models the printer's and loads
  // its image into the instance.
  bool LoadModel(const char* name) {
    const std::filesystem::path data = root_.Host(HostDriverFolder() + u"ZELTC770.ZDF");
    std::filesystem::copy_file(ModelsDirectory() / name, data, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(100));
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }
  // Takes the model description away, so that no settings instance of the
  // printer can be made until LoadModel puts one back.
  void RemoveModel() {
    inst_.image = nullptr;
    std::filesystem::remove(root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"));
    ModelCacheFreeAll();
  }
  // Makes the machine a terminal server: the terminal-services module in the
  // driver folder answers yes, and the process forgets its cached answers.
  void TerminalServer() {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll"));
    HostSetFact("zeltts.answer", "1");
    EnvResetProcessAnswersForTest();
  }
  // The resource DLL keeps the language it was loaded with.
  void Language(uint32_t id) {
    ResFreeLibrary(&inst_);
    ItemSetValue(&inst_, Item::zdmLanguageID, id);
  }
  std::vector<BYTE> Le32(uint32_t v) {
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
  }
  std::vector<BYTE> Le16(uint16_t v) { return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)}; }
  // A printer-data text as written: UTF-16 with its terminator.
  static std::vector<BYTE> Text(const std::u16string& text) {
    std::vector<BYTE> bytes((text.size() + 1) * sizeof(char16_t));
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
  }
  std::u16string DataText(const char16_t* value) {
    std::vector<BYTE> bytes;
    if (!Data(value, bytes)) return u"<absent>";
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
  }

  // Language ids of item 169.
  static constexpr uint32_t kJapanese = 0;
  static constexpr uint32_t kEnglish = 1;
  static constexpr uint32_t kGerman = 4;  // written with a decimal comma

  std::vector<int32_t> stack_ = std::vector<int32_t>(kInstCondStackSlots);
};

// A driver-API session on the status fixture model (status_plain.zmd) at
// level 16, with readers of the settings and of the changed-status bitmap.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "api/src/api_levels.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/tests/api_fixture_test.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_lists.h"

class StatusSessionTest : public ApiPrinterTest {
 public:
  using Record = std::array<uint8_t, 32>;

  void SetUp() override {
    ApiPrinterTest::SetUp();
    ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "status_plain.zmd"));
    SetApiVersion(u"16");
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Init(16));
    session_ = ApiSessionFromHandle(handle_);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    ZELTDrvDisable(handle_);
    ApiPrinterTest::TearDown();
  }
  static bool Init(int32_t level) {
    const int32_t record[2] = {8, level};
    return ZELTDrvInit(1, record) == 1;
  }

  uint64_t Get(uint16_t id) const { return ItemGetValue(session_, id); }
  void Put(uint16_t id, uint64_t value) { ItemSetValue(session_, id, value); }
  int32_t LastError() const { return ZELTDrvGetLastError(handle_); }

  // A plain record: the version at byte 0, the value at byte 4.
  static Record Plain(uint32_t value, uint32_t version = 1) {
    Record r{};
    std::memcpy(r.data(), &version, 4);
    std::memcpy(r.data() + 4, &value, 4);
    return r;
  }
  static uint32_t Field(const Record& r, size_t offset) {
    uint32_t v;
    std::memcpy(&v, r.data() + offset, 4);
    return v;
  }
  int32_t Set(uint32_t id, uint32_t value, uint8_t* changed = nullptr, int32_t mode = 0, uint32_t version = 1) {
    Record r = Plain(value, version);
    return ZELTDrvSetStatus(handle_, id, r.data(), changed, mode);
  }

  // The driver devmode and the work items, the parts a refused set puts back.
  std::vector<uint8_t> Settings() const {
    const uint8_t* buffer = InstGetSettingsBuffer(session_);
    std::vector<uint8_t> out(buffer, buffer + DevmodeTotalSize());
    out.insert(out.end(), buffer + kItemRegionBase[3], buffer + kItemRegionBase[3] + SettingsRegion3Size());
    return out;
  }
  std::vector<uint8_t> WholeBuffer() const {
    const uint8_t* buffer = InstGetSettingsBuffer(session_);
    return std::vector<uint8_t>(buffer, buffer + SettingsBufferSize());
  }

  // A key of the printer's section of the settings INI ("" when absent).
  std::u16string IniValue(const char16_t* key) const {
    const std::u16string file = PathGetSettingsIni(session_);
    const std::u16string section = IniGetPrinterSectionCached(session_);
    WCHAR value[64] = {};
    GetPrivateProfileStringW(section.c_str(), key, u"", value, 64, file.c_str());
    return value;
  }
  void SetIniValue(const char16_t* key, const char16_t* value) const {
    const std::u16string file = PathGetSettingsIni(session_);
    const std::u16string section = IniGetPrinterSectionCached(session_);
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, file.c_str()));
  }

  // The ids marked in a changed-status bitmap of bytes bytes.
  static std::vector<uint32_t> Marked(const uint8_t* bitmap, uint32_t bytes) {
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= bytes * 8; ++id)
      if (ApiBitmapTest(bitmap, id)) ids.push_back(id);
    return ids;
  }

  // The file-merge companion application as its installer registers it.
  static void InstallCompanion() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VARKO\\Quorlane\\Plyfold", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD count = 1;
    ASSERT_EQ(RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  uint32_t handle_ = 0;
  SettingsInstance* session_ = nullptr;
};

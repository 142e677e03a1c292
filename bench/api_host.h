// A host root for the settings API's benchmarks: the sample printer with its
// model (the sample model unless another of testdata/models is named), the
// printer-interface DLL and the resource modules, and one
// driver-API session on it (at the level given, else the default).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "api/src/api_levels.h"
#include "api/src/drv_session.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/settings_flavour.h"
#include "settings/storage/model_cache.h"
#include "settings/storage/shared_lock.h"

namespace bench {

struct ApiHost {
  std::string root;
  uint32_t handle = 0;
  explicit ApiHost(const char* model = "sample.zmd", int32_t level = 0) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-api-bench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    std::string host;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", host);
    std::filesystem::copy_file(std::string(ZELT_SOURCE_DIR "/testdata/models/") + model, host,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string modules = ZELT_BUILD_DIR "/modules/";
    HostInstallModule(ZELT_BUILD_DIR "/ui/libzeltui.so", HostDriverFolder(), u"ZELTUI.DLL");
    for (const char* code : {"US", "GM", "JP"}) {
      const std::string module = std::string("ZELTRS") + code;
      HostInstallModule(modules + module + ".so", HostDriverFolder(), HostToUtf16(module) + u".DLL");
    }
    SettingsSetFlavour(SettingsFlavour::Api);
    ModelCacheFreeAll();
    LockInitialize();
    ApiResetProcessState();
    if (level > 0) {
      const std::u16string text = HostToUtf16(std::to_string(level));
      WritePrivateProfileStringW(u"ZELTAPI", u"ZELTAPIVer", text.c_str(), (HostDriverFolder() + u"ZELTINFO.ini").c_str());
    }
    handle = ZELTDrvEnable("Zelt Sample Printer");
    if (level > 0) {
      const int32_t record[2] = {8, level};
      ZELTDrvInit(1, record);
    }
  }
  ~ApiHost() {
    ZELTDrvDisable(handle);
    LockTerminate();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  ApiHost(const ApiHost&) = delete;
  ApiHost& operator=(const ApiHost&) = delete;
};

}  // namespace bench

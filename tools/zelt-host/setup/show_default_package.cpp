#include "tools/zelt-host/setup/show_default_package.h"

#include <filesystem>
#include <string>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/default_package.h"
#include "ui/services/driver_paths.h"
#include "ui/services/install_folders.h"
#include "ui/services/job_merge_keys.h"
#include "ui/services/list_defaults.h"
#include "ui/services/ui_lists.h"

namespace {

std::string Text(const WCHAR* text) { return HostToUtf8(text != nullptr ? text : u""); }

std::string Value(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
  WCHAR buffer[1025] = {};
  if (!file.empty()) IniReadString(section.c_str(), key.c_str(), u"\x01", buffer, 1025, file.c_str());
  return buffer[0] == 1 ? "(none)" : "\"" + Text(buffer) + "\"";
}

bool PlaceFiles(const std::string& packagesDir) {
  std::string driver;
  if (!HostMapPath(HostDriverFolder(), driver)) return false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(packagesDir, ec)) {
    std::filesystem::copy_file(entry.path(), std::filesystem::path(driver) / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return !ec;
}

constexpr const char16_t* kMergeKeys[] = {
    u"MergeKey",          u"MergeSubKey",       u"MergeFilePath",          u"MergeFileName",
    u"DrvDefJobMergeFileName", u"DrvDefJobMergeFileExt", u"DrvDefJobMergePath", u"APIJobMergeFileName",
    u"APIJobMergePath",   u"APIUseFlag",        u"DriverJobMergeFileName", u"DriverJobMergePath",
    u"SAVEPrnMethod",     u"SAVEACT_FILEMERGEPRINT", u"APIAPLName",        u"APIAPLInfo",
    u"DrvDefPreviewPath", u"PresetRefresh"};

}  // namespace

int HostInstallDefaultPackage(SettingsInstance* inst, const std::string& packagesDir, int* lists, int* keys) {
  if (inst == nullptr || !PlaceFiles(packagesDir)) return 0;
  // Set-up's order: the lists of the model-info INI, the install INI's
  // files (the package's presets and quality sets copied into the settings
  // folder, where the lists will name them), the job-merge keys, then the
  // default package.
  const int listsDone = ListCopyDriverDefaults(inst->printer, 0, 0, inst, nullptr, nullptr);
  InstallApplyInstallIni(inst, 0);
  const int keysDone = InstallCopyJobMergeKeys(inst, kJobMergeSetup, nullptr);
  ApplyDriverDefaultPackage(0, 1, inst);
  if (lists != nullptr) *lists = listsDone;
  if (keys != nullptr) *keys = keysDone;
  return 1;
}

int HostShowDefaultPackage(SettingsInstance* inst, const std::string& packagesDir, FILE* out) {
  int lists = 0;
  int keys = 0;
  if (!HostInstallDefaultPackage(inst, packagesDir, &lists, &keys)) {
    std::fprintf(out, "default package: the files cannot be placed\n");
    return 1;
  }
  WCHAR package[MAX_PATH] = {};
  SettingsReadDefaultYst(package, inst);
  std::fprintf(out, "list defaults: %s\njob-merge keys: %s\npackage: %s\n", lists ? "copied" : "failed",
               keys ? "copied" : "failed", package[0] != 0 ? Text(package).c_str() : "(none)");

  const std::u16string ini = PathGetSettingsIni(inst) != nullptr ? PathGetSettingsIni(inst) : u"";
  const std::u16string printer = IniGetPrinterSection(inst) != nullptr ? IniGetPrinterSection(inst) : u"";
  const std::u16string language = IniGetLanguageSection(inst) != nullptr ? IniGetLanguageSection(inst) : u"";
  std::fprintf(out, "settings INI: %s\n", Text(ini.c_str()).c_str());

  const uint32_t presets = ListGetPresetCount(inst);
  std::fprintf(out, "presets: %u\n", presets);
  for (uint32_t i = 0; i < presets && i < 16; ++i) {
    WCHAR key[48], name[48];
    ListFormatPresetKey(key, 48, i, 0);
    ListFormatPresetKey(name, 48, i, 1);
    std::fprintf(out, "  %s %s %s\n", Text(key).c_str(), Value(ini, printer, name).c_str(),
                 Value(ini, printer, key).c_str());
  }
  const uint32_t qualities = ListGetQualityCount(inst);
  std::fprintf(out, "quality sets: %u\n", qualities);
  for (uint32_t i = 0; i < qualities && i < 64; ++i) {
    WCHAR key[kQualityKeyChars], name[kQualityKeyChars];
    ListFormatQualityKeyUi(key, static_cast<int>(i), 0);
    ListFormatQualityKeyUi(name, static_cast<int>(i), 1);
    std::fprintf(out, "  %s %s %s\n", Text(key).c_str(), Value(ini, printer, name).c_str(),
                 Value(ini, printer, key).c_str());
  }
  const int freeSizes = static_cast<int>(IniReadInt(language.c_str(), u"FreeSizeCount", 0, ini.c_str()));
  std::fprintf(out, "free sizes: %d\n", freeSizes);
  for (int i = 0; i < freeSizes && i < kFreeSizeUserSlots; ++i) {
    WCHAR section[kInstNameChars] = {};
    ListFormatFreeSizeSection(section, kInstNameChars, i, inst);
    std::fprintf(out, "  %s %s %s x %s\n", Text(section).c_str(), Value(ini, section, u"wdmFreeSizeName").c_str(),
                 Value(ini, section, u"wdmFreeSizeWidth").c_str(), Value(ini, section, u"wdmFreeSizeLength").c_str());
  }
  const uint32_t stamps = ListGetStampCount(inst);
  std::fprintf(out, "stamps: %u\n", stamps);
  for (uint32_t i = 0; i < stamps && i < 64; ++i) {
    WCHAR section[kInstNameChars] = {};
    ListFormatStampSection(section, kInstNameChars, static_cast<int>(i), inst);
    std::fprintf(out, "  %s kind %s %s\n", Text(section).c_str(), Value(ini, section, u"zdmWmKind").c_str(),
                 Value(ini, section, u"wdmWmChar").c_str());
  }
  std::fprintf(out, "job-merge keys:\n");
  for (const char16_t* key : kMergeKeys) std::fprintf(out, "  %s %s\n", Text(key).c_str(), Value(ini, printer, key).c_str());

  uint32_t data = 0;
  const bool dataMark = PrnReadData(inst->printer, &data, sizeof data, u"BatchInstallDone") != 0;
  const WCHAR* info = PathGetModelInfoIniWithInfo(inst, inst->state->driverInfo);
  std::fprintf(out, "marks:\n");
  std::fprintf(out, "  settings INI BatchInstallDone %s\n", Value(ini, printer, u"BatchInstallDone").c_str());
  std::fprintf(out, "  printer data BatchInstallDone %s\n", dataMark ? std::to_string(data).c_str() : "(none)");
  std::fprintf(out, "  zdmBatchInst %llu\n", static_cast<unsigned long long>(ItemGetValue(inst, Item::zdmBatchInst)));
  std::fprintf(out, "  model-info INI BatchInstallDone %s\n",
               Value(info != nullptr ? info : u"", u"BatchInstallDone", u"BatchInstallDone").c_str());
  std::fprintf(out, "  settings INI YstVersion %s\n", Value(ini, language, u"YstVersion").c_str());
  return 0;
}

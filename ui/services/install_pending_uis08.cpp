// Stand-ins until the default-package services land. The package load goes
// through this DLL's setting-file loader; the two "DefaultYst" readers read
// their key; the installers of presets, quality files, custom sizes and
// stamps answer success and do nothing. While ZELT_STANDIN_RECORD is set,
// each installer call is counted in host fact "standin.<name>" and
// InstallPackageDefaults answers "standin.package_defaults_answer" (1).
#include "ui/services/install_pending_uis08.h"

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/services/setting_file_ui.h"

namespace {
void Record(const char* name) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return;
  const std::string fact = std::string("standin.") + name;
  HostSetFact(fact, std::to_string(HostGetFactInt(fact, 0) + 1));
}
int Answer(const char* name, int fallback) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return fallback;
  return static_cast<int>(HostGetFactInt(std::string("standin.") + name + "_answer", fallback));
}
int ReadDefaultYst(const WCHAR* ini, const WCHAR* section, WCHAR* buffer) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  if (!PathHasDrive(ini) || section == nullptr) return 0;
  IniReadString(section, u"DefaultYst", u"", buffer, MAX_PATH, ini);
  return buffer[0] != 0 ? 1 : 0;
}
}  // namespace

int SetFileLoadPackageSettings(const WCHAR* package, const WCHAR*, SettingsInstance* inst) {
  Record("package_load");
  if (inst != nullptr) SetFileLoadUi(inst->printer, package, 8, inst);
  return 1;
}
int InstallPackageDefaults(const WCHAR*, const WCHAR*, uint32_t, SettingsInstance*) {
  Record("package_defaults");
  return Answer("package_defaults", 1);
}
int AddDefaultQualityFiles(const WCHAR*, const WCHAR*, uint32_t, SettingsInstance*) {
  Record("quality_files");
  return 1;
}
int ListLoadFreeSizesFromFile(const WCHAR*, const WCHAR*, SettingsInstance*) {
  Record("free_sizes");
  return 1;
}
int ListLoadStampsFromFile(const WCHAR*, const WCHAR*, SettingsInstance*) {
  Record("stamps");
  return 1;
}
int SettingsReadDefaultYst(WCHAR* buffer, SettingsInstance* inst) {
  return ReadDefaultYst(PathGetSettingsIni(inst), IniGetPrinterSection(inst), buffer);
}
int ModelInfoReadDefaultYst(WCHAR* buffer, SettingsInstance* inst) {
  return ReadDefaultYst(PathGetModelInfoIni(inst), IniCopyLanguageCode(inst), buffer);
}

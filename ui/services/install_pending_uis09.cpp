// Stand-in: writes the two marks as the batch install does, so that the
// default package's set-up can be followed before the batch install lands.
#include "ui/services/install_pending_uis09.h"

#include <cstdint>

#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/registry_helpers.h"

int InstallSetBatchDoneEverywhere(const WCHAR* settingsIni, const WCHAR* section, int value, BOOL alsoPrinterData,
                                  SettingsInstance* inst) {
  if (settingsIni != nullptr && section != nullptr) IniWriteInt(settingsIni, section, value, u"BatchInstallDone");
  if (alsoPrinterData && inst != nullptr) {
    const uint32_t data = static_cast<uint32_t>(value);
    PrnWriteData(inst->printer, &data, sizeof data, u"BatchInstallDone");
  }
  return 1;
}

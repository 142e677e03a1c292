// Stand-in: the settings library's loader, without the printer interface's
// messages and lock checks.
#include "ui/services/setting_file_ui_pending.h"

#include "settings/storage/setting_files.h"

int SetFileLoadUi(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  return SetFileLoad(printer, file, flags, inst);
}

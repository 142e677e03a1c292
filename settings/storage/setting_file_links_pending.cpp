// Until the setting-file operations land, every setting file reads as one
// that cannot be opened: nothing loads or imports, no header matches, no
// version is present, and the filters answer as for a file without a
// "disable", "condition" or watermark key. Replaced by those operations.
#include "settings/storage/setting_file_links.h"

#include "settings/model/item_store.h"

int SetFileLoad(HANDLE, const WCHAR*, uint32_t, SettingsInstance* instance) {
  InstSetFileLoadStatus(instance, 2);
  return 0;
}
int SetFileSave(HANDLE, const WCHAR*, uint32_t, SettingsInstance*) { return 0; }
int SetFileCheckHeader(const WCHAR*, const WCHAR*, uint32_t, SettingsInstance*, const WCHAR*, WCHAR*, int, int) {
  return 0;
}
void SetFileImport(const WCHAR*, const WCHAR*, uint32_t, SettingsInstance*) {}
int SetFileIsEnabled(const WCHAR*, SettingsInstance*) { return 1; }
int SetFileEvalConditions(const WCHAR*, SettingsInstance*) { return 1; }
int SetFileAllowsTintBlock(const WCHAR*, SettingsInstance*) { return 1; }
int SetFileHasPrinterVersion(const WCHAR*, SettingsInstance*) { return 0; }

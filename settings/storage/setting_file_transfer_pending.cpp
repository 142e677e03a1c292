// Until the setting files land, no section or item range is transferred:
// nothing is read or written and the transfer reports failure. Replaced by
// that code.
#include "settings/storage/setting_file_transfer_links.h"

int SetFileTransferSection(HANDLE, const WCHAR*, uint32_t, SettingsInstance*) { return 0; }

int SetFileTransferItemRange(const WCHAR*, uint32_t, SettingsInstance*, const WCHAR*, WCHAR*, uint32_t, uint32_t) {
  return 0;
}

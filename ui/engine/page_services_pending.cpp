// Until placed pictures and the preset and
// help-file services of the user interface exist, the pages go on without
// them: no picture, an empty help path,
// no preset found or written.
#include "ui/engine/page_externals.h"

void PreviewDrawPlacedPicture(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, HWND, const RECT*, uint16_t,
                              uint32_t, int) {}
WCHAR* PathGetHelpFile(SettingsInstance*) {
  static thread_local WCHAR empty[1] = {0};
  return empty;
}
void ListLoadPresetUi(SettingsInstance*, int) {}
int PresetFindByName(SettingsInstance*, const WCHAR*, int) { return -1; }
int ListPresetIsWritableByIndex(SettingsInstance*, int) { return 0; }
void ListAssignUserFile(SettingsInstance*, int) {}
void ListNewUserFileName(SettingsInstance*, WCHAR* buffer) {
  if (buffer != nullptr) buffer[0] = 0;
}
void ListSavePreset(SettingsInstance*, int) {}
int PresetSelectDuplicate(SettingsInstance*, HWND, int) { return -1; }
void ListRewriteFreeSizes(SettingsInstance*) {}

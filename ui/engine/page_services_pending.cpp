// Until placed pictures and the preset look-ups by name of the user
// interface exist, the pages go on without them: no picture, no preset
// found.
#include "ui/engine/page_externals.h"

void PreviewDrawPlacedPicture(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, HWND, const RECT*, uint16_t,
                              uint32_t, int) {}
int PresetFindByName(SettingsInstance*, const WCHAR*, int) { return -1; }
int PresetSelectDuplicate(SettingsInstance*, HWND, int) { return -1; }

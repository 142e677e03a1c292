// Until tooltips, the dialog launcher, placed pictures and the preset
// look-ups of the user interface exist, the pages go on without them: no
// popup, no sub-dialog (answer 0), no picture, no preset found.
#include "ui/engine/page_externals.h"

void CtrlSetTip(SettingsInstance*, ControlDescriptor*, HWND, int, int) {}
int DlgOpen(SettingsInstance*, uint32_t, uint16_t, HWND) { return 0; }
void PreviewDrawPlacedPicture(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, HWND, const RECT*, uint16_t,
                              uint32_t, int) {}
int PresetFindByName(SettingsInstance*, const WCHAR*, int) { return -1; }
int PresetSelectDuplicate(SettingsInstance*, HWND, int) { return -1; }

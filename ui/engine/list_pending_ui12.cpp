// Until the picture kinds draw their pictures, a thumbnail stays empty.
#include "ui/engine/kind_preset_list.h"

void DrawControlPictures(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, HDC, const RECT*) {}

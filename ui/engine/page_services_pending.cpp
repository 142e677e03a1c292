// Until placed pictures exist, the pages go on without them: no picture.
#include "ui/engine/page_externals.h"

void PreviewDrawPlacedPicture(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, HWND, const RECT*, uint16_t,
                              uint32_t, int) {}

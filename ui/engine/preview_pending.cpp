// Until the preview pictures are drawn, a picture leaves its place empty.
#include "ui/engine/preview.h"

void PreviewDrawPicture(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, HDC, const RECT*, int, int, uint16_t,
                        uint32_t, int) {}

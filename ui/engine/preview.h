// The preview pictures of the pages.
#pragma once

#include <cstdint>

#include "platform/display.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Draws picture into the target context at (x, y) within rect.
void PreviewDrawPicture(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HDC target,
                        const RECT* rect, int x, int y, uint16_t picture, uint32_t flags, int noTheme);

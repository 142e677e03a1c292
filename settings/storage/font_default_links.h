// The default font face of the header, footer and copy-protect texts.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Copies the default face name (at most 32 characters with the terminator)
// into buffer.
void FontGetDefaultFace(SettingsInstance* instance, WCHAR* buffer);

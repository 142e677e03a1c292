// The user's custom paper size slots kept in the settings INI.
#pragma once

struct SettingsInstance;

// Loads custom paper size slot (0 to 9) into the slot items 915 to 919.
void ListLoadFreeSize(SettingsInstance* instance, int slot);

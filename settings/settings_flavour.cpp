/*
 * Keeps the flavour in one global that reads Interface until set.
 */
#include "settings/settings_flavour.h"

namespace {
SettingsFlavour g_flavour = SettingsFlavour::Interface;
}

SettingsFlavour SettingsGetFlavour() { return g_flavour; }
void SettingsSetFlavour(SettingsFlavour flavour) { g_flavour = flavour; }

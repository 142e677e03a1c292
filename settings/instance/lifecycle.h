// What the settings library does when its DLL is loaded into or unloaded
// from a process.
#pragma once

void SettingsProcessAttach();
void SettingsProcessDetach();

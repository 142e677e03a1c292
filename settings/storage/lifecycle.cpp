#include "settings/storage/lifecycle.h"

void SettingsProcessAttach() {}

void SettingsProcessDetach() {}

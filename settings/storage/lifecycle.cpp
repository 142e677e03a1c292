#include "settings/storage/lifecycle.h"

#include "settings/storage/shared_lock.h"

void SettingsProcessAttach() { LockInitialize(); }

void SettingsProcessDetach() { LockTerminate(); }

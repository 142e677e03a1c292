#include "settings/instance/lifecycle.h"

#include "settings/instance/instance_cache.h"
#include "settings/storage/model_cache.h"
#include "settings/storage/shared_lock.h"

void SettingsProcessAttach() { LockInitialize(); }

// Detach: the compiled model images go first, then every parked instance,
// then the locks. Instances that callers still hold are not touched.
void SettingsProcessDetach() {
  ModelCacheFreeAll();
  InstCachePurge(1);
  LockTerminate();
}

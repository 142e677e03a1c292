/*
 * Answers each custom paper size request as if nothing were stored, zeroing the optional outputs
 * so callers read no stale extent.
 */
#include "settings/storage/pending_free_size_links.h"

int ListFreeSizeSlotOfPaper(int32_t, SettingsInstance*) { return 0; }

void ListCaptureStandardFreeSize(SettingsInstance*, int32_t, int) {}

void ListLoadFreeSize(SettingsInstance*, int) {}

int ListFreeSizeCachedExtent(SettingsInstance*, int, uint32_t* width, uint32_t* length) {
  if (width != nullptr) *width = 0;
  if (length != nullptr) *length = 0;
  return 0;
}

// The custom paper size slots that the paper queries read. Until the slot
// table and its loads land, a paper has slot 0, captures and loads change
// nothing and the slot cache holds no size. The owner replaces these.
#pragma once

#include <cstdint>

struct SettingsInstance;

// The slot of a paper id in the pair table; 0 when not found.
int ListFreeSizeSlotOfPaper(int32_t paper, SettingsInstance* instance);
// Captures the standard custom size of paper 256 or 448 into the slot cache.
void ListCaptureStandardFreeSize(SettingsInstance* instance, int32_t paper, int slot);
// Loads custom size slot into items 915 to 919.
void ListLoadFreeSize(SettingsInstance* instance, int slot);
// Width and length (1200-dpi dots) of the slot cache; 1, or 0 when it holds none.
int ListFreeSizeCachedExtent(SettingsInstance* instance, int slot, uint32_t* width, uint32_t* length);

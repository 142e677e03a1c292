// Watermark stamps ("Stamp%d%s") and the ten custom paper size slots
// ("FreeSize%d%s") of the printer's settings INI, each kept as a
// setting-file section; the per-instance slot cache with its two standard
// custom sizes; slot and paper mappings; the default font face.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/storage/pending_free_size_links.h"
#include "settings/storage/setting_lists_links.h"

struct SettingsInstance;

// Stamps.
uint32_t ListGetStampCount(SettingsInstance* instance);
void ListSetStampCount(SettingsInstance* instance, int n);
void ListFormatStampSection(WCHAR* buffer, int size, int n, SettingsInstance* instance);
void ListLoadStampSection(SettingsInstance* instance, const WCHAR* section);
void ListLoadStamp(SettingsInstance* instance, int n);
void ListSaveStampSection(SettingsInstance* instance, const WCHAR* section);
void ListSaveStamp(SettingsInstance* instance, int n);

// Custom paper size slots.
int ListGetFreeSizeSlotCount(SettingsInstance* instance);
int ListGetFreeSizePairCount(SettingsInstance* instance);
void ListFormatFreeSizeSection(WCHAR* buffer, int size, int slot, SettingsInstance* instance);
void ListLoadFreeSizeSection(SettingsInstance* instance, const WCHAR* section);
void ListLoadSourceFreeSizeSection(SettingsInstance* instance, const WCHAR* section);
void ListLoadSourceFreeSize(SettingsInstance* instance, int slot);
void ListSaveFreeSizeSection(SettingsInstance* instance, const WCHAR* section);
void ListSaveFreeSize(SettingsInstance* instance, int slot);
void ListApplyFreeSizeToQuartet(SettingsInstance* instance, const WCHAR* section);
void ListMirrorFreeSizeSlot(SettingsInstance* instance, int slot);
void ListCaptureFreeSize(SettingsInstance* instance, int slot);
void ListCaptureSourceFreeSize(SettingsInstance* instance, int slot);
int ListIsFreeSizePaper(int32_t paper);
int32_t ListPaperOfFreeSizeSlot(int slot, int count, SettingsInstance* instance = nullptr);
int ListIsUserPaperSelected(SettingsInstance* instance);

// "Arial", or the Japanese default face with the Japanese resource DLL.
void FontGetDefaultFace(SettingsInstance* instance, WCHAR* buffer, int size = 32);

// Watermark stamps ("Stamp%d%s") and the ten custom paper size slots
// ("FreeSize%d%s") of the printer's settings INI, each kept as a
// setting-file section; the per-instance slot cache with its two standard
// custom sizes; slot and paper mappings; the default font face.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Stamps.
uint32_t ListGetStampCount(SettingsInstance* instance);
// The watermark list holds 32 entries. A loop over the stored stamps goes
// no further than that: a count beyond it names no stamp (each stamp saved
// rewrites the settings INI, so a count from outside must not set the pace).
constexpr uint32_t kStampListMax = 32;
uint32_t ListGetStampRows(SettingsInstance* instance);
uint32_t ListStampRowsOf(int64_t count);
void ListSetStampCount(SettingsInstance* instance, int n);
void ListFormatStampSection(WCHAR* buffer, int size, int n, SettingsInstance* instance);
void ListLoadStampSection(SettingsInstance* instance, const WCHAR* section);
void ListLoadStamp(SettingsInstance* instance, int n);
void ListSaveStampSection(SettingsInstance* instance, const WCHAR* section);
void ListSaveStamp(SettingsInstance* instance, int n);
// Watermark: reloads the current stamp when watermark printing is on.
void ListReloadCurrentStamp(SettingsInstance* instance);

// Custom paper size slots.
// Change flag of an instance whose slot cache is loaded: cleared, the next
// ListLoadFreeSizes reads the slots again.
constexpr uint32_t kChangeFreeSizesLoaded = 0x4000000;
// The slot of a paper id in the pair table; 0 when not found.
int ListFreeSizeSlotOfPaper(int32_t paper, SettingsInstance* instance);
// Captures the standard custom size of paper 256 or 448 into the slot cache.
void ListCaptureStandardFreeSize(SettingsInstance* instance, int32_t paper, int slot);
// Loads custom size slot into items 915 to 919.
void ListLoadFreeSize(SettingsInstance* instance, int slot);
// Width and length (1200-dpi dots) of the slot cache; 1, or 0 when it holds none.
int ListFreeSizeCachedExtent(SettingsInstance* instance, int slot, uint32_t* width, uint32_t* length);
// Loads every slot of the printer's list into the slot cache.
void ListLoadFreeSizes(SettingsInstance* instance);
// The cached slot into items 915 to 919, and into items 920 to 924.
void ListApplyFreeSize(SettingsInstance* instance, int slot);
void ListApplySourceFreeSize(SettingsInstance* instance, int slot);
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

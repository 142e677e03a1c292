// Keeping the public DEVMODEW fields and the private items that mirror them
// in step: after a merge the public fields go into the items, after a
// default build, a setting-file load or an API change the items come back
// into the public fields. Also the paper geometry items in dots, the
// resolution mirrors and the small accessors and rule runners of the devmode
// code. Devmodes here are driver devmodes (1236 bytes, or the start of a
// settings buffer).
#pragma once

#include <cstdint>
#include "settings/model/module_codes.h"

struct SettingsInstance;

// Largest side of a custom size, in 1200-dpi dots.
constexpr uint32_t kCustomSizeLimitDots = 154771;
// Merge flag: leave the resolution items alone.
constexpr uint32_t kMergeKeepResolution = 0x10000000;

// Event 45: a module that sets handled keeps the devmode's custom length and
// width from being rewritten.
struct DevmodePaperEvent {
  uint64_t devmode;  // address of the driver devmode
  uint64_t handled;
};
static_assert(sizeof(DevmodePaperEvent) == 16);


void DevmodePushPublicToItems(uint8_t* current, const uint8_t* incoming, SettingsInstance* instance);
// Kinds 1, 3 and 4 also rewrite the identification string.
void DevmodePullItemsToPublic(uint8_t* devmode, SettingsInstance* instance, int kind);
void DevmodeSyncPublicFromItems(uint8_t* devmode, SettingsInstance* instance, int kind);
void DevmodeDuplexFromItems(uint8_t* devmode, SettingsInstance* instance);
void DevmodeSyncResolutionFromQuality(uint8_t* devmode, SettingsInstance* instance);
void DevmodeSyncResolutionFromItem38(uint8_t* devmode, SettingsInstance* instance);

// Source paper geometry (items 40-45) from the devmode's custom length and
// width, from a custom-size slot, or from the model's paper metrics.
void DevmodeSetCustomPaperGeometry(uint8_t* devmode, SettingsInstance* instance);
void DevmodeSetPaperGeometry(int32_t paper, uint16_t mapItem, SettingsInstance* instance, uint8_t* devmode);
void DevmodeSetPaperGeometrySwapped(int32_t paper, uint16_t mapItem, SettingsInstance* instance, uint8_t* devmode);
// dmPaperLength and dmPaperWidth := the model's extent of the current paper
// (millimetres, swapped in landscape) in 0.1 mm: 1, or 0 when the model has
// none and the devmode is left alone.
int DevmodeTakeModelPaperExtent(uint8_t* devmode, SettingsInstance* instance);
// Output paper geometry (items 47-52, 596, 597).
void DevmodeSetOutputPaperGeometry(int32_t paper, uint16_t mapItem, SettingsInstance* instance, uint8_t* devmode);
void DevmodeSetOutputPaperGeometrySwapped(int32_t paper, uint16_t mapItem, SettingsInstance* instance,
                                          uint8_t* devmode);

void DevmodeRunAllItemRules(SettingsInstance* instance);
void DevmodeRunItemRules(SettingsInstance* instance, uint16_t id);
void DevmodeLoadUserQualitySet(SettingsInstance* instance);
// Event 11: the chapter module re-checks its chapters. The answer of the
// module that took it, 0 when none did.
int UcfRevalidateChapters(SettingsInstance* instance);
void DevmodeEnsureChaptersLoaded(SettingsInstance* instance);

int32_t DevmodeGetPrintQuality(const SettingsInstance* instance);
int32_t DevmodeGetResolutionX(const SettingsInstance* instance);
int32_t DevmodeGetResolutionY(const SettingsInstance* instance);
void DevmodeSetPrintQuality(SettingsInstance* instance, int32_t value);
void DevmodeSetYResolution(SettingsInstance* instance, int32_t value);
void DevmodeSetResolutionX(SettingsInstance* instance, int32_t value);
void DevmodeSetResolutionY(SettingsInstance* instance, int32_t value);
// The driver has no fixed resolution limit: 0.
int32_t DevmodeFixedResolutionLimit(const SettingsInstance* instance);
// zdmWmID while watermark printing is on, else -1.
int32_t DevmodeWatermarkIdOrNone(const SettingsInstance* instance);
// The user macro's index (option code of item 179 minus 135) while user
// macros are on, else -1.
int32_t DevmodeUserMacroIndex(const SettingsInstance* instance);

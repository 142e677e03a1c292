// The calls that the lower areas of the settings library make, at run time,
// into the areas above them: the model (items, item store, evaluator) into
// the devmode rules, feature modules and settings storage, and the storage
// into the devmode rules and the instance cache. The folders include only
// the folders below them, so such a call goes through this one table.
//
// settings/instance/upcalls.cpp fills it in with the owners' functions; it
// is constant-initialised, so it is in place before any code of the library
// runs, in each of the three DLLs and in every test program alike. Each
// entry bears the name of the function it calls and has its signature.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct ControlDescriptor;

struct SettingsUpcalls {
  // --- from settings/model/ ------------------------------------------------

  // Condition evaluation: the finishing-rule conditions and the feature
  // modules' judge hooks (settings/devmode/).
  int (*RuleEvaluateCondition)(SettingsInstance* instance, uint16_t itemId);
  uint32_t (*UcfEvaluateJudgeHook)(SettingsInstance* instance, uint16_t itemId);
  // Item checks and paper geometry of the devmode rules.
  int (*DevmodeCheckItemValue)(uint16_t id, int64_t value, SettingsInstance* instance);
  int (*DevmodeIsCustomPaperId)(int32_t paper);
  void (*DevmodeSetPaperGeometrySwapped)(int32_t paper, uint16_t mapItem, SettingsInstance* instance,
                                         uint8_t* devmode);
  void (*DevmodeSetOutputPaperGeometrySwapped)(int32_t paper, uint16_t mapItem, SettingsInstance* instance,
                                               uint8_t* devmode);
  // The custom-size module's control ranges.
  int (*UcfFreeSizeControlRange)(SettingsInstance* instance, const ControlDescriptor* control, int32_t* max,
                                 int32_t* min);
  // The custom paper size slots of the settings INI (settings/storage/).
  int (*ListFreeSizeSlotOfPaper)(int32_t paper, SettingsInstance* instance);
  void (*ListCaptureStandardFreeSize)(SettingsInstance* instance, int32_t paper, int slot);
  void (*ListLoadFreeSize)(SettingsInstance* instance, int slot);
  int (*ListFreeSizeCachedExtent)(SettingsInstance* instance, int slot, uint32_t* width, uint32_t* length);
  // Strings of the instance's resource DLL (settings/storage/).
  int (*ResLoadString)(SettingsInstance* instance, uint32_t id, WCHAR* buffer, int size, int decorate);

  // --- from settings/storage/ ----------------------------------------------

  // Devmode checks and repairs (settings/devmode/).
  int (*DevmodeIsPrivateUsable)(const uint8_t* devmode);
  WORD (*DevmodeSpecVersion)(const DEVMODEW* devmode);
  void (*DevmodeSetRegionBases)(uint8_t* devmode);
  int (*DevmodeCompareVersions)(uint32_t a, uint32_t b);
  // The rules a setting-file load and save run over the settings.
  int (*DevmodeRunConvertRule)(uint32_t storedVersion, uint32_t modelVersion, SettingsInstance* instance);
  int (*DevmodeCustomSlotOfPaper)(const SettingsInstance* instance);
  int (*DevmodeCustomSlotOfOutputPaper)(const SettingsInstance* instance);
  int32_t (*DevmodeWatermarkIdOrNone)(const SettingsInstance* instance);
  int32_t (*DevmodeUserMacroIndex)(const SettingsInstance* instance);
  void (*DevmodeApplyRegionDefaults)(SettingsInstance* instance);
  int (*DevmodeMergeIncoming)(SettingsInstance* instance, const uint8_t* devmode, size_t length, uint32_t flags);
  void (*DevmodeSyncPublicFromItems)(uint8_t* devmode, SettingsInstance* instance, int kind);
  int (*UcfRevalidateChapters)(SettingsInstance* instance);
  // Feature-module answers about items and custom-size limits.
  int (*UcfIsMaskedItem)(uint16_t itemId);
  int (*UcfFreeSizeLimits)(SettingsInstance* instance, int tray, int orientation, int32_t* upper, int32_t* lower,
                           int dimension);
  // The instance cache (settings/instance/), emptied at process attach.
  void (*InstCacheReset)();
};

extern const SettingsUpcalls kSettingsUpcalls;

// The table of calls from the lower areas of the settings library into the
// areas above them, filled in with the owners' functions.
#include "settings/model/upcalls.h"

#include "settings/devmode/devmode_convert.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/finishing_conditions.h"
#include "settings/devmode/free_size_limits.h"
#include "settings/devmode/free_size_module.h"
#include "settings/instance/instance_cache.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"

// Links the folders against their include order: code in model, storage or devmode calls a higher
// folder's function through a pointer here, needing only the model header that declares the table.
// The definition sits in instance because this folder alone may include all the others; moved
// lower, its includes would fail the library shape test. constinit makes the compiler reject any
// entry that needs run-time setup, so the pointers are in place before dynamic initializers run,
// whatever their order across source files. Designated initializers must follow the member order
// of SettingsUpcalls. A pointer member without a default that is left out here compiles as null,
// so add its entry together with the member.
constinit const SettingsUpcalls kSettingsUpcalls = {
    .RuleEvaluateCondition = &RuleEvaluateCondition,
    .UcfEvaluateJudgeHook = &UcfEvaluateJudgeHook,
    .DevmodeCheckItemValue = &DevmodeCheckItemValue,
    .DevmodeIsCustomPaperId = &DevmodeIsCustomPaperId,
    .DevmodeSetPaperGeometrySwapped = &DevmodeSetPaperGeometrySwapped,
    .DevmodeSetOutputPaperGeometrySwapped = &DevmodeSetOutputPaperGeometrySwapped,
    .UcfFreeSizeControlRange = &UcfFreeSizeControlRange,
    .ListFreeSizeSlotOfPaper = &ListFreeSizeSlotOfPaper,
    .ListCaptureStandardFreeSize = &ListCaptureStandardFreeSize,
    .ListLoadFreeSize = &ListLoadFreeSize,
    .ListFreeSizeCachedExtent = &ListFreeSizeCachedExtent,
    .ResLoadString = &ResLoadString,
    .DevmodeIsPrivateUsable = &DevmodeIsPrivateUsable,
    .DevmodeSpecVersion = &DevmodeSpecVersion,
    .DevmodeSetRegionBases = &DevmodeSetRegionBases,
    .DevmodeCompareVersions = &DevmodeCompareVersions,
    .DevmodeRunConvertRule = &DevmodeRunConvertRule,
    .DevmodeCustomSlotOfPaper = &DevmodeCustomSlotOfPaper,
    .DevmodeCustomSlotOfOutputPaper = &DevmodeCustomSlotOfOutputPaper,
    .DevmodeWatermarkIdOrNone = &DevmodeWatermarkIdOrNone,
    .DevmodeUserMacroIndex = &DevmodeUserMacroIndex,
    .DevmodeApplyRegionDefaults = &DevmodeApplyRegionDefaults,
    .DevmodeMergeIncoming = &DevmodeMergeIncoming,
    .DevmodeSyncPublicFromItems = &DevmodeSyncPublicFromItems,
    .UcfRevalidateChapters = &UcfRevalidateChapters,
    .UcfIsMaskedItem = &UcfIsMaskedItem,
    .UcfFreeSizeLimits = &UcfFreeSizeLimits,
    .InstCacheReset = &InstCacheReset,
};

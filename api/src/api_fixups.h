// The devmode fix-ups that the devmode exports of the driver API and the
// status engine share: the common preparation, the re-validation that keeps
// the finishing types of disabled features, the margin reset, the
// resolution reset of machine 130 and the reload of a user quality entry.
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;
struct SettingItem;

// Mode flags of the devmode exports.
constexpr int32_t kDevmodeFromDefaults = 0x1;
constexpr int32_t kDevmodeFromPrinter = 0x2;
constexpr int32_t kDevmodeRevalidate = 0x4;
constexpr int32_t kDevmodeMergeCaller = 0x8;
constexpr int32_t kDevmodeDeviceQuery = 0x10;
constexpr int32_t kDevmodeNotification = 0x20;
constexpr int32_t kDevmodePresetList = 0x40;

// Merge flags of the re-validation: a copy of the session's own devmode, a
// devmode of the caller.
constexpr uint32_t kMergeOwnDevmode = 0x2260000au;
constexpr uint32_t kMergeCallerDevmode = 0x2220000au;

// zdmUIModeChange := 0, the present-UI mode cleared, the custom sizes marked
// for reload; without kDevmodeRevalidate, kDevmodeFromDefaults drops the
// user quality selection and kDevmodeFromPrinter below level 6 reloads the
// plane use of the selected one; then the paper geometry follows.
void ApiPrepareDevmode(SettingsInstance* session, int32_t flags);
// Merges the devmode (none: a copy of the session's own) into the settings
// with zdmAdjustMode off, keeps the type item of every finishing feature
// (duplex, staple, punch, fold) that is disabled before and after, and
// derives dmCollate from zdmFuncSelectSort. length: the bytes the caller's
// devmode claims (dmSize + dmDriverExtra); the merge refuses what does not
// add up.
void ApiRevalidateSettings(SettingsInstance* session, const uint8_t* devmode, size_t length);
// The merge step: a custom size of the devmode (both size bits and a
// non-zero length and width inside its dmSize) survives the merge, then the
// feature actions of the media type's control-map rows run. Without memory
// for the copy the merge runs with no devmode.
void ApiRevalidateDevmode(SettingsInstance* session, const uint8_t* devmode, size_t length);
// zdmShiftDir := its model default; the shift, margin, header-footer,
// edge, crop and creep items := 0.
void ApiResetMarginItems(SettingsInstance* session);
// While a user quality entry 32 to 39 is selected, its plane-use items (and
// nothing else of it) replace the current ones.
void ApiReloadUserQuality(SettingsInstance* session);
// The feature actions of zdmDstResolutionBoth under the work prompt item.
void ApiApplyResolutionPair(SettingsInstance* session);
// 1 for machine 130 when the page does not fit, or when the duplex unit is
// on, duplex is chosen, the printer memory is the unit's (160 with the CF
// unit, else 32) and the resolution pair is 4.
int ApiResolutionNeedsReset(SettingsInstance* session);
// Re-derives the paper geometry; 1 at 600 dpi or when output and source
// paper both fit the 30708-dot limit.
int ApiPageFits(SettingsInstance* session);
// Code 1: the paper geometry follows the paper; others: the code goes to the
// feature modules as a command. Nothing without a session.
void ApiNotifyChange(SettingsInstance* session, uint16_t code);
// The item's value in the given settings buffer, read as ItemGetValue reads
// the current one (each read bounded by the item's region); 0 for no item,
// no buffer or region 0.
uint64_t ApiReadItemFromBuffer(SettingsInstance* session, const SettingItem* item, uint8_t* buffer);

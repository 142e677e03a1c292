/*
 * Keeps a session's setting items consistent while a devmode is prepared, merged or checked
 * against the paper limits. ApiRevalidateSettings wraps ApiRevalidateDevmode: it notes item
 * values, lets the merge run, then writes back those that must survive. The merge step does the
 * same for a custom paper size. ApiPrepareDevmode ends in ApiNotifyChange, whose code 1 starts the
 * paper handling. State lives in the session, apart from the process-wide level that decides about
 * a quality reload, and the void functions return at once without a session.
 */
#include "api/src/api_fixups.h"

#include <cstring>
#include <iterator>

#include "api/src/api_checks.h"
#include "api/src/api_levels.h"
#include "platform/types.h"
#include "settings/devmode/device_caps.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/devmode/resolution_limit.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Compared with <, so level 5 still reloads and level 6 does not.
constexpr int32_t kReloadQualityBelowLevel = 6;
constexpr uint32_t kUserQualityFirst = 32;
constexpr uint32_t kUserQualityLast = 39;
constexpr uint32_t kMachineClass130 = 130;
constexpr uint32_t kResolutionPair1200 = 4;
constexpr uint32_t kMemoryWithCFUnit = 160;
constexpr uint32_t kMemoryPlain = 32;
constexpr int32_t kFitsAlwaysDpi = 600;

// A finishing feature and the type item it keeps while disabled.
struct FinishingKeep {
  uint16_t feature;
  uint16_t typeItem;
};
constexpr FinishingKeep kFinishingKeeps[] = {
    {Item::zdmFuncSelectDuplex, Item::zdmDuplexType},
    {Item::zdmFuncSelectStaple, Item::zdmStapleType},
    {Item::zdmFuncSelectPunch, Item::zdmPunchType},
    {Item::zdmFuncSelectFold, Item::zdmFoldType},
};

// The answer depends on the session's present items, so the same feature can be disabled before a
// merge and enabled after it.
bool FeatureDisabled(SettingsInstance* session, uint16_t feature) {
  return CondIsOptionDisabled(FindItemNode(feature, session), 0, session) != 0;
}

// The public fields the custom-size test reads, only where the devmode's
// own dmSize (and the bytes there are) covers them.
struct CustomSize {
  bool present = false;
  int16_t length = 0;
  int16_t width = 0;
};
// memcpy is used because a byte buffer promises no alignment for WORD or DWORD reads. Length and
// width may be filled in even when present is false, so callers test present first.
CustomSize ReadCustomSize(const uint8_t* devmode, size_t length) {
  CustomSize size;
  if (devmode == nullptr || length < offsetof(DEVMODEW, dmSize) + sizeof(WORD)) return size;
  WORD dmSize = 0;
  std::memcpy(&dmSize, devmode + offsetof(DEVMODEW, dmSize), sizeof dmSize);
  // The smaller bound wins. A dmSize of 220 with a length of 80 leaves 80 readable bytes, short of
  // the end of dmPaperWidth at 84, so no custom size is reported.
  const size_t readable = dmSize < length ? dmSize : length;
  // dmPaperWidth lies behind dmFields and dmPaperLength, so this one bound covers all three reads
  // below.
  if (readable < offsetof(DEVMODEW, dmPaperWidth) + sizeof(short)) return size;
  DWORD fields = 0;
  std::memcpy(&fields, devmode + offsetof(DEVMODEW, dmFields), sizeof fields);
  std::memcpy(&size.length, devmode + offsetof(DEVMODEW, dmPaperLength), sizeof size.length);
  std::memcpy(&size.width, devmode + offsetof(DEVMODEW, dmPaperWidth), sizeof size.width);
  constexpr DWORD kBoth = DM_PAPERLENGTH | DM_PAPERWIDTH;
  size.present = (fields & kBoth) == kBoth && size.length != 0 && size.width != 0;
  return size;
}

}  // namespace

void ApiPrepareDevmode(SettingsInstance* session, int32_t flags) {
  if (session == nullptr) return;
  ItemSetValue(session, Item::zdmUIModeChange, 0);
  DevmodeClearPresentUIMode(session);
  InstClearChangeFlags(session, kChangeFreeSizesLoaded);
  if ((flags & kDevmodeRevalidate) == 0) {
    // The defaults flag wins over the printer flag: flags 0x3 drop the selection and reload
    // nothing, while 0x6 skips both because the revalidate bit is set.
    if (flags & kDevmodeFromDefaults) {
      ItemSetValue(session, Item::zdmUseUserMacro, 0);
      ItemSetValue(session, Item::zdmUserPrintMacro, 0);
    } else if ((flags & kDevmodeFromPrinter) && ApiGetLevel() < kReloadQualityBelowLevel) {
      ApiReloadUserQuality(session);
    }
  }
  // Runs for every flag combination, after the items above have been set.
  ApiNotifyChange(session, 1);
}

void ApiRevalidateSettings(SettingsInstance* session, const uint8_t* devmode, size_t length) {
  if (session == nullptr) return;
  bool disabled[std::size(kFinishingKeeps)] = {};
  uint64_t typeValue[std::size(kFinishingKeeps)] = {};
  for (size_t i = 0; i < std::size(kFinishingKeeps); ++i) {
    disabled[i] = FeatureDisabled(session, kFinishingKeeps[i].feature);
    // Read only for a disabled feature; otherwise the slot stays 0 and is not written back, since
    // the loop after the merge tests disabled[i] again.
    if (disabled[i]) typeValue[i] = ItemGetValue(session, kFinishingKeeps[i].typeItem);
  }
  // Only the exact value 1 is switched off and put back; with another value this function leaves
  // the item alone.
  const bool adjust = ItemGetValue(session, Item::zdmAdjustMode) == 1;
  if (adjust) ItemSetValue(session, Item::zdmAdjustMode, 0);
  ApiRevalidateDevmode(session, devmode, length);
  // Put back before the second round of feature checks, so that they run under the same adjust
  // mode as the first round.
  if (adjust) ItemSetValue(session, Item::zdmAdjustMode, 1);
  for (size_t i = 0; i < std::size(kFinishingKeeps); ++i) {
    // The second check runs on the merged settings. If the devmode has enabled duplex, its merged
    // zdmDuplexType stays; if duplex is still disabled, the earlier value returns.
    if (disabled[i] && FeatureDisabled(session, kFinishingKeeps[i].feature))
      ItemSetValue(session, kFinishingKeeps[i].typeItem, typeValue[i]);
  }
  // Comes last so that the sort selection decides over a dmCollate set by the merge; a nonzero
  // selection of 2, for example, gives 1.
  ItemSetValue(session, Item::dmCollate, ItemGetValue(session, Item::zdmFuncSelectSort) != 0 ? 1 : 0);
}

void ApiRevalidateDevmode(SettingsInstance* session, const uint8_t* devmode, size_t length) {
  if (session == nullptr) return;
  // Stays null when the caller supplies a devmode, so the final RestoreDevmodeSnapshot call can be
  // shared by both paths.
  uint8_t* copy = nullptr;
  uint32_t flags = kMergeCallerDevmode;
  if (devmode == nullptr) {
    flags = kMergeOwnDevmode;
    copy = SnapshotDevmode(session);
    devmode = copy;
    // The caller's length does not describe the snapshot and is replaced, with 0 if there is no
    // copy.
    length = copy != nullptr ? DevmodeTotalSize() : 0;
  }
  // Taken before the merge and written back after it, because the merge may not leave the custom
  // size in the items.
  const CustomSize custom = ReadCustomSize(devmode, length);
  DevmodeMergeIncoming(session, devmode, length, flags);
  if (custom.present) {
    const uint64_t fields = ItemGetValue(session, Item::dmFields);
    // A paper number and an explicit size are alternatives, so the size bits go on and
    // DM_PAPERSIZE goes off: fields of 0x2 become 0xC.
    ItemSetValue(session, Item::dmFields, (fields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~uint64_t{DM_PAPERSIZE});
    // The cast to uint16_t stops sign extension into the 64-bit item value: -1 is stored as 65535.
    ItemSetValue(session, Item::dmPaperLength, static_cast<uint16_t>(custom.length));
    ItemSetValue(session, Item::dmPaperWidth, static_cast<uint16_t>(custom.width));
  }
  const ControlMapEntry* rows = ModelGetControlMap();
  const int count = ModelControlMapCount();
  // The actions run once per matching row, after the custom size is in place.
  for (int i = 0; rows != nullptr && i < count; ++i) {
    if (rows[i].itemId != Item::zdmMediaType) continue;
    ModelRunFeatureActions(FindItemNode(Item::zdmMediaType, session), session);
  }
  RestoreDevmodeSnapshot(session, copy, 0);
}

void ApiResetMarginItems(SettingsInstance* session) {
  if (session == nullptr) return;
  // The shift direction takes its default from the model instead of 0, and is skipped if the
  // session has no such item.
  if (SettingItem* item = ItemFind(session, Item::zdmShiftDir))
    ItemWriteCode(session, item, ModelFeatureDefault(Item::zdmShiftDir, session));
  constexpr uint16_t kCleared[] = {
      Item::zdmShiftMarginX,     Item::zdmShiftMarginY,      Item::zdmMarginOdd,
      Item::zdmMarginEven,       Item::zdmHFFuncSelectDate,  Item::zdmHFFuncSelectPage,
      Item::zdmHFFuncSelectString, Item::zdmFunc2SelectEdgeCorner, Item::zdmFuncSelectCrops,
      Item::zdmFuncSelectCropsFirst, Item::zdmCreepMarginInside, Item::zdmCreepMarginOutside,
  };
  for (uint16_t id : kCleared) ItemSetValue(session, id, 0);
}

void ApiReloadUserQuality(SettingsInstance* session) {
  if (session == nullptr || ItemGetValue(session, Item::zdmUseUserMacro) != 1) return;
  const uint64_t entry = ItemGetValue(session, Item::zdmUserPrintMacro);
  if (entry < kUserQualityFirst || entry > kUserQualityLast) return;
  constexpr uint16_t kPlanes[] = {Item::zdmPlaneUseCMYKCyan, Item::zdmPlaneUseCMYKMagenta,
                                  Item::zdmPlaneUseCMYKYellow, Item::zdmPlaneUseCMYKBlack};
  uint64_t values[std::size(kPlanes)] = {};
  // The entry is loaded only to read its plane items. Undo is pushed first and popped before the
  // writes, so the four values land on the earlier settings and the rest of the entry does not
  // stay. Entry 35 loads list index 3.
  InstPushUndo(session);
  ListLoadQuality(session, static_cast<int>(entry - kUserQualityFirst));
  for (size_t i = 0; i < std::size(kPlanes); ++i) values[i] = ItemGetValue(session, kPlanes[i]);
  InstPopUndo(session, 1);
  for (size_t i = 0; i < std::size(kPlanes); ++i) ItemSetValue(session, kPlanes[i], values[i]);
}

void ApiApplyResolutionPair(SettingsInstance* session) {
  if (session == nullptr) return;
  ItemSetValue(session, Item::wdmCtrlWorkPrompt, 1);
  ModelRunFeatureActions(FindItemNode(Item::zdmDstResolutionBoth, session), session);
  // Set to 0 whatever the item held before the call.
  ItemSetValue(session, Item::wdmCtrlWorkPrompt, 0);
}

int ApiResolutionNeedsReset(SettingsInstance* session) {
  if (session == nullptr || ItemGetValue(session, Item::zdmMachineID) != kMachineClass130) return 0;
  // ApiPageFits also re-derives the paper geometry, so this query changes the session for machine
  // 130; other machines have returned by now.
  if (ApiPageFits(session) == 0) return 1;
  const bool cfUnit = ItemGetValue(session, Item::zdmOutOptionSupportCFUnit) != 0 &&
                      ItemGetValue(session, Item::zdmOutputOptionTypeCFUnit) != 0;
  const uint64_t memory = cfUnit ? kMemoryWithCFUnit : kMemoryPlain;
  // Without the CF unit, memory 32, duplex on and pair 4 give 1; the same settings with memory 160
  // give 0.
  return CapsIsDuplexUnitInstalled(session) != 0 && ItemGetValue(session, Item::zdmFuncSelectDuplex) != 0 &&
                 ItemGetValue(session, Item::zdmPrinterMemory) == memory &&
                 ItemGetValue(session, Item::zdmDstResolutionBoth) == kResolutionPair1200
             ? 1
             : 0;
}

int ApiPageFits(SettingsInstance* session) {
  if (session == nullptr) return 0;
  // Must come first, since the resolution test and both rules work on the derived settings.
  ApiRederiveGeometry(session);
  if (static_cast<int32_t>(ItemGetValue(session, Item::dmPrintQuality)) == kFitsAlwaysDpi) return 1;
  // The source rule is evaluated only when the output fits.
  return RuleOutputFitsLimit1(session) != 0 && RuleSourceFitsLimit1(session) != 0 ? 1 : 0;
}

void ApiNotifyChange(SettingsInstance* session, uint16_t code) {
  if (session == nullptr) return;
  if (code == 1)
    ItemAfterPaperChange(session, 1);
  else
    UcfSendCommand(session, code);
}

// The session is not used. A result of 0 can also be a stored value, so it does not prove that the
// read was refused.
uint64_t ApiReadItemFromBuffer(SettingsInstance*, const SettingItem* item, uint8_t* buffer) {
  if (item == nullptr || buffer == nullptr || ItemRegion(item) == 0) return 0;
  return ItemReadIn(buffer, item);
}

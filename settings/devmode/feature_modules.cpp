// The feature-module table and the answers it gives without a module's own
// state: the gate, the judgement hooks and the list operations.
#include "settings/devmode/feature_modules.h"

#include <cstdlib>

#include "platform/text.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/free_size_module.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/judge_hooks.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr uint16_t kDialogCmm = 4011;
constexpr uint16_t kControlCmmName = 2823;
constexpr uint16_t kDialogChapter = 1044;

// The control handler of every row in the table; it answers 0 whatever the message.
int NoControl(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM, void*) { return 0; }

// A row without a handler answers 0 to everything.
const UcfModule kModuleTable[kUcfModuleCount] = {
    {0, nullptr, &UcfNoCommand, &NoControl, nullptr},      // presets
    {0, nullptr, &UcfWatermarkCommand, &NoControl, nullptr},  // watermark list
    {0, nullptr, &UcfCmmCommand, &NoControl, &UcfCmmEvent},  // colour-matching list
    {0, nullptr, nullptr, &NoControl, &UcfFreeSizeEvent},  // custom paper sizes
    {8, nullptr, &UcfChapterCommand, &NoControl, &UcfChapterEvent},  // chapters and cover media
    {0, nullptr, &UcfNoCommand, &NoControl, &UcfNoEvent2},  // device configuration
    {0, nullptr, &UcfNoCommand, &NoControl, &UcfFontTableEvent},  // font substitution
    {0, nullptr, &UcfNoCommand, &NoControl, &UcfNoEvent2},  // settings summary
    {0, nullptr, &UcfLockCommand, &NoControl, &UcfLockEvent},  // administrator locks
    {0, nullptr, &UcfMiscCommand, &NoControl, &UcfMiscEvent},  // job settings
};

uint32_t MiscJudgeHook(SettingsInstance* inst, uint16_t id) {
  if (id != kJudgeHookFewerCopiesThanCycle) return 0;
  // Both values are narrowed to signed 16 bits before comparing, so negative counts keep their
  // order: copies -2 with cycle 1 gives 1, where an unsigned 65534 would give 0. Equal values,
  // such as 3 and 3, give 0.
  const int16_t copies = static_cast<int16_t>(ItemGetValue(inst, Item::dmCopies));
  const int16_t cycle = static_cast<int16_t>(ItemGetValue(inst, Item::zdmSeparationSheetCycle));
  return copies < cycle ? 1 : 0;
}

}  // namespace

int UcfNoCommand(SettingsInstance*, uint16_t, void*) { return 0; }
int UcfNoEvent2(SettingsInstance*, uint32_t, void*, void*) { return 0; }

void UcfFormatPageRange(WCHAR* out, uint32_t chars, int32_t first, int32_t last) {
  if (out == nullptr || chars == 0) return;
  // A last page of 0 means no end: 5 and 0 give "5", as do 5 and 5, while 5 and 9 give "5-9".
  if (last != 0 && last != first) {
    StrFormatW(out, chars, u"%d-%d", first, last);
  } else {
    StrFormatW(out, chars, u"%d", first);
  }
}

// The caller gets the constant table itself, which it must not free; count may be null.
const UcfModule* UcfGetModuleTable(int* count) {
  if (count != nullptr) *count = kUcfModuleCount;
  return kModuleTable;
}

// The level alone decides: 0 to 5 are enabled, 6 and above are not.
int UcfIsFeatureEnabled(SettingsInstance*, uint16_t level, uint64_t) { return level < 6 ? 1 : 0; }

int UcfIsMaskedItem(uint16_t itemId) { return (itemId == 524 || itemId == 1112) ? 1 : 0; }

// Ids outside both ranges keep 0, and so do those a module has no answer for. The item's own
// stored value is not consulted: 1404 is worked out from the copies and the cycle.
uint32_t UcfEvaluateJudgeHook(SettingsInstance* inst, uint16_t itemId) {
  uint32_t value = 0;
  if (itemId >= kJudgeHookCmmFirst && itemId <= kJudgeHookCmmLast) value = UcfCmmJudgeHook(inst, itemId);
  if (itemId >= kJudgeHookJobFirst && itemId <= kJudgeHookJobLast) value = MiscJudgeHook(inst, itemId);
  return value;
}

// args has no type of its own: op 1 reads it as UcfListTextArgs, op 6 as UcfListCompareArgs, the
// others as UcfListArgs, so op and structure must match. The return value tells whether the
// operation ran; its outcome is in the structure.
int UcfListOperation(SettingsInstance* inst, int op, void* args) {
  if (inst == nullptr || args == nullptr) return 0;
  switch (op) {
    case 0: {
      static_cast<UcfListArgs*>(args)->a[0] = UcfCmmCount(inst);
      return 1;
    }
    case 1: {
      auto* a = static_cast<UcfListTextArgs*>(args);
      // Loaded first because the name is read from an item, not from the list. The items keep the
      // loaded entry afterwards, even when a check below returns 0.
      UcfCmmLoadEntryToItems(inst, a->index);
      DialogDescriptor* dialog = DialogFindById(inst, kDialogCmm);
      ControlDescriptor* control = dialog != nullptr ? DialogFindControlById(inst, dialog, kControlCmmName) : nullptr;
      SettingItem* item = control != nullptr ? ItemFindByKeyword(inst, control->keywordId) : nullptr;
      if (item == nullptr || a->text == nullptr || a->textChars == 0) return 0;
      const uint32_t type = ItemType(item);
      if (type != kItemTypeAnsiText && type != kItemTypeWideText && type != kItemTypeAnsiTextAlt &&
          type != kItemTypeWideTextAlt) {
        return 0;
      }
      // Sized by the item, as ItemGetString is given no limit. The cut to the caller's size
      // happens only in StrCopyW: a name of 200 characters with textChars 5 arrives as 4 and a
      // terminator.
      const uint32_t chars = ItemLength(item) + 1;
      auto* name = static_cast<WCHAR*>(MemAllocZeroed(chars * sizeof(WCHAR)));
      if (name == nullptr) return 0;
      ItemGetString(inst, item, name);
      name[chars - 1] = 0;
      StrCopyW(a->text, a->textChars, name);
      MemFree(name);
      return 1;
    }
    case 2: {
      auto* a = static_cast<UcfListArgs*>(args);
      DialogDescriptor* page = DialogFindById(inst, kDialogChapter);
      if (page == nullptr) return 0;
      WCHAR range[16] = {};
      UcfFormatPageRange(range, 16, a->a[0], a->a[2]);
      // A list of one page and its terminating 0; a page number of 0 therefore makes an empty
      // list.
      const uint32_t pages[2] = {static_cast<uint32_t>(a->a[0]), 0};
      // 0 means applied and 1 refused, the reverse of this function's own return value.
      a->a[3] = UcfChapterApplyPages(inst, page, pages, 0, range) == 0 ? 0 : 1;
      return 1;
    }
    case 3: {
      auto* a = static_cast<UcfListArgs*>(args);
      // Delete takes its index from the record that Select fills, so the order matters. With no
      // record attached a[1] stays as it was; otherwise it is 0 for done.
      if (UcfChapterSelect(inst, a->a[0]) == 0) return 0;
      a->a[1] = UcfChapterDelete(inst);
      return 1;
    }
    case 4: {
      UcfChapterClear(inst);
      static_cast<UcfListArgs*>(args)->a[0] = 0;
      return 1;
    }
    case 5: {
      auto* a = static_cast<UcfListArgs*>(args);
      const int32_t index = a->a[0];
      // The null file name selects the printer's settings INI. The fields are not stored in their
      // own order: a[1] is the page, a[2] the kind, a[3] the tray and a[4] the print value.
      a->a[1] = UcfChapterReadInt(inst, nullptr, index, 1, 0);
      a->a[2] = UcfChapterReadInt(inst, nullptr, index, 3, 0);
      a->a[3] = UcfChapterReadInt(inst, nullptr, index, 2, 0);
      a->a[4] = UcfChapterReadInt(inst, nullptr, index, 4, 0);
      // Only kind 3 fills a[5]; for other kinds it keeps the caller's value. A range "3-7" gives
      // 7, and an empty one falls back on the page in a[1].
      if (a->a[2] == 3) {
        WCHAR text[261] = {};
        UcfChapterReadText(inst, nullptr, index, 5, 0, text, 261);
        text[260] = 0;
        a->a[5] = text[0] != 0 ? UcfChapterRangeEnd(text, 261) : a->a[1];
      }
      return 1;
    }
    case 6: {
      auto* a = static_cast<UcfListCompareArgs*>(args);
      // A missing array counts as a difference and is never passed on to the comparison.
      a->differ = (a->first == nullptr || a->second == nullptr) ? 1 : (UcfChapterCompare(inst, a->first, a->second) ? 1 : 0);
      return 1;
    }
    default:
      return 0;
  }
}

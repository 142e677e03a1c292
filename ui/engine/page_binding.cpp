/*
 * Prepares an instance for its pages: it patches the tables, ties every control to its item and
 * feature, then loads the lists, drawing tools, preset texts and stamp that the settings call for.
 * The order matters. The patches change keywords that the binding looks up, and the loads write
 * items, so the dirty mark and the item changes are cleared after them and the undo copy comes
 * last. Once a row is bound, a later call does no more than the start-up steps.
 */
#include "ui/engine/page_binding.h"

#include "platform/display.h"
#include "platform/modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/model_patches.h"

namespace {

constexpr uint16_t kKindSpin = 23;
constexpr uint16_t kHandCursorId = 8000;
constexpr uint16_t kPressCursorId = 8001;
constexpr uint64_t kFirstUserPreset = 119;
constexpr uint64_t kLastUserPreset = 134;
constexpr uint32_t kFirstUserQuality = 32;
constexpr int kPresetTextChars = 1025;

void ClearItemChanges(SettingsInstance* inst) {
  for (uint32_t i = 0; i < inst->itemCount; ++i) {
    // The cast widens the mask before it is complemented; the complement of a 32-bit unsigned mask
    // would be zero-extended and also wipe the upper half of the state bits.
    inst->items[i].stateBits &= ~static_cast<uint64_t>(kItemStateWriteMask);
  }
}

// A row is bound once a control has its feature. With a model, a row none
// of whose controls has one is bound once every control has its id, so that
// opening such a dialog does not bind the tables again and wipe the change
// flags. Without a model the tables are bound again at every call.
bool RowIsBound(SettingsInstance* inst, const DialogDescriptor* row) {
  if (row == nullptr || row->controls == nullptr) return false;
  for (int c = 0; c < row->controlCount; ++c) {
    if (row->controls[c].node != nullptr) return true;
  }
  if (inst->image == nullptr) return false;
  for (int c = 0; c < row->controlCount; ++c) {
    const ControlDescriptor& control = row->controls[c];
    // No control has a feature at this point. If a keyword does find one now, the row was bound
    // before the model was there, and it counts as unbound so that the features are filled in.
    if (control.boundId == 0 || InstFeatureByKeyword(inst, control.keywordId) != nullptr) return false;
  }
  return row->controlCount > 0;
}

void BindRow(SettingsInstance* inst, DialogDescriptor& row) {
  const bool withModel = inst->image != nullptr;
  for (int c = 0; c < row.controlCount; ++c) {
    ControlDescriptor& control = row.controls[c];
    control.item = ItemFindByKeyword(inst, control.keywordId);
    control.node = nullptr;
    if (withModel) {
      uint16_t keyword = control.keywordId;
      // A spin steps its edit's value: it takes the edit's feature.
      if (control.kind == kKindSpin && control.linkedControlId != 0) {
        // The edit is sought in the same row; if it is missing, the spin falls back on its own
        // keyword. The item set above stays that of the spin's own keyword.
        const ControlDescriptor* edit = DialogFindControlById(inst, &row, control.linkedControlId);
        if (edit != nullptr) keyword = edit->keywordId;
      }
      control.node = InstFeatureByKeyword(inst, keyword);
    }
    if (control.boundId == 0) control.boundId = control.controlId;
  }
}

void LoadDrawingTools(SettingsInstance* inst) {
  InstanceState* s = inst->state;
  // Binding can run more than once, so handles already held are kept rather than made again. If
  // the library does not load, the cursors stay null and are tried again at the next binding.
  if (HMODULE module = ResLoadLibrary(inst)) {
    if (s->handCursor == nullptr) s->handCursor = LoadCursorW(module, MAKEINTRESOURCEW(kHandCursorId));
    if (s->pressCursor == nullptr) s->pressCursor = LoadCursorW(module, MAKEINTRESOURCEW(kPressCursorId));
  }
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  s->pictureBackColor = face;
  // The template's zeros would darken every adjusted picture: 50 leaves a
  // colour as it is.
  for (int32_t& adjust : s->pictureAdjust) adjust = 50;
  // Made once per instance and freed with it.
  if (s->faceBrush == nullptr) s->faceBrush = CreateSolidBrush(face);
  if (s->whiteBrush == nullptr) s->whiteBrush = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
}

// The selected user preset's name and comment into items 925 and 926, the
// buffers a preset save writes back.
void LoadPresetTexts(SettingsInstance* inst) {
  const uint64_t code = ItemGetCodeById(inst, Item::zdmPresetNo, nullptr);
  // Option 118, no preset, falls outside the range and leaves both items as they are. Options 119
  // to 134 become slots 0 to 15, so 124 reads slot 5.
  if (code < kFirstUserPreset || code > kLastUserPreset) return;
  const WCHAR* ini = PathGetSettingsIni(inst);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  if (ini == nullptr || ini[0] == 0 || section == nullptr || section[0] == 0) return;
  const auto n = static_cast<uint32_t>(code - kFirstUserPreset);
  const struct {
    int part;
    uint32_t item;
  } texts[] = {{1, Item::wdmPresetName}, {2, Item::wdmPresetComment}};
  for (const auto& t : texts) {
    WCHAR key[40];
    WCHAR value[kPresetTextChars] = {};
    ListFormatPresetKey(key, 40, n, t.part);
    IniReadString(section, key, u"", value, kPresetTextChars, ini);
    if (SettingItem* item = ItemFind(inst, t.item)) ItemSetString(inst, item, value);
  }
}

void LoadStamp(SettingsInstance* inst) {
  const uint64_t on = ItemGetValue(inst, Item::zdmFuncSelectWaterMark);
  const uint64_t index = ItemGetValue(inst, Item::zdmWmID);
  const uint64_t kind = ItemGetValue(inst, Item::zdmWmKind);
  // A stamp stays on if its index is in the list and its kind is 1 to 3. With three stamps listed,
  // index 3 fails the test, and the stamp is switched off with the index put back to 0.
  if (on != 0 && index < ListGetStampCount(inst) && kind >= 1 && kind <= 3) {
    ListLoadStamp(inst, static_cast<int>(index));
    ItemSetValue(inst, Item::zdmWmID, index);
  } else {
    ItemSetValue(inst, Item::zdmFuncSelectWaterMark, 0);
    ItemSetValue(inst, Item::zdmWmID, 0);
  }
}

}  // namespace

void PageBindControls(SettingsInstance* inst, DialogDescriptor* row) {
  if (inst == nullptr || inst->state == nullptr || inst->items == nullptr) return;
  InstanceState* s = inst->state;

  if (SettingItem* start = ItemFind(inst, Item::wdmUIStart); start != nullptr && ItemGetCode(inst, start) == 0) {
    ItemWriteCode(inst, start, 1);
    // Clearing the write bits here keeps this step from counting as a change even when the call
    // returns early below.
    start->stateBits &= ~static_cast<uint64_t>(kItemStateWriteMask);
  }
  if (s->printerList == nullptr) {
    // One entry more than the chapter maximum: 4 gives 5 entries. If the allocation fails, the
    // size is stored as 0 and the pointer stays null, so the next call tries again.
    const uint64_t entries = ItemGetValue(inst, Item::wdmChapterMax) + 1;
    const auto bytes = static_cast<uint32_t>(entries * kInstPrinterListEntryBytes);
    s->printerList = static_cast<uint8_t*>(MemAllocZeroed(bytes));
    s->printerListBytes = s->printerList != nullptr ? bytes : 0;
    UcfNotifyRecalc(inst);
  }
  if (inst->dialogs == nullptr || inst->dialogCount == 0) return;
  if (RowIsBound(inst, row != nullptr ? row : &inst->dialogs[0])) return;

  PatchModelTables(inst);
  for (uint32_t d = 0; d < inst->dialogCount; ++d) BindRow(inst, inst->dialogs[d]);
  InstSetChangeFlags(inst, 0);
  ListLoadFreeSizes(inst);
  LoadDrawingTools(inst);
  LoadPresetTexts(inst);
  LoadStamp(inst);
  if (ItemGetValue(inst, Item::zdmUseUserMacro) == 1) {
    // The stored value counts from 32, so 33 loads quality entry 1.
    ListLoadQuality(inst, static_cast<int>(ItemGetValue(inst, Item::zdmUserPrintMacro)) - kFirstUserQuality);
  }
  s->dirty = 0;
  ClearItemChanges(inst);
  InstPushUndo(inst);
}

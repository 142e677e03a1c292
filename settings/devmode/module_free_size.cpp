// The custom paper size feature module (row 3 of the feature-module table).
#include <cstddef>
#include <cstring>

#include "platform/types.h"
#include "settings/devmode/free_size_module.h"
#include "settings/model/compile_context.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/settings_flavour.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/storage/env.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {


// Dialog ids that UcfFreeSizeControlRange compares with currentDialogId. Each dialog has its own
// tray and orientation items, so the same control number gets a range on one dialog and none on
// the other.
constexpr uint16_t kDialogSlot = 1017;
constexpr uint16_t kDialogInput = 1041;

constexpr uint16_t kSlotLengthControls[] = {2220, 2221, 2392, 2393, 2400, 2401};
constexpr uint16_t kSlotWidthControls[] = {2224, 2225, 2394, 2395, 2398, 2399};
// The order matters here: UcfFirstFreeSizeControl returns the first usable id in list order. Both
// input lists must also keep the same length, because that function picks between them with a
// conditional expression, which yields an array to loop over only when the two array types match.
constexpr uint16_t kInputLengthEdits[] = {2682, 2683, 2684};
constexpr uint16_t kInputWidthEdits[] = {2689, 2690, 2691};
// Holds the first id of each pair in the slot lists plus all the input edits. 2220 is listed but
// its partner 2221 is not, so kUcfEventEditInchText sets the flag for 2220 alone.
constexpr uint16_t kEditFlagControls[] = {2220, 2224, 2392, 2394, 2398, 2400,
                                          2682, 2683, 2684, 2689, 2690, 2691};


template <size_t N>
bool InList(const uint16_t (&list)[N], uint16_t id) {
  for (uint16_t v : list) {
    if (v == id) return true;
  }
  return false;
}

// Event payloads carry pointers as 64-bit integers. A zero field becomes a null pointer, which
// callers have to check or pass to a helper that does.
const ControlDescriptor* ControlOf(uint64_t field) {
  return reinterpret_cast<const ControlDescriptor*>(static_cast<uintptr_t>(field));
}

bool IsLengthEdit(const ControlDescriptor* c) { return c != nullptr && InList(kInputLengthEdits, c->controlId); }
bool IsWidthEdit(const ControlDescriptor* c) { return c != nullptr && InList(kInputWidthEdits, c->controlId); }

// Gate for the events that touch the inch items. All three conditions must hold: inch display,
// paper size 256 (DMPAPER_USER in the Windows DEVMODE) and input type 1. When one fails, those
// events still report themselves handled but change nothing.
bool InchUserPaper(const SettingsInstance* inst) {
  return !ItemIsMetric(inst) && ItemGetValue(inst, Item::dmPaperSize) == 256 && ItemGetValue(inst, Item::wdmInputFreeSizeType) == 1;
}

// Keeps the low 32 bits and reads them as signed, so a stored 0xFFFFFFFF comes back as -1 whatever
// the upper half holds.
int32_t AsInt(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The inch item an edit of dialog 1041 stands for, or 0.
uint32_t InchItemOfEdit(const ControlDescriptor* c) {
  // Tests the control id alone, not the dialog. A null control matches neither list and yields 0,
  // which callers take as "no item to read or write".
  if (IsLengthEdit(c)) return Item::zdmPaperINCHLength;
  if (IsWidthEdit(c)) return Item::zdmPaperINCHWidth;
  return 0;
}

// Clamps one dimension in display units to the edit's ranges. A length
// beyond the feature's own range in dots is clamped as well: it is the
// length most in need of it.
int32_t ClampDimension(SettingsInstance* inst, ControlDescriptor* edit, uint32_t dotsItem) {
  // Starts from the item in dots, not from the inch item, so whatever the inch item held before
  // has no influence on the result.
  const int32_t dots = AsInt(ItemGetValue(inst, dotsItem));
  int32_t units = ItemDotsToUnits(inst, 0, dots);
  int32_t low = 0;
  int32_t high = 0;
  // Without range limits, or without a numeric record for the edit on the next line, the converted
  // value is returned unclamped.
  if (!ItemControlRangeLimits(inst, edit, &low, &high)) return units;
  if (!ImageRef(ModelNumericRecord(edit->node))) return units;
  // The lower bound is applied last, so it wins if the two limits ever cross.
  if (high < units) units = high;
  if (units < low) units = low;
  return units;
}

}  // namespace

// A null result means no driver-specific table applies; UcfFreeSizeLimits then falls back to the
// general range table.
const FreeSizeRangeRow* UcfFreeSizeModelTable(SettingsInstance* inst) {
  return UcfFreeSizeTableOfDriver(inst, ModelGetFreeSizeDriverTable());
}

const FreeSizeRangeRow* UcfFreeSizeTableOfDriver(SettingsInstance* inst, const FreeSizeDriverEntry* list) {
  // The list ends at the first entry with a null table, so a null table in entry 0 means an empty
  // list.
  if (inst == nullptr || list == nullptr || list[0].table == nullptr) return nullptr;
  const DriverVariant* variant = ModelFindDriverVariant(inst, IniGetDriverSection(inst));
  const DriverVariant* first = DriverVariantAt(inst, 0);
  if (variant == nullptr || first == nullptr) return nullptr;
  // The first variant is the family itself and keeps the default table;
  // variant i picks the first table whose mask has bit i - 1.
  const ptrdiff_t position = variant - first;
  // Position 0 keeps the default table. Positions 1 to 32 map to bits 0 to 31; a larger one would
  // shift a 32-bit value by its full width or more, which is undefined.
  if (position <= 0 || position > 32) return nullptr;
  const uint32_t bit = 1u << (position - 1);
  // List order decides when masks overlap. With masks 0x1 and 0x3, position 1 gives bit 0x1 and
  // takes the first table, while position 2 gives bit 0x2 and takes the second.
  for (const FreeSizeDriverEntry* entry = list; entry->table != nullptr; ++entry) {
    if ((entry->mask & bit) != 0) return entry->table;
  }
  return nullptr;
}

int UcfFreeSizeLimits(SettingsInstance* inst, int tray, int orientation, int32_t* max, int32_t* min, int isLength) {
  const FreeSizeRangeRow* table = UcfFreeSizeModelTable(inst);
  if (table == nullptr) table = ModelGetFreeSizeRangeTable();
  // Row platforms work like two flags: 1 matches Windows 9x, 2 matches the other systems, and 3
  // matches both.
  const uint16_t platform = EnvIsWin9x() ? 1 : 2;
  const FreeSizeRangeRow* row = nullptr;
  // A row with tray 0 ends the table, so asking for tray 0 never finds a row. The first match
  // wins.
  for (const FreeSizeRangeRow* r = table; r->tray != 0; ++r) {
    if (r->tray == tray && r->orientation == orientation && (r->platform == 3 || r->platform == platform)) {
      row = r;
      break;
    }
  }
  // Returns before the outputs are written, so the caller's max and min keep their old values on
  // failure.
  if (row == nullptr) return 0;
  const bool metric = ItemIsMetric(inst) != 0;
  int32_t high = 0;
  int32_t low = 0;
  if (isLength) {
    high = metric ? row->lengthMaxMetric : row->lengthMaxInch;
    low = metric ? row->lengthMinMetric : row->lengthMinInch;
  } else {
    high = metric ? row->widthMaxMetric : row->widthMaxInch;
    low = metric ? row->widthMinMetric : row->widthMinInch;
  }
  // Pulls each limit inward when its displayed value would convert back to dots outside the
  // table's range. Take a low limit of 6046 dots with 12 dots to a unit: if it displays as 503,
  // that converts back to 6036, which is too small, so 504 units or 6048 dots becomes the limit. A
  // limit that survives the round trip keeps its exact table value.
  int32_t u = ItemDotsToUnits(inst, 0, high);
  if (ItemUnitsToDots(inst, 0, u) > high) high = ItemUnitsToDots(inst, 0, u - 1);
  u = ItemDotsToUnits(inst, 0, low);
  if (ItemUnitsToDots(inst, 0, u) < low) low = ItemUnitsToDots(inst, 0, u + 1);
  // Either output pointer may be null when the caller wants only one limit.
  if (max != nullptr) *max = high;
  if (min != nullptr) *min = low;
  return 1;
}

int UcfFreeSizeControlRange(SettingsInstance* inst, const ControlDescriptor* control, int32_t* max, int32_t* min) {
  if (inst == nullptr || control == nullptr) return 0;
  uint32_t trayItem = 0;
  uint32_t orientItem = 0;
  bool length = false;
  bool width = false;
  if (inst->currentDialogId == kDialogSlot) {
    trayItem = Item::wdmFreeSizeTray;
    orientItem = Item::wdmFreeSizeOrient;
    length = InList(kSlotLengthControls, control->controlId);
    width = InList(kSlotWidthControls, control->controlId);
  } else if (inst->currentDialogId == kDialogInput) {
    // Type 1 reads the paper pair of items and any other type the print pair. Tray and orientation
    // must come from the same pair, or the row found would belong to neither size.
    const bool paper = ItemGetValue(inst, Item::wdmInputFreeSizeType) == 1;
    trayItem = paper ? Item::zdmPaperFreeSizeTray : Item::zdmPrintFreeSizeTray;
    orientItem = paper ? Item::zdmPaperFreeSizeOrient : Item::zdmPrintFreeSizeOrient;
    length = IsLengthEdit(control);
    width = IsWidthEdit(control);
  } else {
    return 0;
  }
  // A control outside the current dialog's lists gets no range, even if the other dialog lists it.
  if (!length && !width) return 0;
  const int tray = AsInt(ItemGetValue(inst, trayItem));
  const int orientation = AsInt(ItemGetValue(inst, orientItem));
  return UcfFreeSizeLimits(inst, tray, orientation, max, min, length ? 1 : 0);
}

int UcfFreeSizeControlUnusable(SettingsInstance* inst, DialogDescriptor* page, uint16_t controlId) {
  if (page == nullptr) return 1;
  const ControlDescriptor* c = DialogFindControlById(inst, page, controlId);
  // Either of the two low state bits makes a control unusable, and so does a control that is not
  // on the page.
  return (c == nullptr || (c->state & 0x3u) != 0) ? 1 : 0;
}

ControlDescriptor* UcfFirstFreeSizeControl(SettingsInstance* inst, DialogDescriptor* page, int isLength) {
  if (page == nullptr) return nullptr;
  for (uint16_t id : isLength ? kInputLengthEdits : kInputWidthEdits) {
    if (!UcfFreeSizeControlUnusable(inst, page, id)) return DialogFindControlById(inst, page, id);
  }
  return nullptr;
}

void UcfClampFreeSizeInch(SettingsInstance* inst) {
  DialogDescriptor* page = DialogFindById(inst, kDialogInput);
  ControlDescriptor* lengthEdit = UcfFirstFreeSizeControl(inst, page, 1);
  ControlDescriptor* widthEdit = UcfFirstFreeSizeControl(inst, page, 0);
  // Both edits must be usable before anything is stored, so one dimension is never clamped without
  // the other.
  if (lengthEdit == nullptr || widthEdit == nullptr) return;
  // Both results are worked out before either item is written, so storing the length cannot
  // influence the width.
  const int32_t length = ClampDimension(inst, lengthEdit, Item::zdmPaperFreeSizeLength);
  const int32_t width = ClampDimension(inst, widthEdit, Item::zdmPaperFreeSizeWidth);
  if (AsInt(ItemGetValue(inst, Item::zdmPaperINCHLength)) != length) ItemSetValue(inst, Item::zdmPaperINCHLength, static_cast<uint32_t>(length));
  if (AsInt(ItemGetValue(inst, Item::zdmPaperINCHWidth)) != width) ItemSetValue(inst, Item::zdmPaperINCHWidth, static_cast<uint32_t>(width));
}

// Returns 1 once an event belongs to this module, even if missing data or a closed gate left
// nothing to do, and 0 to let it go on. The event number decides which structure data points to,
// so each case must cast to the type its sender filled in.
int UcfFreeSizeEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  switch (event) {
    case kUcfEventEditShow:
    case kUcfEventEditFocusLost: {
      auto* d = static_cast<UcfFreeSizeValueData*>(data);
      if (d != nullptr && InchUserPaper(inst)) {
        const uint32_t item = InchItemOfEdit(ControlOf(d->control));
        // Replaces the incoming value with the stored inch value, so the edit shows what was
        // entered and not a number recomputed from dots.
        if (item != 0) d->value = ItemGetValue(inst, item);
      }
      return 1;
    }
    case kUcfEventEditChanged:
    case kUcfEventEditStored:
    case kUcfEventSpinRepeat: {
      auto* d = static_cast<UcfFreeSizeValueData*>(data);
      if (d != nullptr && InchUserPaper(inst)) {
        const uint32_t item = InchItemOfEdit(ControlOf(d->control));
        uint64_t value = d->value;
        // Only kUcfEventEditChanged brings display units; the other two bring dots and need
        // converting. For example, 1200 dots are stored as 100 hundredths of an inch.
        if (event != kUcfEventEditChanged) value = static_cast<uint32_t>(ItemDotsToUnits(inst, 0, AsInt(d->value)));
        if (item != 0) ItemSetValue(inst, item, value);
      }
      return 1;
    }
    case kUcfEventConflictRefused:
      if (InchUserPaper(inst)) UcfClampFreeSizeInch(inst);
      return 1;
    case kUcfEventScrollPosition: {
      auto* d = static_cast<UcfFreeSizeValueData*>(data);
      const ControlDescriptor* c = d != nullptr ? ControlOf(d->control) : nullptr;
      if (c != nullptr && InchUserPaper(inst)) {
        // These ids lie outside the edit lists, so InchItemOfEdit would return 0 for them. The
        // position is already in display units and is stored without conversion.
        if (c->controlId >= 2685 && c->controlId <= 2687) ItemSetValue(inst, Item::zdmPaperINCHLength, d->value);
        if (c->controlId >= 2692 && c->controlId <= 2694) ItemSetValue(inst, Item::zdmPaperINCHWidth, d->value);
      }
      return 1;
    }
    case kUcfEventCustomSize: {
      auto* d = static_cast<UcfFreeSizeDevmodeData*>(data);
      auto* dm = d != nullptr ? reinterpret_cast<DEVMODEW*>(static_cast<uintptr_t>(d->devmode)) : nullptr;
      if (dm != nullptr && InchUserPaper(inst)) {
        // DEVMODE sizes are signed 16-bit tenths of a millimetre. Negative ones become 0 before
        // the unsigned conversion, where they would otherwise turn into huge sizes.
        const auto len = static_cast<uint32_t>(dm->dmPaperLength > 0 ? dm->dmPaperLength : 0);
        const auto wid = static_cast<uint32_t>(dm->dmPaperWidth > 0 ? dm->dmPaperWidth : 0);
        ItemSetValue(inst, Item::zdmPaperINCHLength, UnitMmToInch(len));
        ItemSetValue(inst, Item::zdmPaperINCHWidth, UnitMmToInch(wid));
      }
      return 1;
    }
    case kUcfEventPaperSize: {
      auto* d = static_cast<UcfFreeSizeDevmodeData*>(data);
      auto* dm = d != nullptr ? reinterpret_cast<DEVMODEW*>(static_cast<uintptr_t>(d->devmode)) : nullptr;
      if (dm != nullptr && InchUserPaper(inst)) {
        // Rounding up makes good the fraction lost on the way to inches: 2970 became 1169, which
        // is 2969.26 and returns as 2970. It cannot restore every size, as 2100 became 826 and
        // returns as 2099.
        dm->dmPaperLength = static_cast<short>(UnitInchToMmCeil(static_cast<uint32_t>(ItemGetValue(inst, Item::zdmPaperINCHLength))));
        dm->dmPaperWidth = static_cast<short>(UnitInchToMmCeil(static_cast<uint32_t>(ItemGetValue(inst, Item::zdmPaperINCHWidth))));
        d->handled = 1;
      }
      return 1;
    }
    case kUcfEventScrollRange: {
      auto* d = static_cast<UcfFreeSizeRangeData*>(data);
      if (d != nullptr) {
        int32_t max = 0;
        int32_t min = 0;
        if (UcfFreeSizeControlRange(inst, ControlOf(d->control), &max, &min)) {
          // Widening through int64_t keeps the sign of a negative limit in the unsigned field.
          d->max = static_cast<uint64_t>(static_cast<int64_t>(max));
          d->min = static_cast<uint64_t>(static_cast<int64_t>(min));
          d->answered = 1;
        }
      }
      return 1;
    }
    case kUcfEventRuleFollowUp: {
      // The graphics DLL has no property pages: the event goes on to the
      // next module.
      if (SettingsGetFlavour() == SettingsFlavour::Graphics) return 0;
      auto* d = static_cast<UcfFreeSizeRuleData*>(data);
      if (d == nullptr) return 1;
      const auto* page = reinterpret_cast<const DialogDescriptor*>(static_cast<uintptr_t>(d->page));
      const ImageRef node(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(d->node)));
      // Runs before the node check below, so the ten slots are mirrored even when the event
      // carries no node.
      if (page != nullptr && page->dialogId == kDialogSlot && inst != nullptr && inst->state != nullptr &&
          inst->state->dialogResult != 0) {
        for (int slot = 0; slot < 10; ++slot) ListMirrorFreeSizeSlot(inst, slot);
      }
      if (!node) return 1;
      const ControlDescriptor* c = DialogFindControlByKeyword(inst, nullptr, node.U16(ImgFeature::kKeywordId));
      if (c == nullptr) return 1;
      if (c->controlId == 2017) ItemAfterPaperChange(inst, 3);
      if (c->controlId == 2023 || c->controlId == 2053) ItemAfterPaperChange(inst, 4);
      return 1;
    }
    case kUcfEventEditInchText: {
      auto* d = static_cast<UcfFreeSizeValueData*>(data);
      const ControlDescriptor* c = d != nullptr ? ControlOf(d->control) : nullptr;
      if (c != nullptr && InList(kEditFlagControls, c->controlId)) d->value = 1;
      return 1;
    }
    default:
      return 0;
  }
}

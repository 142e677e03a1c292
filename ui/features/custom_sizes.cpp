// The custom paper sizes row of the feature-module table: commands 200-205,
// the ten user slots of dialog 1017, the size input of dialog 1041 bound to
// the paper or the print size, and the unit change of dialog 1013. Sizes are
// kept in 1200-dpi dots; in inch mode the exact 0.01-inch values of the
// custom paper size live beside them in items 594 and 595. The row's events
// are the settings library's (UcfFreeSizeEvent).
#include "ui/features/custom_sizes.h"

#include <algorithm>

#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/free_size_module.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/page_refresh.h"
#include "ui/features/module_table.h"
#include "ui/features/owner_draw.h"
#include "ui/services/rule_caps_helpers.h"
#include "ui/services/ui_lists.h"

namespace {

constexpr uint16_t kControlTray = 2217;
constexpr uint16_t kControlDefault = 2227;
constexpr uint16_t kSlotEdits[] = {2220, 2224, 2365, 2392, 2394, 2398, 2400};
constexpr uint16_t kSlotSpins[] = {2221, 2225, 2393, 2395, 2399, 2401};
constexpr uint16_t kSlotLengthControls[] = {2220, 2221, 2392, 2393, 2400, 2401};
constexpr uint16_t kSlotWidthControls[] = {2224, 2225, 2394, 2395, 2398, 2399};
constexpr uint16_t kInputLengthControls[] = {2682, 2683, 2684, 2685, 2686, 2687};
constexpr uint16_t kInputWidthControls[] = {2689, 2690, 2691, 2692, 2693, 2694};
constexpr uint16_t kInputEdits[] = {2682, 2683, 2684, 2689, 2690, 2691};
constexpr uint16_t kInputSpins[] = {2685, 2686, 2687, 2692, 2693, 2694};
// The tray, orientation radios and default button of dialog 1041: after
// their own command the inch items are derived again.
constexpr uint16_t kInputInchFollowers[] = {2697, 2701, 2702, 2704};
constexpr uint32_t kCustomPaper = 256;

template <size_t N>
bool InList(const uint16_t (&list)[N], uint16_t id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// Which items the controls of dialog 1041 edit: the paper's (command 200)
// or the print size's (command 201).
struct InputBinding {
  uint16_t controlId;
  uint32_t paperItem;
  uint32_t printItem;
};
constexpr InputBinding kInputBindings[] = {
    {2682, Item::zdmPaperFreeSizeLength, Item::zdmPrintFreeSizeLength},
    {2683, Item::zdmPaperFreeSizeLength, Item::zdmPrintFreeSizeLength},
    {2684, Item::zdmPaperFreeSizeLength, Item::zdmPrintFreeSizeLength},
    {2685, Item::zdmPaperFreeSizeLength, Item::zdmPrintFreeSizeLength},
    {2686, Item::zdmPaperFreeSizeLength, Item::zdmPrintFreeSizeLength},
    {2687, Item::zdmPaperFreeSizeLength, Item::zdmPrintFreeSizeLength},
    {2689, Item::zdmPaperFreeSizeWidth, Item::zdmPrintFreeSizeWidth},
    {2690, Item::zdmPaperFreeSizeWidth, Item::zdmPrintFreeSizeWidth},
    {2691, Item::zdmPaperFreeSizeWidth, Item::zdmPrintFreeSizeWidth},
    {2692, Item::zdmPaperFreeSizeWidth, Item::zdmPrintFreeSizeWidth},
    {2693, Item::zdmPaperFreeSizeWidth, Item::zdmPrintFreeSizeWidth},
    {2694, Item::zdmPaperFreeSizeWidth, Item::zdmPrintFreeSizeWidth},
    {2697, Item::zdmPaperFreeSizeTray, Item::zdmPrintFreeSizeTray},
    {2701, Item::zdmPaperFreeSizeOrient, Item::zdmPrintFreeSizeOrient},
    {2702, Item::zdmPaperFreeSizeOrient, Item::zdmPrintFreeSizeOrient},
    {3073, Item::wdmPaperFreeSizeOrient2, Item::wdmPrintFreeSizeOrient2},
    {3074, Item::wdmPaperFreeSizeOrient2, Item::wdmPrintFreeSizeOrient2},
};

int32_t& CurrentSlot(SettingsInstance* inst) { return inst->state->freeSizeCurrentSlot; }

bool Ready(SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }

uint32_t Value32(SettingsInstance* inst, uint32_t id) { return static_cast<uint32_t>(ItemGetValue(inst, id)); }

// The custom paper size is typed in inches.
bool InchInput(SettingsInstance* inst) { return Value32(inst, Item::wdmInputFreeSizeType) == 1; }

void CaptureCurrent(SettingsInstance* inst) { ListCaptureFreeSize(inst, CurrentSlot(inst)); }

void BindInput(SettingsInstance* inst, bool paper) {
  DialogDescriptor* page = DialogFindById(inst, kDialogFreeSizeInput);
  if (page == nullptr) return;
  for (const InputBinding& b : kInputBindings) {
    ControlDescriptor* c = DialogFindControlById(inst, page, b.controlId);
    if (c != nullptr) c->item = ItemFind(inst, paper ? b.paperItem : b.printItem);
  }
}

// Exchanges the two items when the length is below the width (unsigned).
bool KeepLengthAtLeastWidth(SettingsInstance* inst, uint32_t lengthId, uint32_t widthId) {
  const uint32_t length = Value32(inst, lengthId);
  const uint32_t width = Value32(inst, widthId);
  if (length >= width) return false;
  ItemSetValue(inst, lengthId, width);
  ItemSetValue(inst, widthId, length);
  return true;
}

void KeepLengthsAtLeastWidths(SettingsInstance* inst) {
  if (KeepLengthAtLeastWidth(inst, Item::wdmFreeSizeLength, Item::wdmFreeSizeWidth)) CaptureCurrent(inst);
  KeepLengthAtLeastWidth(inst, Item::zdmPaperFreeSizeLength, Item::zdmPaperFreeSizeWidth);
  KeepLengthAtLeastWidth(inst, Item::zdmPrintFreeSizeLength, Item::zdmPrintFreeSizeWidth);
  if (ListIsUserPaperSelected(inst) && InchInput(inst)) {
    KeepLengthAtLeastWidth(inst, Item::zdmPaperINCHLength, Item::zdmPaperINCHWidth);
  }
}

}  // namespace

int FreeSizeCurrentSlot(SettingsInstance* inst) { return Ready(inst) ? CurrentSlot(inst) : 0; }

int FreeSizeHandleCommand(SettingsInstance* instance, uint16_t command, void*) {
  if (!Ready(instance)) return 0;
  switch (command) {
    case 200:
      BindInput(instance, true);
      return 1;
    case 201:
      BindInput(instance, false);
      return 1;
    case 202:
      KeepLengthsAtLeastWidths(instance);
      return 1;
    case 203:
      ListFreeSizeTray(instance, static_cast<uint16_t>(Value32(instance, Item::dmPaperSize)), 1);
      return 1;
    case 204:
      ListFreeSizeTray(instance, static_cast<uint16_t>(Value32(instance, Item::zdmOutPaperSize)), 1);
      return 1;
    case 205:
      CaptureCurrent(instance);
      return 1;
    default:
      return 0;
  }
}

// ---- Ranges and defaults ---------------------------------------------------

int FreeSizePageControlRange(SettingsInstance* inst, DialogDescriptor* page, const ControlDescriptor* control,
                             int32_t* max, int32_t* min) {
  if (!Ready(inst) || page == nullptr || control == nullptr) return 0;
  const uint16_t id = control->controlId;
  uint32_t trayItem = 0;
  uint32_t orientItem = 0;
  bool length = false;
  bool width = false;
  if (page->dialogId == kDialogFreeSizeList) {
    trayItem = Item::wdmFreeSizeTray;
    orientItem = Item::wdmFreeSizeOrient;
    length = InList(kSlotLengthControls, id);
    width = InList(kSlotWidthControls, id);
  } else if (page->dialogId == kDialogFreeSizeInput) {
    const bool paper = InchInput(inst);
    trayItem = paper ? Item::zdmPaperFreeSizeTray : Item::zdmPrintFreeSizeTray;
    orientItem = paper ? Item::zdmPaperFreeSizeOrient : Item::zdmPrintFreeSizeOrient;
    length = InList(kInputLengthControls, id);
    width = InList(kInputWidthControls, id);
  }
  if (!length && !width) return 0;
  const auto tray = static_cast<int>(static_cast<int32_t>(Value32(inst, trayItem)));
  const auto orientation = static_cast<int>(static_cast<int32_t>(Value32(inst, orientItem)));
  // The limits take (maximum, minimum), the callers here (minimum, maximum).
  return UcfFreeSizeLimits(inst, tray, orientation, max, min, length ? 1 : 0);
}

int FreeSizeControlLimits(SettingsInstance* inst, DialogDescriptor* page, const ControlDescriptor* control,
                          int32_t* min, int32_t* max) {
  if (control == nullptr) return 0;
  int32_t dotMax = 0;
  int32_t dotMin = 0;
  if (FreeSizePageControlRange(inst, page, control, &dotMax, &dotMin)) {
    if (min != nullptr) *min = ItemDotsToUnits(inst, 0, dotMin);
    if (max != nullptr) *max = ItemDotsToUnits(inst, 0, dotMax);
    return 1;
  }
  const ImageRef record(ModelNumericRecord(control->node));
  if (!record) return 0;
  dotMin = record.I32(ImgNumeric::kMinimum);
  dotMax = record.I32(ImgNumeric::kMaximum);
  // Both ends inward, so that each converts back inside the record's range.
  int32_t high = ItemDotsToUnits(inst, 0, dotMax);
  if (ItemUnitsToDots(inst, 0, high) > dotMax) --high;
  int32_t low = ItemDotsToUnits(inst, 0, dotMin);
  if (ItemUnitsToDots(inst, 0, low) < dotMin) ++low;
  if (min != nullptr) *min = low;
  if (max != nullptr) *max = high;
  return 1;
}

int FreeSizeIsDefaultValue(SettingsInstance* inst, int32_t dots, int length) {
  DialogDescriptor* page = DialogFindById(inst, kDialogFreeSizeInput);
  const ControlDescriptor* c = UcfFirstFreeSizeControl(inst, page, length);
  if (c == nullptr || c->node == nullptr) return 0;
  const ImageRef record(ModelNumericRecord(c->node));
  return record && record.I32(ImgNumeric::kDefault) == dots ? 1 : 0;
}

// ---- The unit change of dialog 1013 ----------------------------------------

namespace {

// The first usable length or width edit of dialog 1041 and its range in
// display units; false when there is none (no limit).
bool InputLimits(SettingsInstance* inst, int length, int32_t* min, int32_t* max) {
  DialogDescriptor* page = DialogFindById(inst, kDialogFreeSizeInput);
  const ControlDescriptor* c = UcfFirstFreeSizeControl(inst, page, length);
  return c != nullptr && FreeSizeControlLimits(inst, page, c, min, max) != 0;
}

// The largest 0.1 mm (x 100 / 254) and 0.01-inch (x 254 / 100) values whose
// conversion to the other unit does not wrap in 32 bits.
constexpr uint32_t kMmConvertibleMax = UINT32_MAX / 100u;
constexpr uint32_t kInchConvertibleMax = UINT32_MAX / 254u;

// Dots of the custom paper size into its exact inch item.
void DotsToInchItem(SettingsInstance* inst, uint32_t dotsId, uint32_t inchId, int length) {
  const auto dots = static_cast<int32_t>(Value32(inst, dotsId));
  if (FreeSizeIsDefaultValue(inst, dots, length)) {
    ItemSetValue(inst, inchId, static_cast<uint32_t>(ItemDotsToUnits(inst, 0, dots)));
    return;
  }
  // Through 0.1 mm, as the metric display showed it; a length past the
  // largest 0.1 mm whose 0.01 inch fit in 32 bits converts as that one.
  const uint32_t mm = UnitFromDots(kUnitMetric, static_cast<uint32_t>(dots), kUnitDotsDpi);
  uint32_t inch = UnitMmToInch(std::min(mm, kMmConvertibleMax));
  int32_t min = 0;
  int32_t max = 0;
  if (InputLimits(inst, length, &min, &max)) {
    inch = std::min(inch, static_cast<uint32_t>(std::max(max, 0)));
    inch = std::max(inch, static_cast<uint32_t>(std::max(min, 0)));
  }
  ItemSetValue(inst, inchId, inch);
}

// The exact inch item back into the dots of the custom paper size.
void InchItemToDots(SettingsInstance* inst, uint32_t inchId, uint32_t dotsId, int length) {
  const auto dots = static_cast<int32_t>(Value32(inst, dotsId));
  if (FreeSizeIsDefaultValue(inst, dots, length)) return;
  // An inch value past the largest whose 0.1 mm fit in 32 bits converts as
  // that largest one, not as a wrapped short length.
  const uint32_t mm = UnitInchToMmCeil(std::min(Value32(inst, inchId), kInchConvertibleMax));
  int32_t value = ItemUnitsToDots(inst, 0, static_cast<int32_t>(mm));
  int32_t min = 0;
  int32_t max = 0;
  if (InputLimits(inst, length, &min, &max)) {
    value = std::min(value, ItemUnitsToDots(inst, 0, max));
    value = std::max(value, ItemUnitsToDots(inst, 0, min));
  }
  ItemSetValue(inst, dotsId, static_cast<uint32_t>(value));
}

}  // namespace

void FreeSizeUnitChanged(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  const auto before = static_cast<uint8_t>(Value32(inst, Item::wdmDspUnit));
  const auto now = static_cast<uint8_t>(Value32(inst, Item::zdmDspUnit));
  if (before == now) return;
  ItemSetValue(inst, Item::wdmDspUnit, now);
  if (ListIsUserPaperSelected(inst) && InchInput(inst)) {
    DotsToInchItem(inst, Item::zdmPaperFreeSizeLength, Item::zdmPaperINCHLength, 1);
    DotsToInchItem(inst, Item::zdmPaperFreeSizeWidth, Item::zdmPaperINCHWidth, 0);
  } else if (ItemIsMetric(inst) && Value32(inst, Item::dmPaperSize) == kCustomPaper && InchInput(inst)) {
    InchItemToDots(inst, Item::zdmPaperINCHLength, Item::zdmPaperFreeSizeLength, 1);
    InchItemToDots(inst, Item::zdmPaperINCHWidth, Item::zdmPaperFreeSizeWidth, 0);
  }
}

// ---- Dialog 1017: the ten user slots -----------------------------------------

namespace {

HWND SlotList(SettingsInstance* inst, DialogDescriptor* page) {
  ControlDescriptor* list = DialogFindControlById(inst, page, kControlFreeSizeSlots);
  return list != nullptr ? list->hwnd : nullptr;
}

void Repaint(HWND window) {
  if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
}

// An edit's change or focus loss, or a spin's scroll message from its own
// window: the kind's own handling runs. False for any other message.
bool RunOwnStep(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                WPARAM wParam, LPARAM lParam, bool edit) {
  if (edit) {
    const int code = message == WM_COMMAND ? CtrlNotifyCode(wParam, lParam) : 0;
    if (code != EN_KILLFOCUS && code != EN_CHANGE) return false;
    CtrlDispatchCommand(inst, page, control, wParam, lParam);
    return true;
  }
  if (message != WM_VSCROLL || control->hwnd == nullptr || reinterpret_cast<HWND>(lParam) != control->hwnd) return false;
  CtrlDispatchMessage(inst, page, control, message, wParam, lParam);
  return true;
}

// After an edit or a spin step: the list shows the current slot again and
// the slot takes the items' new values.
int CommonTail(SettingsInstance* inst, DialogDescriptor* page) {
  HWND list = SlotList(inst, page);
  if (list != nullptr) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(CurrentSlot(inst)), 0);
  CaptureCurrent(inst);
  Repaint(list);
  return 1;
}

// The default button: every slot back to the model's defaults, each through
// the button's own command.
int ResetSlots(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* button, WPARAM wParam,
               LPARAM lParam) {
  ListLoadFreeSizeDefaults(inst);
  for (int slot = 0; slot < kFreeSizeUserSlots; ++slot) {
    ListApplyFreeSize(inst, slot);
    CtrlDispatchCommand(inst, page, button, wParam, lParam);
    CurrentSlot(inst) = slot;
    ListCaptureFreeSize(inst, slot);
  }
  HWND list = SlotList(inst, page);
  if (list != nullptr) SendMessageW(list, LB_SETCURSEL, 0, 0);
  CurrentSlot(inst) = 0;
  ListApplyFreeSize(inst, 0);
  Repaint(list);
  PageRefresh(inst, page, 0);
  return 1;
}

int InitSlotList(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* list) {
  if (list->hwnd == nullptr) return 1;
  if (SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0) != kFreeSizeUserSlots) {
    SendMessageW(list->hwnd, LB_RESETCONTENT, 0, 0);
    for (int slot = 0; slot < kFreeSizeUserSlots; ++slot) {
      const uint32_t id = kStringFirstFreeSizeSlot + static_cast<uint32_t>(slot);
      WCHAR text[kInstTextChars] = {};
      ResLoadString(inst, id, text, kInstTextChars, 1);
      const LRESULT row = SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      if (row >= 0) SendMessageW(list->hwnd, LB_SETITEMDATA, static_cast<WPARAM>(row), id);
    }
  }
  CurrentSlot(inst) = 0;
  SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
  ListApplyFreeSize(inst, 0);
  CtrlDispatchCommand(inst, page, list, MAKEWPARAM(kControlFreeSizeSlots, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list->hwnd));
  return 1;
}

// The highlight follows the current slot, not the list's selection.
int DrawSlotRow(SettingsInstance* inst, ControlDescriptor* list, const DRAWITEMSTRUCT* item) {
  if (item == nullptr || !RowNeedsDrawing(item)) return 0;
  if (static_cast<int>(item->itemID) >= 0) {
    const auto id = static_cast<uint32_t>(SendMessageW(list->hwnd, LB_GETITEMDATA, item->itemID, 0));
    if (id != 0 && id != static_cast<uint32_t>(LB_ERR)) {
      const bool disabled = IsWindowEnabled(list->hwnd) == FALSE;
      const bool current = static_cast<int32_t>(id - kStringFirstFreeSizeSlot) == CurrentSlot(inst);
      const RowColours colours = RowColoursBegin(item->hDC, disabled, current);
      WCHAR text[kInstTextChars] = {};
      const int n = ResLoadString(inst, id, text, kInstTextChars, 1);
      RowDrawText(item->hDC, item->rcItem.left, item->rcItem, text, static_cast<uint32_t>(std::max(n, 0)));
      RowColoursEnd(item->hDC, colours);
    }
  }
  RowDrawFocus(item);
  return 1;
}

int SlotListCommand(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* list, WPARAM wParam,
                    LPARAM lParam) {
  switch (CtrlNotifyCode(wParam, lParam)) {
    case LBN_SELCHANGE: {
      CtrlDispatchCommand(inst, page, list, wParam, lParam);
      // The slot left keeps what was typed into it.
      CaptureCurrent(inst);
      const LRESULT row = list->hwnd != nullptr ? SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) : LB_ERR;
      if (row >= 0 && row < kFreeSizeUserSlots) {
        CurrentSlot(inst) = static_cast<int32_t>(row);
        ListApplyFreeSize(inst, CurrentSlot(inst));
        CtrlDispatchCommand(inst, page, list, wParam, lParam);
        Repaint(list->hwnd);
        PageRefresh(inst, page, 0);
      }
      return 1;
    }
    case LBN_SETFOCUS:
      if (list->hwnd != nullptr) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(CurrentSlot(inst)), 0);
      if (page->hwnd != nullptr) {
        SendMessageW(page->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(page->hwnd, WM_LBUTTONUP, 0, 0);
      }
      return 1;
    case LBN_KILLFOCUS:
      return 1;
    default:
      return 0;
  }
}

int UserPaperListHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return 0;
  const uint16_t id = control->controlId;
  if (id == kControlTray) {
    if (message == WM_COMMAND) CaptureCurrent(inst);
    return 0;
  }
  if (InList(kSlotEdits, id) || InList(kSlotSpins, id)) {
    return RunOwnStep(inst, page, control, message, wParam, lParam, InList(kSlotEdits, id)) ? CommonTail(inst, page)
                                                                                          : 0;
  }
  if (id == kControlDefault) {
    return message == WM_COMMAND ? ResetSlots(inst, page, control, wParam, lParam) : 0;
  }
  if (id != kControlFreeSizeSlots) return 0;
  switch (message) {
    case WM_INITDIALOG:
      return InitSlotList(inst, page, control);
    case WM_DRAWITEM:
      return DrawSlotRow(inst, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
      return SlotListCommand(inst, page, control, wParam, lParam);
    default:
      return 0;
  }
}

// ---- Dialog 1041: the size input ---------------------------------------------

int FreeSizeHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return 0;
  const uint16_t id = control->controlId;
  if (InList(kInputEdits, id) || InList(kInputSpins, id)) {
    return RunOwnStep(inst, page, control, message, wParam, lParam, InList(kInputEdits, id)) ? 1 : 0;
  }
  if (InList(kInputInchFollowers, id)) {
    if (message != WM_COMMAND || !ListIsUserPaperSelected(inst) || !InchInput(inst)) return 0;
    CtrlDispatchCommand(inst, page, control, wParam, lParam);
    UcfClampFreeSizeInch(inst);
    return 1;
  }
  return 0;
}

}  // namespace

int FreeSizeHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void*) {
  if (!Ready(instance) || page == nullptr) return 0;
  // The engine offers a page's command to every control: each takes its own.
  if (control != nullptr && message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
  switch (page->dialogId) {
    case kDialogFreeSizeList:
      return UserPaperListHandler(instance, page, control, message, wParam, lParam);
    case kDialogFreeSizeInput:
      return FreeSizeHandler(instance, page, control, message, wParam, lParam);
    case kDialogDisplayUnit:
      // The page's own OK, before the engine closes the dialog.
      if (control == nullptr && message == WM_COMMAND && LOWORD(wParam) == IDOK) FreeSizeUnitChanged(instance);
      return 0;
    default:
      return 0;
  }
}

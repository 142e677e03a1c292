// The user quality sets of the print-quality page: the check that turns
// them on, the owner-drawn list whose rows show each set's picture and
// name, and the button that stores the current settings as a set.
#include "ui/features/quality_sets.h"

#include <algorithm>
#include <vector>

#include "platform/display.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/rule_apply.h"
#include "ui/features/owner_draw.h"
#include "ui/services/ui_lists.h"

namespace {

// Handles the messages of three controls on a page: a check, an owner-drawn list and a save
// button. QualityListHandler checks its pointers and sends each message by control id to one
// helper, whose result is 1 when it acted and 0 when it did not. The helpers share the settings
// instance and read the chosen row from the list window, and that row index picks the set to load.
// Drawing also goes through the instance: a row loads its set for a moment to learn the name, then
// puts the settings back.
constexpr uint16_t kDialogSaveUser = 1033;
constexpr uint16_t kControlSlotList = 2457;
constexpr uint16_t kControlSetName = 2281;
constexpr uint16_t kSlotCodeFirst = 6137;
// Slots run from 0 to 7, so SaveCommand accepts the slot codes 6137 to 6144.
constexpr int kSetCount = 8;
// The print-mode radios by the code of item 177; the first is the default.
constexpr uint16_t kRadioDefault = 2122;
constexpr uint16_t kRadios[] = {2126, 2127, 2128};
// Disabled-state bits of a control's state word.
constexpr uint16_t kStateDisabledBits = 0xC;

HWND ListWindow(SettingsInstance* inst, DialogDescriptor* page) {
  ControlDescriptor* list = DialogFindControlById(inst, page, kControlQualityList);
  return list != nullptr ? list->hwnd : nullptr;
}

// Gives -1 both when the list has no window and when no row is selected, since LB_GETCURSEL then
// returns LB_ERR, which is -1. Callers need only test for a negative row.
int SelectedRow(SettingsInstance* inst, DialogDescriptor* page) {
  HWND list = ListWindow(inst, page);
  return list != nullptr ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

int CheckCommand(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* check, WPARAM wParam,
                 LPARAM lParam) {
  if (check->hwnd == nullptr) return 0;
  const uint64_t on = SendMessageW(check->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  // A command that leaves the check equal to the stored setting ends here, so no set is loaded and
  // no event is sent for it.
  if (on == ItemGetValue(inst, Item::zdmUseUserMacro)) return 0;
  if (on == 1) {
    const int row = SelectedRow(inst, page);
    // With no row selected nothing is loaded, but the command is still dispatched and the event
    // sent.
    if (row >= 0) ListLoadQuality(inst, row);
  } else {
    // The print mode the sets replaced comes back with its rules.
    const uint64_t code = ItemGetCodeById(inst, Item::zdmPrintMacro);
    // A code of 2127 matches and selects radio 2127; a code outside kRadios, such as 2122, leaves
    // the default.
    uint16_t id = kRadioDefault;
    for (uint16_t radio : kRadios) {
      if (code == radio) id = radio;
    }
    ControlDescriptor* radio = DialogFindControlById(inst, page, id);
    if (radio != nullptr) PageApplyRuleResult(inst, page, radio->node, radio->commandCode);
  }
  CtrlDispatchCommand(inst, page, check, wParam, lParam);
  UcfSendEvent(inst, kUcfEventQualityChange, nullptr);
  return 1;
}

// The set's name: the set is loaded under an undo point and its name read
// from the name control's setting before the settings come back.
std::vector<WCHAR> SetName(SettingsInstance* inst, uint32_t keyId) {
  std::vector<WCHAR> key(kInstTextChars, 0);
  ResLoadString(inst, keyId, key.data(), kInstTextChars, 0);
  SettingItem* nameItem = nullptr;
  ItemGetValue(inst, Item::wdmUserSetName, &nameItem);
  // The buffer holds the longer of the setting's length plus its terminator and kInstTextChars. It
  // starts zeroed, so returning it early gives an empty name.
  std::vector<WCHAR> name(std::max<size_t>(nameItem != nullptr ? ItemLength(nameItem) + 1 : 0, kInstTextChars), 0);
  // This return comes before InstPushUndo, so each push is still matched by one pop.
  if (key[0] == 0) return name;
  InstPushUndo(inst);
  ListLoadQualityByKey(inst, key.data());
  CtrlGetText(inst, kControlSetName, name.data());
  InstPopUndo(inst, 1);
  // DrawRow scans for a zero with no bound of its own; this last zero guarantees that the scan
  // stops inside the buffer.
  name.back() = 0;
  return name;
}

int DrawRow(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* list, const DRAWITEMSTRUCT* item) {
  if (item == nullptr || !RowNeedsDrawing(item)) return 0;
  const int row = static_cast<int>(item->itemID);
  // An empty list box sends itemID as -1, which fails this test and leaves only the focus to draw.
  // The item data is the string id of the set's key, so 0 means there is no name to look up.
  if (row >= 0 && item->itemData != 0) {
    HDC dc = item->hDC;
    const bool disabled =
        (list->state & kStateDisabledBits) != 0 || (list->hwnd != nullptr && !IsWindowEnabled(list->hwnd));
    const RowColours colours = RowColoursBegin(dc, disabled, (item->itemState & ODS_SELECTED) != 0);
    const RECT& rect = item->rcItem;
    // The picture's box is 10 pixels wider than the row is high: a row 20 high gives a box 30
    // wide, and the text starts at left + 30.
    const int box = rect.bottom - rect.top + 10;
    const std::vector<WCHAR> name = SetName(inst, static_cast<uint32_t>(item->itemData));
    uint32_t n = 0;
    while (name[n] != 0) ++n;
    RowDrawText(dc, rect.left + box, rect, name.data(), n);
    const RECT square{rect.left, rect.top, rect.left + box, rect.bottom};
    // Picture ids follow the row order, so row 2 uses the first id plus 2, from the disabled or
    // the normal series.
    const auto picture = static_cast<uint16_t>((disabled ? kQualityPictureDisabledFirst : kQualityPictureFirst) + row);
    HDC saved = inst->state->paintDc;
    // The instance's paint DC is set to the row's DC only around this call; the old one must
    // return afterwards, as the row's DC is valid only while this message is handled.
    inst->state->paintDc = dc;
    PreviewDrawPlacedPicture(inst, page, list, nullptr, &square, picture, 1, 0);
    inst->state->paintDc = saved;
    RowColoursEnd(dc, colours);
  }
  RowDrawFocus(item);
  return 1;
}

// Loads the set by row index, then applies the row's item data as the list's value. That is the
// same number DrawRow uses as a string id.
int SelectionChange(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* list) {
  if (list->hwnd == nullptr) return 0;
  const LRESULT row = SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0);
  if (row < 0) return 0;
  ListLoadQuality(inst, static_cast<int>(row));
  const auto value = static_cast<uint64_t>(SendMessageW(list->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  CtrlApplyValue(inst, page, list, value, 1);
  UcfSendEvent(inst, kUcfEventQualityChange, nullptr);
  return 1;
}

int SaveCommand(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* button, WPARAM wParam,
                LPARAM lParam) {
  const int row = SelectedRow(inst, page);
  if (row < 0) return 0;
  ListLoadQuality(inst, row);
  // The button's rule opens the save dialog; only its OK saves.
  inst->state->okPressed = 0;
  CtrlDispatchCommand(inst, page, button, wParam, lParam);
  if (inst->state->okPressed != 1) return 1;
  PageRunCommand(inst, kBuiltInFuncRate);
  DialogDescriptor* save = DialogFindById(inst, kDialogSaveUser);
  ControlDescriptor* slots = save != nullptr ? DialogFindControlById(inst, save, kControlSlotList) : nullptr;
  // Turns the slot code into an index: 6139 gives 2. A missing dialog or slot list gives -1, which
  // the range check below rejects.
  const int64_t s = slots != nullptr ? static_cast<int64_t>(CtrlGetValue(inst, slots)) - kSlotCodeFirst : -1;
  if (s < 0 || s >= kSetCount) return 1;
  ControlDescriptor* list = DialogFindControlById(inst, page, kControlQualityList);
  if (list != nullptr) CtrlSetValue(inst, list, kQualityCodeFirst + static_cast<uint64_t>(s));
  // A slot that names no file yet gets one, and is counted, so that the
  // set is really stored and comes back when chosen.
  ListAssignQualityFile(inst, static_cast<int>(s));
  ListSaveQuality(inst, static_cast<int>(s));
  // Rows read their names from the stored sets while drawing, so the list must repaint to show a
  // changed name.
  if (list != nullptr && list->hwnd != nullptr) InvalidateRect(list->hwnd, nullptr, TRUE);
  return 1;
}

}  // namespace

int QualityListHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  // The helpers use these pointers, and DrawRow and SaveCommand also inst->state, without testing
  // them again.
  if (inst == nullptr || inst->state == nullptr || page == nullptr || control == nullptr) return 0;
  switch (control->controlId) {
    case kControlQualityCheck:
      return message == WM_COMMAND ? CheckCommand(inst, page, control, wParam, lParam) : 0;
    case kControlQualityList:
      if (message == WM_DRAWITEM) return DrawRow(inst, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      if (message == WM_COMMAND && CtrlNotifyCode(wParam, lParam) == LBN_SELCHANGE) {
        return SelectionChange(inst, page, control);
      }
      return 0;
    case kControlQualitySave:
      return message == WM_COMMAND ? SaveCommand(inst, page, control, wParam, lParam) : 0;
    default:
      return 0;
  }
}

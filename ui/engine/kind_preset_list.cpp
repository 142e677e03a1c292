// The preset list (kind 50). A row's text is the preset's key in the
// settings INI and its item data the preset option's value. Painting a row
// loads its preset for the thumbnail inside an undo bracket, so a paint
// never changes the settings.
#include "ui/engine/kind_preset_list.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/setting_lists.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/dialog_services.h"
#include "ui/engine/kind_lists.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/rule_apply.h"
#include "ui/services/ui_lists.h"

namespace {

// Either of the two bits is enough to count as disabled, because DrawRow tests the masked value
// against zero: a state of 0x4 greys the rows just as 0x8 does.
constexpr uint16_t kDisabledBits = 0xC;
// The choices a selected preset's thumbnail keeps from the current settings.
constexpr uint32_t kKeptItems[] = {Item::dmDefaultSource, Item::zdmMediaType, Item::zdmOutputTrayID, Item::dmColor};

// The page is not checked here, so the command and message handlers, which need one, test it
// themselves.
bool Usable(const SettingsInstance* instance, const ControlDescriptor* control) {
  return instance != nullptr && instance->state != nullptr && control != nullptr && control->item != nullptr &&
         control->hwnd != nullptr;
}

// The row's key into key (kInstTextChars); false for no such row.
bool RowKey(const ControlDescriptor* control, int row, WCHAR* key) {
  // Emptied first so that the two early returns leave a terminated, empty string behind.
  key[0] = 0;
  if (row < 0 || row >= SendMessageW(control->hwnd, LB_GETCOUNT, 0, 0)) return false;
  // LB_GETTEXTLEN does not count the terminator, so a length of kInstTextChars - 1 still fits and
  // kInstTextChars is already one too long. LB_GETTEXT takes no buffer size, which makes this the
  // only bound on the copy.
  if (SendMessageW(control->hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) >= kInstTextChars) return false;
  return SendMessageW(control->hwnd, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(key)) >= 0;
}

// Loads the row's preset, then writes the row's option value into the control's item. In this
// order the item ends up naming the chosen row whatever the load did to it. For a row that does
// not exist, such as row 0 of an empty list, nothing changes.
void LoadRow(SettingsInstance* instance, ControlDescriptor* control, int row) {
  WCHAR key[kInstTextChars];
  if (!RowKey(control, row, key)) return;
  ListLoadPresetByKeyUi(instance, key);
  const LRESULT data = SendMessageW(control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  ItemWriteCode(instance, control->item, static_cast<uint64_t>(data));
}

// Draws for the settings as they stand, so the caller must have loaded the row's preset already.
// The name band is laid out first because its top edge is the thumbnail's bottom edge.
void DrawRow(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
             const DRAWITEMSTRUCT& item) {
  InstanceState& st = *instance->state;
  COLORREF background = RGB(255, 255, 255);
  // Disabled is tested before selected, so a selected row of a disabled list is still grey.
  if ((control->state & kDisabledBits) != 0) {
    background = GetSysColor(COLOR_BTNFACE);
  } else if ((item.itemState & ODS_SELECTED) != 0) {
    background = GetSysColor(COLOR_HIGHLIGHT);
  }
  // The background is state shared through the instance; a return added before the end of the
  // function would leave this row's colour in it.
  const COLORREF savedBack = st.pictureBackColor;
  st.pictureBackColor = background;

  // The name stays in the instance's shared text buffer until DrawTextW, so nothing that writes to
  // that buffer may be called in between.
  WCHAR* name = st.textBuffer;
  name[0] = 0;
  PresetReadListText(instance, static_cast<int>(item.itemID), 1, name, kInstTextChars);
  COLORREF colour = RGB(0, 0, 0);
  if (background == GetSysColor(COLOR_HIGHLIGHT)) {
    colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (background == GetSysColor(COLOR_BTNFACE)) {
    colour = GetSysColor(COLOR_GRAYTEXT);
  }
  // WM_GETFONT answers null for a window on the system font; the DC then keeps its own font and
  // there is nothing to put back.
  HGDIOBJ font = page->hwnd != nullptr ? reinterpret_cast<HGDIOBJ>(SendMessageW(page->hwnd, WM_GETFONT, 0, 0)) : nullptr;
  HGDIOBJ oldFont = font != nullptr ? SelectObject(item.hDC, font) : nullptr;
  SIZE size{};
  DlgTextExtent(item.hDC, name[0] != 0 ? name : nullptr, &size);
  RECT band = item.rcItem;
  // With text 16 high in a row from 0 to 107 the band runs from 87 to 107 and the thumbnail gets 0
  // to 87. Text taller than the row is clamped to the row's top, which leaves the thumbnail no
  // height.
  band.top = item.rcItem.bottom - (size.cy + 4);
  if (band.top < item.rcItem.top) band.top = item.rcItem.top;
  HBRUSH fill = CreateSolidBrush(background);
  FillRect(item.hDC, &band, fill);
  DeleteObject(fill);
  const COLORREF oldColour = SetTextColor(item.hDC, colour);
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  // DT_NOPREFIX keeps an ampersand in a preset's name from turning into an underline.
  DrawTextW(item.hDC, name, -1, &band, DT_END_ELLIPSIS | DT_NOPREFIX | DT_CENTER);
  SetBkMode(item.hDC, oldMode);
  SetTextColor(item.hDC, oldColour);
  if (oldFont != nullptr) SelectObject(item.hDC, oldFont);

  const RECT thumbnail{item.rcItem.left, item.rcItem.top, item.rcItem.right, band.top};
  if (ControlDescriptor* picture = DialogFindControlById(instance, nullptr, control->linkedControlId);
      picture != nullptr && control->linkedControlId != 0) {
    DrawControlPictures(instance, page, picture, item.hDC, &thumbnail);
  }
  st.pictureBackColor = savedBack;
}

}  // namespace

// The preset count is passed as the limit on rows, and the rows must exist before the current
// value can be selected among them.
int CtrlKindPresetListInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (!Usable(instance, control)) return 0;
  ListFillOptions(instance, control, false, false, static_cast<int>(ListGetPresetCount(instance)));
  CtrlKindListSelectValue(instance, page, control);
  return 0;
}

int CtrlKindPresetListCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              WPARAM wParam, LPARAM lParam) {
  if (!Usable(instance, control) || page == nullptr) return 0;
  if (CtrlNotifyCode(wParam, lParam) != LBN_SELCHANGE) return 0;
  const auto row = static_cast<int>(SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0));
  if (row < 0) return 0;
  // Unlike painting, a choice gives the old snapshots up for good, even when the rules then refuse
  // it.
  ListPresetSnapshot(instance, nullptr, kPresetSnapshotFree);
  UiUndoLevel level;
  // Pushed before the load so that a refusal can return to the settings from before the click.
  // Both branches below pop this level exactly once.
  UiPushUndo(instance, &level);
  LoadRow(instance, control, row);
  if (CtrlApplyValue(instance, page, control, 0, 0) != 0) {
    // Rolled back before the first preset is loaded; popping afterwards would undo the fallback as
    // well.
    UiPopUndo(instance, &level, 1);
    MessageBeep(0xFFFFFFFF);
    LoadRow(instance, control, 0);
    // The fallback does not pass through CtrlApplyValue, so the rules' result is applied here
    // directly, and only while one of these two items is non-zero.
    if (ItemGetValue(instance, Item::zdmHiddenFunc13) != 0 || ItemGetValue(instance, Item::zdmHiddenFunc14) != 0) {
      PageApplyRuleResult(instance, page, control->node, control->commandCode);
    }
    // The list box still marks the row that was clicked, so the selection is moved to the value
    // now loaded.
    CtrlKindListSelectValue(instance, page, control);
  } else {
    // The 0 keeps the loaded preset, where the 1 above restores the earlier settings.
    UiPopUndo(instance, &level, 0);
  }
  PageRefresh(instance, page, 1);
  return 1;
}

LRESULT CtrlKindPresetListMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                                  UINT msg, WPARAM, LPARAM lParam) {
  if (!Usable(instance, control) || page == nullptr || msg != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr || item->hwndItem != control->hwnd) return 0;
  // An empty list box reports item -1 when it gets the focus; that and a pure focus change skip
  // the load and go straight to the focus rectangle.
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0 && static_cast<int>(item->itemID) >= 0) {
    // The row's load must not leave snapshots behind: the instance's own
    // are put aside and any the load takes are freed afterwards.
    InstanceState& st = *instance->state;
    uint8_t* snapshots[kInstPresetSnapshots];
    std::copy(std::begin(st.presetSnapshots), std::end(st.presetSnapshots), snapshots);
    // Forget rather than free: the pointers just copied still refer to the instance's snapshots,
    // which must outlive the paint.
    ListPresetSnapshot(instance, nullptr, kPresetSnapshotForget);
    UiUndoLevel level;
    UiPushUndo(instance, &level);
    WCHAR key[kInstTextChars];
    if (RowKey(control, static_cast<int>(item->itemID), key)) {
      uint64_t kept[std::size(kKeptItems)];
      for (size_t i = 0; i < std::size(kKeptItems); ++i) kept[i] = ItemGetCodeById(instance, kKeptItems[i]);
      ListLoadPresetByKeyUi(instance, key);
      // A full redraw of the selected row shows the user's present choices, while a paint for a
      // selection change alone shows the preset's own. With plain media current and thick media in
      // the preset, the first draws plain and the second thick. The kept codes go back before the
      // rules run, so the rules see them too.
      if ((item->itemState & ODS_SELECTED) != 0 && item->itemAction != ODA_SELECT) {
        for (size_t i = 0; i < std::size(kKeptItems); ++i) ItemSetCodeById(instance, kKeptItems[i], kept[i]);
      }
      PageApplyRuleResult(instance, page, control->node, control->commandCode);
      if (item->itemData != 0) DrawRow(instance, page, control, *item);
    }
    // Outside the key test, so the push is matched even when the row has no usable key.
    UiPopUndo(instance, &level, 1);
    // Frees only what the load took. Copying the saved pointers back first would free the
    // instance's own snapshots instead.
    ListPresetSnapshot(instance, nullptr, kPresetSnapshotFree);
    std::copy(std::begin(snapshots), std::end(snapshots), st.presetSnapshots);
  }
  // DrawFocusRect inverts, so a focus change without ODS_FOCUS erases the old rectangle with the
  // same call. It comes last because drawing the row would cover it.
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) {
    DrawFocusRect(item->hDC, &item->rcItem);
  }
  return 1;
}

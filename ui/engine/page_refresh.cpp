// Page refresh and the first layout of a page.
#include "ui/engine/page_refresh.h"

#include <algorithm>
#include <initializer_list>

#include "platform/display.h"
#include "platform/user_controls.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_reinit.h"

namespace {

// Brings the windows of a page in line with the settings. PageRefresh walks the controls, works
// out which are hidden or disabled, adjusts windows and reason icons and has the values drawn; the
// change marks in the items' stateBits tell it what to redraw and are cleared at the end.
// PageLayoutChildren runs first for a new page: it fits the children into the window and lifts
// pageInitPending, without which PageRefresh does nothing. refreshRunning keeps a refresh from
// starting inside another one.
constexpr uint16_t kPresetCustom = 118;
constexpr uint16_t kPresetFirst = 119;
constexpr int kIconSize = 20;
// Control flag: a list that a changed rule state does not fill again.
constexpr uint32_t kControlKeepList = 0x4000000u;

// An id that the instance does not have counts as unchanged.
bool ItemChanged(const SettingsInstance* instance, uint32_t id) {
  const SettingItem* item = ItemFind(instance, id);
  return item != nullptr && (item->stateBits & kItemStateWriteMask) != 0;
}

bool Changed(const SettingItem* item) { return item != nullptr && (item->stateBits & kItemStateWriteMask) != 0; }

bool IsSpin(uint16_t kind) { return kind == kKindSpin || kind == kKindSpinAlt; }

// Looks at the window's own style bit. IsWindowVisible would also say no for a shown control on a
// page that is itself hidden.
bool OwnVisible(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

bool IsInstancePage(const SettingsInstance* instance, HWND window) {
  if (window == nullptr) return false;
  for (uint32_t i = 0; i < instance->dialogCount; ++i) {
    if (instance->dialogs[i].hwnd == window) return true;
  }
  return false;
}

// Step 2: a setting changed while a user preset is selected makes the
// selection the custom entry.
void TurnPresetCustom(SettingsInstance* instance, DialogDescriptor* page) {
  if (page->dialogId == 1007 || page->dialogId == 1032) return;
  const uint64_t preset = ItemGetCodeById(instance, Item::zdmPresetNo);
  // Codes 119 to 134 go on. The custom entry 118 lies below the range, so it is not replaced by
  // itself.
  if (preset < kPresetFirst || preset >= kPresetFirst + 16u) return;
  // If the selection itself has changed, the other changes may come from loading that preset and
  // are not edits.
  if (ItemGetValue(instance, Item::zdmPresentUIMode) != 0 || ItemChanged(instance, Item::zdmPresetNo)) return;
  // Dialog 1011 can turn the preset custom just when its parent is one of this instance's pages,
  // not when some other window has opened it.
  if (page->dialogId == 1011 && !IsInstancePage(instance, GetParent(page->hwnd))) return;
  const ControlDescriptor* nameControl = DialogFindControlById(instance, nullptr, 2146);
  const SettingItem* nameItem = nameControl != nullptr ? nameControl->item : nullptr;
  // Looks for one change that counts. The item behind control 2146 and the four ids below may
  // change without making the preset custom.
  bool any = false;
  for (uint32_t i = 0; i < instance->itemCount && !any; ++i) {
    const SettingItem& item = instance->items[i];
    if (!Changed(&item) || &item == nameItem) continue;
    const uint64_t id = item.id;
    if (id == Item::wdmPresetName || id == Item::zdmUIModeChange || id == Item::zdmLogCode ||
        id == Item::wdmChapterNum) {
      continue;
    }
    any = true;
  }
  if (!any) return;
  ItemSetCodeById(instance, Item::zdmPresetNo, kPresetCustom);
  PageReinitPresetLists(instance);
  // -1 is the index of the custom entry, 118 - 119.
  ListLoadPresetUi(instance, -1);
}

// Step 4.2's reasons to redraw a control whose own item did not change.
bool RedrawReason(SettingsInstance* instance, const DialogDescriptor* page, const ControlDescriptor* control) {
  if (const auto* adjust = reinterpret_cast<const ExtraPictureAdjust*>(CtrlGetExtra(control, kExtraPictureAdjust))) {
    for (uint16_t id : adjust->ids) {
      // An id of 0 is an unused slot.
      if (id != 0 && ItemChanged(instance, id)) return true;
    }
  }
  if (const auto* preview = reinterpret_cast<const ExtraPreviewItems*>(CtrlGetExtra(control, kExtraPreviewItems))) {
    for (uint16_t id : preview->ids) {
      if (id != 0 && ItemChanged(instance, id)) return true;
    }
    if (ItemGetValue(instance, Item::zdmFuncSelectWaterMark) != 0 && ItemChanged(instance, Item::zdmFuncSelectWaterMark)) {
      return true;
    }
  }
  // While zdmFuncSelectCopyProtect is on, a change in items 512 to 529, 521 excepted, is a reason
  // for whichever control is asked about, not for particular ones.
  if (ItemGetValue(instance, Item::zdmFuncSelectCopyProtect) != 0) {
    for (uint32_t id = 512; id <= 529; ++id) {
      if (id != 521 && ItemChanged(instance, id)) return true;
    }
  }
  if (page->dialogId == 1017 || page->dialogId == 1041) {
    for (uint32_t id : {918u, 919u, 342u, 343u, 346u, 347u, 1163u, 1164u, 1165u, 1166u, 1167u, 1168u}) {
      if (ItemChanged(instance, id)) return true;
    }
  }
  if (page->dialogId == 4024) {
    for (uint32_t id : {604u, 605u, 606u}) {
      if (ItemChanged(instance, id)) return true;
    }
  }
  if (page->dialogId == 4031 && ItemChanged(instance, 10422)) return true;
  return false;
}

void RemoveIcon(DialogDescriptor* page, const ControlDescriptor* control) {
  if (HWND icon = PageFindInfoIcon(page, control)) DestroyWindow(icon);
}

void ShowIcon(DialogDescriptor* page, ControlDescriptor* control) {
  // A control has at most one icon, so repeated calls do nothing.
  if (PageFindInfoIcon(page, control) != nullptr) return;
  RECT r{};
  GetWindowRect(control->hwnd, &r);
  MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&r), 2);
  // The icon stands directly left of the control and is held at the page's edge: a control at 12
  // would put it at -8, so it goes to 0.
  const int x = std::max(0, static_cast<int>(r.left) - kIconSize);
  // Beside a control lower than 20 pixels the bottoms are aligned: from 50 to 64 the icon starts
  // at 44. Beside a taller one the tops are.
  const int y = std::max(0, r.bottom - r.top < kIconSize ? static_cast<int>(r.bottom) - kIconSize : static_cast<int>(r.top));
  HWND icon = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP, x, y,
                              kIconSize, kIconSize, page->hwnd, nullptr, nullptr, nullptr);
  if (icon == nullptr) return;
  // Ties the icon to its control; PageFindInfoIcon compares this pointer.
  SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  InfoIconSubclass(icon);
  // Puts the icon right behind its control in the window order, which is also the tab order.
  SetWindowPos(icon, control->hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Steps 4.6 and 4.7: the enabled state of the window and the icon.
void SyncEnabled(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  // Bits 0 and 1 of state mean hidden, bits 2 and 3 disabled; the caller must have set them
  // before.
  const bool hidden = (control->state & 0x3) != 0;
  const bool disabled = (control->state & 0xC) != 0;
  const bool hasReason = control->refusalStringId != 0 || control->lockKind != 0;
  const bool marked = control->refusalStringId != 0 || (control->marks & 1) != 0;
  // True when the window does not match the wanted state. EnableWindow is called just then, which
  // spares needless repainting.
  if ((IsWindowEnabled(control->hwnd) != 0) == disabled) {
    // Control 2164 may be disabled here but is not enabled again.
    if (disabled || control->controlId != 2164) EnableWindow(control->hwnd, disabled ? FALSE : TRUE);
    if (IsSpin(control->kind)) EnableScrollBar(control->hwnd, SB_CTL, disabled ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    if (control->kind == kKindPresetList || control->kind == kKindPictureList) {
      InvalidateRect(control->hwnd, nullptr, TRUE);
    }
    if (hidden || !hasReason) return;
    const bool excepted = (ItemGetValue(instance, Item::zdmOSKind) == 1 || ItemGetValue(instance, Item::zdmOSKind) == 2) &&
                          ItemGetValue(instance, Item::zdmNoPermission) == 1 &&
                          ItemGetValue(instance, Item::zdmCallSrc) == 1;
    // Under these conditions the reason is wiped, so later passes find nothing to explain with an
    // icon.
    if (excepted) {
      control->refusalStringId = 0;
      control->lockKind = 0;
      control->lockItemId = 0;
      return;
    }
    if ((disabled && marked) || CtrlIsLocked(instance, control) != 0) {
      ShowIcon(page, control);
    } else {
      RemoveIcon(page, control);
    }
    return;
  }
  if (hidden || !hasReason) {
    if (!disabled || !marked) RemoveIcon(page, control);
    return;
  }
  // The window was already in the right state. A lock calls for the icon, and a disabled control
  // that is marked keeps whatever icon it has.
  if (CtrlIsLocked(instance, control) != 0) {
    ShowIcon(page, control);
  } else if (!disabled || !marked) {
    RemoveIcon(page, control);
  }
}

bool IsControlWindow(const DialogDescriptor* page, HWND window) {
  const int id = GetDlgCtrlID(window);
  for (int i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].controlId == id) return true;
  }
  return false;
}

void MoveFocusOffDisabled(HWND focus) {
  // A disabled window gets no keyboard input, so leaving the focus there would make the page deaf
  // to keys.
  if (focus == nullptr || !IsWindow(focus) || IsWindowEnabled(focus)) return;
  HWND next = GetWindow(focus, GW_HWNDNEXT);
  bool wrapped = false;
  while (next != focus) {
    if (next == nullptr) {
      // The search goes to the end of the siblings and once more from the first. A second end
      // means the starting window is no longer among them, and stopping here prevents an endless
      // loop.
      if (wrapped) return;
      wrapped = true;
      next = GetWindow(focus, GW_HWNDFIRST);
      continue;
    }
    if (IsWindowEnabled(next) && OwnVisible(next)) {
      SetFocus(next);
      return;
    }
    next = GetWindow(next, GW_HWNDNEXT);
  }
}

}  // namespace

HWND PageFindInfoIcon(DialogDescriptor* page, const ControlDescriptor* control) {
  if (page == nullptr || page->hwnd == nullptr) return nullptr;
  for (HWND child = GetWindow(page->hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(child, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(InfoIconProc)) continue;
    // Without a control the first icon on the page will do.
    if (control == nullptr || GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control)) {
      return child;
    }
  }
  return nullptr;
}

int PageAnyItemChanged(SettingsInstance* instance) {
  if (instance == nullptr) return 0;
  for (uint32_t i = 0; i < instance->itemCount; ++i) {
    if (Changed(&instance->items[i])) return 1;
  }
  return 0;
}

void PageClearItemChanges(SettingsInstance* instance) {
  if (instance == nullptr) return;
  for (uint32_t i = 0; i < instance->itemCount; ++i) instance->items[i].stateBits &= ~kItemStateWriteMask;
}

void PageRefresh(SettingsInstance* instance, DialogDescriptor* page, int force) {
  if (instance == nullptr || instance->state == nullptr || page == nullptr) return;
  InstanceState& st = *instance->state;
  if (st.pageInitPending != 0) return;
  // Remembered before controls are disabled or hidden below, for the focus check at the end.
  HWND focus = GetFocus();
  // Updating a control can send messages that ask for another refresh; these requests are dropped.
  if (st.refreshRunning != 0) return;
  st.refreshRunning = 1;

  // Must run before force marks the items. With zdmPresetNo marked as well, a real edit would be
  // taken for a change of preset and missed.
  TurnPresetCustom(instance, page);

  bool dirty = false;
  if (st.pageDirty != 0) {
    for (uint32_t i = 0; i < instance->itemCount && !dirty; ++i) {
      const SettingItem& item = instance->items[i];
      // A changed number of copies alone does not make the preset list repaint.
      dirty = item.id != Item::dmCopies && (item.stateBits & kItemStateWriteMask) == 1;
    }
  }
  st.pageDirty = 0;
  // Also ahead of the forced marking, so a forced refresh rebuilds the layout choices just for a
  // real change of orientation.
  if (ItemChanged(instance, Item::dmOrientation)) PageReinitLayoutChoices(instance);
  if (force) {
    for (uint32_t i = 0; i < instance->itemCount; ++i) {
      // The mark makes the controls' items look changed, so the loop below does not pass them
      // over.
      instance->items[i].stateBits = (instance->items[i].stateBits & ~kItemStateWriteMask) | 1;
    }
  }

  for (int i = 0; i < page->controlCount; ++i) {
    ControlDescriptor* control = &page->controls[i];
    if (control->hwnd == nullptr && page->hwnd != nullptr) control->hwnd = GetDlgItem(page->hwnd, control->controlId);
    if (control->hwnd == nullptr) continue;

    if ((force || dirty) && control->kind == kKindPresetList && OwnVisible(control->hwnd)) {
      InvalidateRect(control->hwnd, nullptr, TRUE);
    }
    // Keeps the class bits that the control carries and that are also requested. They are cleared
    // after it was initialised, so a bit is served once.
    const uint32_t classes = control->flags & InstGetChangeFlags(instance) & kChangeReinitClasses;
    if (classes != 0) {
      CtrlInit(instance, page, control);
      InstClearChangeFlags(instance, classes);
    } else if (CtrlDisabledNeedsRefresh(instance, page, control) != 0 ||
               CtrlHiddenNeedsRefresh(instance, control) != 0) {
      // For the list kinds a changed rule state may alter the choices, so the list is filled again
      // unless its flag or mark 2 forbids it.
      if (control->kind >= kKindListBox && control->kind <= kKindCheckList &&
          (control->flags & kControlKeepList) == 0 && (control->marks & 2) == 0) {
        CtrlInit(instance, page, control);
      }
    } else if (!force && !Changed(control->item) && !RedrawReason(instance, page, control)) {
      RECT update{};
      // Nothing has changed, so the control is skipped unless part of it waits to be painted.
      // Control 2406 goes on regardless.
      if (control->controlId != 2406 && !GetUpdateRect(control->hwnd, &update, FALSE)) continue;
    }
    control->marks &= ~2u;

    uint16_t hidden = control->state & 0x3;
    if (control->node != nullptr) {
      hidden = static_cast<uint16_t>(CtrlHiddenState(instance, control->node, control->controlId) & 0x3);
    }
    // The options dialog's Cancel is hidden only while the first-use preset
    // installation shows the dialog; without a feature nothing else would
    // show it again.
    if (page->dialogId == 1011 && control->controlId == 2) {
      if (st.firstRunOptions == 1) {
        hidden = 1;
      } else if (control->node == nullptr) {
        hidden = 0;
      }
    }
    control->state = static_cast<uint16_t>((control->state & ~0x3) | hidden);
    // A hidden control is disabled too, so its shortcut key cannot trigger it. Hidden 1 gives
    // state 5, that is 1 plus 1 << 2; disabled alone gives 4.
    const uint16_t disabled =
        hidden != 0 ? 1 : static_cast<uint16_t>(CtrlDisabledState(instance, page, control) & 0x3);
    control->state = static_cast<uint16_t>((control->state & ~0xC) | (disabled << 2));

    SyncEnabled(instance, page, control);

    if (OwnVisible(control->hwnd) != (hidden == 0)) ShowWindow(control->hwnd, hidden == 0 ? SW_SHOW : SW_HIDE);
    if (hidden == 0 || (control->flags & kControlUpdateHidden) != 0) {
      // A disabled spin is not updated, and a hidden control just when its flag asks for it.
      if (!(IsSpin(control->kind) && disabled != 0)) CtrlUpdate(instance, page, control);
    }
  }

  // Not before the loop is done, because controls further down the table still need the marks.
  PageClearItemChanges(instance);
  for (HWND child = GetWindow(page->hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(child, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(InfoIconProc)) {
      InvalidateRect(child, nullptr, TRUE);
    }
  }
  MoveFocusOffDisabled(focus);
  st.refreshRunning = 0;
}

void PageLayoutChildren(SettingsInstance* instance, HWND pageWindow) {
  if (instance == nullptr || instance->state == nullptr || pageWindow == nullptr) return;
  DialogDescriptor* page = PageFindByWindow(instance, pageWindow);
  RECT client{};
  GetClientRect(pageWindow, &client);
  const int roomX = client.right - client.left - 3;
  const int roomY = client.bottom - client.top - 3;
  // The extent starts at the room available, so scaling happens just when a child sticks out to
  // the right or below.
  int extentX = roomX, extentY = roomY;
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&r), 2);
    extentX = std::max(extentX, static_cast<int>(r.right));
    extentY = std::max(extentY, static_cast<int>(r.bottom));
  }
  const bool scale = extentX > roomX || extentY > roomY;
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (scale && roomX > 0 && roomY > 0) {
      RECT r{};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&r), 2);
      // The edges are scaled, not the width, so children that touch go on touching. With room 400
      // and extent 500, a child from 100 to 300 moves to 80 to 240.
      const int left = MulDiv(r.left, roomX, extentX), right = MulDiv(r.right, roomX, extentX);
      const int top = MulDiv(r.top, roomY, extentY), bottom = MulDiv(r.bottom, roomY, extentY);
      MoveWindow(child, left, top, right - left, bottom - top, TRUE);
    }
    // Texts and frames without a descriptor are shown here. The page's controls wait for
    // PageRefresh, which knows whether they are hidden.
    if (page == nullptr || !IsControlWindow(page, child)) ShowWindow(child, SW_SHOW);
  }
  EnableWindow(pageWindow, TRUE);
  // Must come before the refresh, which would otherwise return at once. The marks left by filling
  // the controls are cleared too, or they would pass for edits and turn the preset custom.
  instance->state->pageInitPending = 0;
  PageClearItemChanges(instance);
  PageRefresh(instance, page, 1);
}

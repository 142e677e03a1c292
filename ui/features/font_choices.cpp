// Font choices of the watermark row: the face combos of the text-watermark
// editor, the header and footer dialog and the copy-guard dialog, and the
// one-time re-layout of the header and footer dialog.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/desktop_fonts.h"
#include "platform/display.h"
#include "platform/text.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_refresh.h"
#include "ui/features/font_subst.h"
#include "ui/features/watermarks.h"

namespace {

// Fills the font combos with the machine's TrueType faces and keeps two settings in step for each:
// the row number in the combo's own item and the face name in a face item. The page handlers at
// the end route messages by control id to FontComboHandler or FontDefaultButtonHandler, which lead
// to a fill, a selection or a reset, and TakeRow stores whatever row they settle on. Row numbers
// depend on the fonts installed, so a fill looks the row up by face name. HeaderFooterRelayout is
// separate: it moves the windows of one dialog and touches no setting.
constexpr uint32_t kFaceChars = kInstTextChars;
// The margin edits of 1024.
constexpr uint16_t kMarginEdits[] = {2352, 2355, 2396, 2605};
// The edge, crop and creep controls 1024 folds away.
constexpr uint16_t kFoldedFirst = 3181;
// Both ends are folded, so 3181 to 3195 makes 15 ids. 3196 and 3197 keep their place, which is why
// 3198 and 3209 are listed apart.
constexpr uint16_t kFoldedLast = 3195;
constexpr uint16_t kFoldedMore[] = {3198, 3209};
// The buttons that move up to the marker.
constexpr uint16_t kRaisedButtons[] = {IDOK, IDCANCEL, 9, kHeaderFooterDefault};

// The text of a combo row into text (kFaceChars); false for no such row or
// a row too long.
bool RowText(HWND combo, LRESULT row, WCHAR* text) {
  text[0] = 0;
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
  // A missing row gives CB_ERR, which is negative. A length equal to kFaceChars is refused too,
  // because the terminator needs the last place.
  if (length < 0 || length >= static_cast<LRESULT>(kFaceChars)) return false;
  return SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text)) != CB_ERR;
}

// The first row whose text is face, case included; -1 for none.
LRESULT FindFace(HWND combo, const WCHAR* face, WCHAR* scratch) {
  const LRESULT rows = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < rows; ++row) {
    // Each row overwrites scratch, so scratch and face must be different buffers. A row that
    // cannot be read is passed over and does not end the search.
    if (RowText(combo, row, scratch) && std::u16string_view(scratch) == face) return row;
  }
  return -1;
}

// The current face of the item into face (kFaceChars); empty when the item
// is missing or its text would not fit.
void ReadFace(SettingsInstance* inst, uint32_t id, WCHAR* face) {
  face[0] = 0;
  SettingItem* item = ItemFind(inst, id);
  if (item != nullptr && ItemLength(item) < kFaceChars) ItemGetString(inst, item, face);
}

void WriteFace(SettingsInstance* inst, uint32_t id, const WCHAR* face) {
  if (SettingItem* item = ItemFind(inst, id); item != nullptr) ItemSetString(inst, item, face);
}

// Selects row, keeps it in the combo's item and its text in the face item.
void TakeRow(SettingsInstance* inst, ControlDescriptor* combo, LRESULT row, uint32_t faceItem) {
  WCHAR text[kFaceChars];
  // The text is read before anything changes, so a bad row, such as row 0 of an empty combo,
  // leaves the selection and both items as they were.
  if (!RowText(combo->hwnd, row, text)) return;
  SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  CtrlSetValue(inst, combo, static_cast<uint64_t>(row));
  WriteFace(inst, faceItem, text);
}

// A null dialog gives a null window, which ClientRect and Fold both accept, so callers need no
// check of their own.
HWND Child(HWND dialog, uint16_t id) { return dialog != nullptr ? GetDlgItem(dialog, id) : nullptr; }

// The window's rectangle in the dialog's client coordinates.
bool ClientRect(HWND dialog, HWND window, RECT* rect) {
  if (window == nullptr || GetWindowRect(window, rect) == 0) return false;
  return RectScreenToClient(dialog, rect) != 0;
}

// With SWP_NOZORDER the null insert-after window in the calls below is ignored.
constexpr UINT kPlace = SWP_NOZORDER | SWP_NOACTIVATE;

// The control shrinks to one pixel at the marker's corner but still exists, so GetDlgItem goes on
// finding it.
void Fold(HWND dialog, uint16_t id, const RECT& marker) {
  if (HWND w = Child(dialog, id); w != nullptr) SetWindowPos(w, nullptr, marker.left, marker.top, 1, 1, kPlace);
}

}  // namespace

// Adds to the rows already there, so the caller empties the combo first. The face item changes
// only when its face is not among the rows.
void FillFontCombo(SettingsInstance* inst, DialogDescriptor*, ControlDescriptor* combo, uint32_t faceItem) {
  if (inst == nullptr || inst->state == nullptr || combo == nullptr || combo->hwnd == nullptr) return;
  HWND window = combo->hwnd;
  FontEnumContext context{inst, combo, inst->state->textBuffer};
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  EnumFontFamiliesW(dc, nullptr, &FontEnumCallback, reinterpret_cast<LPARAM>(&context));
  ReleaseDC(desktop, dc);
  const LRESULT rows = SendMessageW(window, CB_GETCOUNT, 0, 0);
  // The callback stores each row's index as it is added, which goes stale if the combo sorts:
  // Tahoma added first gets 0, then Arial takes row 0 and Tahoma moves to 1. Numbering again after
  // the last insertion puts that right.
  for (LRESULT row = 0; row < rows; ++row) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(row), row);
  // With no faces at all the stored name stays, ready for a later fill.
  if (rows <= 0) return;
  WCHAR face[kFaceChars], scratch[kFaceChars];
  ReadFace(inst, faceItem, face);
  LRESULT row = face[0] != 0 ? FindFace(window, face, scratch) : -1;
  if (row >= 0) {
    SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // The stored name already equals the row's text, so only the row number is written.
    CtrlSetValue(inst, combo, static_cast<uint64_t>(row));
    return;
  }
  FontGetDefaultFace(inst, face, static_cast<int>(kFaceChars));
  row = FindFace(window, face, scratch);
  // The stored face is replaced here: with Courier New and Arial installed and Arial the default,
  // a stored Gone Sans becomes Arial. If the default is missing too, row 0 is taken.
  TakeRow(inst, combo, row >= 0 ? row : 0, faceItem);
}

void FontComboSelect(SettingsInstance* inst, DialogDescriptor*, ControlDescriptor* combo, uint32_t faceItem) {
  if (inst == nullptr || combo == nullptr || combo->hwnd == nullptr) return;
  const LRESULT row = SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0);
  if (row >= 0) TakeRow(inst, combo, row, faceItem);
}

void FontComboResetDefault(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor*, uint32_t faceItem,
                           uint16_t comboId) {
  if (inst == nullptr || page == nullptr) return;
  ControlDescriptor* combo = DialogFindControlById(inst, page, comboId);
  if (combo == nullptr || combo->hwnd == nullptr) return;
  WCHAR face[kFaceChars], scratch[kFaceChars];
  face[0] = 0;
  // Both conditions must hold. Then the two dialogs below go back to the face held in their item,
  // while another page, such as the text editor, still gets the default face.
  const bool locked = UcfIsFeatureEnabled(inst, 2, 0) != 0 && LockIsDefault(inst) != 0;
  if (locked && page->dialogId == kPageHeaderFooter) {
    ReadFace(inst, Item::zdmHFFontName, face);
  } else if (locked && page->dialogId == kPageCopyGuard) {
    ReadFace(inst, Item::zdmCopyProtectFontName, face);
  } else {
    FontGetDefaultFace(inst, face, static_cast<int>(kFaceChars));
  }
  const LRESULT row = FindFace(combo->hwnd, face, scratch);
  TakeRow(inst, combo, row >= 0 ? row : 0, faceItem);
}

int FontComboHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* combo, UINT message,
                     WPARAM wParam, uint32_t faceItem) {
  if (message == WM_INITDIALOG) {
    // Without this a second init would list every face twice.
    if (combo->hwnd != nullptr) SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
    FillFontCombo(inst, page, combo, faceItem);
    CtrlUpdate(inst, page, combo);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  if (HIWORD(wParam) == CBN_SELCHANGE) FontComboSelect(inst, page, combo, faceItem);
  // Other combo notifications, such as opening the list, also count as handled though nothing is
  // done for them.
  return 1;
}

int FontDefaultButtonHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* button,
                             UINT message, WPARAM wParam, LPARAM lParam, uint32_t faceItem, uint16_t comboId) {
  if (message != WM_COMMAND) return 0;
  // The button's general command runs first, so the face chosen by the reset is the one that
  // stands.
  CtrlDispatchCommand(inst, page, button, wParam, lParam);
  FontComboResetDefault(inst, page, button, faceItem, comboId);
  return 1;
}

// Converts in place and returns 1 in every case, a null rect included.
int RectScreenToClient(HWND window, RECT* rect) {
  if (rect == nullptr) return 1;
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return 1;
}

void HeaderFooterRelayout(DialogDescriptor* page) {
  HWND dialog = page != nullptr ? page->hwnd : nullptr;
  RECT marker{}, ok{};
  // Marker and OK button are both measured before anything moves, since the new height needs the
  // old distance between them. If either is missing, the dialog stays as it is.
  if (!ClientRect(dialog, Child(dialog, kHeaderFooterMarker), &marker)) return;
  if (!ClientRect(dialog, Child(dialog, IDOK), &ok)) return;
  // Done already: the buttons stand on the marker.
  if (ok.top == marker.top) return;
  for (uint16_t id = kFoldedFirst; id <= kFoldedLast; ++id) Fold(dialog, id, marker);
  for (uint16_t id : kFoldedMore) Fold(dialog, id, marker);
  for (uint16_t id : kRaisedButtons) {
    RECT r{};
    if (HWND w = Child(dialog, id); ClientRect(dialog, w, &r)) {
      // Only the top changes; left edge and size are kept.
      SetWindowPos(w, nullptr, r.left, marker.top, r.right - r.left, r.bottom - r.top, kPlace);
    }
  }
  RECT unit{}, label{};
  HWND unitWindow = Child(dialog, kHeaderFooterUnit);
  if (ClientRect(dialog, unitWindow, &unit) && ClientRect(dialog, Child(dialog, kHeaderFooterUnitLabel), &label)) {
    SetWindowPos(unitWindow, nullptr, unit.left, label.top, unit.right - unit.left, unit.bottom - unit.top, kPlace);
  }
  RECT frame{}, parent{};
  if (GetWindowRect(dialog, &frame) == 0) return;
  HWND parentWindow = GetParent(dialog);
  // Without a parent the dialog's own frame stands in, so it keeps its left edge and moves down by
  // one button height.
  if (parentWindow == nullptr || GetWindowRect(parentWindow, &parent) == 0) parent = frame;
  const int okHeight = ok.bottom - ok.top;
  // The strip between the marker's bottom and the old button top is cut out. With a frame 400
  // high, OK at 350 and the marker ending at 160, the new height is 400 - 190 = 210.
  const int height = (frame.bottom - frame.top) - (ok.top - marker.bottom);
  SetWindowPos(dialog, nullptr, parent.left, parent.top + okHeight, frame.right - frame.left, height, kPlace);
}

int HeaderFooterFontHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
  const uint16_t id = control->controlId;
  if (id == kHeaderFooterFont) return FontComboHandler(inst, page, control, message, wParam, Item::zdmHFFontName);
  if (id == kHeaderFooterDefault) {
    return FontDefaultButtonHandler(inst, page, control, message, wParam, lParam, Item::zdmHFFontName,
                                    kHeaderFooterFont);
  }
  if (std::find(std::begin(kMarginEdits), std::end(kMarginEdits), id) == std::end(kMarginEdits)) return 0;
  // Other messages of the margin edits return 0 and so remain unhandled here.
  if (message != WM_COMMAND || (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE)) return 0;
  CtrlDispatchCommand(inst, page, control, wParam, lParam);
  // The refresh comes after the dispatch so that it works from the state the edit's command has
  // left.
  PageRefresh(inst, page, 1);
  return 1;
}

int CopyGuardFontHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  const uint16_t id = control->controlId;
  if (id == kCopyGuardFont) return FontComboHandler(inst, page, control, message, wParam, Item::zdmCopyProtectFontName);
  if (id == kCopyGuardDefault) {
    return FontDefaultButtonHandler(inst, page, control, message, wParam, lParam, Item::zdmCopyProtectFontName,
                                    kCopyGuardFont);
  }
  return 0;
}

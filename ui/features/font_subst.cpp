// The font-substitution row of the feature-module table.
#include "ui/features/font_subst.h"

#include <cstring>

#include "platform/commctrl.h"
#include "platform/desktop_fonts.h"
#include "platform/display.h"
#include "platform/text.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/font_tables.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/page_refresh.h"
#include "ui/features/module_table.h"
#include "ui/features/owner_draw.h"
#include "ui/services/font_substitution.h"

namespace {

// Lets the user pair TrueType families with device fonts in two list boxes. The text of each
// family row holds both names, so while the page is open the rows themselves are the working copy
// of the pairs. Choosing a family shows its device font; choosing a device font rewrites the
// family's row, and CollectFontSubstitutions then builds the whole table anew from the rows.
// FontEnumCallback also serves the plain font combos. Nearly every step reads rows into the
// instance's one text buffer, so a text needed beyond the next read must be copied first.
constexpr uint16_t kPageFonts = 1009;
constexpr uint16_t kPageUserFonts = 4004;
constexpr uint16_t kListFamilies = 2385;
constexpr uint16_t kListDeviceFonts = 2384;
constexpr uint16_t kEditFace = 2383;
constexpr uint16_t kEditUserFace = 2291;
constexpr uint16_t kButtonDefault = 2386;
// The face part of a row is read up to this character.
constexpr uint32_t kFaceCut = 32;
constexpr uint32_t kTextChars = kInstTextChars;  // 1025

uint32_t Length(const WCHAR* text) { return static_cast<uint32_t>(StrLenW(text, kTextChars)); }

// Exact comparison, case included.
bool Same(const WCHAR* a, const WCHAR* b) {
  // Stops at the first difference or at the end of a. A mere beginning is not equal: for Arial and
  // Arial Black the terminator is compared with a blank.
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Either of the two bits 4 and 8 is enough.
bool Disabled(const ControlDescriptor* control) { return (control->state & 0xCu) != 0; }

HWND PageItem(DialogDescriptor* page, uint16_t id) {
  return page != nullptr && page->hwnd != nullptr ? GetDlgItem(page->hwnd, id) : nullptr;
}

// The text of row index of list into text; false when there is none or it
// does not fit.
bool RowText(HWND list, LRESULT index, WCHAR* text) {
  text[0] = 0;
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // LB_ERR is negative. A text of exactly kTextChars characters is refused, as its terminator
  // would not fit.
  if (length < 0 || length >= static_cast<LRESULT>(kTextChars)) return false;
  return SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) != LB_ERR;
}

// The face part of a row text: cut at character 32, trailing blanks gone.
void FacePart(const WCHAR* row, WCHAR* face, uint32_t chars) {
  uint32_t n = 0;
  while (n < kFaceCut && row[n] != 0) ++n;
  while (n > 0 && row[n - 1] == u' ') --n;
  // For a name of 32 characters a buffer of 33 keeps it whole, while one of 32 keeps 31 and the
  // terminator.
  if (n >= chars) n = chars - 1;
  std::memcpy(face, row, n * sizeof(WCHAR));
  face[n] = 0;
}

// The device-font part of a row text (empty for a short row).
const WCHAR* DevicePart(const WCHAR* row) {
  // Points into row itself, so the result holds only until that buffer is written again.
  return Length(row) >= kFontRowDeviceStart ? row + kFontRowDeviceStart : u"";
}

// Copies at most chars - 1 characters and terminates.
void CopyBounded(WCHAR* out, const WCHAR* in, uint32_t chars) { StrCopyW(out, chars, in); }

void ShowFace(DialogDescriptor* page, const WCHAR* face) {
  if (page == nullptr || page->hwnd == nullptr) return;
  // Both edits are tried; an id the page does not have makes its call fail without effect, so one
  // function serves both pages.
  SetDlgItemTextW(page->hwnd, kEditFace, face);
  SetDlgItemTextW(page->hwnd, kEditUserFace, face);
}

void SendChanged(DialogDescriptor* page) {
  if (page == nullptr || page->hwnd == nullptr) return;
  // Tells the property sheet that this page has unsaved changes.
  SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
}

// Selects the row of the device-font list whose text equals name.
void SelectDeviceFont(SettingsInstance* inst, DialogDescriptor* page, const WCHAR* name) {
  // name must not lie in the instance's text buffer, which the search below overwrites with each
  // row.
  HWND list = PageItem(page, kListDeviceFonts);
  if (list == nullptr) return;
  WCHAR* text = inst->state->textBuffer;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  LRESULT found = -1;
  for (LRESULT i = 0; i < count && found < 0; ++i) {
    if (RowText(list, i, text) && Same(text, name)) found = i;
  }
  // With no match found is -1, which clears the selection. Selecting by message raises no
  // LBN_SELCHANGE, so DeviceFontChosen does not run and the family's row stays as it is.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
  ControlDescriptor* control = DialogFindControlById(inst, page, kListDeviceFonts);
  // A user cannot scroll a disabled list, so the match is brought to the top.
  if (found >= 0 && control != nullptr && Disabled(control)) {
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(found), 0);
  }
}

int InitFamilies(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control) {
  HWND list = control->hwnd;
  if (list == nullptr) return 1;
  // Drawing is off while rows are added; the InvalidateRect at the end paints the finished list
  // once.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  FontEnumContext context{inst, control, inst->state->textBuffer};
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  EnumFontFamiliesW(dc, nullptr, &FontEnumCallback, reinterpret_cast<LPARAM>(&context));
  ReleaseDC(desktop, dc);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  WCHAR face[kFaceCut + 1] = {};
  // With no families the read fails, face stays empty and both edits are cleared.
  if (RowText(list, 0, inst->state->textBuffer)) FacePart(inst->state->textBuffer, face, kFaceCut + 1);
  ShowFace(page, face);
  if (HWND devices = PageItem(page, kListDeviceFonts); devices != nullptr) {
    SendMessageW(devices, LB_SETTOPINDEX, 0, 0);
    SendMessageW(devices, WM_HSCROLL, SB_LEFT, 0);
    // The device list starts without a selection; one appears when a family is picked.
    SendMessageW(devices, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

int InitDeviceFonts(SettingsInstance* inst, ControlDescriptor* control) {
  HWND list = control->hwnd;
  if (list == nullptr) return 1;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const uint32_t count = FontDeviceFontCount(inst);
  for (uint32_t i = 0; i < count; ++i) {
    const WCHAR* name = FontDeviceFontName(inst, i);
    // Names starting with @ are left out, so a row number here is not the device font's index, and
    // the other code therefore matches by name.
    if (name[0] != u'@') SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

// Both lists draw the face part at the left; the family list adds the
// device font from the middle with a line before it and one along the bottom.
int DrawRow(SettingsInstance* inst, ControlDescriptor* control, const DRAWITEMSTRUCT* item, bool withDevice) {
  if (!RowNeedsDrawing(item)) {
    RowDrawFocus(item);
    return 1;
  }
  HDC dc = item->hDC;
  WCHAR* text = inst->state->textBuffer;
  // An unreadable row goes on with an empty text, so its colours and lines are still handled.
  if (!RowText(item->hwndItem, item->itemID, text)) text[0] = 0;
  const RowColours colours = RowColoursBegin(dc, Disabled(control), (item->itemState & ODS_SELECTED) != 0);
  const RECT& r = item->rcItem;
  // For a row from 0 to 400 the middle is 200: the face gets 0 to 199, the line stands at 199 and
  // the device font starts at 200.
  const int middle = r.left + (r.right - r.left) / 2;
  WCHAR face[kFaceCut + 1] = {};
  CopyBounded(face, text, kFaceCut + 1);
  if (withDevice) {
    RECT left = {r.left, r.top, middle - 1, r.bottom};
    RECT right = {middle, r.top, r.right, r.bottom};
    RowDrawText(dc, left.left, left, face, Length(face));
    MoveToEx(dc, middle - 1, r.top, nullptr);
    LineTo(dc, middle - 1, r.bottom);
    const WCHAR* device = DevicePart(text);
    RowDrawText(dc, right.left, right, device, Length(device));
    // The bottom of a rectangle lies just outside it, so the last row of pixels is one higher.
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
  } else {
    RowDrawText(dc, r.left, r, face, Length(face));
  }
  RowColoursEnd(dc, colours);
  RowDrawFocus(item);
  return 1;
}

void FamilySelected(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control) {
  const LRESULT selected = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
  WCHAR* text = inst->state->textBuffer;
  if (selected < 0 || !RowText(control->hwnd, selected, text)) return;
  WCHAR face[kFaceCut + 1] = {};
  FacePart(text, face, kFaceCut + 1);
  WCHAR device[kTextChars] = {};
  // The device part must leave the shared buffer here, since SelectDeviceFont reads every row it
  // compares into that same buffer.
  CopyBounded(device, DevicePart(text), kTextChars);
  ShowFace(page, face);
  SelectDeviceFont(inst, page, device);
}

void DeviceFontChosen(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control) {
  HWND families = PageItem(page, kListFamilies);
  if (families == nullptr || control->hwnd == nullptr) return;
  const LRESULT row = SendMessageW(families, LB_GETCURSEL, 0, 0);
  const LRESULT chosen = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
  if (row < 0 || chosen < 0) return;
  // Held in an array of its own because the shared buffer is about to receive the family row.
  WCHAR device[kTextChars] = {};
  if (!RowText(control->hwnd, chosen, device)) return;
  WCHAR* text = inst->state->textBuffer;
  if (!RowText(families, row, text)) return;
  WCHAR face[kFaceCut + 1] = {};
  // The face is taken out before FontBuildRowText writes the new row over the buffer it came from.
  FacePart(text, face, kFaceCut + 1);
  FontBuildRowText(text, face, device);
  // A list box has no message to change a row's text. The new text goes in at row, which pushes
  // the old one to row + 1, where it is deleted; LB_INSERTSTRING does not sort, so the family
  // keeps its place.
  SendMessageW(families, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  SendMessageW(families, LB_DELETESTRING, static_cast<WPARAM>(row + 1), 0);
  SendMessageW(families, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  // Must follow the row change, as the table is read from the rows.
  CollectFontSubstitutions(inst, families);
  SendChanged(page);
}

}  // namespace

int FontSubstHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void*) {
  if (page == nullptr || (page->dialogId != kPageFonts && page->dialogId != kPageUserFonts)) return 0;
  return FontSubstitutionHandler(instance, page, control, message, wParam, lParam);
}

// text needs room for kTextChars characters and must not overlap face or device. A longer face is
// cut and a shorter one padded with blanks, so the device name always starts three characters
// after the face column.
void FontBuildRowText(WCHAR* text, const WCHAR* face, const WCHAR* device) {
  uint32_t n = 0;
  while (n < kFontRowFaceChars && face[n] != 0) {
    text[n] = face[n];
    ++n;
  }
  while (n < kFontRowFaceChars) text[n++] = u' ';
  text[n++] = u' ';
  text[n++] = u'>';
  text[n++] = u' ';
  CopyBounded(text + n, device, kTextChars - n);
}

int FontEnumCallback(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM lParam) {
  auto* context = reinterpret_cast<FontEnumContext*>(lParam);
  // Returning 1 keeps the enumeration going; 0 would end it, so skipped fonts return 1 too.
  if (font == nullptr || context == nullptr || context->control == nullptr) return 1;
  if ((fontType & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  WCHAR face[LF_FACESIZE] = {};
  CopyBounded(face, font->lfFaceName, LF_FACESIZE);
  HWND window = context->control->hwnd;
  // The control's id decides the kind of row: two names for the family list, the bare face for
  // anything else, which is taken to be a combo.
  if (context->control->controlId == kListFamilies) {
    FontBuildRowText(context->text, face, FontSubstituteFor(context->instance, face));
    SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(context->text));
  } else {
    const LRESULT index = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    // A negative index means the row could not be added.
    if (index >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(index), index);
  }
  return 1;
}

void CollectFontSubstitutions(SettingsInstance* inst, HWND list) {
  const LRESULT rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (rows < 0) return;
  WCHAR* text = inst->state->textBuffer;
  // The first device font stands for no substitution, so rows that name it are left out of the
  // table.
  const WCHAR* standard = FontDeviceFontName(inst, 0);
  uint32_t count = 0;
  for (LRESULT i = 0; i < rows; ++i) {
    // The first pass only counts, so that the table can be allocated in one piece.
    if (RowText(list, i, text) && !Same(DevicePart(text), standard)) ++count;
  }
  // The table's row count is a 16-bit item.
  if (count > 0xFFFF) count = 0xFFFF;
  auto* table = static_cast<FontSubstitutionPair*>(MemAllocZeroed(count * sizeof(FontSubstitutionPair)));
  if (table == nullptr) {
    // Without memory the instance is left with no substitutions.
    FontSetSubstTable(inst, 0, nullptr);
    return;
  }
  uint32_t n = 0;
  for (LRESULT i = 0; i < rows && n < count; ++i) {
    // The same test as in the counting pass. The bound on n matters once count has been cut to
    // 65535.
    if (!RowText(list, i, text) || Same(DevicePart(text), standard)) continue;
    FacePart(text, table[n].trueType, 32);
    // Both fields take 31 characters and a terminator.
    CopyBounded(table[n].device, DevicePart(text), 32);
    ++n;
  }
  // The table is handed over and not freed here; n is the number of pairs really filled.
  FontSetSubstTable(inst, static_cast<uint16_t>(n), table);
}

int FontSubstitutionHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
  if (inst == nullptr || inst->state == nullptr || control == nullptr) return 0;
  // A command that names another control is not handled, even when this control was passed along.
  if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
  const bool selectionChanged = message == WM_COMMAND && CtrlNotifyCode(wParam, lParam) == LBN_SELCHANGE;
  switch (control->controlId) {
    case kListFamilies:
      if (message == WM_INITDIALOG) return InitFamilies(inst, page, control);
      if (message == WM_DRAWITEM && lParam != 0) {
        return DrawRow(inst, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), true);
      }
      if (selectionChanged) {
        FamilySelected(inst, page, control);
        return 1;
      }
      return 0;
    case kListDeviceFonts:
      if (message == WM_INITDIALOG) return InitDeviceFonts(inst, control);
      if (message == WM_DRAWITEM && lParam != 0) {
        return DrawRow(inst, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), false);
      }
      if (selectionChanged) {
        DeviceFontChosen(inst, page, control);
        return 1;
      }
      return 0;
    case kButtonDefault:
      if (message != WM_COMMAND) return 0;
      // The table is emptied before the family list is initialised, because its rows take their
      // device names from the substitutions in force.
      FontSetSubstTable(inst, 0, nullptr);
      if (ControlDescriptor* families = DialogFindControlById(inst, page, kListFamilies); families != nullptr) {
        CtrlInit(inst, page, families);
      }
      SendChanged(page);
      PageRefresh(inst, page, 1);
      return 1;
    default:
      return 0;
  }
}

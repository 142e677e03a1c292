// The watermark list row of the feature-module table: the list combo of
// page 1003 with its check box and buttons, the three editors it opens, and
// the preview overlays drawn after a preview picture. Watermarks are the
// user setting list "Stamp"; entries 0-4 are fixed.
#include "ui/features/watermarks.h"

#include "platform/display.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/kind_pictures.h"
#include "ui/engine/message_boxes.h"
#include "ui/engine/preview_overlays.h"
#include "ui/engine/rule_apply.h"
#include "ui/features/module_table.h"
#include "ui/services/instance_guards.h"
#include "ui/services/ui_lists.h"

namespace {

constexpr uint16_t kStringFixedEntry = 10041;
constexpr uint16_t kStringConfirmDelete = 10029;
constexpr uint16_t kStringConfirmDeleteNoOverlay = 10063;
// Bits 2 and 3 of a control's state are one field: it is cleared with 0xC before 0x4 is put in.
constexpr uint32_t kDisabledBits = 0xCu;
constexpr uint32_t kDisabled = 0x4u;
// Bits 0 and 1 are a field as well, so it is masked and compared with 1 and not tested bit by bit.
constexpr uint32_t kHiddenBits = 0x3u;

// One watermark kind (item 117): its editor, the name edit that names the
// entry, the default button whose follow-up a new entry starts from, and
// the editor's caption when an entry is edited.
struct Kind {
  uint16_t kind;
  uint16_t dialog;
  uint16_t nameEdit;
  uint16_t defaultButton;
  uint16_t caption;
};
// The order matters: the three buttons for new entries pick their kind by index 0, 1 and 2, while
// the lookups below go by kind number or dialog.
constexpr Kind kKinds[] = {
    {1, kPageTextWatermark, kTextWatermarkName, kTextWatermarkDefault, 5005},
    {2, kPageImageWatermark, kImageWatermarkName, kImageWatermarkDefault, 5006},
    {3, kPageOverlay, kOverlayName, kOverlayDefault, 5007},
};

// Gives null for a number outside 1 to 3. Filling the list then shows an error text for the row,
// and editing opens no editor.
const Kind* KindOf(uint64_t kind) {
  for (const Kind& k : kKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

// Gives null for the list page itself, which is how InitPage tells it from an editor.
const Kind* KindOfDialog(uint16_t dialog) {
  for (const Kind& k : kKinds) {
    if (k.dialog == dialog) return &k;
  }
  return nullptr;
}

// The texts emptied when an editor starts a new entry.
constexpr uint16_t kEditorTexts[] = {kTextWatermarkName, kImageWatermarkName, kOverlayName,
                                     kTextWatermarkText, kImageWatermarkFile, kOverlayFile};

// Returns the list only when it has a window, so callers can send it messages without a further
// check.
ControlDescriptor* ListOf(SettingsInstance* inst, DialogDescriptor* page) {
  ControlDescriptor* list = DialogFindControlById(inst, page, kWatermarkList);
  return list != nullptr && list->hwnd != nullptr ? list : nullptr;
}

int Rows(const ControlDescriptor* list) {
  const LRESULT n = SendMessageW(list->hwnd, CB_GETCOUNT, 0, 0);
  // CB_GETCOUNT answers -1 on failure, which counts as an empty list.
  return n > 0 ? static_cast<int>(n) : 0;
}

// Gives -1 when no row is selected. The checks for fixed entries rely on this, as -1 is below the
// first entry that can be deleted.
int Selection(const ControlDescriptor* list) {
  return static_cast<int>(SendMessageW(list->hwnd, CB_GETCURSEL, 0, 0));
}

void Select(const ControlDescriptor* list, int row) {
  // Setting the selection by message sends no CBN_SELCHANGE, so it loads no entry; callers that
  // need the entry's settings load them themselves.
  SendMessageW(list->hwnd, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

// The item holds the number of the current entry, which is also its row in the combo and its index
// in the stored list. Adding, editing and deleting must keep the three in step.
int ListValue(SettingsInstance* inst) { return static_cast<int>(ItemGetCodeById(inst, Item::zdmWmID)); }
void SetListValue(SettingsInstance* inst, int row) { ItemSetCodeById(inst, Item::zdmWmID, static_cast<uint64_t>(row)); }
// Loads entry row; the list's value is row even when the entry could not
// be read.
void LoadEntry(SettingsInstance* inst, int row) {
  ListLoadStamp(inst, row);
  SetListValue(inst, row);
}

// Brings the row data back to the row numbers after rows were inserted or removed, which shifts
// the rows behind them.
void Renumber(const ControlDescriptor* list) {
  const int rows = Rows(list);
  for (int row = 0; row < rows; ++row) SendMessageW(list->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(row), row);
}

// The name of the loaded entry: the text of its kind's name edit.
void EntryName(SettingsInstance* inst, const Kind* kind, WCHAR* name) {
  name[0] = 0;
  if (kind == nullptr || CtrlGetText(inst, kind->nameEdit, name) == nullptr) name[0] = 0;
}

void Disable(ControlDescriptor* control) {
  // Replaces just the enable field and keeps the other bits: state 0x9 becomes 0x5.
  control->state = static_cast<uint16_t>((control->state & ~kDisabledBits) | kDisabled);
}

// 2089 on 272: one row per stored entry, named as its kind names it, read
// under an undo point so that the loads leave the settings as they were.
int FillList(SettingsInstance* inst, ControlDescriptor* list) {
  if (list->hwnd == nullptr) return 1;
  // A list that already has rows is left alone, so a second WM_INITDIALOG does not double the
  // entries.
  if (Rows(list) > 0) return 1;
  const int count = static_cast<int>(ListGetStampCount(inst));
  {
    UndoPoint undo(inst);
    // Borrows the instance's shared text buffer, so its former content is lost.
    WCHAR* name = inst->state->textBuffer;
    for (int i = 0; i < count && i < kWatermarkMaxEntries; ++i) {
      LoadEntry(inst, i);
      const Kind* kind = KindOf(ItemGetCodeById(inst, Item::zdmWmKind));
      if (kind != nullptr) {
        EntryName(inst, kind, name);
      } else {
        // An entry of unknown kind still gets a row. Skipping it would shift the later rows
        // against their entry numbers.
        StrCopyW(name, kInstTextChars, u"read error");
      }
      const LRESULT row = SendMessageW(list->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      if (row >= 0) SendMessageW(list->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(row), i);
    }
  }
  // Must come after the block above: the loop changes the entry number with every load, and the
  // end of the undo point brings back the one to select.
  Select(list, ListValue(inst));
  return 1;
}

void RepaintButtons(DialogDescriptor* page) {
  for (uint16_t id : {kWatermarkEdit, kWatermarkNewText, kWatermarkNewImage, kWatermarkNewOverlay}) {
    // A missing button has to be skipped, because InvalidateRect with a null window would repaint
    // all windows on the desktop.
    if (HWND button = GetDlgItem(page->hwnd, id); button != nullptr) InvalidateRect(button, nullptr, TRUE);
  }
}

// After an editor: the row selected and stored as entry row, the rows
// renumbered; the buttons repainted in every case.
int AfterEditor(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* list, bool ok, int row) {
  // A cancelled editor or a combo that refused the row (row -1) stores nothing. Otherwise the
  // current settings are saved as entry row: with five entries present a new one gets row 5 and is
  // saved as entry 5.
  if (ok && row >= 0 && Rows(list) > 0) {
    SetListValue(inst, row);
    Select(list, row);
    ListSaveStamp(inst, row);
    Renumber(list);
  }
  RepaintButtons(page);
  return 1;
}

int OpenEditor(SettingsInstance* inst, DialogDescriptor* page, const Kind* kind) {
  // Modal, so the call returns after the editor has closed. The caller has to set its request flag
  // beforehand, as InitPage reads it while the editor opens.
  const int answer = DlgOpen(inst, kDlgOpenModal, kind->dialog, page->hwnd);
  // A cancelled editor brings back the change flags of its opening, the
  // request among them: it must not reach the next dialog.
  InstClearChangeFlags(inst, kChangeEditorFollowUp | kChangeEditorCaption);
  return answer;
}

int NewEntry(SettingsInstance* inst, DialogDescriptor* page, const Kind* kind) {
  ControlDescriptor* list = ListOf(inst, page);
  if (list == nullptr) return 0;
  // The list holds at most 32 entries: a 33rd could never be shown.
  if (Rows(list) >= kWatermarkMaxEntries) return 1;
  // Concerns text watermarks alone: a new entry sets the item to 0, while editing an existing one
  // sets it to 1.
  if (kind->kind == 1 && UcfIsFeatureEnabled(inst, 2, 0) != 0) {
    ItemSetValue(inst, Item::wdmWorkFuncValidDefaultStamp, 0);
  }
  // The flag word carries two things: the request in the upper bits and the button's id in the
  // lower 16, which InitPage takes apart again.
  InstSetChangeFlags(inst, kChangeEditorFollowUp | kind->defaultButton);
  const bool ok = OpenEditor(inst, page, kind) == IDOK;
  int row = -1;
  if (ok) {
    // Set before the name is read and the entry saved, so the stored entry has the kind of the
    // button that was pressed.
    ItemSetCodeById(inst, Item::zdmWmKind, kind->kind);
    WCHAR name[kInstTextChars];
    EntryName(inst, kind, name);
    // A negative answer means the combo could not take the row; it is passed on and keeps
    // AfterEditor from saving an entry that has no row.
    row = static_cast<int>(SendMessageW(list->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
    if (row >= 0) Select(list, row);
  }
  return AfterEditor(inst, page, list, ok, row);
}

int EditEntry(SettingsInstance* inst, DialogDescriptor* page) {
  ControlDescriptor* list = ListOf(inst, page);
  if (list == nullptr) return 0;
  if (Rows(list) == 0) return 1;
  if (UcfIsFeatureEnabled(inst, 2, 0) != 0) ItemSetValue(inst, Item::wdmWorkFuncValidDefaultStamp, 1);
  // The kind comes from the loaded settings and not from the selected row, so the selected entry
  // must have been loaded before, as ListCommand does.
  const Kind* kind = KindOf(ItemGetCodeById(inst, Item::zdmWmKind));
  bool ok = false;
  int row = Selection(list);
  if (kind != nullptr) {
    // The lower 16 bits carry the caption's string id here, for example 5005 for the text editor.
    InstSetChangeFlags(inst, kChangeEditorCaption | kind->caption);
    ok = OpenEditor(inst, page, kind) == IDOK;
  }
  if (ok && row >= 0) {
    WCHAR name[kInstTextChars];
    EntryName(inst, kind, name);
    // A combo has no message to rename a row, so the new name goes in before the old one and the
    // old one is removed: for row 3 the old name moves to 4 and is deleted there. AfterEditor then
    // renews the row data.
    SendMessageW(list->hwnd, CB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name));
    SendMessageW(list->hwnd, CB_DELETESTRING, static_cast<WPARAM>(row + 1), 0);
    Select(list, row);
  }
  return AfterEditor(inst, page, list, ok, row);
}

int DeleteEntry(SettingsInstance* inst, DialogDescriptor* page) {
  ControlDescriptor* list = ListOf(inst, page);
  if (list == nullptr) return 1;
  const int s = Selection(list);
  // Also true when nothing is selected, as the selection is then -1; the same message is shown.
  if (s < kWatermarkFixedEntries) {
    DlgMessageOk(inst, page->hwnd, kStringFixedEntry);
    return 1;
  }
  const ControlDescriptor* overlay = DialogFindControlById(inst, page, kWatermarkNewOverlay);
  // A missing overlay button counts as not hidden, which leads to the ordinary question.
  const bool overlayHidden = overlay != nullptr && (overlay->state & kHiddenBits) == 1;
  const uint16_t question = overlayHidden ? kStringConfirmDeleteNoOverlay : kStringConfirmDelete;
  if (DlgMessageStyled(inst, page->hwnd, question, MB_ICONQUESTION, MB_OKCANCEL) != IDOK) return 1;
  // The row and the stored entry go together, so the entries behind them move up by one in both
  // places and the row numbers stay valid.
  SendMessageW(list->hwnd, CB_DELETESTRING, static_cast<WPARAM>(s), 0);
  ListDeleteStamp(inst, s);
  Renumber(list);
  int i = ListValue(inst);
  // If the number points past the end, entry 0 takes over: with seven entries, deleting number 6
  // leaves six rows, and a number still at 6 is out of range.
  if (i < 0 || i >= Rows(list)) i = 0;
  LoadEntry(inst, i);
  Select(list, i);
  InvalidateRect(list->hwnd, nullptr, TRUE);
  // Deleting also turns the watermark off. Item and check box are set together, since CheckBox
  // compares them and would take a difference for a click; BM_SETCHECK itself sends no click.
  ItemSetCodeById(inst, Item::zdmFuncSelectWaterMark, 0);
  if (HWND check = GetDlgItem(page->hwnd, kWatermarkCheck); check != nullptr) {
    SendMessageW(check, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  return 1;
}

// 2088: only a change of the box against item 60 counts.
int CheckBox(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* box, WPARAM wParam, LPARAM lParam) {
  if (box->hwnd == nullptr) return 0;
  const bool checked = SendMessageW(box->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const uint64_t on = ItemGetCodeById(inst, Item::zdmFuncSelectWaterMark);
  if (checked == (on != 0)) return 0;
  if (checked) {
    // Turning the watermark on loads the selected entry first, so the command below runs with that
    // entry's settings. Turning it off loads nothing.
    if (ControlDescriptor* list = ListOf(inst, page); list != nullptr) {
      if (const int s = Selection(list); s >= 0) LoadEntry(inst, s);
    }
  }
  CtrlDispatchCommand(inst, page, box, wParam, lParam);
  return 1;
}

int ListCommand(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* list, WPARAM wParam,
                LPARAM lParam) {
  // Other notifications, such as opening the drop-down or gaining focus, are not handled here.
  if (HIWORD(wParam) != CBN_SELCHANGE || list->hwnd == nullptr) return 0;
  if (const int s = Selection(list); s >= 0) LoadEntry(inst, s);
  CtrlDispatchCommand(inst, page, list, wParam, lParam);
  return 1;
}

// Page-level WM_INITDIALOG of 1003 and the editors: the two requests of the
// opener, then the kind of the editor.
void InitPage(SettingsInstance* inst, DialogDescriptor* page) {
  // Read once and kept, because the id in the lower 16 bits is still needed after the request is
  // cleared. There is room for one id, so an opener makes one request at a time.
  const uint32_t flags = InstGetChangeFlags(inst);
  if ((flags & kChangeEditorFollowUp) != 0) {
    // Cleared before the work starts, so nothing that runs below can find the request again.
    InstClearChangeFlags(inst, kChangeEditorFollowUp);
    const auto id = static_cast<uint16_t>(flags & 0xFFFFu);
    ControlDescriptor* button = DialogFindControlById(inst, page, id);
    // The default button's follow-up runs first and the texts are emptied after it, so texts it
    // fills in do not stay in the new entry. Without the button the call gets a null node and
    // command 0.
    PageApplyRuleResult(inst, page, button != nullptr ? button->node : nullptr,
                        button != nullptr ? button->commandCode : 0);
    // Empties the texts of the three editors together, whichever one is opening.
    for (uint16_t text : kEditorTexts) CtrlSetText(inst, text, u"");
    LOGFONTW font{};
    // WM_GETFONT gives null when the window uses the system font; the font name item then keeps
    // its value.
    auto dialogFont = reinterpret_cast<HANDLE>(SendMessageW(page->hwnd, WM_GETFONT, 0, 0));
    if (dialogFont != nullptr && GetObjectW(dialogFont, sizeof font, &font) > 0) {
      font.lfFaceName[LF_FACESIZE - 1] = 0;
      if (SettingItem* face = ItemFind(inst, Item::wdmWmFontName); face != nullptr) {
        ItemSetString(inst, face, font.lfFaceName);
      }
    }
  }
  if ((flags & kChangeEditorCaption) != 0) {
    InstClearChangeFlags(inst, kChangeEditorCaption);
    WCHAR caption[kInstTextChars] = {};
    ResLoadString(inst, flags & 0xFFFFu, caption, kInstTextChars, 0);
    // When the string cannot be loaded the dialog keeps the title it has.
    if (caption[0] != 0) SetWindowTextW(page->hwnd, caption);
  }
  // Comes last so that the kind matches the open editor even if the follow-up above changed it. On
  // the list page nothing is set.
  if (const Kind* kind = KindOfDialog(page->dialogId); kind != nullptr) {
    ItemSetCodeById(inst, Item::zdmWmKind, kind->kind);
  }
}

int EnableQuery(SettingsInstance* inst, UcfEnableQueryData* query) {
  // The query carries its pointers as integers, so they are turned back here and checked before
  // use.
  auto* control = reinterpret_cast<ControlDescriptor*>(static_cast<uintptr_t>(query->control));
  auto* page = reinterpret_cast<DialogDescriptor*>(static_cast<uintptr_t>(query->page));
  if (control == nullptr || page == nullptr) return 0;
  const uint16_t id = control->controlId;
  const bool remove = id == kWatermarkDelete;
  const bool add = id == kWatermarkNewText || id == kWatermarkNewImage || id == kWatermarkNewOverlay;
  if (!remove && !add) return 0;
  ControlDescriptor* list = ListOf(inst, page);
  if (list == nullptr) return 1;
  // Delete is off for the fixed entries 0 to 4 and when nothing is selected; the three new buttons
  // go off at 32 rows. The click handlers test the same limits.
  const bool disabled = remove ? Selection(list) < kWatermarkFixedEntries : Rows(list) >= kWatermarkMaxEntries;
  if (disabled) {
    Disable(control);
    // Marked as answered just when the button is disabled. Otherwise the control's state is left
    // as it was.
    query->answered = 1;
  }
  return 1;
}

}  // namespace

int WatermarkPageHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  // Without a control the message is for the page itself, and WM_INITDIALOG is the one that
  // matters.
  if (control == nullptr) {
    if (message == WM_INITDIALOG && page->hwnd != nullptr) InitPage(inst, page);
    return 0;
  }
  const bool command = message == WM_COMMAND;
  switch (control->controlId) {
    case kWatermarkCheck: return command ? CheckBox(inst, page, control, wParam, lParam) : 0;
    case kWatermarkList:
      if (message == WM_INITDIALOG) return FillList(inst, control);
      return command ? ListCommand(inst, page, control, wParam, lParam) : 0;
    case kWatermarkDefault:
      if (!command) return 0;
      CtrlDispatchCommand(inst, page, control, wParam, lParam);
      // Loaded after the command has run, with the entry number as the command left it, so the
      // stored values of that entry replace what the command set.
      ListLoadStamp(inst, ListValue(inst));
      return 1;
    case kWatermarkNewText: return command ? NewEntry(inst, page, &kKinds[0]) : 0;
    case kWatermarkNewImage: return command ? NewEntry(inst, page, &kKinds[1]) : 0;
    case kWatermarkNewOverlay: return command ? NewEntry(inst, page, &kKinds[2]) : 0;
    case kWatermarkEdit: return command ? EditEntry(inst, page) : 0;
    case kWatermarkDelete: return command ? DeleteEntry(inst, page) : 0;
    case kTextWatermarkFont: return FontComboHandler(inst, page, control, message, wParam, Item::wdmWmFontName);
    case kTextWatermarkDefault:
      return FontDefaultButtonHandler(inst, page, control, message, wParam, lParam, Item::wdmWmFontName,
                                      kTextWatermarkFont);
    default: return 0;
  }
}

int WatermarkHandleControl(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                           WPARAM wParam, LPARAM lParam, void*) {
  if (inst == nullptr || inst->state == nullptr || page == nullptr) return 0;
  // A command names its sender in the low word of wParam. Controls with another id ignore it, so a
  // click is not handled on behalf of a neighbour.
  if (message == WM_COMMAND && control != nullptr && LOWORD(wParam) != control->controlId) return 0;
  switch (page->dialogId) {
    case kPageWatermarks:
    case kPageTextWatermark:
    case kPageImageWatermark:
    case kPageOverlay: return WatermarkPageHandler(inst, page, control, message, wParam, lParam);
    case kPageHeaderFooter:
      if (control != nullptr) return HeaderFooterFontHandler(inst, page, control, message, wParam, lParam);
      // The layout is a matter of the whole page, so it is done on the call without a control.
      if (message == WM_INITDIALOG) HeaderFooterRelayout(page);
      return 0;
    case kPageCopyGuard:
      return control != nullptr ? CopyGuardFontHandler(inst, page, control, message, wParam, lParam) : 0;
    default: return 0;
  }
}

int WatermarkHandleEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  if (inst == nullptr || data == nullptr) return 0;
  if (event == kUcfEventEnableQuery) return EnableQuery(inst, static_cast<UcfEnableQueryData*>(data));
  if (event != kUcfEventPreviewPicture) return 0;
  const auto* picture = static_cast<const PreviewPictureEvent*>(data);
  auto* control = reinterpret_cast<ControlDescriptor*>(static_cast<uintptr_t>(picture->control));
  const auto* area = reinterpret_cast<const RECT*>(static_cast<uintptr_t>(picture->rect));
  const auto width = static_cast<int>(picture->x);
  const auto height = static_cast<int>(picture->y);
  // Reduced to 0 or 1: the drawing functions receive whether there is a device context, not the
  // context itself.
  const auto target = static_cast<int>(picture->dc != 0);
  PreviewDrawWatermark(inst, control, width, height, target, area);
  // Drawn after the watermark and therefore on top of it where the two overlap.
  PreviewDrawCopyGuard(inst, control, width, height, target, area);
  return 1;
}

// Check boxes, radio buttons, push buttons and caption buttons. Every value
// goes through CtrlSetValueAndApply, so rules and conflict questions run on
// each change, also when a linked label or picture is clicked.
#include "ui/engine/kind_buttons.h"

#include "ui/engine/control_proc.h"

#include "platform/display.h"
#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/preview.h"
#include "ui/engine/rule_apply.h"

namespace {

// Keeps the setting as the only source of truth: updates copy its value to the window, commands
// store only where the window disagrees with it, and label clicks store without looking at the
// window. Push and caption buttons get window text at init, are measured and drawn on the page's
// owner-draw messages, and run their rules only after the conflict check has passed. Their strings
// pass through the instance's one text buffer, so each has to be used before the next is loaded.
// The selected caption id is instance state as well, set before a frame is drawn and cleared after
// it.
constexpr uint32_t kPushButtonPictureFlags = 1;
constexpr uint32_t kCaptionPictureFlags = 0x51;
constexpr uint32_t kButtonFrameStyle = 2;

const ExtraCaptionButton* CaptionData(const ControlDescriptor* control) {
  return static_cast<const ExtraCaptionButton*>(CtrlGetExtra(control, kExtraCaption));
}

// The caption listed for the button: 1 with *id set, 0 when unlisted.
bool ListedCaption(const ControlDescriptor* control, uint16_t* id) {
  // The table ends at the row with control id 0. The first matching row wins, and *id is left
  // untouched when nothing matches.
  for (const ButtonCaptionRow* row = ButtonCaptionTable(); row->controlId != 0; ++row) {
    if (row->controlId == control->controlId) {
      *id = row->captionId;
      return true;
    }
  }
  return false;
}

// The caption text the drawing shows for a caption id.
int CaptionText(SettingsInstance* instance, uint16_t id, WCHAR* text, int chars) {
  text[0] = 0;
  // Id 0 stands for three literal dots and loads no resource. That branch ignores chars, so a
  // buffer passed here needs room for at least four characters.
  if (id == 0) {
    text[0] = text[1] = text[2] = u'.';
    text[3] = 0;
    return 3;
  }
  if (id == kButtonNoCaption) return 0;
  return ResLoadString(instance, id, text, chars, 0);
}

// The option pictures a button's feature offers (stop at value 0).
template <class Draw>
void ForEachShownOption(SettingsInstance* instance, const ControlDescriptor* control, Draw draw) {
  const uint8_t* node = control->node;
  if (node == nullptr) return;
  const ImageRef f(node);
  // Only the low byte of the type selects the kind, so flags in the high byte do not stop a
  // pick-one or pick-many feature from being recognised.
  const uint16_t type = f.U16(ImgFeature::kType) & 0xFF;
  if (type != kFeaturePickOne && type != kFeaturePickMany) return;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const uint16_t value = CtrlOptionValue(node, o.address(), nullptr);
    // Value 0 ends the walk even if more options are linked behind it, while a hidden option is
    // only skipped.
    if (value == 0) break;
    if (CondIsOptionHidden(node, value, instance) != 0) continue;
    draw(value);
  }
}

// For a disabled button the white copy, one pixel right and down, must be drawn first so that the
// gray text lies on top of it. The text colour is put back afterwards because the title and the
// description share the device context.
void DrawEmbossed(HDC dc, const WCHAR* text, RECT r, bool disabled) {
  if (disabled) {
    RECT shadow = r;
    OffsetRect(&shadow, 1, 1);
    const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, text, -1, &shadow, DT_WORDBREAK);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text, -1, &r, DT_WORDBREAK);
    SetTextColor(dc, old);
    return;
  }
  DrawTextW(dc, text, -1, &r, DT_WORDBREAK);
}

void DrawCaptionButton(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                       const DRAWITEMSTRUCT* item, int pressed, int focus) {
  const ExtraCaptionButton* caption = CaptionData(control);
  RECT face = item->rcItem;
  DrawFramedControl(instance, page, control, nullptr, item->hDC, &face, kButtonFrameStyle, pressed, focus);
  HDC dc = item->hDC;
  // The device context belongs to the caller, so the font, background mode and pen selected here
  // are all put back before returning.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(item->hwndItem, WM_GETFONT, 0, 0)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const int height = item->rcItem.bottom - item->rcItem.top;
  RECT text = item->rcItem;
  // The left inset equals the button's height and leaves a square for the picture. With a 300 by
  // 60 button at the origin, the text runs from x 60 to 292 and from y 8 to 52.
  text.left += height;
  text.top += 8;
  text.right -= 8;
  text.bottom -= 8;
  const bool disabled = !IsWindowEnabled(item->hwndItem);
  WCHAR* buffer = instance->state->textBuffer;
  // The title and the description use the same buffer, so the title must be measured and drawn
  // before the description is loaded over it.
  ResLoadString(instance, caption->titleId, buffer, kInstTextChars, 0);
  RECT measured = text;
  // DT_CALCRECT draws nothing and only sets the rectangle to the height of the wrapped title.
  DrawTextW(dc, buffer, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
  DrawEmbossed(dc, buffer, text, disabled);
  RECT description = text;
  // A title 16 pixels high starting at y 8 ends at 24, which puts the description at 31 and the
  // line, four pixels above it, at 27.
  description.top += 7 + (measured.bottom - measured.top);
  if (caption->separator != 0) {
    // An enabled button draws the line with the pen already in the device context. The gray pen is
    // created only when disabled, and has to be deselected before it is deleted.
    HPEN pen = disabled ? CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)) : nullptr;
    HGDIOBJ oldPen = pen != nullptr ? SelectObject(dc, pen) : nullptr;
    MoveToEx(dc, text.left, description.top - 4, nullptr);
    LineTo(dc, text.right, description.top - 4);
    if (pen != nullptr) {
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  ResLoadString(instance, caption->descriptionId, buffer, kInstTextChars, 0);
  DrawEmbossed(dc, buffer, description, disabled);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

}  // namespace

void CtrlKindCheckUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (page == nullptr || page->hwnd == nullptr) return;
  // The value is passed on as the check state, which works because 0 and 1 are also BST_UNCHECKED
  // and BST_CHECKED.
  CheckDlgButton(page->hwnd, control->controlId, static_cast<UINT>(CtrlGetValue(instance, control)));
}

int CtrlKindCheckCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         WPARAM wParam, LPARAM) {
  if (page == nullptr || page->hwnd == nullptr) return 0;
  const UINT state = IsDlgButtonChecked(page->hwnd, LOWORD(wParam));
  const uint64_t value = CtrlGetValue(instance, control);
  // Ticking a box whose setting is 0 stores 1. The indeterminate state, or a value other than 0
  // and 1, matches neither case and changes nothing.
  if ((state == BST_UNCHECKED && value == 1) || (state == BST_CHECKED && value == 0)) {
    CtrlSetValueAndApply(instance, page, control, value == 0 ? 1 : 0);
    return 1;
  }
  return 0;
}

int CtrlKindCheckLabelClick(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT,
                            WPARAM, LPARAM) {
  CtrlSetValueAndApply(instance, page, control, CtrlGetValue(instance, control) == 0 ? 1 : 0);
  return 1;
}

void CtrlKindRadioUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (page == nullptr || page->hwnd == nullptr) return;
  // Only the low 16 bits of the value are compared with the control id, here and in the command.
  const bool mine = (CtrlGetValue(instance, control) & 0xFFFF) == control->controlId;
  CheckDlgButton(page->hwnd, control->controlId, mine ? BST_CHECKED : BST_UNCHECKED);
}

int CtrlKindRadioCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         WPARAM wParam, LPARAM) {
  if (page == nullptr || page->hwnd == nullptr) return 0;
  const bool checked = IsDlgButtonChecked(page->hwnd, LOWORD(wParam)) == BST_CHECKED;
  const bool mine = (CtrlGetValue(instance, control) & 0xFFFF) == control->controlId;
  // With id 1040, a checked button over a value of 1040 is already in step and nothing runs.
  // Either kind of mismatch stores this button's own id.
  if (checked != mine) {
    CtrlSetValueAndApply(instance, page, control, control->controlId);
    return 1;
  }
  return 0;
}

int CtrlKindRadioLabelClick(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT,
                            WPARAM, LPARAM) {
  CtrlSetValueAndApply(instance, page, control, control->controlId);
  return 1;
}

int CtrlKindButtonInit(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  uint16_t id = 0;
  // An unlisted button keeps the window text it was created with; the selected caption is cleared
  // in both cases.
  if (control->hwnd != nullptr && ListedCaption(control, &id)) {
    instance->state->buttonCaptionId = id;
    WCHAR* text = instance->state->textBuffer;
    CaptionText(instance, id, text, kInstTextChars);
    SetWindowTextW(control->hwnd, text);
  }
  CtrlClearButtonCaption(instance);
  return 1;
}

int CtrlKindCaptionInit(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  const ExtraCaptionButton* caption = CaptionData(control);
  if (caption == nullptr || control->hwnd == nullptr) return 1;
  WCHAR* text = instance->state->textBuffer;
  int n = ResLoadString(instance, caption->titleId, text, kInstTextChars, 0);
  // The blank is added only while a place for the terminator remains. After the title "Page" n is
  // 4, the blank goes to index 4 and the description is loaded from index 5 into what is left of
  // the buffer.
  if (n < kInstTextChars - 1) text[n++] = u' ';
  text[n] = 0;
  ResLoadString(instance, caption->descriptionId, text + n, kInstTextChars - n, 0);
  SetWindowTextW(control->hwnd, text);
  return 1;
}

int CtrlKindButtonCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, WPARAM,
                          LPARAM) {
  if (control->node == nullptr) return 1;
  // The conflict check comes first, and any result but 0 keeps the rule result from being applied.
  // The command counts as handled either way.
  if (PageCheckNodeConflict(instance, page, control->node) == 0) {
    PageApplyRuleResult(instance, page, control->node, control->commandCode);
  }
  return 1;
}

LRESULT CtrlKindButtonMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    RECT client{};
    // If the client size cannot be read, the sizes in the structure stay as they came, but the
    // message is still answered.
    if (measure != nullptr && control->hwnd != nullptr && GetClientRect(control->hwnd, &client)) {
      measure->itemWidth = static_cast<UINT>(client.right - client.left);
      measure->itemHeight = static_cast<UINT>(client.bottom - client.top);
    }
    return 1;
  }
  if (msg != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr || (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)) == 0) return 1;
  const int focus = ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) ? 1 : 0;
  const int pressed = (item->itemState & ODS_SELECTED) != 0 ? 1 : 0;
  const RECT r = item->rcItem;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (CaptionData(control) == nullptr) {
    CtrlSelectButtonCaption(instance, control);
    // The id is copied because the selection is cleared right after the frame is drawn, while the
    // picture's position still depends on it.
    const uint16_t captionId = instance->state->buttonCaptionId;
    const int captionWidth =
        DrawFramedControl(instance, page, control, control->hwnd, item->hDC, &r, kButtonFrameStyle, pressed, focus);
    CtrlClearButtonCaption(instance);
    WCHAR caption[4] = {};
    // Four characters are enough to tell an empty caption from one with text. A listed string that
    // loads empty counts as no caption, so the picture is centred.
    const bool hasCaption = captionId != kButtonNoCaption && (captionId == 0 || CaptionText(instance, captionId, caption, 4) > 0);
    // In a button 100 wide and 24 high, a lone picture starts at 50 - 12 = 38. With a caption 40
    // wide it starts at 50 - 20 - 24 = 6, so its square ends at 30, where the centred caption
    // begins.
    const int x = r.left + (hasCaption ? width / 2 - captionWidth / 2 - height : width / 2 - height / 2);
    ForEachShownOption(instance, control, [&](uint16_t picture) {
      PreviewDrawPicture(instance, page, control, item->hDC, &r, x, r.top + 2, picture, kPushButtonPictureFlags, 0);
    });
  } else {
    DrawCaptionButton(instance, page, control, item, pressed, focus);
    ForEachShownOption(instance, control, [&](uint16_t picture) {
      PreviewDrawPicture(instance, page, control, item->hDC, &r, r.left + height / 2, r.top + height / 2, picture,
                         kCaptionPictureFlags, 0);
    });
  }
  return 1;
}

LRESULT CtrlButtonProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Until the window has user data, its messages are answered with 0 and do not reach
  // CtrlSubclassProc.
  if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0) return 0;
  return CtrlSubclassProc(window, msg, wParam, lParam);
}

// The display-only control kinds: option pictures and icons, static texts,
// tabs and the settings tree.
#include "ui/engine/kind_pictures.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/user_controls.h"
#include "settings/model/compile_context.h"
#include "settings/model/condition_eval.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_image.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/message_boxes.h"
#include "ui/engine/picture_draw.h"

namespace {

// Offset between an adjustment and its stored form in pictureAdjust: a stored 50 means no change,
// and a module's answer of 25 is stored as 75.
constexpr int kNeutral = 50;
// Preset in the adjustment field before event 56 is sent. Finding it unchanged afterwards means
// that no module answered.
constexpr uint64_t kNoAdjustment = 0xFFFF;

// Searched linearly, so the order is free, but the number of entries must agree with the count in
// the header: a shorter list would be filled up with zeros.
constexpr uint16_t kListA[kOverlayListACount] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021,
                                                 6023, 6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7379};
constexpr uint16_t kListB[kOverlayListBCount] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                                 6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                                 6036, 6038, 6039, 6041, 6042, 6044, 6045, 7380};

// Data of event 56: the module may answer another adjustment.
struct OptionPictureEvent {
  uint64_t control;
  uint64_t option;
  // In and out: it holds kNoAdjustment when sent, and is read back after the event.
  uint64_t adjustment;
};
// Data of event 29.
struct PrinterPictureEvent {
  uint64_t control;
  uint64_t rect;
  uint64_t zero;
};

// A missing control gives an empty reference, which FirstOption turns into an empty option list,
// so the loops over options simply run zero times.
ImageRef Feature(const ControlDescriptor* control) {
  return control != nullptr ? ImageRef(control->node) : ImageRef();
}
bool IsPickOne(ImageRef feature) { return (feature.U16(ImgFeature::kType) & 0xFFu) == kUiPickOne; }
// Only the two pick types carry an option list here. Any other feature type yields an empty
// reference, so its kOptions field is never followed.
ImageRef FirstOption(ImageRef feature) {
  if (!feature) return ImageRef();
  const uint16_t low = feature.U16(ImgFeature::kType) & 0xFFu;
  if (low != kUiPickOne && low != kUiPickMany) return ImageRef();
  return feature.Ref(ImgFeature::kOptions);
}
// The value serves two purposes: it is compared with the item's code and also used as the resource
// id of the picture, icon or string.
uint16_t OptionValue(const ControlDescriptor* control, ImageRef option) {
  return CtrlOptionValue(control->node, option.address(), nullptr);
}
bool Hidden(SettingsInstance* inst, const ControlDescriptor* control, uint16_t value) {
  return CondIsOptionHidden(control->node, value, inst) != 0;
}

// Whether an option takes part in drawing: a PickOne feature without a
// linked control shows only its current option, any other every option.
struct Selection {
  bool onlyCurrent = false;
  // Filled only when onlyCurrent is set; otherwise Takes ignores it.
  uint16_t current = 0;
  bool pickOne = false;
  bool Takes(uint16_t value) const { return !onlyCurrent || value == current; }
};
// A linked PickOne control keeps pickOne set but not onlyCurrent. Callers then try the options in
// order and stop after the first one that isn't hidden.
Selection Select(SettingsInstance* inst, const ControlDescriptor* control) {
  Selection s;
  const ImageRef feature = Feature(control);
  s.pickOne = IsPickOne(feature);
  s.onlyCurrent = s.pickOne && control->linkedControlId == 0;
  if (s.onlyCurrent) s.current = static_cast<uint16_t>(ItemGetCode(inst, control->item));
  return s;
}

void ResetAdjustments(InstanceState* s) { std::fill(s->pictureAdjust, s->pictureAdjust + kInstPictureAdjustCount, kNeutral); }

const ExtraTabGroups* TabGroups(const ControlDescriptor* control) {
  return reinterpret_cast<const ExtraTabGroups*>(CtrlGetExtra(control, kExtraTabGroups));
}

}  // namespace

const uint16_t* OverlayPictureListA() { return kListA; }
const uint16_t* OverlayPictureListB() { return kListB; }

// Every early return comes before PreviewBegin and before any instance state is changed, so the
// later steps can rely on the cleanup at the end being reached. Options are drawn in list order,
// and the modules may alter or add to each step through events.
void DrawControlPictures(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, HDC hdc,
                         const RECT* rect) {
  if (inst == nullptr || inst->state == nullptr || control == nullptr) return;
  ImageRef option = FirstOption(Feature(control));
  if (!option) return;
  InstanceState* s = inst->state;
  const Selection selection = Select(inst, control);
  // The preview branch below may switch the background to white; the previous colour is put back
  // before returning.
  const COLORREF keptBack = s->pictureBackColor;

  uint32_t flags = 0;
  // Each id names an item whose value shifts one adjustment, so a value of -10 is stored as 40. An
  // id of 0 leaves that entry at 50.
  if (const auto* adjust = reinterpret_cast<const ExtraPictureAdjust*>(CtrlGetExtra(control, kExtraPictureAdjust))) {
    for (int i = 0; i < kInstPictureAdjustCount; ++i) {
      const uint16_t id = adjust->ids[i];
      s->pictureAdjust[i] = static_cast<int32_t>(id != 0 ? ItemGetValue(inst, id) : 0) + kNeutral;
    }
    flags = kPictureStretch;
  }
  if (hdc != nullptr) {
    s->paintDc = hdc;
  } else if (CtrlGetExtra(control, kExtraPreviewItems) != nullptr) {
    s->pictureBackColor = RGB(255, 255, 255);
  }
  // A given DC excludes the window: the drawing calls below get either the window or the area,
  // never both.
  HWND window = hdc != nullptr ? nullptr : control->hwnd;
  // The caller's rectangle wins, then the control's client area. With neither, the area stays all
  // zero.
  RECT area{};
  if (rect != nullptr) {
    area = *rect;
  } else if (control->hwnd != nullptr) {
    GetClientRect(control->hwnd, &area);
  }

  PreviewBegin(inst);
  bool drawnOne = false, overlaySent = false;
  for (; option; option = option.Ref(ImgOption::kNext)) {
    const uint16_t value = OptionValue(control, option);
    // A zero value ends the whole list, unlike a hidden option, which is only passed over.
    if (value == 0) break;
    if (!selection.Takes(value)) continue;
    // Sent before the hidden test, so modules are also asked about hidden options that pass the
    // selection.
    OptionPictureEvent picture{reinterpret_cast<uint64_t>(control), value, kNoAdjustment};
    UcfSendEvent(inst, kUcfEventOptionPicture, &picture);
    if (picture.adjustment != kNoAdjustment) {
      // An answer replaces what the settings supplied: all entries go back to 50 first, then entry
      // 0 takes the answer plus 50.
      ResetAdjustments(s);
      s->pictureAdjust[0] = static_cast<int32_t>(picture.adjustment) + kNeutral;
      // Not cleared at the end of the drawing, so it still reads 1 after the call.
      s->pictureAdjusted = 1;
      flags |= kPictureStretch;
    }
    if (Hidden(inst, control, value)) continue;
    PreviewDrawPlacedPicture(inst, page, control, window, hdc != nullptr ? &area : nullptr, value, flags,
                             hdc != nullptr ? 1 : 0);
    // At most one overlay event per call, for the first drawn picture found in either list. Value
    // 6013 is in list A and sends (50, 69); 6014 is in list B and sends (68, 50).
    if (!overlaySent) {
      const bool inA = std::find(kListA, kListA + kOverlayListACount, value) != kListA + kOverlayListACount;
      const bool inB = std::find(kListB, kListB + kOverlayListBCount, value) != kListB + kOverlayListBCount;
      if (inA || inB) {
        PreviewPictureEvent overlay{reinterpret_cast<uint64_t>(control),
                                    inA ? 50 : 68,
                                    inA ? 69 : 50,
                                    reinterpret_cast<uint64_t>(hdc),
                                    reinterpret_cast<uint64_t>(&area),
                                    PicturePlacementIndex(value)};
        UcfSendEvent(inst, kUcfEventPreviewPicture, &overlay);
        overlaySent = true;
      }
    }
    drawnOne = true;
    // Assigned, not added: later pictures of the same call go over the first one and lose the
    // stretch flag.
    flags = kPictureOverTarget;
    // A PickOne control shows a single picture, even when it is linked and was not limited to the
    // current option. A PickMany control goes on to the end of its list.
    if (selection.pickOne) break;
  }
  (void)drawnOne;
  // Only a control numbered 0 reports the printer picture, and it does so even if no option was
  // drawn.
  if (control->controlId == 0) {
    PrinterPictureEvent printer{reinterpret_cast<uint64_t>(control), reinterpret_cast<uint64_t>(&area), 0};
    UcfSendEvent(inst, kUcfEventPrinterPicture, &printer);
  }
  // Must come before paintDc is cleared, so that the DC is still set in the state while the flush
  // runs.
  PreviewFlush(inst, window, hdc != nullptr ? &area : nullptr);
  if (hdc != nullptr) s->paintDc = nullptr;
  // Leaves the shared entries neutral, so one control's adjustments don't carry over into the next
  // drawing.
  ResetAdjustments(s);
  s->pictureBackColor = keptBack;
}

// Finds the current option, looks for an offered one behind it, then starts again from the head of
// the list. With A4 current and LETTER hidden, repeated clicks give A3, LEGAL, A4 and A3 again.
int CtrlPictureNextOption(SettingsInstance* inst, DialogDescriptor*, ControlDescriptor* control, UINT, WPARAM,
                          LPARAM) {
  if (inst == nullptr || control == nullptr || control->item == nullptr) return 0;
  const ImageRef first = FirstOption(Feature(control));
  const uint16_t current = static_cast<uint16_t>(ItemGetCode(inst, control->item));
  ImageRef at = first;
  while (at && OptionValue(control, at) != current) at = at.Ref(ImgOption::kNext);
  // A stored code that matches no option leaves the item untouched, as there is no position to
  // step from.
  if (!at) return 0;
  // Zero values are skipped here rather than ending the search.
  auto offered = [&](ImageRef o) {
    const uint16_t v = OptionValue(control, o);
    return v != 0 && !Hidden(inst, control, v);
  };
  ImageRef next;
  for (ImageRef o = at.Ref(ImgOption::kNext); o && !next; o = o.Ref(ImgOption::kNext)) {
    if (offered(o)) next = o;
  }
  // This pass can reach the current option itself. If it is the only one offered, it is stored
  // again and the result is still 1.
  for (ImageRef o = first; o && !next; o = o.Ref(ImgOption::kNext)) {
    if (offered(o)) next = o;
  }
  if (!next) return 0;
  ItemWriteCode(inst, control->item, OptionValue(control, next));
  return 1;
}

// The window test matters: InvalidateRect with a null window would invalidate every window on the
// screen.
void CtrlKindPictureInvalidate(SettingsInstance*, DialogDescriptor*, ControlDescriptor* control) {
  if (control != nullptr && control->hwnd != nullptr) InvalidateRect(control->hwnd, nullptr, FALSE);
}

void CtrlKindIconUpdate(SettingsInstance* inst, DialogDescriptor*, ControlDescriptor* control) {
  if (inst == nullptr || control == nullptr || control->hwnd == nullptr) return;
  const Selection selection = Select(inst, control);
  for (ImageRef o = FirstOption(Feature(control)); o; o = o.Ref(ImgOption::kNext)) {
    const uint16_t value = OptionValue(control, o);
    if (value == 0) break;
    if (!selection.Takes(value) || Hidden(inst, control, value)) continue;
    DrawResourceIconInWindow(inst, control->hwnd, value);
    // Ends a PickOne control after one icon; without it a linked control would draw each offered
    // icon over the last.
    if (selection.pickOne) break;
  }
}

// A control without options never enters the loop and keeps the text it had.
void CtrlKindTextUpdate(SettingsInstance* inst, DialogDescriptor*, ControlDescriptor* control) {
  if (inst == nullptr || control == nullptr || control->hwnd == nullptr) return;
  const uint16_t code = static_cast<uint16_t>(ItemGetCode(inst, control->item));
  std::vector<WCHAR> format(kInstTextChars, 0);
  for (ImageRef o = FirstOption(Feature(control)); o; o = o.Ref(ImgOption::kNext)) {
    const uint16_t value = OptionValue(control, o);
    if (value == 0 || Hidden(inst, control, value)) continue;
    // Cleared for each option so that a failed load can't leave the previous option's string
    // behind.
    format[0] = 0;
    if (ResLoadString(inst, value, format.data(), kInstTextChars, 1) <= 0 || format[0] == 0) continue;
    // The string is a format with one argument: code 221 with a "copies" string becomes "221
    // copies".
    std::u16string text = MessageFillFormat(format.data(), nullptr, &code, 1);
    // Cuts the filled text so that it fits kInstTextChars including its terminator.
    if (text.size() >= static_cast<size_t>(kInstTextChars)) text.resize(kInstTextChars - 1);
    SetWindowTextW(control->hwnd, text.c_str());
  }
}

int CtrlKindTabInit(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control) {
  if (control == nullptr || control->hwnd == nullptr) return 0;
  if (const ExtraTabGroups* tabs = TabGroups(control); tabs != nullptr && tabs->groups != nullptr) {
    std::vector<WCHAR> caption(kInstTextChars, 0);
    for (int g = 0; g < tabs->groupCount; ++g) {
      // If the caption can't be loaded the tab gets an empty one, not that of the tab before it.
      caption[0] = 0;
      ResLoadString(inst, tabs->groups[g].captionId, caption.data(), kInstTextChars, 0);
      TCITEMW item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = caption.data();
      item.lParam = reinterpret_cast<LPARAM>(inst);
      // Inserting at position g keeps tab index and group index equal, which TabShowGroup relies
      // on when it is given the selected tab.
      SendMessageW(control->hwnd, TCM_INSERTITEMW, static_cast<WPARAM>(g), reinterpret_cast<LPARAM>(&item));
    }
  }
  // Inserting tabs brings no selection notification, so the first group has to be shown directly.
  TabShowGroup(page, control, 0);
  return 0;
}

// Hides first and shows last, so a control listed in several groups stays visible when one of them
// is chosen.
void TabShowGroup(DialogDescriptor* page, ControlDescriptor* control, int index) {
  const ExtraTabGroups* tabs = TabGroups(control);
  if (page == nullptr || page->hwnd == nullptr || tabs == nullptr || tabs->groups == nullptr) return;
  auto showGroup = [&](int g, int how) {
    const ExtraTabGroup& group = tabs->groups[g];
    for (int i = 0; group.controlIds != nullptr && i < group.controlCount; ++i) {
      // Ids without a window on this page are passed over.
      if (HWND w = GetDlgItem(page->hwnd, group.controlIds[i]); w != nullptr) ShowWindow(w, how);
    }
  };
  for (int g = 0; g < tabs->groupCount; ++g) {
    if (g != index) showGroup(g, SW_HIDE);
  }
  if (index >= 0 && index < tabs->groupCount) showGroup(index, SW_SHOW);
}

LRESULT CtrlKindTabMessage(SettingsInstance*, DialogDescriptor* page, ControlDescriptor* control, UINT msg, WPARAM,
                           LPARAM lParam) {
  if (msg != WM_NOTIFY || control == nullptr || control->hwnd == nullptr || lParam == 0) return 0;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Other controls and other notifications also arrive as WM_NOTIFY; only a selection change of
  // this very tab control counts.
  if (header->code != TCN_SELCHANGE || header->hwndFrom != control->hwnd) return 0;
  // The control has already switched when it sends TCN_SELCHANGE, so this reads the new tab. A
  // result of -1, no selection, hides every group.
  TabShowGroup(page, control, static_cast<int>(SendMessageW(control->hwnd, TCM_GETCURSEL, 0, 0)));
  return 0;
}

int CtrlKindTreeInit(SettingsInstance* inst, DialogDescriptor*, ControlDescriptor* control) {
  if (inst == nullptr || control == nullptr || control->hwnd == nullptr) return 0;
  HWND tree = control->hwnd;
  // Empties the tree first, so that a repeated initialisation doesn't list the pages twice.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  std::vector<WCHAR> text(kInstTextChars, 0);
  auto insert = [&](HTREEITEM parent, const std::u16string& label) {
    TVINSERTSTRUCTW row{};
    row.hParent = parent;
    // Appending keeps the rows in the order of the dialog and control tables.
    row.hInsertAfter = TVI_LAST;
    row.item.mask = TVIF_TEXT | TVIF_PARAM;
    // The structure wants a writable pointer, but an insertion only reads the text and the tree
    // keeps its own copy.
    row.item.pszText = const_cast<WCHAR*>(label.c_str());
    row.item.lParam = reinterpret_cast<LPARAM>(inst);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
  };
  for (uint32_t d = 0; inst->dialogs != nullptr && d < inst->dialogCount; ++d) {
    const DialogDescriptor& dialog = inst->dialogs[d];
    // A page without a name still gets a row, with empty text, so its controls have a parent.
    StrAnsiToWide(text.data(), dialog.name != nullptr ? dialog.name : "", kInstTextChars);
    HTREEITEM node = insert(TVI_ROOT, text.data());
    for (int c = 0; c < dialog.controlCount; ++c) {
      const ControlDescriptor& child = dialog.controls[c];
      const KeywordEntry* keyword = KeywordFindById(child.keywordId);
      std::u16string label = u"none";
      if (keyword != nullptr && keyword->name != nullptr) {
        StrAnsiToWide(text.data(), keyword->name, kInstTextChars);
        const std::string value = std::to_string(static_cast<int>(CtrlGetValue(inst, &child)));
        // The digits are plain ASCII, so each char can be widened one by one. The separator is the
        // full-width colon.
        label = std::u16string(text.data()) + u"\uFF1A" + std::u16string(value.begin(), value.end());
      }
      insert(node, label);
    }
  }
  return 0;
}

LRESULT CtrlKindTreeMessage(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM) {
  return 0;
}

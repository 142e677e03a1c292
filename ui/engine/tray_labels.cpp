/*
 * Paints one-line tray labels from left to right: a running x position starts after the tray name
 * and moves past the paper and the picture to the media text. For a given control an erase request
 * only posts a paint, and the paint does all the drawing. The table ties a control id to a tray
 * index n, which is added to three item bases to reach that tray's orientation, paper and media
 * settings. The paper and media codes become text through the mapping of the matching choice
 * control's item.
 */
#include "ui/engine/tray_labels.h"

#include <cwchar>
#include <vector>

#include "platform/display.h"
#include "platform/user.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/control_state.h"
#include "ui/engine/preview.h"

namespace {

constexpr UINT kEraseBackground = 20;  // WM_ERASEBKGND
constexpr UINT kPaint = 15;            // WM_PAINT
constexpr int kTextChars = 1025;
constexpr int kTrayNoPicture = 29;     // neither orientation picture nor media
constexpr uint16_t kPageInit = 1010;
constexpr uint16_t kStringTraySeparator = 854;
constexpr uint16_t kControlPaperChoice = 2168, kControlMediaChoice = 2170;
constexpr uint16_t kPictureFeedA = 6194, kPictureFeedB = 6193;
// The bases lie 32 apart, so a tray index must stay below 32: 10143 + 32 would already be the
// paper item of tray 0.
constexpr uint32_t kItemTrayOrientation = 10143, kItemTrayPaper = 10175, kItemTrayMedia = 10207;

// The row order matters: an erase without a control paints the first visible control in this
// order. The row with id 0 must stay last, since the loops stop only there.
constexpr TrayLabelRow kTrayLabels[] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},  {2461, 28}, {2462, 0},
    {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},  {2520, 2},  {2521, 28}, {2538, 3},  {2539, 25},
    {2540, 27}, {2541, 3},  {2542, 25}, {2543, 27}, {2544, 3},  {2545, 25}, {2546, 27}, {2547, 3},  {2548, 25},
    {2549, 27}, {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25}, {2770, 4},  {2768, 4},  {2717, 4},  {2809, 29},
    {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},  {2783, 2},  {2786, 3},  {2787, 25}, {2784, 25}, {2788, 27},
    {2785, 28}, {2720, 4},  {2812, 29}, {2754, 0},  {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25},
    {2766, 27}, {2763, 28}, {2719, 4},  {2811, 29}, {0, 0},
};

// The string named by the option code that the list control's item maps the
// tray item's option code to; empty when the control or an item is missing.
std::u16string MappedName(SettingsInstance* inst, uint16_t listControl, uint32_t trayItem) {
  const ControlDescriptor* list = DialogFindControlById(inst, nullptr, listControl);
  if (list == nullptr) return {};
  // A list control without an attached item is resolved through its keyword instead.
  const SettingItem* listItem = list->item != nullptr ? list->item : ItemFindByKeyword(inst, list->keywordId);
  if (listItem == nullptr || ItemFind(inst, trayItem) == nullptr) return {};
  const uint64_t code = ItemMapToCode(inst, listItem, ItemGetCodeById(inst, trayItem));
  // The zeroed buffer makes the result an empty string if the load writes nothing.
  std::vector<WCHAR> text(kTextChars, 0);
  ResLoadString(inst, static_cast<uint32_t>(code), text.data(), kTextChars, 1);
  return std::u16string(text.data());
}

int TextWidth(HDC dc, const std::u16string& text, int* height) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (height != nullptr) *height = size.cy;
  return size.cx;
}

}  // namespace

const TrayLabelRow* TrayLabelTable() { return kTrayLabels; }

int CtrlPaintTrayLabel(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       int n, int mode) {
  if (inst == nullptr || control == nullptr) return 0;
  if (message == kEraseBackground) {
    // Posted, not sent, so the erase returns at once and the label is drawn when the queued paint
    // is dispatched.
    PostMessageW(control->hwnd, kPaint, 0, 0);
    return 1;
  }
  if (message != kPaint) return 0;
  PAINTSTRUCT ps{};
  // Drawing goes to the DC from CtrlGetDrawDc, but BeginPaint is still needed: it validates the
  // update region, without which Windows would keep generating WM_PAINT. Each way out from here
  // must therefore reach EndPaint.
  BeginPaint(control->hwnd, &ps);
  HDC dc = CtrlGetDrawDc(inst, control->hwnd);
  if (dc == nullptr) {
    EndPaint(control->hwnd, &ps);
    return 1;
  }
  const bool disabled = (control->state & 0xC) != 0;
  const COLORREF oldText = SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  HWND pageWindow = page != nullptr ? page->hwnd : nullptr;
  // The label takes the page's font; when there is none, the DC keeps the font it has.
  auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(pageWindow, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT rect{};
  GetClientRect(control->hwnd, &rect);
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));

  // The tray name.
  std::vector<WCHAR> buffer(kTextChars, 0);
  // On this page the name is the control's own window text; on others the control's value is the
  // id of a string resource.
  if (page != nullptr && page->dialogId == kPageInit) {
    GetWindowTextW(control->hwnd, buffer.data(), kTextChars);
  } else {
    ResLoadString(inst, static_cast<uint32_t>(CtrlGetValue(inst, control)), buffer.data(), kTextChars, 1);
  }
  std::u16string name(buffer.data());
  if (mode != kTrayLabelNameOnly) {
    // Cleared so that a separator load that writes nothing cannot append the tray name a second
    // time.
    std::fill(buffer.begin(), buffer.end(), 0);
    ResLoadString(inst, kStringTraySeparator, buffer.data(), kTextChars, 1);
    name += buffer.data();
  }
  TextOutW(dc, rect.left, rect.top, name.c_str(), static_cast<int>(name.size()));
  int textHeight = 0;
  int left = rect.left + TextWidth(dc, name, &textHeight);

  if (mode != kTrayLabelNameOnly) {
    const std::u16string media = u"/" + MappedName(inst, kControlMediaChoice, kItemTrayMedia + n);
    if (DialogFindControlById(inst, nullptr, kControlPaperChoice) != nullptr) {
      // Offset that centres the paper text: a control 24 high with text 16 high gives 4.
      const int v = (rect.bottom - rect.top - textHeight) / 2;
      int reserve = 0;
      if (n != kTrayNoPicture) {
        // The picture is given a width equal to the text height, and the full mode also keeps room
        // for the media text.
        reserve = textHeight;
        if (mode == kTrayLabelFull) reserve += TextWidth(dc, media, nullptr);
      }
      std::u16string paper = MappedName(inst, kControlPaperChoice, kItemTrayPaper + n);
      const int paperWidth = TextWidth(dc, paper, nullptr);
      const int remaining = rect.right - left;
      // A short paper name shrinks the box to its own width, so the picture follows it directly.
      // With right edge 300, left 60, text height 16 and media width 50, reserve is 66 and
      // remaining 240. Paper of width 100 is below 174, so reserve becomes 140 and the box ends at
      // 160. Paper of width 200 leaves reserve at 66, and the box ends at 234 with an ellipsis.
      if (paperWidth < remaining - reserve) reserve = remaining - paperWidth;
      RECT box{left, rect.top + v, rect.right - reserve, rect.bottom + v};
      DrawTextW(dc, paper.c_str(), static_cast<int>(paper.size()), &box, DT_END_ELLIPSIS | DT_NOPREFIX);
      left = box.right;
    }
    if (n != kTrayNoPicture) {
      const bool feedOne = ItemGetValue(inst, Item::zdmMachineTypeFeed) == 1;
      const bool turned = ItemGetValue(inst, kItemTrayOrientation + n) != 0;
      // Picture A is used when both conditions hold or neither does, picture B when just one
      // holds, so a feed value of 1 swaps the pictures for the same orientation.
      const uint16_t picture = feedOne == turned ? kPictureFeedA : kPictureFeedB;
      PreviewDrawPicture(inst, page, control, dc, &rect, left, rect.top, picture, 1, 0);
      left += textHeight;
      if (mode == kTrayLabelFull) TextOutW(dc, left, rect.top, media.c_str(), static_cast<int>(media.size()));
    }
  }

  // The old font and colours go back before the DC is released, so the next user of the DC does
  // not inherit them.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  CtrlReleaseDrawDc(inst, control->hwnd, dc);
  EndPaint(control->hwnd, &ps);
  return 1;
}

int CtrlPaintTrayLabelFull(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                           int n) {
  return CtrlPaintTrayLabel(inst, page, control, message, n, kTrayLabelFull);
}
int CtrlPaintTrayLabelPaper(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                            int n) {
  return CtrlPaintTrayLabel(inst, page, control, message, n, kTrayLabelNoMedia);
}
int CtrlPaintTrayLabelText(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                           int n) {
  return CtrlPaintTrayLabel(inst, page, control, message, n, kTrayLabelNameOnly);
}

int CtrlPaintTrayLabelByTable(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control,
                              UINT message) {
  // With no control to post to, the search picks one and the message turns into a paint, so the
  // label is drawn within this call. If no listed control is visible, control stays null and the
  // answer is 0.
  if (control == nullptr && message == kEraseBackground && page != nullptr) {
    for (const TrayLabelRow* row = kTrayLabels; row->controlId != 0 && control == nullptr; ++row) {
      ControlDescriptor* c = DialogFindControlById(inst, page, row->controlId);
      if (c != nullptr && (c->state & 0x3) == 0) control = c;
    }
    message = kPaint;
  }
  if (control == nullptr || (control->state & 0x3) != 0) return 0;
  for (const TrayLabelRow* row = kTrayLabels; row->controlId != 0; ++row) {
    if (row->controlId == control->controlId) return CtrlPaintTrayLabelFull(inst, page, control, message, row->trayIndex);
  }
  return 0;
}

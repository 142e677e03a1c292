// Values and states of the page controls: the setting bound to a control
// read and written as an option code or as text, the hidden, disabled and
// locked state of a control and whether it must be worked out again, the
// lookups by window, the dispatch of control messages to the built-in page
// hook and the feature modules, and the two small tables the control kinds
// consult (pictures of a picture choice, caption overrides of buttons).
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/model/condition_program.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// ---- Values ---------------------------------------------------------------

// The option code of the control's setting; 0 for a control without item.
uint64_t CtrlGetValue(SettingsInstance* instance, const ControlDescriptor* control);
// Writes the option code to the control's setting; nothing without item.
void CtrlSetValue(SettingsInstance* instance, ControlDescriptor* control, uint64_t code);
// The first control with that id on any page: its setting's text into text
// (which holds at least the item's byte length in characters). The item's
// address, or none when no page holds such a control.
uint8_t* CtrlGetText(SettingsInstance* instance, uint16_t controlId, WCHAR* text);
// The same, storing text into the setting.
uint8_t* CtrlSetText(SettingsInstance* instance, uint16_t controlId, const WCHAR* text);
// The value an option entry of the feature stands for: its option code for
// PickOne and PickMany features, the first 16-bit field of the value record
// for a String feature, 0 for any other. With out, out names the option's
// condition row when the rule has one for that value (null otherwise).
uint16_t CtrlOptionValue(const uint8_t* node, const uint8_t* option, const uint8_t** out);

// ---- States ---------------------------------------------------------------

// 0 visible, non-zero hidden. A null node is visible.
int CtrlHiddenState(SettingsInstance* instance, const uint8_t* node, uint16_t controlId);
// 0 enabled, non-zero disabled. Feature modules are asked first (event 3);
// the control's stored state is the same afterwards as before.
int CtrlDisabledState(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// 1 when an item step of the program names an item written since the last
// commit of the undo copy; 0 for a null program.
int CondProgramReadsChangedItem(SettingsInstance* instance, const ConditionStep* program);
int CtrlHiddenNeedsRefresh(SettingsInstance* instance, ControlDescriptor* control);
int CtrlDisabledNeedsRefresh(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// 1 when an administrator lock holds the control.
int CtrlIsLocked(SettingsInstance* instance, const ControlDescriptor* control);

// ---- Lookups ----------------------------------------------------------------

DialogDescriptor* PageFindByWindow(SettingsInstance* instance, HWND window);
// In page, or with no page in every page of the instance in table order.
// Null when none matches, and when both instance and page are null.
ControlDescriptor* CtrlFindByWindow(SettingsInstance* instance, DialogDescriptor* page, HWND window);

// ---- Control messages -------------------------------------------------------

// The built-in page hook, then each feature module's control handler in table
// order until one answers non-zero. 0 = not handled.
int UcfSendControlMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                          UINT message, WPARAM wParam, LPARAM lParam);
// Sets texts of pages 1003 and 1011 when they are initialised; answers 0.
int PageBuiltinHook(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                    UINT message, WPARAM wParam, LPARAM lParam);

// ---- Static tables ------------------------------------------------------------

struct ChoiceBitmapRow {
  uint16_t controlId;
  uint16_t optionCode;  // 0 ends the table
  uint16_t bitmapId;
  uint16_t disabledBitmapId;  // 0: the same as enabled
  uint16_t textStringId;      // 0: the entry's own list text
};
struct ButtonCaptionRow {
  uint16_t controlId;  // 0 ends the table
  uint16_t captionId;  // kButtonNoCaption: the button shows no text
};
constexpr uint16_t kButtonNoCaption = 0xFFFF;

const ChoiceBitmapRow* ChoiceBitmapTable();
const ButtonCaptionRow* ButtonCaptionTable();

// The picture of the option of a picture choice (its disabled picture while
// the control is disabled); 0 when the pair is not listed.
uint16_t CtrlChoiceBitmap(const ControlDescriptor* control, uint16_t optionCode);
uint16_t CtrlChoiceTextId(const ControlDescriptor* control, uint16_t optionCode);
// The instance's button caption := the control's listed caption, else 0.
void CtrlSelectButtonCaption(SettingsInstance* instance, const ControlDescriptor* control);
void CtrlClearButtonCaption(SettingsInstance* instance);

// ---- Window procedures ----------------------------------------------------------

// Inside the two named drawing programs, which replace the procedures of the
// windows they host, every child of window gets its class's procedure back.
void PageRestoreClassWndProcs(SettingsInstance* instance, HWND window);
void InstEmptyHook(SettingsInstance* instance, intptr_t value);

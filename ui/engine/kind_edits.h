// Text edits (kinds 61 and 62) hold a text setting within its fixed byte
// length in the ANSI code page; numeric edits (kind 63) hold a number shown
// as a fixed-point decimal with its unit text, or a custom paper width or
// length kept in 1200-dpi dots and shown in the display unit. Both store
// as the user types; numeric edits run their rules when they are left.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// The value of a decimal text in units of 1/scale: '-' before the first
// digit makes it negative, other characters before it are skipped, the
// decimal separator is the display language's, decimals beyond the scale
// are dropped. 0 without a digit and for a value outside 32 bits.
int32_t NumEditParse(const WCHAR* text, int scale, SettingsInstance* instance);

// The String value record of a text feature; none for another feature.
const uint8_t* CtrlStringRecord(const uint8_t* node);

int CtrlKindEditInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
void CtrlKindEditUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// EN_CHANGE and EN_UPDATE store the text (1 when stored); EN_KILLFOCUS
// trims its blanks. No rule runs.
int CtrlKindEditCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                        WPARAM wParam, LPARAM lParam);

int CtrlKindNumEditInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
void CtrlKindNumEditUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// EN_CHANGE stores the typed value (1 when stored); EN_UPDATE adjusts the
// text limit to the unit text.
int CtrlKindNumEditCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           WPARAM wParam, LPARAM lParam);
// WM_KILLFOCUS of the edit's own window (lParam: that window, as the control
// window procedure passes it): the typed value is committed and the rules
// run. Any other WM_KILLFOCUS is ignored.
LRESULT CtrlKindNumEditMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                               UINT msg, WPARAM wParam, LPARAM lParam);

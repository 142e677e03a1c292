// The watermark list row of the feature-module table: the list of page 1003
// with its text, image and overlay editors (1022, 1023, 1037), and the font
// choices of the text editor, the header and footer dialog 1024 and the
// copy-guard dialog 4017.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Pages of the row.
constexpr uint16_t kPageWatermarks = 1003;
constexpr uint16_t kPageTextWatermark = 1022;
constexpr uint16_t kPageImageWatermark = 1023;
constexpr uint16_t kPageHeaderFooter = 1024;
constexpr uint16_t kPageOverlay = 1037;
constexpr uint16_t kPageCopyGuard = 4017;

// Controls of page 1003.
constexpr uint16_t kWatermarkCheck = 2088;
constexpr uint16_t kWatermarkList = 2089;
constexpr uint16_t kWatermarkEdit = 2090;
constexpr uint16_t kWatermarkNewText = 2091;
constexpr uint16_t kWatermarkNewImage = 2092;
constexpr uint16_t kWatermarkDefault = 2093;
constexpr uint16_t kWatermarkDelete = 2406;
constexpr uint16_t kWatermarkNewOverlay = 2407;
// Controls of the editors.
constexpr uint16_t kTextWatermarkName = 2310;
constexpr uint16_t kTextWatermarkText = 2312;
constexpr uint16_t kTextWatermarkFont = 2314;
constexpr uint16_t kTextWatermarkDefault = 2330;
constexpr uint16_t kImageWatermarkName = 2339;
constexpr uint16_t kImageWatermarkFile = 2341;
constexpr uint16_t kImageWatermarkDefault = 2347;
constexpr uint16_t kOverlayDefault = 2581;
constexpr uint16_t kOverlayName = 2584;
constexpr uint16_t kOverlayFile = 2586;
// Controls of 1024 and 4017.
constexpr uint16_t kHeaderFooterFont = 2647;
constexpr uint16_t kHeaderFooterDefault = 2357;
constexpr uint16_t kCopyGuardFont = 2948;
constexpr uint16_t kCopyGuardDefault = 2973;
// The marker of 1024's re-layout, the unit button and the label it aligns to.
constexpr uint16_t kHeaderFooterMarker = 3199;
constexpr uint16_t kHeaderFooterUnit = 2505;
constexpr uint16_t kHeaderFooterUnitLabel = 2664;

// The list: at most 32 entries, of which 0-4 are fixed.
constexpr int kWatermarkMaxEntries = 32;
constexpr int kWatermarkFixedEntries = 5;

// Change-flag requests to the editor about to open: the follow-up of the
// default button whose id is in the low 16 bits, and the caption string
// whose id is in the low 16 bits.
constexpr uint32_t kChangeEditorFollowUp = 0x20000000u;
constexpr uint32_t kChangeEditorCaption = 0x2000000u;

// Fills combo with the installed TrueType faces (the vertical-writing ones
// left out), each row's item data its index, and selects the face of item
// faceItem. A face that is not listed becomes the default face, or row 0's
// when that is not listed either, and is written to the item.
void FillFontCombo(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* combo, uint32_t faceItem);
// The selected row into the combo's item, its text into faceItem.
void FontComboSelect(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* combo, uint32_t faceItem);
// Selects the default face in the page's combo comboId (row 0 when it is
// not listed) and writes the row's text to faceItem; nothing without the
// combo. Under administrator default locks the default face of 1024 and
// 4017 is the current face of their own face item.
void FontComboResetDefault(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           uint32_t faceItem, uint16_t comboId);
// A face combo of the row's dialogs with faceItem: message 272 empties and
// fills it (FillFontCombo) and updates the control, 1; WM_COMMAND takes the
// selected row on CBN_SELCHANGE (FontComboSelect), 1; other messages 0.
int FontComboHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* combo, UINT message,
                     WPARAM wParam, uint32_t faceItem);
// The default button beside combo comboId, WM_COMMAND: the button's own
// command, then FontComboResetDefault with faceItem; 1. Other messages 0.
int FontDefaultButtonHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* button,
                             UINT message, WPARAM wParam, LPARAM lParam, uint32_t faceItem, uint16_t comboId);
// Both corners from screen to window's client coordinates; 1.
int RectScreenToClient(HWND window, RECT* rect);

// Control handlers of the row's pages (1 = handled).
int WatermarkPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
int HeaderFooterFontHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                            UINT message, WPARAM wParam, LPARAM lParam);
int CopyGuardFontHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
// Folds away the edge, crop and creep controls of dialog 1024 and moves the
// buttons and the dialog up; a second call on the same window does nothing.
void HeaderFooterRelayout(DialogDescriptor* page);

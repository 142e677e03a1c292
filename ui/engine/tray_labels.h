// The tray-label controls: tray name, its paper, an orientation picture and
// its media in one line.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

struct TrayLabelRow {
  uint16_t controlId;  // 0 ends the table
  uint16_t trayIndex;  // orientation item 10143 + n, paper 10175 + n, media 10207 + n
};
const TrayLabelRow* TrayLabelTable();

// Modes of CtrlPaintTrayLabel.
constexpr int kTrayLabelFull = 0;
constexpr int kTrayLabelNoMedia = 1;
constexpr int kTrayLabelNameOnly = 2;

// 1 when the message was handled (WM_ERASEBKGND asks for a paint, WM_PAINT
// paints), else 0.
int CtrlPaintTrayLabel(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       int trayIndex, int mode);
int CtrlPaintTrayLabelFull(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, int trayIndex);
int CtrlPaintTrayLabelPaper(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                            UINT message, int trayIndex);
int CtrlPaintTrayLabelText(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, int trayIndex);
// The tray index from TrayLabelTable; without a control, WM_ERASEBKGND
// paints the first visible listed label of the page.
int CtrlPaintTrayLabelByTable(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              UINT message);

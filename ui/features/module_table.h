// The feature-module table of the printer-interface DLL: the ten rows in the
// order the property-sheet engine asks them, with the user-interface handlers
// of each module. The settings library copies this table into every instance
// the DLL makes; the graphics and settings-API DLLs keep the library's own.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;
struct UcfModule;

// The ten rows; *count := 10.
const UcfModule* UiModuleTable(int* count);
// Hands the table to the settings library for the instances made from now
// on (process attach); UiRemoveModuleTable gives the library its own back.
void UiInstallModuleTable();
void UiRemoveModuleTable();

// ---- Row handlers ------------------------------------------------------------
// Command handlers: non-zero = the command was handled. Control handlers: 1 =
// the message was handled, 0 = not this row's (every page but the row's own).
// Event handlers: non-zero = stop asking; answers travel in the data record.

// Row 0, presets.
int PresetHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void* state);
int PresetHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);
// Row 1, watermark list.
int WatermarkHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void* state);
int WatermarkHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);
// Row 2, colour matching.
int CmmHandleCommand(SettingsInstance* instance, uint16_t command, void* state);
int CmmHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                     WPARAM wParam, LPARAM lParam, void* state);
// Row 3, custom paper sizes.
int FreeSizeHandleCommand(SettingsInstance* instance, uint16_t command, void* state);
int FreeSizeHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                          UINT message, WPARAM wParam, LPARAM lParam, void* state);
// Row 4, chapters and covers (8-byte state block).
int ChapterHandleCommand(SettingsInstance* instance, uint16_t command, void* state);
int ChapterHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         UINT message, WPARAM wParam, LPARAM lParam, void* state);
int ChapterHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);
// Row 5, device configuration (page 1011).
int DevConfigHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void* state);
// Row 6, font substitution (pages 1009 and 4004).
int FontSubstHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void* state);
// Row 7, settings summary.
int SummaryHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam, void* state);
// Row 8, administrator locks.
int AdminLockHandleCommand(SettingsInstance* instance, uint16_t command, void* state);
int AdminLockHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void* state);
int AdminLockHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);
// Row 9, job and device pages.
int JobPageHandleCommand(SettingsInstance* instance, uint16_t command, void* state);
int JobPageHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         UINT message, WPARAM wParam, LPARAM lParam, void* state);
int JobPageHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);

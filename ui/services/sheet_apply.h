// What OK and Apply of a property sheet write: the caller's output devmode
// (document sheet), the printer's stored items (both sheets) and the
// job-control plug-in's job codes and authentication data.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Mode bits of a sheet request.
constexpr uint32_t kSheetModeUpdate = 1;
constexpr uint32_t kSheetModeOutput = 2;
// InstanceState::sheetKind of a device property sheet.
constexpr uint32_t kSheetKindDevice = 2;
// The job-code mask of the network key (the others are in job_glue.h).
constexpr uint32_t kJobMaskNetworkKey = 0x2000;
// The network-key edit field of the advanced page.
constexpr uint16_t kAdvancedPageId = 4019;
constexpr uint16_t kNetworkKeyControlId = 2988;
// pfnComPropSheet's set-result function.
constexpr unsigned kComPropSetResult = 9;

// Apply: the per-sheet save with the present-UI flag kept, the snapshot
// renewed, the job codes fetched back and the result reported to the
// sheet's callback. The result of the save (1).
int SheetApply(SettingsInstance* instance);
// The per-sheet save of SheetApply: 1.
int SheetSaveForApply(SettingsInstance* instance);
// The document sheet's OK: SheetSaveDocumentAs mode 3.
int SheetSaveDocument(SettingsInstance* instance);
// The public fields synced with the mode, the output devmode written and
// the printer-data settings saved: 1.
int SheetSaveDocumentAs(SettingsInstance* instance, int syncMode);
// The device sheet's OK: public fields synced (mode 3), printer items
// saved: 1.
int SheetSavePrinter(SettingsInstance* instance);
// The instance's settings into the caller's output devmode by the request's
// mode bits, with the capability bytes and without job codes: 1.
int SheetWriteOutputDevmode(SettingsInstance* instance);

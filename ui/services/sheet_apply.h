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
// The change flag of the network key: touched and not yet confirmed.
constexpr uint32_t kChangeNetworkKey = 0x400000;
// pfnComPropSheet's set-result function.
constexpr unsigned kComPropSetResult = 9;

// Apply: the per-sheet save with the present-UI flag kept, the snapshot
// renewed, the job codes fetched back and the result reported to the
// sheet's callback. The result of the save (1).
int SheetApply(SettingsInstance* instance);
// The per-sheet save of SheetApply: 1. While the network key is not
// confirmed (kChangeNetworkKey set) the device sheet's save holds it back:
// neither the plug-in nor the stored items get it, the instance keeps it.
int SheetSaveForApply(SettingsInstance* instance);
// After the advanced page's apply accepted the network key: the device
// sheet's save again when an earlier save of this apply held the key back
// (1), else nothing (0).
int SheetSaveConfirmedKey(SettingsInstance* instance);
// After the advanced page's apply refused the network key: forgets a
// held-back save (what was stored then has no key).
void SheetDropHeldKey(SettingsInstance* instance);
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

// Job settings at document start and at a reset of the device context.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// zdmFrontFunc bits of the two paper overrides.
constexpr uint32_t kFrontFuncPaperA = 0x08;
constexpr uint32_t kFrontFuncPaperB = 0x20;
// The event that tells the feature modules the overrides were applied.
constexpr uint32_t kEventPaperOverrides = 37;

// Carries the job-account values (user code, owner, passwords ...) of the
// old settings into the new ones.
void JobCopyAccountValues(SettingsInstance* newInstance, SettingsInstance* oldInstance);
// Merges the old job devmode into the new one after a reset: when both are
// whole driver devmodes (220 + 1016 bytes, valid private part) that agree
// on colour, print quality and duplex, the new one becomes the old one with
// the page-level fields of the new. TRUE when it merged.
BOOL JobMergeResetDevmode(DEVMODEW* oldDevmode, DEVMODEW* newDevmode);
// dmColor, dmPrintQuality and the zdmFuncSelectDuplex bit agree.
BOOL JobIsDevmodeCompatible(const DEVMODEW* a, const DEVMODEW* b);
// Copies the page-level fields of src into dst, each at its own place and
// width, single bits without their neighbours.
void JobCopyPageFields(DEVMODEW* dst, const DEVMODEW* src);

// Prepares the settings of a document at its start: reloads the printer's
// settings, merges the job devmode (flags), applies the paper overrides and
// the device-query flag, keeps the job-account values the escapes set and
// reads the job-control plug-in's. 1.
uint32_t JobPrepareSettings(SettingsInstance* instance, DEVMODEW* devmode, uint32_t flags, HANDLE printer,
                            uint32_t jobId);
// Sorting from the devmode's collation, the overrides the front function
// asks for, then event 37.
void JobApplyPaperOverrides(SettingsInstance* instance);
// The two paper overrides (A: front function 0x08, B: 0x20), for output
// papers 1024 to 1028; their save (save FALSE clears only the mark), the
// restore of the saved values while the mark is set, and the mark.
void JobOverridePaperA(SettingsInstance* instance);
void JobOverridePaperB(SettingsInstance* instance);
void JobSavePaperA(SettingsInstance* instance, BOOL save);
void JobSavePaperB(SettingsInstance* instance, BOOL save);
void JobRestorePaperA(SettingsInstance* instance);
void JobRestorePaperB(SettingsInstance* instance);
uint32_t JobIsPaperASaved(SettingsInstance* instance);
uint32_t JobIsPaperBSaved(SettingsInstance* instance);
void JobSetPaperASaved(SettingsInstance* instance, uint32_t saved);
void JobSetPaperBSaved(SettingsInstance* instance, uint32_t saved);
// The device-query flag from the printer data (server-client connections,
// or no BidiFlag in the zeltbidi section) or from the section.
void DevmodeRefreshBiDirect(SettingsInstance* instance);

// Taking an outside devmode into a settings instance: the checks of its
// private part against this driver's model family, the data-version
// upgrade through the model's convert rule, and the incoming merge that
// keeps the instance's own members, applies the locks and printer-level
// items, merges the public fields and brings every item into line.
#pragma once

#include <cstddef>
#include <cstdint>
#include "settings/model/module_codes.h"

struct SettingsInstance;

// Merge flags (the instance keeps the last merge's flags).
constexpr uint32_t kMergeGate = 0x2000008;           // one of these, else nothing is merged
constexpr uint32_t kMergePrompt = 0x4;               // item 1010; final public refresh
constexpr uint32_t kMergeKeepPrintMethod = 0x10000;  // the print-type lock does not keep item 689
constexpr uint32_t kMergeImageFormJob = 0x20000;
constexpr uint32_t kMergeKeepJobBits = 0x400000;     // items 562 and 563 stay the instance's
constexpr uint32_t kMergeNoPrinterData = 0x10000000; // no item 1010, no class-1 reload
constexpr uint32_t kMergeRefreshPublic = 0x40000000;
constexpr uint32_t kMergeLocksAndData = 0xC220004;   // any: locks and the class-1 reload
constexpr uint32_t kMergeAllRules = 0x1D220004;      // any: every item rule runs


// Checks of a 1236-byte driver devmode against the compiled-in model record
// (0 for no devmode). Valid: model id, private size 1016, data version,
// machine id (item 35) and driver type (item 242). Same model: model id,
// machine id and driver type. Usable: valid without the data version.
int DevmodeIsPrivateValid(const uint8_t* devmode);
int DevmodeIsSameModel(const uint8_t* devmode);
int DevmodeIsPrivateUsable(const uint8_t* devmode);

// 2 when both majors (v / 100) are below 3; with equal majors 1 when a's
// minor is below b's, else 0; else 0 when a's major is higher, 2 when lower.
int DevmodeCompareVersions(uint32_t a, uint32_t b);
// -1 for no devmode, else the comparison of its data version with the
// model record's.
int DevmodeCompareDataVersion(const uint8_t* devmode);
// Runs the model's "KVD_ConvertDevmode" rule for each version after stored
// up to model (item 1020 names the version; the rule may end the walk by
// writing it): 1, or 0 when the model has no such rule.
int DevmodeRunConvertRule(uint32_t storedVersion, uint32_t modelVersion, SettingsInstance* instance);
// 0 when the devmode's data version does not compare as 1; else the convert
// rule's result, and the current private part then carries the model
// record's data version.
int DevmodeUpgradePrivate(const uint8_t* devmode, SettingsInstance* instance);

// Merges the incoming devmode (none: the instance's own settings; length:
// the caller's real buffer length) into the instance's current buffer: 1,
// also when the flags lack both gate bits (nothing changes), 0 when memory
// runs out (the buffer is then unchanged).
int DevmodeMergeIncoming(SettingsInstance* instance, const uint8_t* devmode, size_t length, uint32_t flags);

// The steps the printer-interface DLL adds to the same merge; a null slot
// skips its step.
struct DevmodeMergeSteps {
  // On the working copy once its private part is settled, before the
  // instance's own members are kept: the request of the common block. The
  // merge goes on whatever it answers.
  int (*importCommonBlock)(SettingsInstance* instance, uint8_t* work);
  // With the prompt bit, after the companion probes and before the
  // printer-data reload: the job codes from the job-control plug-in.
  void (*fetchJobCodes)(SettingsInstance* instance);
};
// DevmodeMergeIncoming with the added steps (none: exactly that merge).
int DevmodeMergeIncomingWithSteps(SettingsInstance* instance, const uint8_t* devmode, size_t length, uint32_t flags,
                                  const DevmodeMergeSteps* steps);

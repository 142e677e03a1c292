// The settings summary: a read-only box listing the current settings as
// label and value lines, leaving out what is not in force, with blocks of
// the installed options and of the trays.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Capacities of the summary text, in characters.
constexpr uint32_t kSummaryListChars = 10240;
constexpr uint32_t kSummaryPlainChars = 1025;

// The condition tables of the summary (tables 1 to 12 by number, 0 unused).
constexpr int kSummaryTables = 13;
// How many entries each table left out in the last build (for listings).
struct SummaryCounts {
  int leftOut[kSummaryTables] = {};
  std::vector<uint16_t> printed;  // the ordinary entries printed, by index
};

// Rebuilds the control's text from its summary list (or its own text) and
// sets it when it differs from what the window shows.
void BuildSettingsSummary(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                          SummaryCounts* counts = nullptr);
// Page 1020: control 2248 is built on WM_PAINT. Always 0.
int SummaryPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       WPARAM wParam);

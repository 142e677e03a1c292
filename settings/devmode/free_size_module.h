// The custom paper size feature module: inch items kept in step with the
// metric ones, the ranges of the custom-size controls per tray and
// orientation, and the reaction to rule results on the paper controls.
#pragma once

#include <cstdint>

#include "settings/devmode/free_size_limits.h"
#include "settings/model/model_tables.h"

struct SettingsInstance;
struct ControlDescriptor;
struct DialogDescriptor;


// Data of events 38 to 43, 51 and 55: control (a ControlDescriptor) and a
// value or flag.
struct UcfFreeSizeValueData {
  uint64_t control;
  uint64_t value;
};
// Data of events 44 and 45: the public devmode (DEVMODEW) and handled.
struct UcfFreeSizeDevmodeData {
  uint64_t devmode;
  uint64_t handled;
};
// Data of event 46.
struct UcfFreeSizeRangeData {
  uint64_t control;
  uint64_t max;
  uint64_t min;
  uint64_t answered;
};
// Data of event 47: the page (DialogDescriptor) and the applied FeatureNode.
struct UcfFreeSizeRuleData {
  uint64_t page;
  uint64_t node;
};

// The range in 1200-dpi dots of a custom-size length or width control of
// the dialog the instance is showing, for its tray and orientation: 1, or 0
// (outputs unchanged) when the module has no range for it.
int UcfFreeSizeControlRange(SettingsInstance* instance, const ControlDescriptor* control, int32_t* max,
                            int32_t* min);

// The per-driver range table of the printer's driver; null (the default
// table applies) when the list of this system, which is empty, has none.
const FreeSizeRangeRow* UcfFreeSizeModelTable(SettingsInstance* instance);
// The same lookup in a given per-driver list ({mask, table} rows ended by a
// null table): the driver name (IniGetDriverSection) found at position i > 0
// of the driver-variant list picks the first table whose mask has bit i - 1;
// an empty list, a driver that is not listed or position 0 give null.
const FreeSizeRangeRow* UcfFreeSizeTableOfDriver(SettingsInstance* instance, const FreeSizeDriverEntry* list);

// 1 when the control is missing or hidden.
int UcfFreeSizeControlUnusable(SettingsInstance* instance, DialogDescriptor* page, uint16_t controlId);
// The first usable length (isLength) or width edit of dialog 1041, or null.
ControlDescriptor* UcfFirstFreeSizeControl(SettingsInstance* instance, DialogDescriptor* page, int isLength);

// Items 594 and 595 := the custom size clamped to the edits' ranges.
void UcfClampFreeSizeInch(SettingsInstance* instance);

// The row's event handler.
int UcfFreeSizeEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);

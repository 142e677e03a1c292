// The printer-interface DLL's feature-module table.
#include "ui/features/module_table.h"

#include "settings/devmode/cmm_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/free_size_module.h"
#include "settings/devmode/misc_modules.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"

namespace {

// The chapters row keeps one pointer: the undo copy of the chapter array.
constexpr uint64_t kChapterStateBytes = 8;

// A row's position is its index, so kUcfRowChapters has to keep naming the chapters row if rows
// move. The state column stays null in this constant table: the block of stateSize bytes is
// attached to the instance's copy, as a zeroed one for chapters.
const UcfModule kUiModules[kUcfModuleCount] = {
    {0, nullptr, &UcfNoCommand, &PresetHandleControl, &PresetHandleEvent},
    {0, nullptr, &UcfWatermarkCommand, &WatermarkHandleControl, &WatermarkHandleEvent},
    {0, nullptr, &CmmHandleCommand, &CmmHandleControl, &UcfCmmEvent},
    {0, nullptr, &FreeSizeHandleCommand, &FreeSizeHandleControl, &UcfFreeSizeEvent},
    {kChapterStateBytes, nullptr, &ChapterHandleCommand, &ChapterHandleControl, &ChapterHandleEvent},
    {0, nullptr, &UcfNoCommand, &DevConfigHandleControl, &UcfNoEvent2},
    {0, nullptr, &UcfNoCommand, &FontSubstHandleControl, &UcfFontTableEvent},
    {0, nullptr, &UcfNoCommand, &SummaryHandleControl, &UcfNoEvent2},
    {0, nullptr, &AdminLockHandleCommand, &AdminLockHandleControl, &AdminLockHandleEvent},
    {0, nullptr, &JobPageHandleCommand, &JobPageHandleControl, &JobPageHandleEvent},
};

}  // namespace

const UcfModule* UiModuleTable(int* count) {
  // Callers that only index the rows pass null for count.
  if (count != nullptr) *count = kUcfModuleCount;
  return kUiModules;
}

void UiInstallModuleTable() { UcfSetModuleTable(kUiModules, kUcfModuleCount); }

// Null with a count of 0 makes the library's own table serve the instances created afterwards,
// where row 5, for one, has a different control handler.
void UiRemoveModuleTable() { UcfSetModuleTable(nullptr, 0); }

// The job and device pages row of the feature-module table. Of its pages the
// user-authentication ones answer their control messages (auth_pages.cpp);
// commands and events go to the settings library's handler of the same row.
#include "ui/features/module_table.h"

#include "settings/model/dialog_table.h"
#include "ui/features/auth_pages.h"

#include "settings/devmode/chapter_module.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/misc_modules.h"

int JobPageHandleCommand(SettingsInstance* instance, uint16_t command, void* state) {
  return UcfMiscCommand(instance, command, state);
}

int JobPageHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam, void*) {
  if (page != nullptr && AuthPageOwns(page->dialogId)) {
    return AuthPageHandler(instance, page, control, message, wParam, lParam);
  }
  return 0;
}

int JobPageHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state) {
  return UcfMiscEvent(instance, event, data, state);
}

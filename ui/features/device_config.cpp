// The device configuration row of the feature-module table: page 1011.
#include "ui/features/device_config.h"

#include "settings/model/dialog_table.h"
#include "ui/features/module_table.h"

namespace {
constexpr uint16_t kPageDeviceConfig = 1011;
}  // namespace

int DevConfigHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void*) {
  if (page == nullptr || page->dialogId != kPageDeviceConfig) return 0;
  return DeviceConfigPageHandler(instance, page, control, message, wParam, lParam);
}

int DeviceConfigPageHandler(SettingsInstance*, DialogDescriptor*, ControlDescriptor* control, UINT, WPARAM, LPARAM) {
  if (control == nullptr) return 0;
  return 0;
}

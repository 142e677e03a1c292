// The device configuration page 1011: the installable options (list 2164)
// and the paper, orientation, media and lock of each tray (list view 2166
// and the controls that edit its selected row).
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;
struct DeviceOptionRow;

// Bits of ApplyDependentOptions' answer.
constexpr uint32_t kDependentRebuildTrays = 0x1;
constexpr uint32_t kDependentRepaintOptions = 0x2;

int DeviceConfigPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                            UINT message, WPARAM wParam, LPARAM lParam);
// The row of the device option table with that id, or none (the model
// index is not used).
const DeviceOptionRow* ModelDeviceOptionFind(uint32_t id, int modelIndex);
// 1 when the codes of the row's item (and item2, when it has one) hold the
// row's values.
int DeviceOptionInstalled(SettingsInstance* instance, const DeviceOptionRow* row);
// Installs, for every installed row that requires one of a list of options
// of which none is installed, the first of that list (the second when the
// first is the changed row or has no row). The flags of the rows installed.
uint32_t ApplyDependentOptions(SettingsInstance* instance, const DeviceOptionRow* changed);
// The picture of an option row of list 2164 (7001 to 7004): installed or
// not, greyed while the list is disabled, the row's lock holds or, for the
// options of the remote output unit, while that unit is absent.
uint16_t DeviceOptionIcon(SettingsInstance* instance, const ControlDescriptor* list, uint32_t id);
// The tray index of a tray option code through the chapter tray table; -1
// for a code the table does not list and for an index without tray items.
int DeviceConfigTrayIndex(uint64_t trayCode);

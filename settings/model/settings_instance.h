// The settings context of one printer for one kind of caller. Every entry
// point of the three DLLs works on one; instance creation fills it.
#pragma once

#include <cstdint>

struct SettingItem;
struct DialogEntry;
struct ModelRecord;

struct SettingsInstance {
  // The instance's own copy of the setting item table, in id order.
  SettingItem* items = nullptr;
  uint32_t itemCount = 0;
  // The instance's own copy of the dialog table.
  DialogEntry* dialogs = nullptr;
  uint32_t dialogCount = 0;
  // The instance's own copy of the model family record.
  ModelRecord* model = nullptr;
  // The current settings buffer (the driver devmode followed by the work
  // area, 10076 bytes), or none.
  uint8_t* buffer = nullptr;
  // The members of instance creation, the buffers and the state record
  // follow here.
};

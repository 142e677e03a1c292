// The settings context of one printer for one kind of caller. Every entry
// point of the three DLLs works on one; instance creation fills it.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingItem;
struct DialogDescriptor;
struct ModelRecord;
struct InstanceState;
struct RuleMessageTable;

struct SettingsInstance {
  HANDLE printer = nullptr;   // the spooler handle the instance was made for
  HANDLE printer2 = nullptr;  // the caller's handle, used for driver queries
  // The instance's own copy of the setting item table, in id order.
  SettingItem* items = nullptr;
  uint32_t itemCount = 0;
  // The instance's own copy of the dialog table.
  DialogDescriptor* dialogs = nullptr;
  uint32_t dialogCount = 0;
  // The instance's own copy of the model family record.
  ModelRecord* model = nullptr;
  // The shared, never written message table (null: the compiled-in one).
  const RuleMessageTable* ruleMessages = nullptr;
  // The current settings buffer (the driver devmode followed by the work
  // area, 10076 bytes), or none.
  uint8_t* buffer = nullptr;
  InstanceState* state = nullptr;
};

// The settings context of one printer for one kind of caller. Every entry
// point of the three DLLs works on one; instance creation fills it.
#pragma once

#include <cstdint>

struct SettingItem;
struct DialogDescriptor;
struct ModelRecord;
struct RuleMessageTable;

struct SettingsInstance {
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
  // The members of instance creation, the buffers and the state record
  // follow here.
};

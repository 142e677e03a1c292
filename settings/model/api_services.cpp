// The settings API services used by the settings library.
#include "settings/model/api_services.h"

#include <cstring>

#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"

namespace {

const ApiCommandTable* g_commands = nullptr;

constexpr uint16_t kCommandCollate = 119;

const ApiCommandRow* FindReadable(const ApiCommandTable* table, uint16_t command) {
  if (table == nullptr || table->rows == nullptr) return nullptr;
  for (uint32_t i = 0; i < table->rowCount; ++i) {
    const ApiCommandRow& row = table->rows[i];
    if (row.command == command && row.readable != 0) return &row;
  }
  return nullptr;
}

const ApiCommandPair* FindPair(const ApiCommandTable* table, uint16_t command) {
  if (table->pairs == nullptr) return nullptr;
  for (uint32_t i = 0; i < table->pairCount; ++i) {
    if (table->pairs[i].command == command) return &table->pairs[i];
  }
  return nullptr;
}

}  // namespace

int ApiBuildSwitchApi() { return 1; }

void ApiInstallCommandTable(const ApiCommandTable* table) { g_commands = table; }
const ApiCommandTable* ApiGetCommandTable() { return g_commands; }

int ExcListCommandValues(SettingsInstance* instance, uint16_t command, uint32_t capacity, int32_t* values,
                         uint32_t* count) {
  if (count != nullptr) *count = 0;
  const ApiCommandTable* table = g_commands;
  const ApiCommandRow* row = FindReadable(table, command);
  if (row == nullptr || row->options == nullptr || row->optionCount == 0) return 0;
  auto* found = static_cast<int32_t*>(MemAllocZeroed(sizeof(int32_t) * row->optionCount));
  if (found == nullptr) return -1;
  uint32_t n = 0;
  const ApiCommandPair* pair = FindPair(table, command);
  if (pair != nullptr && ItemGetValue(instance, pair->firstItem) != 0) {
    const int32_t current = static_cast<int32_t>(ItemGetValue(instance, pair->secondItem));
    for (uint32_t i = 0; i < row->optionCount; ++i) {
      if (row->options[i] == current) {
        found[n++] = current;
        break;
      }
    }
  } else {
    for (uint32_t i = 0; i < row->optionCount; ++i) {
      if (table->ValueAllowed == nullptr || table->ValueAllowed(instance, command, row->options[i])) {
        found[n++] = row->options[i];
      }
    }
  }
  int result = 0;
  if (n != 0) {
    if (count != nullptr) *count = n;
    if (values != nullptr && capacity >= n) {
      std::memcpy(values, found, sizeof(int32_t) * n);
    } else {
      result = 1;
    }
  }
  MemFree(found);
  return result;
}

int ItemIsCollateAllowed(SettingsInstance* instance) {
  uint32_t count = 0;
  if (ExcListCommandValues(instance, kCommandCollate, 0, nullptr, &count) != 1 || count == 0) return 0;
  auto* values = static_cast<int32_t*>(MemAllocZeroed(sizeof(int32_t) * count));
  if (values == nullptr) return 0;
  uint32_t got = 0;
  int allowed = 0;
  if (ExcListCommandValues(instance, kCommandCollate, count, values, &got) == 0) {
    allowed = got > 1 || (got == 1 && values[0] != 0) ? 1 : 0;
  }
  MemFree(values);
  return allowed;
}

int CapsIsItemSupported(SettingsInstance* instance, uint32_t unused, uint16_t item) {
  return ModelGetFeature(item, instance) != nullptr ? 1 : 0;
}

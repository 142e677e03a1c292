// The compiled-in message table of the alert rules and its lookups.
#include "settings/model/rule_messages.h"

#include <cstring>
#include <iterator>

#include "settings/model/settings_instance.h"

namespace {

// Each entry of the .def file expands to one row. The macro takes the name second, but the row
// holds it fifth, as text made by #name, so lookups by name match the .def spelling.
constexpr RuleMessage kRuleMessages[] = {
#define ZELT_RULE_MESSAGE(keyword, name, string, caption) {keyword, string, caption, 0, #name, 0},
#include "settings/model/rule_messages.def"
#undef ZELT_RULE_MESSAGE
};
// Adding or dropping a .def entry without changing kRuleMessageCount stops the build here.
static_assert(std::size(kRuleMessages) == kRuleMessageCount);

constexpr RuleMessageTable kRuleMessageTable = {static_cast<int16_t>(std::size(kRuleMessages)), kRuleMessages};

// Never returns null, so the callers read the result unchecked. An instance's own table replaces
// the compiled-in one whole; the two are not merged.
const RuleMessageTable* TableOf(const SettingsInstance* instance) {
  if (instance != nullptr && instance->ruleMessages != nullptr) return instance->ruleMessages;
  return &kRuleMessageTable;
}

}  // namespace

const RuleMessageTable* RuleMessageTemplate() { return &kRuleMessageTable; }

int RuleMessageCount(const SettingsInstance* instance) { return TableOf(instance)->count; }

const RuleMessage* RuleMessageAt(const SettingsInstance* instance, int n) {
  const RuleMessageTable* table = TableOf(instance);
  if (n < 0 || n >= table->count) return nullptr;
  return &table->rows[n];
}

const RuleMessage* RuleMessageFindByKeyword(const SettingsInstance* instance, uint16_t keywordId) {
  const RuleMessageTable* table = TableOf(instance);
  // A linear scan, so an instance's table may hold its rows in any order.
  for (int i = 0; i < table->count; ++i) {
    if (table->rows[i].keywordId == keywordId) return &table->rows[i];
  }
  return nullptr;
}

const RuleMessage* RuleMessageFindByName(const SettingsInstance* instance, const char* name) {
  if (name == nullptr) return nullptr;
  const RuleMessageTable* table = TableOf(instance);
  for (int i = 0; i < table->count; ++i) {
    // Rows without a name are skipped, since strcmp must not get null.
    if (table->rows[i].name != nullptr && std::strcmp(table->rows[i].name, name) == 0) return &table->rows[i];
  }
  return nullptr;
}

// The messages the model's alert rules show, named by keyword: each row ties
// a message keyword to the text and caption strings of the resource DLL.
#pragma once

#include <cstdint>

struct SettingsInstance;

struct RuleMessage {
  uint16_t keywordId;        // a KVD_*Message keyword
  uint16_t stringId;         // message text in the resource DLL
  uint16_t captionStringId;  // caption string; 0: the printer name
  uint16_t reserved;
  const char* name;          // the keyword's name
  uint64_t reserved2;
};
static_assert(sizeof(RuleMessage) == 24);

struct RuleMessageTable {
  int16_t count;
  const RuleMessage* rows;
};

constexpr int kRuleMessageCount = 32;

// The compiled-in table that instances point at.
const RuleMessageTable* RuleMessageTemplate();

// Lookups over the instance's table; a null instance (or one that has no
// table yet) means the compiled-in table.
int RuleMessageCount(const SettingsInstance* instance);
// Row n, or null when n is outside the table.
const RuleMessage* RuleMessageAt(const SettingsInstance* instance, int n);
// The first row with that keyword id, or null.
const RuleMessage* RuleMessageFindByKeyword(const SettingsInstance* instance, uint16_t keywordId);
// The first row whose name equals name exactly (case-sensitive), or null.
const RuleMessage* RuleMessageFindByName(const SettingsInstance* instance, const char* name);
